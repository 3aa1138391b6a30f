// Compound Polygon (0x1A): the figures of its child records as one path, so
// that the holes of letters and rings stay holes (paths fill even-odd).
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr int32_t kFirstCapacity = 64;
constexpr int32_t kMaxPoints = INT32_MAX / static_cast<int32_t>(sizeof(VecPoint));

bool grow(Wpg2Compound* c, int64_t needed) {
    if (needed <= c->capacity) return true;
    if (needed > kMaxPoints) return false;
    int64_t capacity = c->capacity > 0 ? c->capacity : kFirstCapacity;
    while (capacity < needed) capacity *= 2;
    if (capacity > kMaxPoints) capacity = kMaxPoints;
    const int32_t n = static_cast<int32_t>(capacity);
    auto* points = static_cast<VecPoint*>(FLT_ALLOC(n, static_cast<int32_t>(sizeof(VecPoint))));
    auto* kinds = static_cast<uint8_t*>(FLT_ALLOC(n, 1));
    if (!points || !kinds) {
        FLT_FREE(points);
        FLT_FREE(kinds);
        return false;
    }
    if (c->count > 0) {
        std::memcpy(points, c->points, static_cast<size_t>(c->count) * sizeof(VecPoint));
        std::memcpy(kinds, c->kinds, static_cast<size_t>(c->count));
    }
    FLT_FREE(c->points);
    FLT_FREE(c->kinds);
    c->points = points;
    c->kinds = kinds;
    c->capacity = n;
    return true;
}

// Marks the last point of every figure as closing it.
void closeFigures(uint8_t* kinds, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count || kinds[i + 1] == VEC_PT_MOVE;
        if (last && kinds[i] != VEC_PT_MOVE) kinds[i] |= 1;
    }
}

} // namespace

void beginCompound(Wpg2Compound* compound, const Wpg2ObjectPrefix& parent, int32_t children) {
    releaseCompound(compound);
    compound->open = children > 0;
    compound->remaining = children > 0 ? children : 0;
    compound->parent = parent;
}

int32_t appendCompoundFigure(Wpg2Compound* compound, const VecPoint* points, int32_t count, bool curved) {
    if (count <= 0) return FLT_SUCCESS;
    // A curve is a start point and whole groups of three; a broken tail is
    // dropped rather than left for the painter to guess at.
    if (curved) count = 1 + (count - 1) / 3 * 3;
    if (!grow(compound, static_cast<int64_t>(compound->count) + count)) return FLT_ERR_NO_MEMORY;
    VecPoint* out = compound->points + compound->count;
    uint8_t* kinds = compound->kinds + compound->count;
    for (int32_t i = 0; i < count; ++i) {
        out[i] = points[i];
        out[i].z = 0.0;
        std::memset(out[i].unused, 0, sizeof out[i].unused);
        kinds[i] = i == 0 ? VEC_PT_MOVE : curved ? VEC_PT_BEZIER : VEC_PT_LINE;
    }
    compound->count += count;
    return FLT_SUCCESS;
}

int32_t finishCompound(VectorHandle* drawing, Wpg2Compound* compound) {
    const Wpg2ObjectPrefix parent = compound->parent;
    const bool wasOpen = compound->open;
    const VecPen pen = compound->pen;
    const VecBrush brush = placedBrush(compound->brush, compound->box, parent.transform);
    compound->open = false;
    compound->remaining = 0;
    if (!wasOpen || compound->count == 0) {
        releaseCompound(compound);
        return FLT_SUCCESS;
    }
    // The parent's flags draw the whole by the Polyline rules.
    const bool closed = parent.flags.bit14 != 0;
    const bool filled = parent.flags.bit13 != 0;
    const VecPen drawPen = objectPen(parent, pen);
    int32_t result = FLT_SUCCESS;
    if (!closed && !filled) {
        result = addPathObject(drawing, compound->points, compound->kinds, compound->count, drawPen, hollowBrush());
        releaseCompound(compound);
        return result;
    }
    if (filled && !closed) {
        // Open filled figures: the area outlined in its fill colour, then
        // the open lines with the pen, as for a single Polyline.
        auto* openKinds = static_cast<uint8_t*>(FLT_ALLOC(compound->count, 1));
        if (!openKinds) {
            releaseCompound(compound);
            return FLT_ERR_NO_MEMORY;
        }
        std::memcpy(openKinds, compound->kinds, static_cast<size_t>(compound->count));
        VecPen areaPen = drawPen;
        areaPen.color = brush.color;
        closeFigures(compound->kinds, compound->count);
        result = addPathObject(drawing, compound->points, compound->kinds, compound->count, areaPen, brush);
        if (result == FLT_SUCCESS)
            result = addPathObject(drawing, compound->points, openKinds, compound->count, drawPen, hollowBrush());
        FLT_FREE(openKinds);
        releaseCompound(compound);
        return result;
    }
    closeFigures(compound->kinds, compound->count);
    result = addPathObject(drawing, compound->points, compound->kinds, compound->count, drawPen,
                           filled ? brush : hollowBrush());
    releaseCompound(compound);
    return result;
}

void releaseCompound(Wpg2Compound* compound) {
    FLT_FREE(compound->points);
    FLT_FREE(compound->kinds);
    compound->points = nullptr;
    compound->kinds = nullptr;
    compound->count = 0;
    compound->capacity = 0;
    compound->box = LocalBox{};
    compound->styled = false;
}

} // namespace wpg
