// Drawings and their layers.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/vector/drawing_state.h"
#include "kernel/vector/world_point.h"

// Under AddressSanitizer the unused space of a chunk and the padding after
// each allocation are poisoned, so a read past the latest stored array (or
// into an odd-sized array's padding) is still caught although arrays share
// chunks. No gaps are added: the layout, and with it the number of chunks,
// stays that of other builds.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define WPG_ASAN_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define WPG_ASAN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
// Both arguments are still evaluated and cast to void, so a variable kept only for the poisoning,
// such as `asked` in arenaAlloc, counts as used in ordinary builds.
#define WPG_ASAN_POISON(p, n) ((void)(p), (void)(n))
#define WPG_ASAN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace wpg::vec {

namespace {

// Handle and layer-handle validation uses a serial per drawing, so a layer
// handle of one drawing (or of a freed one) is refused by another.
std::atomic<uint32_t> g_nextSerial{1};

// Zero is never handed out: when the 32-bit counter wraps, the first fetch_add returns 0 and the
// second takes the next number. A zero-filled layer handle therefore matches no drawing. Relaxed
// order is enough, because only the distinctness of the numbers matters and no other data is
// published through the counter.
uint32_t newSerial() {
    uint32_t s = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    if (s == 0) s = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    return s;
}

// Lives in the handle's kernel4 bytes and is copied in and out with memcpy, so that field needs no
// particular alignment.
struct HandleMark {
    uint32_t magic;
    uint32_t serial;
};
static_assert(sizeof(HandleMark) <= sizeof(VectorHandle::kernel4));

HandleMark readHandleMark(const VectorHandle* d) {
    HandleMark m;
    std::memcpy(&m, d->kernel4, sizeof m);
    return m;
}

void writeHandleMark(VectorHandle* d, const HandleMark& m) { std::memcpy(d->kernel4, &m, sizeof m); }

} // namespace

// An empty box stays empty. A move that overflows empties the box: a maxX of 1e308 shifted by
// 1e308 becomes infinite, and `valid` turns false so that later unions leave it out.
void Box::shift(double dx, double dy) {
    if (!valid) return;
    minX += dx;
    maxX += dx;
    minY += dy;
    maxY += dy;
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) valid = false;
}

// The handle's own magic is tested before the state pointer is followed, so a zero-filled or freed
// handle yields null without a look at the state. The state must then carry its own magic and the
// serial written in the handle, which ties the two to each other.
VecDrawingState* drawingState(const VectorHandle* drawing) {
    if (!drawing) return nullptr;
    const HandleMark m = readHandleMark(drawing);
    if (m.magic != kHandleMagic) return nullptr;
    VecDrawingState* state = drawing->state;
    if (!state || state->magic != kStateMagic || state->serial != m.serial) return nullptr;
    return state;
}

// Field by field: a whole VecPoint built on the stack and copied into the
// packed handle costs a store-forwarding stall on every add.
void publishExtent(VectorHandle* drawing, const VecDrawingState* state) {
    // The page box is joined to a copy. state->extent keeps covering the objects alone, so
    // removing or replacing the page needs only another publish and no walk over the objects.
    Box e = state->extent;
    if (state->hasPage) e.add(state->pageBox);
    const double corners[4] = {e.valid ? e.minX : 0.0, e.valid ? e.minY : 0.0, e.valid ? e.maxX : 0.0,
                               e.valid ? e.maxY : 0.0};
    const double zero = 0.0;
    const uint32_t unused = 0;
    uint8_t* a = reinterpret_cast<uint8_t*>(&drawing->extentA);
    uint8_t* b = reinterpret_cast<uint8_t*>(&drawing->extentB);
    std::memcpy(a + offsetof(VecPoint, x), &corners[0], sizeof(double));
    std::memcpy(a + offsetof(VecPoint, y), &corners[1], sizeof(double));
    std::memcpy(a + offsetof(VecPoint, z), &zero, sizeof(double));
    // The four bytes following z are written too, so nothing from an earlier value stays behind in
    // the handle.
    std::memcpy(a + offsetof(VecPoint, z) + sizeof(double), &unused, sizeof unused);
    std::memcpy(b + offsetof(VecPoint, x), &corners[2], sizeof(double));
    std::memcpy(b + offsetof(VecPoint, y), &corners[3], sizeof(double));
    std::memcpy(b + offsetof(VecPoint, z), &zero, sizeof(double));
    std::memcpy(b + offsetof(VecPoint, z) + sizeof(double), &unused, sizeof unused);
}

// Starts from the corners published in the handle, which include the page brush's box, and
// replaces them only when the declared page passes every test. `frame` is set on both answers. A
// null state is accepted and gives the published extent.
bool renderFrame(const VectorHandle* drawing, const VecDrawingState* state, Box* frame) {
    Box extent;
    extent.add(drawing->extentA.x, drawing->extentA.y);
    extent.add(drawing->extentB.x, drawing->extentB.y);
    if (!extent.valid) extent.add(0.0, 0.0);
    *frame = extent;
    if (!state || !state->hasDeclaredFrame || state->frameChoice != VEC_FRAME_DECLARED) return false;
    const Box& page = state->declaredFrame;
    const Box& drawn = state->extent;
    // A page of no area, or one beside everything drawn, frames nothing.
    const bool hasArea = page.maxX > page.minX && page.maxY > page.minY;
    // Compared with what the objects cover, not with the page brush's box. Touching edges count as
    // overlap: a page from 0 to 10 holds a drawing from 10 to 20 but not one from 11 to 20. With
    // nothing drawn there is nothing to miss, so the page passes.
    const bool holdsDrawing = !drawn.valid ||
        (page.minX <= drawn.maxX && drawn.minX <= page.maxX && page.minY <= drawn.maxY && drawn.minY <= page.maxY);
    if (!hasArea || !holdsDrawing) return false;
    // Files hold whole units: a page within a unit of the extent on every
    // side only rounds it (a picture saved without a page of its own), and
    // is the extent.
    const bool roundsExtent = std::fabs(page.minX - extent.minX) < 1.0 && std::fabs(page.minY - extent.minY) < 1.0 &&
        std::fabs(page.maxX - extent.maxX) < 1.0 && std::fabs(page.maxY - extent.maxY) < 1.0;
    // For example, a page of 0 to 100 around an extent of 0.4 to 99.5 differs by 0.4 and 0.5, so
    // the extent is used. Without drawn objects the page is kept even when it is this close.
    if (roundsExtent && drawn.valid) return false;
    *frame = page;
    return true;
}

// Costs one box per stored object, across all layers. The record of the latest add
// (extentWithoutLast, lastValid) is not touched here and remains the caller's business.
void recomputeExtent(VectorHandle* drawing, VecDrawingState* state) {
    Box all;
    for (const Layer& layer : state->layers)
        for (const VecObjectHeader* o : layer.objects) all.add(storedBox(o));
    state->extent = all;
    publishExtent(drawing, state);
}

void* arenaAlloc(Arena& arena, size_t bytes) {
    const size_t asked = bytes;
    // Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays. `used` thus stays a multiple of
    // 8 and the next array starts aligned.
    bytes = (bytes + 7) & ~size_t{7};
    if (bytes > kChunkBytes) return nullptr;
    // `used` never exceeds kChunkBytes, so the subtraction cannot wrap. With 49000 of 49152 bytes
    // taken, a request for 200 finds 152 left and opens a new chunk; those 152 bytes stay unused,
    // because space is taken from the head chunk only.
    if (!arena.head || kChunkBytes - arena.used < bytes) {
        // Header and payload are one block, with the payload starting at chunk + 1. If the
        // allocation fails, the arena has not been changed yet, so a mark taken earlier still fits
        // it.
        auto* chunk = static_cast<ArenaChunk*>(VEC_ALLOC(1, static_cast<int32_t>(sizeof(ArenaChunk) + kChunkBytes)));
        if (!chunk) return nullptr;
        chunk->previous = arena.head;
        chunk->capacity = kChunkBytes;
        chunk->reserved = 0;
        WPG_ASAN_POISON(chunk + 1, kChunkBytes);
        arena.head = chunk;
        arena.used = 0;
    }
    void* space = reinterpret_cast<uint8_t*>(arena.head + 1) + arena.used;
    WPG_ASAN_UNPOISON(space, asked);
    arena.used += static_cast<uint32_t>(bytes);
    return space;
}

// Chunks are popped newest first until the marked one is the head again. Marks must be used in
// nesting order: one whose chunk has already been freed matches nothing, and the loop would then
// empty the arena.
void arenaRollback(Arena& arena, const ArenaMark& mark) {
    while (arena.head && arena.head != mark.head) {
        ArenaChunk* previous = arena.head->previous;
        WPG_ASAN_UNPOISON(arena.head + 1, kChunkBytes); // imgFree reads no payload, but the heap may
        VEC_FREE(arena.head);
        arena.head = previous;
    }
    if (arena.head && arena.used > mark.used)
        WPG_ASAN_POISON(reinterpret_cast<uint8_t*>(arena.head + 1) + mark.used, arena.used - mark.used);
    arena.used = mark.used;
}

// A mark with a null head matches no chunk, so the rollback frees them all and leaves the arena
// empty and ready for use.
void arenaFree(Arena& arena) { arenaRollback(arena, ArenaMark{nullptr, 0}); }

} // namespace wpg::vec

using namespace wpg::vec;
using wpg::worldPoint;

extern "C" {

// Whatever the handle held is overwritten, not freed, so a live drawing has to go through
// vecFreeDrawing first.
int32_t vecInitDrawing(VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        // Cleared before the state is allocated: if that throws, the handle carries no magic and
        // drawingState refuses it.
        std::memset(drawing, 0, sizeof *drawing);
        VecDrawingState* state = new VecDrawingState;
        state->magic = kStateMagic;
        state->serial = newSerial();
        drawing->state = state;
        writeHandleMark(drawing, HandleMark{kHandleMagic, state->serial});
        drawing->extentA = worldPoint(0.0, 0.0);
        drawing->extentB = worldPoint(0.0, 0.0);
        return FLT_SUCCESS;
    });
}

// A handle without a valid state is still reset and reported as success, so freeing the same
// handle twice does no harm.
int32_t vecFreeDrawing(VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    VecDrawingState* state = drawingState(drawing);
    if (state) {
        // Must come before arenaFree: the records that point at these blocks lie in the arena's
        // chunks.
        for (VecObjectHeader* o : state->withOwnBlocks) releaseStoredBlocks(o);
        arenaFree(state->arena);
        state->magic = 0;
        delete state;
    }
    drawing->state = nullptr;
    writeHandleMark(drawing, HandleMark{0, 0});
    drawing->extentA = worldPoint(0.0, 0.0);
    drawing->extentB = worldPoint(0.0, 0.0);
    return FLT_SUCCESS;
}

// The new layer does not become the active one. activeLayer starts at 0, so the first layer added
// is active until vecSetActiveLayer picks another.
int32_t vecAddLayer(VectorHandle* drawing, const VecLayerDesc* desc, VecLayerHandle* handle, int32_t /*reserved*/) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !desc || desc->size != static_cast<int32_t>(sizeof(VecLayerDesc))) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        if (state->layers.size() >= UINT32_MAX) return FLT_ERR_NO_MEMORY;
        Layer layer;
        layer.desc = *desc;
        // A name without its terminating zero would run off the record.
        layer.desc.name[63] = 0;
        // Growing the vector can move the Layer entries, so a reference to one must not be held
        // across this call. The stored records stay put, since a layer holds only pointers to
        // them. The handle is filled in afterwards and stays untouched if the growth fails.
        state->layers.push_back(std::move(layer));
        if (handle) {
            handle->index = static_cast<uint32_t>(state->layers.size() - 1);
            handle->drawingSerial = state->serial;
        }
        return FLT_SUCCESS;
    });
}

// A refused handle leaves the active layer as it was.
int32_t vecSetActiveLayer(VectorHandle* drawing, const VecLayerHandle* handle) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !handle || handle->drawingSerial != state->serial || handle->index >= state->layers.size())
        return FLT_ERR_INVALID_PARAMETER;
    state->activeLayer = handle->index;
    return FLT_SUCCESS;
}

int32_t vecLayerCount(const VectorHandle* drawing) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    return static_cast<int32_t>(state->layers.size());
}

int32_t vecGetLayerDesc(const VectorHandle* drawing, int32_t index, VecLayerDesc* desc) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state || !desc || index < 0 || static_cast<size_t>(index) >= state->layers.size())
        return FLT_ERR_INVALID_PARAMETER;
    *desc = state->layers[static_cast<size_t>(index)].desc;
    return FLT_SUCCESS;
}

int32_t vecSetPageBrush(VectorHandle* drawing, const VecBrush* brush, const VecPoint* cornerA,
                        const VecPoint* cornerB) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    // A null brush removes the page, whatever the corners are, and publishing again takes its box
    // out of the handle's extent.
    if (!brush) {
        state->hasPage = false;
        publishExtent(drawing, state);
        return FLT_SUCCESS;
    }
    if (brush->size != static_cast<int32_t>(sizeof(VecBrush)) || !cornerA || !cornerB) return FLT_ERR_INVALID_PARAMETER;
    // The corners may come in any order: (10, 5) and (0, 20) give a box from 0 to 10 and from 5 to
    // 20.
    Box box;
    box.add(cornerA->x, cornerA->y);
    box.add(cornerB->x, cornerB->y);
    if (!box.valid) return FLT_ERR_INVALID_PARAMETER;
    state->pageBrush = *brush;
    state->pageBox = box;
    state->hasPage = true;
    publishExtent(drawing, state);
    return FLT_SUCCESS;
}

// Answers 0 and writes nothing when no page is set. The corners come back as minimum and maximum,
// not in the order they were given.
int32_t vecGetPageBrush(const VectorHandle* drawing, VecBrush* brush, VecPoint* cornerA, VecPoint* cornerB) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    if (!state->hasPage) return 0;
    if (brush) *brush = state->pageBrush;
    if (cornerA) *cornerA = worldPoint(state->pageBox.minX, state->pageBox.minY);
    if (cornerB) *cornerB = worldPoint(state->pageBox.maxX, state->pageBox.maxY);
    return FLT_SUCCESS;
}

// Nothing is published here, because the declared frame is not part of the extent; renderFrame
// consults it when asked. A missing corner withdraws the frame.
int32_t vecSetDeclaredFrame(VectorHandle* drawing, const VecPoint* cornerA, const VecPoint* cornerB) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    if (!cornerA || !cornerB) {
        state->hasDeclaredFrame = false;
        return FLT_SUCCESS;
    }
    Box box;
    box.add(cornerA->x, cornerA->y);
    // Each corner gets a box of its own because Box::add silently skips non-finite coordinates; in
    // a shared box one good corner would hide a bad one.
    Box other;
    other.add(cornerB->x, cornerB->y);
    if (!box.valid || !other.valid) return FLT_ERR_INVALID_PARAMETER;
    box.add(other);
    state->declaredFrame = box;
    state->hasDeclaredFrame = true;
    return FLT_SUCCESS;
}

// Gives the frame as it was declared, without the tests and the choice that renderFrame applies.
int32_t vecGetDeclaredFrame(const VectorHandle* drawing, VecPoint* cornerA, VecPoint* cornerB) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    if (!state->hasDeclaredFrame) return 0;
    if (cornerA) *cornerA = worldPoint(state->declaredFrame.minX, state->declaredFrame.minY);
    if (cornerB) *cornerB = worldPoint(state->declaredFrame.maxX, state->declaredFrame.maxY);
    return FLT_SUCCESS;
}

int32_t vecSetFrameChoice(VectorHandle* drawing, int32_t choice) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || (choice != VEC_FRAME_DECLARED && choice != VEC_FRAME_DRAWING)) return FLT_ERR_INVALID_PARAMETER;
    state->frameChoice = choice;
    return FLT_SUCCESS;
}

// Sets a flag only; rasters already stored are not altered by this call.
int32_t vecKeepRasterSizesOnly(VectorHandle* drawing) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    state->rasterSizesOnly = true;
    return FLT_SUCCESS;
}

// An invalid handle answers 0 rather than an error code, as it does in vecRasterBytes.
int32_t vecKeepsRasterSizesOnly(const VectorHandle* drawing) {
    const VecDrawingState* state = drawingState(drawing);
    return state && state->rasterSizesOnly ? 1 : 0;
}

int64_t vecRasterBytes(const VectorHandle* drawing) {
    const VecDrawingState* state = drawingState(drawing);
    return state ? state->rasterBytes : 0;
}

int32_t vecSetUnitsPerInch(VectorHandle* drawing, double units) {
    VecDrawingState* state = drawingState(drawing);
    // Written as a negated comparison so that NaN, for which `units > 0` is false, is refused
    // together with zero and negative values.
    if (!state || !(units > 0) || !std::isfinite(units)) return FLT_ERR_INVALID_PARAMETER;
    state->unitsPerInch = units;
    return FLT_SUCCESS;
}

int32_t vecGetUnitsPerInch(const VectorHandle* drawing, double* units) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state || !units) return FLT_ERR_INVALID_PARAMETER;
    *units = state->unitsPerInch;
    return FLT_SUCCESS;
}

// The answer names the frame actually used: VEC_FRAME_DRAWING also comes back when the declared
// frame was chosen but renderFrame turned it down.
int32_t vecGetRenderFrame(const VectorHandle* drawing, VecPoint* cornerA, VecPoint* cornerB) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    Box frame;
    const bool declared = renderFrame(drawing, state, &frame);
    if (cornerA) *cornerA = worldPoint(frame.minX, frame.minY);
    if (cornerB) *cornerB = worldPoint(frame.maxX, frame.maxY);
    return declared ? VEC_FRAME_DECLARED : VEC_FRAME_DRAWING;
}

} // extern "C"
