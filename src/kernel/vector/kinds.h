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
    ObjectKind kind{};
    const char* name = nullptr; // as the tool and its users call the kind
    const char* phrase = nullptr; // the kind in a sentence: "a Bezier curve"
    int32_t recordSize = 0;
    // Up to two VecPoint fields that place the object: ends, corners,
    // centre, position. They move with the object.
    int32_t places[2] = {kNoField, kNoField};
    // A VecPoint* array, its int32 count, and a uint8_t* array of one
    // VEC_PT_* per point.
    int32_t points = kNoField;
    int32_t pointCount = kNoField;
    int32_t pointKinds = kNoField;
    int32_t pen = kNoField; // VecPen
    int32_t brush = kNoField; // VecBrush
    int32_t text = kNoField; // uint16_t* zero-terminated string
    int32_t bitmap = kNoField; // ImgBitmap
};

#define WPG_FIELD(Record, field) static_cast<int32_t>(offsetof(Record, field))

// The table, one row per kind: each row names the fields its record has.
// Answers recordSize 0 for a value that is no kind.
constexpr KindFields kindFields(ObjectKind kind) {
    constexpr int32_t no = kNoField;
    switch (kind) {
    case ObjectKind::Line:
        return {.kind = kind,
                .name = "line",
                .phrase = "a line",
                .recordSize = sizeof(VecLine),
                .places = {WPG_FIELD(VecLine, from), WPG_FIELD(VecLine, to)},
                .pen = WPG_FIELD(VecLine, pen)};
    case ObjectKind::Rectangle:
        return {.kind = kind,
                .name = "rectangle",
                .phrase = "a rectangle",
                .recordSize = sizeof(VecRectangle),
                .places = {WPG_FIELD(VecRectangle, cornerA), WPG_FIELD(VecRectangle, cornerB)},
                .pen = WPG_FIELD(VecRectangle, pen),
                .brush = WPG_FIELD(VecRectangle, brush)};
    case ObjectKind::Polyline:
        return {.kind = kind,
                .name = "polyline",
                .phrase = "a polyline",
                .recordSize = sizeof(VecPolyline),
                .points = WPG_FIELD(VecPolyline, points),
                .pointCount = WPG_FIELD(VecPolyline, pointCount),
                .pen = WPG_FIELD(VecPolyline, pen)};
    case ObjectKind::PolyBezier:
        return {.kind = kind,
                .name = "polybezier",
                .phrase = "a Bezier curve",
                .recordSize = sizeof(VecPolyBezier),
                .points = WPG_FIELD(VecPolyBezier, points),
                .pointCount = WPG_FIELD(VecPolyBezier, pointCount),
                .pen = WPG_FIELD(VecPolyBezier, pen)};
    case ObjectKind::Polygon:
        return {.kind = kind,
                .name = "polygon",
                .phrase = "a polygon",
                .recordSize = sizeof(VecPolygon),
                .points = WPG_FIELD(VecPolygon, points),
                .pointCount = WPG_FIELD(VecPolygon, pointCount),
                .pen = WPG_FIELD(VecPolygon, pen),
                .brush = WPG_FIELD(VecPolygon, brush)};
    case ObjectKind::Ellipse:
        return {.kind = kind,
                .name = "ellipse",
                .phrase = "an ellipse",
                .recordSize = sizeof(VecEllipse),
                .places = {WPG_FIELD(VecEllipse, centre), no},
                .pen = WPG_FIELD(VecEllipse, pen),
                .brush = WPG_FIELD(VecEllipse, brush)};
    case ObjectKind::Path:
        return {.kind = kind,
                .name = "path",
                .phrase = "a path",
                .recordSize = sizeof(VecPath),
                .points = WPG_FIELD(VecPath, points),
                .pointCount = WPG_FIELD(VecPath, pointCount),
                .pointKinds = WPG_FIELD(VecPath, pointKinds),
                .pen = WPG_FIELD(VecPath, pen),
                .brush = WPG_FIELD(VecPath, brush)};
    case ObjectKind::Text:
        return {.kind = kind,
                .name = "text",
                .phrase = "a text",
                .recordSize = sizeof(VecText),
                .places = {WPG_FIELD(VecText, position), no},
                .pen = WPG_FIELD(VecText, pen),
                .brush = WPG_FIELD(VecText, brush),
                .text = WPG_FIELD(VecText, text)};
    case ObjectKind::Raster:
        return {.kind = kind,
                .name = "raster",
                .phrase = "a raster picture",
                .recordSize = sizeof(VecRaster),
                .places = {WPG_FIELD(VecRaster, cornerA), WPG_FIELD(VecRaster, cornerB)},
                .bitmap = WPG_FIELD(VecRaster, bitmap)};
    }
    return {.kind = kind};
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
