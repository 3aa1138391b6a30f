// Vector kernel records as tests, benchmarks and the example generator
// build them: points, pens, brushes and object records with the size and
// kind the kernel checks. Header only and free of gtest, so that the
// benchmarks can use it without the test support library.
#ifndef WPG_TESTS_SUPPORT_KERNEL_RECORDS_H
#define WPG_TESTS_SUPPORT_KERNEL_RECORDS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "wpg/records.h"
#include "wpg/result.h"
#include "wpg/vector.h"

namespace wpgtest {

// A point in a zero-filled record (z and the unused bytes 0).
inline VecPoint point(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

inline VecPen makePen(int32_t style, int32_t width, int32_t height, uint32_t color) {
    VecPen p;
    std::memset(&p, 0, sizeof p);
    p.size = sizeof(VecPen);
    p.style = style;
    p.width = width;
    p.height = height;
    p.color = color;
    return p;
}
// Width and height alike.
inline VecPen squarePen(int32_t style, int32_t width, uint32_t color) { return makePen(style, width, width, color); }
inline VecPen solidPen(uint32_t color = 0, int32_t width = 1) { return squarePen(VEC_PEN_SOLID, width, color); }
inline VecPen noPen() { return makePen(VEC_PEN_NONE, 0, 0, 0); }

// A plain brush (brushType 0) of the given style.
inline VecBrush makeBrush(int32_t style, uint32_t color) {
    VecBrush b;
    std::memset(&b, 0, sizeof b);
    b.size = sizeof(VecBrush);
    b.style = style;
    b.color = color;
    return b;
}
inline VecBrush solidBrush(uint32_t color) { return makeBrush(VEC_BRUSH_SOLID, color); }
inline VecBrush hollowBrush(uint32_t color = 0) { return makeBrush(VEC_BRUSH_HOLLOW, color); }

// A record of `kind`: filled with garbage, then the kernel's defaults
// (vecInitObject, whose result goes to *initResult when asked for), then
// the size and kind vecAddObject checks. The garbage makes a field the
// kernel failed to clear show in the test that reads it.
template <typename Record>
Record kernelRecord(int32_t kind, int32_t* initResult = nullptr) {
    Record r;
    std::memset(&r, 0xAB, sizeof r);
    const int32_t result = vecInitObject(&r, kind);
    if (initResult) *initResult = result;
    r.header.size = sizeof(Record);
    r.header.kind = kind;
    return r;
}

// Adds the record to the drawing's current layer under its own size and
// `kind`; answers vecAddObject's result.
template <typename Record>
int32_t addRecord(VectorHandle* drawing, int32_t kind, Record& r) {
    r.header.size = sizeof(Record);
    r.header.kind = kind;
    return vecAddObject(drawing, 0, kind, &r, nullptr);
}

// The stored records of a drawing, in enumeration order.
inline std::vector<const VecObjectHeader*> objectsOf(VectorHandle* drawing) {
    std::vector<const VecObjectHeader*> out;
    vecEnumObjects(
        drawing,
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            static_cast<std::vector<const VecObjectHeader*>*>(user)->push_back(object);
            return 1;
        },
        &out, 0);
    return out;
}

} // namespace wpgtest

#endif
