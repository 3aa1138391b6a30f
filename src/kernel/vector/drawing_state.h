// The vector kernel's own state of a drawing, kept behind VectorHandle.state,
// and helpers shared by the kernel's translation units.
#ifndef WPG_KERNEL_VECTOR_DRAWING_STATE_H
#define WPG_KERNEL_VECTOR_DRAWING_STATE_H

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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
    void add(double x, double y);
    void add(const Box& other);
    void shift(double dx, double dy);
};

struct StoredObject {
    VecObjectHeader* record; // one imgAlloc block of the kind's full record
    Box box;                 // cached: texts cost a glyph layout to measure
};

struct Layer {
    VecLayerDesc desc;
    std::vector<StoredObject> objects;
};

} // namespace wpg::vec

// The type VectorHandle.state points at.
struct VecDrawingState {
    uint32_t magic = 0;
    uint32_t serial = 0;
    std::vector<wpg::vec::Layer> layers;
    uint32_t activeLayer = 0;
    VecIntPoint pan{0, 0};
    wpg::vec::Box extent;
    // The extent before the latest add. Readers move the object they just
    // added; with this the move costs O(1) instead of a full recompute.
    wpg::vec::Box extentWithoutLast;
    bool lastValid = false;
    uint32_t lastLayer = 0;
    uint32_t lastIndex = 0;
};

namespace wpg::vec {

constexpr uint32_t kStateMagic = 0x56444753u;  // drawing state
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
inline void writeMark(VecObjectHeader* h, const HeaderMark& m) {
    std::memcpy(h->kernel, &m, sizeof m);
}

// The state of an initialised drawing, or null (null handle, zero-filled or
// freed handle).
VecDrawingState* drawingState(const VectorHandle* drawing);

// Size of the full record of a kind the kernel holds, or 0.
int32_t recordSizeOfKind(int32_t kind);

// Bounding box of a record's coordinates; for texts, that of its glyph
// outlines (or its position when it has none). FLT_ERR_NO_MEMORY when the
// outlines cannot be had.
int32_t objectBox(const VecObjectHeader* record, Box* box);

// Recomputes the extent from the cached boxes and writes it to the handle.
void recomputeExtent(VectorHandle* drawing, VecDrawingState* state);
// Writes state->extent to extentA/extentB ((0,0)-(0,0) when empty).
void publishExtent(VectorHandle* drawing, const VecDrawingState* state);

// Frees the arrays, strings and bitmap storage a record holds (not the
// record itself) and clears its pointers.
void releaseRecordContents(int32_t kind, void* record);

// Runs an API body so that no exception leaves the kernel.
template <typename F>
int32_t guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return FLT_ERR_NO_MEMORY;
    } catch (...) {
        return FLT_ERR_INVALID_PARAMETER;
    }
}

} // namespace wpg::vec

#endif
