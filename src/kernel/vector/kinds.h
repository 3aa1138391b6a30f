// The object kinds the vector kernel holds, and one table of where each
// kind's record keeps its fields. The store's copy, release, move, check
// and extent code walks these fields instead of switching on the kind, so
// a new kind is one enumerator, one row of kindFields and one case in each
// switch over ObjectKind (the compiler lists those: the kernel is built
// with -Wswitch-enum).
#ifndef WPG_KERNEL_VECTOR_KINDS_H
#define WPG_KERNEL_VECTOR_KINDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wpg/records.h"

namespace wpg::vec {

enum class ObjectKind : int32_t {
    Line = VEC_KIND_LINE,
    Rectangle = VEC_KIND_RECTANGLE,
    Polyline = VEC_KIND_POLYLINE,
    PolyBezier = VEC_KIND_POLYBEZIER,
    Polygon = VEC_KIND_POLYGON,
    Ellipse = VEC_KIND_ELLIPSE,
    Path = VEC_KIND_PATH,
    Text = VEC_KIND_TEXT,
    Raster = VEC_KIND_RASTER,
};

// An offset into a record that the kind does not have.
constexpr int32_t kNoField = -1;

// Byte offsets of a kind's fields in its record, kNoField where it has none.
struct KindFields {
    ObjectKind kind;
    const char* name; // as the tool and its users call the kind
    int32_t recordSize;
    // Up to two VecPoint fields that place the object: ends, corners,
    // centre, position. They move with the object.
    int32_t places[2];
    // A VecPoint* array, its int32 count, and a uint8_t* array of one
    // VEC_PT_* per point.
    int32_t points;
    int32_t pointCount;
    int32_t pointKinds;
    int32_t pen; // VecPen
    int32_t brush; // VecBrush
    int32_t text; // uint16_t* zero-terminated string
    int32_t bitmap; // ImgBitmap
};

#define WPG_FIELD(Record, field) static_cast<int32_t>(offsetof(Record, field))

// The table, one row per kind. Answers recordSize 0 for a value that is no
// kind.
constexpr KindFields kindFields(ObjectKind kind) {
    constexpr int32_t no = kNoField;
    switch (kind) {
    case ObjectKind::Line:
        return {kind,
                "line",
                sizeof(VecLine),
                {WPG_FIELD(VecLine, from), WPG_FIELD(VecLine, to)},
                no,
                no,
                no,
                WPG_FIELD(VecLine, pen),
                no,
                no,
                no};
    case ObjectKind::Rectangle:
        return {kind,
                "rectangle",
                sizeof(VecRectangle),
                {WPG_FIELD(VecRectangle, cornerA), WPG_FIELD(VecRectangle, cornerB)},
                no,
                no,
                no,
                WPG_FIELD(VecRectangle, pen),
                WPG_FIELD(VecRectangle, brush),
                no,
                no};
    case ObjectKind::Polyline:
        return {kind,
                "polyline",
                sizeof(VecPolyline),
                {no, no},
                WPG_FIELD(VecPolyline, points),
                WPG_FIELD(VecPolyline, pointCount),
                no,
                WPG_FIELD(VecPolyline, pen),
                no,
                no,
                no};
    case ObjectKind::PolyBezier:
        return {kind,
                "polybezier",
                sizeof(VecPolyBezier),
                {no, no},
                WPG_FIELD(VecPolyBezier, points),
                WPG_FIELD(VecPolyBezier, pointCount),
                no,
                WPG_FIELD(VecPolyBezier, pen),
                no,
                no,
                no};
    case ObjectKind::Polygon:
        return {kind,
                "polygon",
                sizeof(VecPolygon),
                {no, no},
                WPG_FIELD(VecPolygon, points),
                WPG_FIELD(VecPolygon, pointCount),
                no,
                WPG_FIELD(VecPolygon, pen),
                WPG_FIELD(VecPolygon, brush),
                no,
                no};
    case ObjectKind::Ellipse:
        return {kind, "ellipse", sizeof(VecEllipse),         {WPG_FIELD(VecEllipse, centre), no}, no,
                no,   no,        WPG_FIELD(VecEllipse, pen), WPG_FIELD(VecEllipse, brush),        no,
                no};
    case ObjectKind::Path:
        return {kind,
                "path",
                sizeof(VecPath),
                {no, no},
                WPG_FIELD(VecPath, points),
                WPG_FIELD(VecPath, pointCount),
                WPG_FIELD(VecPath, pointKinds),
                WPG_FIELD(VecPath, pen),
                WPG_FIELD(VecPath, brush),
                no,
                no};
    case ObjectKind::Text:
        return {kind, "text", sizeof(VecText),         {WPG_FIELD(VecText, position), no}, no,
                no,   no,     WPG_FIELD(VecText, pen), WPG_FIELD(VecText, brush),          WPG_FIELD(VecText, text),
                no};
    case ObjectKind::Raster:
        return {kind,
                "raster",
                sizeof(VecRaster),
                {WPG_FIELD(VecRaster, cornerA), WPG_FIELD(VecRaster, cornerB)},
                no,
                no,
                no,
                no,
                no,
                no,
                WPG_FIELD(VecRaster, bitmap)};
    }
    return {kind, nullptr, 0, {no, no}, no, no, no, no, no, no, no};
}

#undef WPG_FIELD

// Kind values are below this (VEC_KIND_* are small numbers).
constexpr int32_t kMaxKindValue = 32;

// The row of a record's kind value, or null for a value that is no kind.
inline const KindFields* fieldsOfKind(int32_t kind) {
    // Built once: kindFields is a constant table.
    struct Table {
        KindFields rows[kMaxKindValue];
        constexpr Table() : rows{} {
            for (int32_t k = 0; k < kMaxKindValue; ++k) rows[k] = kindFields(static_cast<ObjectKind>(k));
        }
    };
    static constexpr Table table;
    if (kind < 0 || kind >= kMaxKindValue || table.rows[kind].recordSize == 0) return nullptr;
    return &table.rows[kind];
}

inline const KindFields* fieldsOf(const VecObjectHeader* record) { return fieldsOfKind(record->kind); }

// Field access by offset. Records are packed: fields are copied in and out
// rather than referenced.
template <typename T>
T fieldAt(const void* record, int32_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

template <typename T>
void setFieldAt(void* record, int32_t offset, const T& v) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, sizeof v);
}

// Pointers into a record, for callers that read a pen, brush or bitmap in
// place (VecPen, VecBrush and ImgBitmap are packed, so any address holds
// them).
inline const VecPen* penOf(const VecObjectHeader* record) {
    const KindFields* f = fieldsOf(record);
    if (!f || f->pen == kNoField) return nullptr;
    return reinterpret_cast<const VecPen*>(reinterpret_cast<const uint8_t*>(record) + f->pen);
}

inline const VecBrush* brushOf(const VecObjectHeader* record) {
    const KindFields* f = fieldsOf(record);
    if (!f || f->brush == kNoField) return nullptr;
    return reinterpret_cast<const VecBrush*>(reinterpret_cast<const uint8_t*>(record) + f->brush);
}

inline ImgBitmap* bitmapOf(const KindFields& f, void* record) {
    return f.bitmap == kNoField ? nullptr : reinterpret_cast<ImgBitmap*>(static_cast<uint8_t*>(record) + f.bitmap);
}

inline const ImgBitmap* bitmapOf(const KindFields& f, const void* record) {
    return f.bitmap == kNoField ? nullptr
                                : reinterpret_cast<const ImgBitmap*>(static_cast<const uint8_t*>(record) + f.bitmap);
}

} // namespace wpg::vec

#endif
