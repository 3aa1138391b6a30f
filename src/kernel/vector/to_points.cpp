// Objects as paths of points and Windows path point kinds.
#include <cmath>
#include <cstring>

#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
#include "kernel/vector/text_outline.h"
#include "kernel/vector/world_point.h"

namespace wpg::vec {

namespace {

// Counted for the tests that prove a writer converts each object once; per
// thread, so that writers converting on many threads at once do not share
// one counter's cache line.
thread_local int64_t t_pointConversions = 0;

VecPoint at(double x, double y) { return worldPoint(x, y); }

// The list is emptied first and its count is set only once both arrays exist, so a failed
// allocation leaves 0 points and null arrays, never a count without memory behind it. A count of 0
// succeeds without allocating.
int32_t allocList(VecPointList* list, int32_t count) {
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    if (count <= 0) return FLT_SUCCESS;
    auto* points = static_cast<VecPoint*>(VEC_ALLOC(count, static_cast<int32_t>(sizeof(VecPoint))));
    auto* kinds = static_cast<uint8_t*>(VEC_ALLOC(count, 1));
    if (!points || !kinds) {
        VEC_FREE(points);
        VEC_FREE(kinds);
        return FLT_ERR_NO_MEMORY;
    }
    list->count = count;
    list->points = points;
    list->kinds = kinds;
    return FLT_SUCCESS;
}

// Fills only the coordinates; the kinds array is allocated but left for pathPoints to write. Each
// point is rebuilt from x and y instead of being copied whole, so z and the unused bytes come out
// zero whatever the record held.
int32_t copyPoints(const VecPoint* points, int32_t count, VecPointList* list) {
    if (count > 0 && !points) return FLT_ERR_INVALID_PARAMETER;
    const int32_t r = allocList(list, count);
    if (r != FLT_SUCCESS || count <= 0) return r;
    for (int32_t i = 0; i < count; ++i) list->points[i] = at(points[i].x, points[i].y);
    return FLT_SUCCESS;
}

// How many points an outline has.
struct PointCounter {
    // 64 bits wide, so the total can be compared with INT32_MAX before it is narrowed to the
    // list's count.
    int64_t count = 0;
    void moveTo(double, double) { ++count; }
    void lineTo(double, double) { ++count; }
    void curveTo(double, double, double, double, double, double) { count += 3; }
    // Adds nothing, because PointWriter closes a figure by marking its last point, not by writing
    // another one.
    void close() {}
};

// An outline as points with their Windows kinds: closing marks the last
// point of the figure (a line becomes VEC_PT_CLOSE, a Bezier end point
// VEC_PT_BEZIER_CLOSE); a figure of one point stays a move.
struct PointWriter {
    VecPointList* list;
    // The next free index. Nothing here checks it against list->count, so the list must have been
    // sized by a PointCounter run over the same outline.
    int32_t n = 0;
    void put(double x, double y, uint8_t kind) {
        list->points[n] = at(x, y);
        list->kinds[n] = kind;
        ++n;
    }
    void moveTo(double x, double y) { put(x, y, VEC_PT_MOVE); }
    void lineTo(double x, double y) { put(x, y, VEC_PT_LINE); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        put(x1, y1, VEC_PT_BEZIER);
        put(x2, y2, VEC_PT_BEZIER);
        put(x3, y3, VEC_PT_BEZIER);
    }
    void close() {
        if (n > 0 && list->kinds[n - 1] != VEC_PT_MOVE) list->kinds[n - 1] |= 1;
    }
};

int32_t pathPoints(const VecPath& p, VecPointList* list) {
    if (p.pointCount > 0 && !p.pointKinds) return FLT_ERR_INVALID_PARAMETER;
    const int32_t r = copyPoints(p.points, p.pointCount, list);
    if (r != FLT_SUCCESS || list->count <= 0) return r;
    std::memcpy(list->kinds, p.pointKinds, static_cast<size_t>(list->count));
    return FLT_SUCCESS;
}

int32_t objectToPoints(const VecObjectHeader* header, VecPointList* list) {
    const KindFields* fields = fieldsOf(header);
    // The size must match the kind's record exactly before fields are read at that kind's offsets.
    if (!fields || header->size != fields->recordSize) return FLT_ERR_INVALID_PARAMETER;
    if (fields->points != kNoField) {
        const int32_t count = fieldAt<int32_t>(header, fields->pointCount);
        if (count < 0 || (count > 0 && !fieldAt<const VecPoint*>(header, fields->points)))
            return FLT_ERR_INVALID_PARAMETER;
    }
    switch (fields->kind) {
    // A path's points and kinds are its outline as they are; a text's come
    // from its glyphs.
    case ObjectKind::Path: return pathPoints(*reinterpret_cast<const VecPath*>(header), list);
    case ObjectKind::Text: return textToPoints(reinterpret_cast<const VecText*>(header), list);
    case ObjectKind::Line:
    case ObjectKind::Rectangle:
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier:
    case ObjectKind::Polygon:
    case ObjectKind::Ellipse:
    case ObjectKind::Raster: break;
    }
    // Two passes over the same outline: count, allocate, write. Both walks must produce the same
    // points, or the writer would run past the arrays or leave some unset.
    PointCounter counter;
    walkOutline(header, counter);
    if (counter.count > INT32_MAX) return FLT_ERR_NO_MEMORY;
    const int32_t r = allocList(list, static_cast<int32_t>(counter.count));
    if (r != FLT_SUCCESS || list->count <= 0) return r;
    PointWriter writer{list};
    walkOutline(header, writer);
    return FLT_SUCCESS;
}

} // namespace

} // namespace wpg::vec

using namespace wpg::vec;

extern "C" {

int32_t vecObjectToPoints(const void* record, VecPointList* list) {
    ++t_pointConversions;
    if (!list) return FLT_ERR_INVALID_PARAMETER;
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    if (!record) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t { return objectToPoints(static_cast<const VecObjectHeader*>(record), list); });
}

int64_t vecDebugPointConversions(void) { return t_pointConversions; }

int32_t vecFreePoints(VecPointList* list) {
    if (!list) return FLT_ERR_INVALID_PARAMETER;
    VEC_FREE(list->points);
    VEC_FREE(list->kinds);
    // Clearing the fields keeps a second call from freeing the same arrays again. The list struct
    // itself stays the caller's.
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    return FLT_SUCCESS;
}

} // extern "C"
