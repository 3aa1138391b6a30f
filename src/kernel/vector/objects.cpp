// Objects of a drawing: validation and deep copy on add, moves, enumeration,
// fetching and releasing records, pen and brush info.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/imaging/imaging_internal.h"
#include "kernel/vector/drawing_state.h"
#include "kernel/vector/stroke_reach.h"
#include "kernel/vector/text_outline.h"

namespace wpg::vec {

namespace {

// Longest text string the kernel copies, in 16-bit units; a string without
// a terminating zero inside it is refused rather than read past its block.
constexpr size_t kMaxTextUnits = size_t{1} << 20;

bool heldKind(int32_t kind) { return recordSizeOfKind(kind) != 0; }

void boxPoints(Box& box, const VecPoint* points, int32_t count) {
    if (!points) return;
    for (int32_t i = 0; i < count; ++i) box.add(points[i].x, points[i].y);
}

void movePoint(VecPoint& p, double dx, double dy) {
    p.x += dx;
    p.y += dy;
}

void movePoints(VecPoint* points, int32_t count, double dx, double dy) {
    if (!points) return;
    for (int32_t i = 0; i < count; ++i) movePoint(points[i], dx, dy);
}

bool validCount(const VecPoint* points, int32_t count) { return count >= 0 && (count == 0 || points); }

// Length (without the zero) of a text string, or -1 when it has no zero
// within kMaxTextUnits.
int64_t textLength(const uint16_t* text) {
    for (size_t i = 0; i < kMaxTextUnits; ++i)
        if (text[i] == 0) return static_cast<int64_t>(i);
    return -1;
}

int32_t checkRecord(int32_t kind, const void* record) {
    const auto* header = static_cast<const VecObjectHeader*>(record);
    const int32_t size = recordSizeOfKind(kind);
    if (size == 0 || header->size != size || header->kind != kind) return FLT_ERR_INVALID_PARAMETER;
    switch (kind) {
    case VEC_KIND_POLYLINE: {
        const auto* r = static_cast<const VecPolyline*>(record);
        return validCount(r->points, r->pointCount) ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    }
    case VEC_KIND_POLYBEZIER: {
        const auto* r = static_cast<const VecPolyBezier*>(record);
        return validCount(r->points, r->pointCount) ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    }
    case VEC_KIND_POLYGON: {
        const auto* r = static_cast<const VecPolygon*>(record);
        return validCount(r->points, r->pointCount) ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    }
    case VEC_KIND_PATH: {
        const auto* r = static_cast<const VecPath*>(record);
        if (!validCount(r->points, r->pointCount)) return FLT_ERR_INVALID_PARAMETER;
        return (r->pointCount == 0 || r->pointKinds) ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    }
    case VEC_KIND_TEXT: {
        const auto* r = static_cast<const VecText*>(record);
        if (r->text && textLength(r->text) < 0) return FLT_ERR_INVALID_PARAMETER;
        return FLT_SUCCESS;
    }
    case VEC_KIND_RASTER: {
        const ImgBitmap& b = static_cast<const VecRaster*>(record)->bitmap;
        if (b.size != static_cast<int32_t>(sizeof(ImgBitmap)) || !imaging::knownDepth(b.bitsPerPixel) ||
            b.width <= 0 || b.height <= 0 || !imaging::bitmapPixels(&b))
            return FLT_ERR_INVALID_PARAMETER;
        // The copy reads bytesPerRow * height bytes: the storage must hold them.
        const int64_t rowBytes = imaging::rowBytesFor(b.width, b.bitsPerPixel);
        const int64_t storage = imaging::checkedStorageBytes(&b);
        if (rowBytes < 0 || b.bytesPerRow < rowBytes || storage <= 0 ||
            storage < static_cast<int64_t>(b.bytesPerRow) * b.height)
            return FLT_ERR_INVALID_PARAMETER;
        return FLT_SUCCESS;
    }
    default: return FLT_SUCCESS;
    }
}

// Copies `count` elements into space the stored record keeps: arena space
// for a small array, otherwise a block of its own, marked in the record with
// `ownBit`. A count of 0 keeps nothing.
template <typename T>
bool storeArray(Arena& arena, VecObjectHeader* copy, T*& out, const T* in, int32_t count, uint32_t ownBit) {
    out = nullptr;
    if (count <= 0) return true;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    void* space = nullptr;
    if (bytes <= kArenaArrayMax) {
        space = arenaAlloc(arena, bytes);
    } else {
        space = VEC_ALLOC(count, static_cast<int32_t>(sizeof(T)));
        if (space) setOwnBlocks(copy, ownBlocksOf(copy) | ownBit);
    }
    if (!space) return false;
    std::memcpy(space, in, bytes);
    out = static_cast<T*>(space);
    return true;
}

// A copy of a constant size per kind: the compiler then moves the record in
// wide registers instead of a string move with its start-up cost.
void copyRecord(void* out, const void* in, int32_t kind) {
    switch (kind) {
    case VEC_KIND_LINE: std::memcpy(out, in, sizeof(VecLine)); break;
    case VEC_KIND_RECTANGLE: std::memcpy(out, in, sizeof(VecRectangle)); break;
    case VEC_KIND_POLYLINE: std::memcpy(out, in, sizeof(VecPolyline)); break;
    case VEC_KIND_POLYBEZIER: std::memcpy(out, in, sizeof(VecPolyBezier)); break;
    case VEC_KIND_POLYGON: std::memcpy(out, in, sizeof(VecPolygon)); break;
    case VEC_KIND_ELLIPSE: std::memcpy(out, in, sizeof(VecEllipse)); break;
    case VEC_KIND_PATH: std::memcpy(out, in, sizeof(VecPath)); break;
    case VEC_KIND_TEXT: std::memcpy(out, in, sizeof(VecText)); break;
    case VEC_KIND_RASTER: std::memcpy(out, in, sizeof(VecRaster)); break;
    default: break;
    }
}

// Clears the pointers a memcpy of a caller's record carried over, so that a
// half-made copy can be released without touching the caller's blocks.
void clearPointers(int32_t kind, void* record) {
    switch (kind) {
    case VEC_KIND_POLYLINE: static_cast<VecPolyline*>(record)->points = nullptr; break;
    case VEC_KIND_POLYBEZIER: static_cast<VecPolyBezier*>(record)->points = nullptr; break;
    case VEC_KIND_POLYGON: static_cast<VecPolygon*>(record)->points = nullptr; break;
    case VEC_KIND_PATH:
        static_cast<VecPath*>(record)->points = nullptr;
        static_cast<VecPath*>(record)->pointKinds = nullptr;
        break;
    case VEC_KIND_TEXT: static_cast<VecText*>(record)->text = nullptr; break;
    case VEC_KIND_RASTER: {
        ImgBitmap& b = static_cast<VecRaster*>(record)->bitmap;
        imaging::setBitmapPixels(&b, nullptr);
        imaging::setBitmapPalette(&b, nullptr);
        break;
    }
    default: break;
    }
}

int32_t copyBitmap(ImgBitmap& out, const ImgBitmap& in) {
    ImgBitmap nb;
    std::memset(&nb, 0, sizeof nb);
    int32_t r = imgInitBitmap(&nb, static_cast<int32_t>(sizeof nb), in.width, in.height, in.bitsPerPixel);
    if (r != FLT_SUCCESS) return r;
    r = imgAllocBitmapData(&nb, 0);
    if (r != FLT_SUCCESS) {
        imgFreeBitmap(&nb);
        return r;
    }
    const uint8_t* src = imaging::bitmapPixels(&in);
    uint8_t* dst = imaging::bitmapPixels(&nb);
    if (!dst) {
        imgFreeBitmap(&nb);
        return FLT_ERR_NO_MEMORY;
    }
    const int32_t inRow = in.bytesPerRow, outRow = nb.bytesPerRow; // packed: no references
    const size_t rowCopy = static_cast<size_t>(inRow < outRow ? inRow : outRow);
    for (int32_t y = 0; y < in.height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(nb.bytesPerRow),
                    src + static_cast<size_t>(y) * static_cast<size_t>(in.bytesPerRow), rowCopy);
    const uint8_t* srcPalette = imaging::bitmapPalette(&in);
    uint8_t* dstPalette = imaging::bitmapPalette(&nb);
    if (srcPalette && dstPalette) std::memcpy(dstPalette, srcPalette, 256 * 4);
    nb.paletteCount = in.paletteCount;
    nb.field48 = in.field48;
    nb.rowOrder = in.rowOrder;
    nb.resolutionX = in.resolutionX;
    nb.resolutionY = in.resolutionY;
    out = nb;
    return FLT_SUCCESS;
}

// Gives the stored copy its own arrays, string and bitmap. On failure the
// copy holds only what releaseStoredBlocks and an arena rollback release.
int32_t copyContents(Arena& arena, VecObjectHeader* copy, const void* original) {
    switch (copy->kind) {
    case VEC_KIND_POLYLINE: {
        auto* c = reinterpret_cast<VecPolyline*>(copy);
        VecPoint* points = nullptr;
        const bool ok = storeArray(arena, copy, points, static_cast<const VecPolyline*>(original)->points,
                                   c->pointCount, kOwnPoints);
        c->points = points;
        return ok ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    }
    case VEC_KIND_POLYBEZIER: {
        auto* c = reinterpret_cast<VecPolyBezier*>(copy);
        VecPoint* points = nullptr;
        const bool ok = storeArray(arena, copy, points, static_cast<const VecPolyBezier*>(original)->points,
                                   c->pointCount, kOwnPoints);
        c->points = points;
        return ok ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    }
    case VEC_KIND_POLYGON: {
        auto* c = reinterpret_cast<VecPolygon*>(copy);
        VecPoint* points = nullptr;
        const bool ok = storeArray(arena, copy, points, static_cast<const VecPolygon*>(original)->points,
                                   c->pointCount, kOwnPoints);
        c->points = points;
        return ok ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    }
    case VEC_KIND_PATH: {
        auto* c = reinterpret_cast<VecPath*>(copy);
        const auto* o = static_cast<const VecPath*>(original);
        VecPoint* points = nullptr;
        uint8_t* kinds = nullptr;
        bool ok = storeArray(arena, copy, points, o->points, c->pointCount, kOwnPoints);
        c->points = points;
        if (ok) ok = storeArray(arena, copy, kinds, o->pointKinds, c->pointCount, kOwnKinds);
        c->pointKinds = kinds;
        return ok ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    }
    case VEC_KIND_TEXT: {
        auto* c = reinterpret_cast<VecText*>(copy);
        const uint16_t* text = static_cast<const VecText*>(original)->text;
        // A text without a string is kept with an empty one, so that every
        // stored text can be read without a null check.
        static const uint16_t kEmpty[1] = {0};
        if (!text) text = kEmpty;
        const int64_t length = textLength(text);
        uint16_t* out = nullptr;
        const bool ok = storeArray(arena, copy, out, text, static_cast<int32_t>(length + 1), kOwnText);
        c->text = out;
        return ok ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    }
    case VEC_KIND_RASTER: {
        const int32_t r = copyBitmap(reinterpret_cast<VecRaster*>(copy)->bitmap,
                                     static_cast<const VecRaster*>(original)->bitmap);
        if (r == FLT_SUCCESS) setOwnBlocks(copy, ownBlocksOf(copy) | kOwnBitmap);
        return r;
    }
    default: return FLT_SUCCESS;
    }
}

void translateRecord(VecObjectHeader* record, double dx, double dy) {
    switch (record->kind) {
    case VEC_KIND_LINE: {
        auto* r = reinterpret_cast<VecLine*>(record);
        movePoint(r->from, dx, dy);
        movePoint(r->to, dx, dy);
        break;
    }
    case VEC_KIND_RECTANGLE: {
        auto* r = reinterpret_cast<VecRectangle*>(record);
        movePoint(r->cornerA, dx, dy);
        movePoint(r->cornerB, dx, dy);
        break;
    }
    case VEC_KIND_POLYLINE: {
        auto* r = reinterpret_cast<VecPolyline*>(record);
        movePoints(r->points, r->pointCount, dx, dy);
        break;
    }
    case VEC_KIND_POLYBEZIER: {
        auto* r = reinterpret_cast<VecPolyBezier*>(record);
        movePoints(r->points, r->pointCount, dx, dy);
        break;
    }
    case VEC_KIND_POLYGON: {
        auto* r = reinterpret_cast<VecPolygon*>(record);
        movePoints(r->points, r->pointCount, dx, dy);
        break;
    }
    case VEC_KIND_ELLIPSE: movePoint(reinterpret_cast<VecEllipse*>(record)->centre, dx, dy); break;
    case VEC_KIND_PATH: {
        auto* r = reinterpret_cast<VecPath*>(record);
        movePoints(r->points, r->pointCount, dx, dy);
        break;
    }
    case VEC_KIND_TEXT: movePoint(reinterpret_cast<VecText*>(record)->position, dx, dy); break;
    case VEC_KIND_RASTER: {
        auto* r = reinterpret_cast<VecRaster*>(record);
        movePoint(r->cornerA, dx, dy);
        movePoint(r->cornerB, dx, dy);
        break;
    }
    default: break;
    }
}

// The stored object `object` names in this drawing, or null.
const VecObjectHeader* findStored(const VecDrawingState* state, const VecObjectHeader* object, uint32_t* layerOut) {
    if (!object) return nullptr;
    const HeaderMark m = readMark(object);
    if (m.mark != kStoredMark || m.serial != state->serial || m.layer >= state->layers.size()) return nullptr;
    const Layer& layer = state->layers[m.layer];
    if (m.index >= layer.objects.size() || layer.objects[m.index] != object) return nullptr;
    if (layerOut) *layerOut = m.layer;
    return layer.objects[m.index];
}

bool touchesEdge(const Box& inner, const Box& outer) {
    return inner.minX <= outer.minX || inner.minY <= outer.minY || inner.maxX >= outer.maxX ||
           inner.maxY >= outer.maxY;
}

VecLayerDesc defaultLayerDesc() {
    VecLayerDesc d;
    std::memset(&d, 0, sizeof d);
    d.size = static_cast<int32_t>(sizeof d);
    const char* name = "Default Layer";
    for (size_t i = 0; name[i]; ++i) d.name[i] = static_cast<uint16_t>(name[i]);
    d.visible = 1;
    return d;
}

} // namespace

int32_t recordSizeOfKind(int32_t kind) {
    switch (kind) {
    case VEC_KIND_LINE: return sizeof(VecLine);
    case VEC_KIND_RECTANGLE: return sizeof(VecRectangle);
    case VEC_KIND_POLYLINE: return sizeof(VecPolyline);
    case VEC_KIND_POLYBEZIER: return sizeof(VecPolyBezier);
    case VEC_KIND_POLYGON: return sizeof(VecPolygon);
    case VEC_KIND_ELLIPSE: return sizeof(VecEllipse);
    case VEC_KIND_PATH: return sizeof(VecPath);
    case VEC_KIND_TEXT: return sizeof(VecText);
    case VEC_KIND_RASTER: return sizeof(VecRaster);
    default: return 0;
    }
}

int32_t objectBox(const VecObjectHeader* record, Box* box) {
    *box = Box{};
    switch (record->kind) {
    case VEC_KIND_LINE: {
        const auto* r = reinterpret_cast<const VecLine*>(record);
        box->add(r->from.x, r->from.y);
        box->add(r->to.x, r->to.y);
        break;
    }
    case VEC_KIND_RECTANGLE: {
        const auto* r = reinterpret_cast<const VecRectangle*>(record);
        box->add(r->cornerA.x, r->cornerA.y);
        box->add(r->cornerB.x, r->cornerB.y);
        break;
    }
    case VEC_KIND_POLYLINE: {
        const auto* r = reinterpret_cast<const VecPolyline*>(record);
        boxPoints(*box, r->points, r->pointCount);
        break;
    }
    case VEC_KIND_POLYBEZIER: {
        const auto* r = reinterpret_cast<const VecPolyBezier*>(record);
        boxPoints(*box, r->points, r->pointCount);
        break;
    }
    case VEC_KIND_POLYGON: {
        const auto* r = reinterpret_cast<const VecPolygon*>(record);
        boxPoints(*box, r->points, r->pointCount);
        break;
    }
    case VEC_KIND_ELLIPSE: {
        const auto* r = reinterpret_cast<const VecEllipse*>(record);
        const double rx = std::fabs(r->radiusX), ry = std::fabs(r->radiusY);
        box->add(r->centre.x - rx, r->centre.y - ry);
        box->add(r->centre.x + rx, r->centre.y + ry);
        box->add(r->centre.x, r->centre.y);
        break;
    }
    case VEC_KIND_PATH: {
        const auto* r = reinterpret_cast<const VecPath*>(record);
        boxPoints(*box, r->points, r->pointCount);
        break;
    }
    case VEC_KIND_TEXT: {
        // The outline's points are only measured, never kept.
        const auto* r = reinterpret_cast<const VecText*>(record);
        Box glyphs;
        try {
            const int32_t result = walkTextOutline(
                r, [](void* user, double x, double y, uint8_t) { static_cast<Box*>(user)->add(x, y); }, &glyphs);
            if (result == FLT_SUCCESS) *box = glyphs;
        } catch (const std::bad_alloc&) {
            return FLT_ERR_NO_MEMORY;
        } catch (...) {
            // A text the outline code cannot lay out counts at its position.
        }
        if (!box->valid) box->add(r->position.x, r->position.y);
        break;
    }
    case VEC_KIND_RASTER: {
        const auto* r = reinterpret_cast<const VecRaster*>(record);
        box->add(r->cornerA.x, r->cornerA.y);
        box->add(r->cornerB.x, r->cornerB.y);
        break;
    }
    default: break;
    }
    addStrokeReach(record, box);
    return FLT_SUCCESS;
}

void releaseRecordContents(int32_t kind, void* record) {
    switch (kind) {
    case VEC_KIND_POLYLINE: VEC_FREE(static_cast<VecPolyline*>(record)->points); break;
    case VEC_KIND_POLYBEZIER: VEC_FREE(static_cast<VecPolyBezier*>(record)->points); break;
    case VEC_KIND_POLYGON: VEC_FREE(static_cast<VecPolygon*>(record)->points); break;
    case VEC_KIND_PATH:
        VEC_FREE(static_cast<VecPath*>(record)->points);
        VEC_FREE(static_cast<VecPath*>(record)->pointKinds);
        break;
    case VEC_KIND_TEXT: VEC_FREE(static_cast<VecText*>(record)->text); break;
    case VEC_KIND_RASTER: {
        ImgBitmap& b = static_cast<VecRaster*>(record)->bitmap;
        if (imaging::bitmapPixels(&b) || imaging::bitmapPalette(&b)) imgFreeBitmap(&b);
        break;
    }
    default: break;
    }
    clearPointers(kind, record);
}

Box storedBox(const VecObjectHeader* record) {
    if (record->kind == VEC_KIND_TEXT) return *storedTextBox(record);
    Box box;
    objectBox(record, &box); // only a text's measure can fail
    return box;
}

void releaseStoredBlocks(VecObjectHeader* record) {
    const uint32_t own = ownBlocksOf(record);
    switch (record->kind) {
    case VEC_KIND_POLYLINE:
        if (own & kOwnPoints) VEC_FREE(reinterpret_cast<VecPolyline*>(record)->points);
        break;
    case VEC_KIND_POLYBEZIER:
        if (own & kOwnPoints) VEC_FREE(reinterpret_cast<VecPolyBezier*>(record)->points);
        break;
    case VEC_KIND_POLYGON:
        if (own & kOwnPoints) VEC_FREE(reinterpret_cast<VecPolygon*>(record)->points);
        break;
    case VEC_KIND_PATH:
        if (own & kOwnPoints) VEC_FREE(reinterpret_cast<VecPath*>(record)->points);
        if (own & kOwnKinds) VEC_FREE(reinterpret_cast<VecPath*>(record)->pointKinds);
        break;
    case VEC_KIND_TEXT:
        if (own & kOwnText) VEC_FREE(reinterpret_cast<VecText*>(record)->text);
        break;
    case VEC_KIND_RASTER:
        if (own & kOwnBitmap) imgFreeBitmap(&reinterpret_cast<VecRaster*>(record)->bitmap);
        break;
    default: break;
    }
    clearPointers(record->kind, record);
    setOwnBlocks(record, 0);
}

} // namespace wpg::vec

using namespace wpg::vec;

extern "C" {

int32_t vecInitObject(void* record, int32_t kind) {
    const int32_t size = recordSizeOfKind(kind);
    if (!record || size == 0) return FLT_ERR_INVALID_PARAMETER;
    std::memset(record, 0, static_cast<size_t>(size));
    return FLT_SUCCESS;
}

int32_t vecAddObject(VectorHandle* drawing, int32_t /*reserved*/, int32_t kind, const void* record,
                     VecObjectRef* ref) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !record || !heldKind(kind)) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        const int32_t checked = checkRecord(kind, record);
        if (checked != FLT_SUCCESS) return checked;

        bool madeLayer = false;
        VecObjectHeader* copy = nullptr;
        const ArenaMark mark = arenaMark(state->arena);
        auto undo = [&]() {
            if (copy) releaseStoredBlocks(copy);
            arenaRollback(state->arena, mark);
            if (madeLayer) state->layers.pop_back();
        };
        try {
            if (state->layers.empty()) {
                Layer layer;
                layer.desc = defaultLayerDesc();
                state->layers.push_back(std::move(layer));
                state->activeLayer = 0;
                madeLayer = true;
            }
            Layer& layer = state->layers[state->activeLayer];
            if (layer.objects.size() >= static_cast<size_t>(INT32_MAX)) {
                undo();
                return FLT_ERR_NO_MEMORY;
            }
            // Room first: once the copy is made, storing it cannot fail.
            if (layer.objects.size() == layer.objects.capacity())
                layer.objects.reserve(layer.objects.empty() ? 16 : layer.objects.size() * 2);
            std::vector<VecObjectHeader*>& owners = state->withOwnBlocks;
            if (owners.size() == owners.capacity()) owners.reserve(owners.empty() ? 4 : owners.size() * 2);

            const size_t size = static_cast<size_t>(recordSizeOfKind(kind));
            const bool isText = kind == VEC_KIND_TEXT;
            copy = static_cast<VecObjectHeader*>(arenaAlloc(state->arena, isText ? kTextBoxAt + sizeof(Box) : size));
            if (!copy) {
                undo();
                return FLT_ERR_NO_MEMORY;
            }
            copyRecord(copy, record, kind);
            clearPointers(kind, copy);
            setOwnBlocks(copy, 0);
            int32_t r = copyContents(state->arena, copy, record);
            Box box;
            if (r == FLT_SUCCESS) r = objectBox(copy, &box);
            if (r != FLT_SUCCESS) {
                undo();
                return r;
            }
            if (isText) new (storedTextBox(copy)) Box(box);
            const uint32_t index = static_cast<uint32_t>(layer.objects.size());
            writeMark(copy, HeaderMark{kStoredMark, state->serial, state->activeLayer, index});
            layer.objects.push_back(copy);
            if (ownBlocksOf(copy)) owners.push_back(copy);

            state->extentWithoutLast = state->extent;
            state->extent.add(box);
            state->lastValid = true;
            state->lastLayer = state->activeLayer;
            state->lastIndex = index;
            publishExtent(drawing, state);
            if (ref) *ref = VecObjectRef{state->activeLayer, index};
            return FLT_SUCCESS;
        } catch (...) {
            undo();
            throw;
        }
    });
}

int32_t vecTranslateObject(VectorHandle* drawing, const VecPoint* offset, VecObjectRef ref,
                           int32_t /*reserved*/) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !offset || !std::isfinite(offset->x) || !std::isfinite(offset->y) ||
        ref.layer >= state->layers.size() || ref.index >= state->layers[ref.layer].objects.size())
        return FLT_ERR_INVALID_PARAMETER;
    VecObjectHeader* o = state->layers[ref.layer].objects[ref.index];
    const Box old = storedBox(o);
    translateRecord(o, offset->x, offset->y);
    Box moved = old;
    if (o->kind == VEC_KIND_TEXT) {
        // Glyph outlines move with the position; measuring them again would
        // cost a layout.
        moved.shift(offset->x, offset->y);
        *storedTextBox(o) = moved;
    } else {
        objectBox(o, &moved);
    }

    const bool isLast = state->lastValid && state->lastLayer == ref.layer && state->lastIndex == ref.index;
    if (isLast) {
        state->extent = state->extentWithoutLast;
        state->extent.add(moved);
        publishExtent(drawing, state);
        return FLT_SUCCESS;
    }
    state->lastValid = false;
    if (!old.valid || !touchesEdge(old, state->extent)) {
        // The object's old place did not reach an edge: the rest still spans
        // the extent.
        state->extent.add(moved);
        publishExtent(drawing, state);
    } else {
        recomputeExtent(drawing, state);
    }
    return FLT_SUCCESS;
}

int32_t vecUpdateDrawing(VectorHandle* drawing) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    // Adds and moves keep the extent exact; only the handle's copy may need
    // writing again.
    publishExtent(drawing, state);
    return FLT_SUCCESS;
}

int32_t vecEnumObjects(VectorHandle* drawing, VecEnumCallback callback, void* user, int32_t /*reserved*/) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !callback) return FLT_ERR_INVALID_PARAMETER;
    try {
        // Indices rather than iterators: a callback that adds objects must
        // not leave the walk on freed storage.
        for (size_t l = 0; l < state->layers.size(); ++l) {
            for (size_t i = 0; i < state->layers[l].objects.size(); ++i) {
                const int32_t r = callback(drawing, state->layers[l].objects[i], user);
                if (r != FLT_SUCCESS) return r;
            }
        }
    } catch (const std::bad_alloc&) {
        return FLT_ERR_NO_MEMORY;
    } catch (...) {
        return FLT_ERR_INVALID_PARAMETER;
    }
    return FLT_SUCCESS;
}

int32_t vecGetObjectLayer(const VectorHandle* drawing, const VecObjectHeader* object) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    uint32_t layer = 0;
    if (!findStored(state, object, &layer)) return FLT_ERR_INVALID_PARAMETER;
    return static_cast<int32_t>(layer);
}

int32_t vecGetObject(VectorHandle* drawing, const VecObjectHeader* object, int32_t kind, void* record) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state || !record) return FLT_ERR_INVALID_PARAMETER;
    uint32_t layer = 0;
    const VecObjectHeader* stored = findStored(state, object, &layer);
    if (!stored || stored->kind != kind) return FLT_ERR_INVALID_PARAMETER;
    const HeaderMark m = readMark(stored);
    std::memcpy(record, stored, static_cast<size_t>(recordSizeOfKind(kind)));
    writeMark(static_cast<VecObjectHeader*>(record), HeaderMark{kViewMark, state->serial, layer, m.index});
    setOwnBlocks(static_cast<VecObjectHeader*>(record), 0);
    return FLT_SUCCESS;
}

int32_t vecFreeObject(int32_t kind, void* record) {
    const int32_t size = recordSizeOfKind(kind);
    if (!record || size == 0) return FLT_ERR_INVALID_PARAMETER;
    auto* header = static_cast<VecObjectHeader*>(record);
    // Freeing fields of another kind's layout would free what is not there.
    if (header->kind != kind) return FLT_ERR_INVALID_PARAMETER;
    const HeaderMark m = readMark(header);
    // The kernel's own stored record (as handed to an enumeration callback)
    // is released only with its drawing.
    if (m.mark == kStoredMark) return FLT_ERR_INVALID_PARAMETER;
    if (m.mark == kViewMark) {
        clearPointers(kind, record);
        return FLT_SUCCESS;
    }
    releaseRecordContents(kind, record);
    return FLT_SUCCESS;
}

int32_t vecGetPenInfo(const VecPen* pen, VecPenInfo* info) {
    if (!pen || !info) return FLT_ERR_INVALID_PARAMETER;
    info->style = pen->style;
    info->width = pen->width;
    info->height = pen->height;
    info->color = pen->color;
    return FLT_SUCCESS;
}

int32_t vecGetBrushInfo(const VecBrush* brush, VecBrushInfo* info) {
    if (!brush || !info) return FLT_ERR_INVALID_PARAMETER;
    info->style = brush->style;
    info->color = brush->color;
    info->hatch = brush->hatch;
    return FLT_SUCCESS;
}

} // extern "C"
