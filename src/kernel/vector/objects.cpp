// Objects of a drawing: validation and deep copy on add, moves, enumeration,
// fetching and releasing records, pen and brush info.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/imaging/imaging_internal.h"
#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
#include "kernel/vector/stroke_reach.h"
#include "kernel/vector/text_outline.h"

namespace wpg::vec {

namespace {

// Longest text string the kernel copies, in 16-bit units; a string without
// a terminating zero inside it is refused rather than read past its block.
constexpr size_t kMaxTextUnits = size_t{1} << 20;

bool heldKind(int32_t kind) { return fieldsOfKind(kind) != nullptr; }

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

int32_t checkRecord(int32_t kind, const void* record, bool sizesOnly) {
    const auto* header = static_cast<const VecObjectHeader*>(record);
    const KindFields* f = fieldsOfKind(kind);
    if (!f || header->size != f->recordSize || header->kind != kind) return FLT_ERR_INVALID_PARAMETER;
    if (f->points != kNoField) {
        const int32_t count = fieldAt<int32_t>(record, f->pointCount);
        if (!validCount(fieldAt<const VecPoint*>(record, f->points), count)) return FLT_ERR_INVALID_PARAMETER;
        if (f->pointKinds != kNoField && count != 0 && !fieldAt<const uint8_t*>(record, f->pointKinds))
            return FLT_ERR_INVALID_PARAMETER;
    }
    if (f->text != kNoField) {
        const auto* text = fieldAt<const uint16_t*>(record, f->text);
        if (text && textLength(text) < 0) return FLT_ERR_INVALID_PARAMETER;
    }
    if (const ImgBitmap* bitmap = bitmapOf(*f, record)) {
        const ImgBitmap& b = *bitmap;
        if (b.size != static_cast<int32_t>(sizeof(ImgBitmap)) || !imaging::knownDepth(b.bitsPerPixel) || b.width <= 0 ||
            b.height <= 0)
            return FLT_ERR_INVALID_PARAMETER;
        // A described drawing keeps no pixels; any other needs them all.
        if (sizesOnly) return imaging::bitmapPixels(&b) ? FLT_ERR_INVALID_PARAMETER : FLT_SUCCESS;
        if (!imaging::bitmapPixels(&b)) return FLT_ERR_INVALID_PARAMETER;
        // The copy reads bytesPerRow * height bytes: the storage must hold them.
        const int64_t rowBytes = imaging::rowBytesFor(b.width, b.bitsPerPixel);
        const int64_t storage = imaging::checkedStorageBytes(&b);
        if (rowBytes < 0 || b.bytesPerRow < rowBytes || storage <= 0 ||
            storage < static_cast<int64_t>(b.bytesPerRow) * b.height)
            return FLT_ERR_INVALID_PARAMETER;
    }
    return FLT_SUCCESS;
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
void copyRecord(void* out, const void* in, ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Line: std::memcpy(out, in, sizeof(VecLine)); break;
    case ObjectKind::Rectangle: std::memcpy(out, in, sizeof(VecRectangle)); break;
    case ObjectKind::Polyline: std::memcpy(out, in, sizeof(VecPolyline)); break;
    case ObjectKind::PolyBezier: std::memcpy(out, in, sizeof(VecPolyBezier)); break;
    case ObjectKind::Polygon: std::memcpy(out, in, sizeof(VecPolygon)); break;
    case ObjectKind::Ellipse: std::memcpy(out, in, sizeof(VecEllipse)); break;
    case ObjectKind::Path: std::memcpy(out, in, sizeof(VecPath)); break;
    case ObjectKind::Text: std::memcpy(out, in, sizeof(VecText)); break;
    case ObjectKind::Raster: std::memcpy(out, in, sizeof(VecRaster)); break;
    }
}

// Clears the pointers a memcpy of a caller's record carried over, so that a
// half-made copy can be released without touching the caller's blocks.
void clearPointers(const KindFields& f, void* record) {
    if (f.points != kNoField) setFieldAt<VecPoint*>(record, f.points, nullptr);
    if (f.pointKinds != kNoField) setFieldAt<uint8_t*>(record, f.pointKinds, nullptr);
    if (f.text != kNoField) setFieldAt<uint16_t*>(record, f.text, nullptr);
    if (ImgBitmap* b = bitmapOf(f, record)) {
        imaging::setBitmapPixels(b, nullptr);
        imaging::setBitmapPalette(b, nullptr);
    }
}

int32_t copyBitmap(ImgBitmap& out, const ImgBitmap& in) {
    if (!imaging::bitmapPixels(&in)) {
        // A described drawing's raster: its record alone, no storage.
        out = in;
        imaging::setBitmapPalette(&out, nullptr);
        return FLT_SUCCESS;
    }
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
    nb.placed = in.placed; // a turned or mirrored image keeps its matrix
    std::memcpy(nb.placement, in.placement, sizeof nb.placement);
    out = nb;
    return FLT_SUCCESS;
}

// Gives the stored copy its own arrays, string and bitmap. On failure the
// copy holds only what releaseStoredBlocks and an arena rollback release.
int32_t copyContents(Arena& arena, const KindFields& f, VecObjectHeader* copy, const void* original,
                     bool takeBitmap = false) {
    if (f.points != kNoField) {
        const int32_t count = fieldAt<int32_t>(copy, f.pointCount);
        VecPoint* points = nullptr;
        bool ok = storeArray(arena, copy, points, fieldAt<const VecPoint*>(original, f.points), count, kOwnPoints);
        setFieldAt(copy, f.points, points);
        if (ok && f.pointKinds != kNoField) {
            uint8_t* kinds = nullptr;
            ok = storeArray(arena, copy, kinds, fieldAt<const uint8_t*>(original, f.pointKinds), count, kOwnKinds);
            setFieldAt(copy, f.pointKinds, kinds);
        }
        if (!ok) return FLT_ERR_NO_MEMORY;
    }
    if (f.text != kNoField) {
        const uint16_t* text = fieldAt<const uint16_t*>(original, f.text);
        // A text without a string is kept with an empty one, so that every
        // stored text can be read without a null check.
        static const uint16_t kEmpty[1] = {0};
        if (!text) text = kEmpty;
        const int64_t length = textLength(text);
        uint16_t* out = nullptr;
        const bool ok = storeArray(arena, copy, out, text, static_cast<int32_t>(length + 1), kOwnText);
        setFieldAt(copy, f.text, out);
        if (!ok) return FLT_ERR_NO_MEMORY;
    }
    if (ImgBitmap* bitmap = bitmapOf(f, static_cast<void*>(copy))) {
        // A raster handed over keeps its one decoded copy of the pixels.
        const int32_t r = takeBitmap ? (std::memcpy(bitmap, bitmapOf(f, original), sizeof(ImgBitmap)), FLT_SUCCESS)
                                     : copyBitmap(*bitmap, *bitmapOf(f, original));
        if (r != FLT_SUCCESS) return r;
        setOwnBlocks(copy, ownBlocksOf(copy) | kOwnBitmap);
    }
    return FLT_SUCCESS;
}

void translateRecord(VecObjectHeader* record, double dx, double dy) {
    const KindFields* f = fieldsOf(record);
    if (!f) return;
    for (int32_t place : f->places) {
        if (place == kNoField) continue;
        VecPoint p = fieldAt<VecPoint>(record, place);
        movePoint(p, dx, dy);
        setFieldAt(record, place, p);
    }
    if (f->points != kNoField)
        movePoints(fieldAt<VecPoint*>(record, f->points), fieldAt<int32_t>(record, f->pointCount), dx, dy);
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
    return inner.minX <= outer.minX || inner.minY <= outer.minY || inner.maxX >= outer.maxX || inner.maxY >= outer.maxY;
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
    const KindFields* f = fieldsOfKind(kind);
    return f ? f->recordSize : 0;
}

namespace {

// Every point of an outline, control points included: a curve stays inside
// their hull.
struct BoxSink {
    Box* box;
    void moveTo(double x, double y) { box->add(x, y); }
    void lineTo(double x, double y) { box->add(x, y); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        box->add(x1, y1);
        box->add(x2, y2);
        box->add(x3, y3);
    }
    void close() {}
};

} // namespace

int32_t objectBox(const VecObjectHeader* record, Box* box) {
    *box = Box{};
    const KindFields* f = fieldsOf(record);
    if (!f) return FLT_SUCCESS;
    if (f->kind == ObjectKind::Text) {
        // The outline's points are only measured, never kept.
        Box glyphs;
        BoxSink sink{&glyphs};
        try {
            if (walkOutline(record, sink) == FLT_SUCCESS) *box = glyphs;
        } catch (const std::bad_alloc&) {
            return FLT_ERR_NO_MEMORY;
        } catch (...) {
            // A text the outline code cannot lay out counts at its position.
        }
        if (!box->valid) {
            const VecPoint at = reinterpret_cast<const VecText*>(record)->position;
            box->add(at.x, at.y);
        }
    } else {
        BoxSink sink{box};
        walkOutline(record, sink);
    }
    addStrokeReach(record, box);
    return FLT_SUCCESS;
}

void releaseRecordContents(int32_t kind, void* record) {
    const KindFields* f = fieldsOfKind(kind);
    if (!f) return;
    if (f->points != kNoField) VEC_FREE(fieldAt<VecPoint*>(record, f->points));
    if (f->pointKinds != kNoField) VEC_FREE(fieldAt<uint8_t*>(record, f->pointKinds));
    if (f->text != kNoField) VEC_FREE(fieldAt<uint16_t*>(record, f->text));
    if (ImgBitmap* b = bitmapOf(*f, record)) {
        if (imaging::bitmapPixels(b) || imaging::bitmapPalette(b)) imgFreeBitmap(b);
    }
    clearPointers(*f, record);
}

Box storedBox(const VecObjectHeader* record) {
    if (record->kind == VEC_KIND_TEXT) return *storedTextBox(record);
    Box box;
    objectBox(record, &box); // only a text's measure can fail
    return box;
}

void releaseStoredBlocks(VecObjectHeader* record) {
    const KindFields* f = fieldsOf(record);
    if (!f) return;
    const uint32_t own = ownBlocksOf(record);
    if ((own & kOwnPoints) && f->points != kNoField) VEC_FREE(fieldAt<VecPoint*>(record, f->points));
    if ((own & kOwnKinds) && f->pointKinds != kNoField) VEC_FREE(fieldAt<uint8_t*>(record, f->pointKinds));
    if ((own & kOwnText) && f->text != kNoField) VEC_FREE(fieldAt<uint16_t*>(record, f->text));
    if (own & kOwnBitmap) {
        if (ImgBitmap* b = bitmapOf(*f, static_cast<void*>(record))) imgFreeBitmap(b);
    }
    clearPointers(*f, record);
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

int32_t vecAddObject(VectorHandle* drawing, int32_t flags, int32_t kind, const void* record, VecObjectRef* ref) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !record || !heldKind(kind)) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        const int32_t checked = checkRecord(kind, record, state->rasterSizesOnly);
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
            const KindFields& fields = *fieldsOfKind(kind);
            copyRecord(copy, record, fields.kind);
            clearPointers(fields, copy);
            setOwnBlocks(copy, 0);
            const bool takeBitmap = (flags & VEC_ADD_TAKE_BITMAP) != 0;
            int32_t r = copyContents(state->arena, fields, copy, record, takeBitmap);
            Box box;
            if (r == FLT_SUCCESS) r = objectBox(copy, &box);
            if (r != FLT_SUCCESS) {
                // A bitmap handed over stays the caller's when the add fails.
                if (takeBitmap) clearPointers(fields, copy);
                undo();
                return r;
            }
            if (isText) new (storedTextBox(copy)) Box(box);
            const uint32_t index = static_cast<uint32_t>(layer.objects.size());
            writeMark(copy, HeaderMark{kStoredMark, state->serial, state->activeLayer, index});
            layer.objects.push_back(copy);
            if (ownBlocksOf(copy)) owners.push_back(copy);
            if (const ImgBitmap* stored = bitmapOf(fields, copy); stored && wpg::imaging::bitmapPixels(stored))
                state->rasterBytes += wpg::imaging::checkedStorageBytes(stored);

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

int32_t vecTranslateObject(VectorHandle* drawing, const VecPoint* offset, VecObjectRef ref, int32_t /*reserved*/) {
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
        clearPointers(*fieldsOfKind(kind), record);
        return FLT_SUCCESS;
    }
    releaseRecordContents(kind, record);
    return FLT_SUCCESS;
}

int32_t vecKindAt(int32_t index) {
    if (index < 0) return 0;
    for (int32_t kind = 0; kind < kMaxKindValue; ++kind) {
        if (fieldsOfKind(kind) && index-- == 0) return kind;
    }
    return 0;
}

const char* vecKindName(int32_t kind) {
    const KindFields* f = fieldsOfKind(kind);
    return f ? f->name : nullptr;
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
