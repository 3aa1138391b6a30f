// The vector kernel's own state of a drawing, kept behind VectorHandle.state,
// and helpers shared by the kernel's translation units.
#ifndef WPG_KERNEL_VECTOR_DRAWING_STATE_H
#define WPG_KERNEL_VECTOR_DRAWING_STATE_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/imaging/imaging_internal.h"
#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/vector.h"

#define VEC_ALLOC(count, elementSize) imgAlloc((count), (elementSize), __LINE__, __FILE_NAME__)
#define VEC_FREE(block) imgFree((block), __LINE__, __FILE_NAME__)

namespace wpg::vec {

// Bounding box of world coordinates; `valid` is false while nothing was
// taken in (an empty drawing, or an object with no finite coordinate).
struct Box {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    bool valid = false;

    // Non-finite coordinates are left out: one NaN from a corrupt file must
    // not poison the whole extent and, through it, the view.
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!valid) {
            minX = maxX = x;
            minY = maxY = y;
            valid = true;
            return;
        }
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    void add(const Box& other) {
        if (!other.valid) return;
        add(other.minX, other.minY);
        add(other.maxX, other.maxY);
    }
    void shift(double dx, double dy);
};

// Arrays of a stored record that are imgAlloc blocks of their own rather
// than arena space; only those are freed one by one.
constexpr uint32_t kOwnPoints = 1u << 0;
constexpr uint32_t kOwnKinds = 1u << 1;
constexpr uint32_t kOwnText = 1u << 2;
constexpr uint32_t kOwnBitmap = 1u << 3;

// Bump allocation over chunks that come from imgAlloc, so the imaging
// kernel's failure hook and live-block count see every byte the store
// holds. Chunks are never moved or freed before the drawing is, which keeps
// every stored record at a stable address. All chunks have one size, so a
// drawing's block count grows in step with its objects.
struct ArenaChunk {
    ArenaChunk* previous;
    uint32_t capacity; // bytes after this header
    uint32_t reserved;
};
static_assert(sizeof(ArenaChunk) % 8 == 0);

struct Arena {
    ArenaChunk* head = nullptr;
    uint32_t used = 0; // bytes taken in head
};

// What an add rolls back to when one of its allocations fails.
struct ArenaMark {
    ArenaChunk* head;
    uint32_t used;
};

constexpr uint32_t kChunkBytes = 48u << 10;
// Arrays above this size get a block of their own; below it they share the
// arena, so a chunk's unused tail stays small.
constexpr size_t kArenaArrayMax = 4096;

// Eight-byte aligned space of `bytes` (at most kChunkBytes), or null
// when a new chunk cannot be had. The space holds whatever the chunk held:
// the caller writes every byte it reads.
void* arenaAlloc(Arena& arena, size_t bytes);
inline ArenaMark arenaMark(const Arena& arena) { return ArenaMark{arena.head, arena.used}; }
// Frees the chunks made since `mark` and gives back the space taken since.
void arenaRollback(Arena& arena, const ArenaMark& mark);
void arenaFree(Arena& arena);

// Stored records, each in the drawing's arena.
struct Layer {
    VecLayerDesc desc;
    std::vector<VecObjectHeader*> objects;
};

} // namespace wpg::vec

// The type VectorHandle.state points at.
struct VecDrawingState {
    uint32_t magic = 0;
    uint32_t serial = 0;
    std::vector<wpg::vec::Layer> layers;
    uint32_t activeLayer = 0;
    VecIntPoint pan{0, 0};
    wpg::vec::Arena arena;
    // Stored records with at least one block of their own (large arrays,
    // bitmaps): freeing the drawing visits only these, then its chunks.
    std::vector<VecObjectHeader*> withOwnBlocks;
    // Exact at all times: an add takes the union with the new box, a move
    // either recomputes or proves the union enough (see vecTranslateObject),
    // so bringing a drawing up to date only publishes it.
    wpg::vec::Box extent;
    // The extent before the latest add. Readers move the object they just
    // added; with this the move costs O(1) instead of a full recompute.
    wpg::vec::Box extentWithoutLast;
    bool lastValid = false;
    uint32_t lastLayer = 0;
    // The page colour painted under every object (vecSetPageBrush); its box
    // is part of the published extent.
    bool hasPage = false;
    VecBrush pageBrush{};
    wpg::vec::Box pageBox;
    uint32_t lastIndex = 0;
    // The page the picture declares (vecSetDeclaredFrame) and whether views
    // fit it or the extent.
    bool hasDeclaredFrame = false;
    wpg::vec::Box declaredFrame;
    int32_t frameChoice = VEC_FRAME_DECLARED;
    // What one inch is in world units (vecSetUnitsPerInch).
    double unitsPerInch = VEC_DEFAULT_UNITS_PER_INCH;
    // A drawing made to be described: its rasters have no pixels
    // (vecKeepRasterSizesOnly), so it is never painted or saved.
    bool rasterSizesOnly = false;
    // Bytes of pixel storage the stored rasters hold (vecRasterBytes).
    int64_t rasterBytes = 0;
};

namespace wpg::vec {

constexpr uint32_t kStateMagic = 0x56444753u; // drawing state
constexpr uint32_t kHandleMagic = 0x5644524bu; // in VectorHandle bytes 4..7
// Marks in bytes 8..11 of an object header: a record the kernel stores, or
// a copy vecGetObject made whose arrays are views of the stored ones.
constexpr uint32_t kStoredMark = 0x564b4f42u;
constexpr uint32_t kViewMark = 0x564b5657u;

// Kernel bytes of an object header (bytes 8..31).
struct HeaderMark {
    uint32_t mark;
    uint32_t serial;
    uint32_t layer;
    uint32_t index;
};
static_assert(sizeof(HeaderMark) <= sizeof(VecObjectHeader::kernel));

inline HeaderMark readMark(const VecObjectHeader* h) {
    HeaderMark m;
    std::memcpy(&m, h->kernel, sizeof m);
    return m;
}
inline void writeMark(VecObjectHeader* h, const HeaderMark& m) { std::memcpy(h->kernel, &m, sizeof m); }

// The kOwn* bits of a stored record, in the kernel bytes after its mark.
constexpr size_t kOwnBlocksAt = sizeof(HeaderMark);
static_assert(kOwnBlocksAt + sizeof(uint32_t) <= sizeof(VecObjectHeader::kernel));
inline uint32_t ownBlocksOf(const VecObjectHeader* h) {
    uint32_t v;
    std::memcpy(&v, h->kernel + kOwnBlocksAt, sizeof v);
    return v;
}
inline void setOwnBlocks(VecObjectHeader* h, uint32_t v) { std::memcpy(h->kernel + kOwnBlocksAt, &v, sizeof v); }

// A stored text keeps its measured box right after its record: measuring
// it again would cost a glyph layout. Other kinds are measured from their
// record whenever needed, which costs less than the memory of a box each.
constexpr size_t kTextBoxAt = (sizeof(VecText) + 7) & ~size_t{7};
inline Box* storedTextBox(VecObjectHeader* text) {
    return reinterpret_cast<Box*>(reinterpret_cast<uint8_t*>(text) + kTextBoxAt);
}
inline const Box* storedTextBox(const VecObjectHeader* text) {
    return reinterpret_cast<const Box*>(reinterpret_cast<const uint8_t*>(text) + kTextBoxAt);
}

// The state of an initialised drawing, or null (null handle, zero-filled or
// freed handle).
VecDrawingState* drawingState(const VectorHandle* drawing);

// Size of the full record of a kind the kernel holds, or 0.
int32_t recordSizeOfKind(int32_t kind);

// Bounding box of a record's coordinates and of the stroke its pen draws
// around them (stroke_reach.h); for texts, that of its glyph
// outlines (or its position when it has none). FLT_ERR_NO_MEMORY when the
// outlines cannot be had.
int32_t objectBox(const VecObjectHeader* record, Box* box);

// The box of a stored record: a text's kept one, any other measured.
Box storedBox(const VecObjectHeader* record);

// Recomputes the extent from the objects' boxes and writes it to the handle;
// only a move of an object on the extent's edge needs it.
void recomputeExtent(VectorHandle* drawing, VecDrawingState* state);
// The box views fit: the declared frame while it is sane and chosen (true),
// otherwise the extent the handle publishes (false).
bool renderFrame(const VectorHandle* drawing, const VecDrawingState* state, Box* frame);

// Writes state->extent to extentA/extentB ((0,0)-(0,0) when empty).
void publishExtent(VectorHandle* drawing, const VecDrawingState* state);

// Frees the arrays, strings and bitmap storage a record holds (not the
// record itself) and clears its pointers.
void releaseRecordContents(int32_t kind, void* record);
// Frees the blocks of its own a stored record holds (its arena space goes
// with the arena), as its kOwn* bits say, and clears its pointers.
void releaseStoredBlocks(VecObjectHeader* record);

// Runs an API body so that no exception leaves the kernel.
template <typename F>
int32_t guarded(F&& body) noexcept {
    return imaging::guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, body);
}

} // namespace wpg::vec

#endif
