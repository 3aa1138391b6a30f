// The WPG2 object readers and the scratch records that carry a Text Line or
// Bitmap record over to the Text Data or Bitmap Data record after it.
//
// The record loop decodes the object prefix of every record that has one and
// hands it to the reader, which takes its own fields from prefix.size on.
// Every reader reads through a RecordCursor over the record's data: a record
// shorter than what its reader takes is refused with FLT_ERR_FILE_FORMAT.
#ifndef WPG_FILTER_WPG2_READERS_H
#define WPG_FILTER_WPG2_READERS_H

#include <algorithm>
#include <cstdint>

#include "filter/record_cursor.h"
#include "filter/wpg2/object_prefix.h"
#include "filter/wpg2_format/framing.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/world_point.h"
#include "wpg/result.h"
#include "wpg/vector.h"

namespace wpg {

// Left by a Text Line record for the Text Data records after it.
struct Wpg2TextLineScratch {
    VecPoint position; // placed by the Text Line's transform
    uint32_t alignment;
    double height; // written by the Text Data reader
};

// Left by a Bitmap record (and the Color Palette after it) for the Bitmap
// Data records after it.
struct Wpg2BitmapScratch {
    VecPoint first; // (x1, y1), placed by the Bitmap record's transform
    VecPoint second; // (x2, y2)
    // The record's horizontal and vertical resolution, kept with the
    // raster so that saving it again writes them back.
    int32_t resolutionX;
    int32_t resolutionY;
    // A turned, skewed or mirrored raster: image space (u from the left, v
    // from the top, 0..1) to world points, as ImgBitmap::placement; the
    // corners are then its world bounding box.
    bool placed;
    double placement[6];
    bool hasPalette;
    uint8_t palette[256 * 3]; // red, green, blue per index; unset entries black
};

// Text positions in 32-bit precision and text heights are in 1/50 units.
constexpr double kTextUnitScale = 0.02;

// Bytes per coordinate value: 16 bits unless the Start WPG record asked for
// 32-bit precision.
inline int32_t coordinateBytes(const Wpg2RecordHeader& header) { return header.precision == 0 ? 2 : 4; }

// One signed coordinate value of the record's precision.
inline int32_t readCoordinate(RecordCursor& cursor, int32_t bytes) { return bytes == 2 ? cursor.i16() : cursor.i32(); }

// One x, y pair of the record's precision, placed by the object's
// transform.
inline VecPoint readPoint(RecordCursor& cursor, int32_t bytes, const Wpg2Transform& transform) {
    const int32_t x = readCoordinate(cursor, bytes);
    const int32_t y = readCoordinate(cursor, bytes);
    return mappedPoint(transform, x, y);
}

// An object is stroked only under its outline bit, whatever the current pen.
inline VecPen objectPen(const Wpg2ObjectPrefix& prefix, VecPen pen) {
    if (!(prefix.flagWord & kObjOutline)) pen.style = VEC_PEN_NONE;
    return pen;
}

// What a closed figure without the fill bit gets: nothing painted inside,
// so whatever lies under it stays visible.
inline VecBrush hollowBrush() {
    VecBrush brush{};
    brush.size = static_cast<int32_t>(sizeof(VecBrush));
    brush.brushType = VEC_BRUSH_TYPE_PLAIN;
    brush.style = VEC_BRUSH_HOLLOW;
    brush.color = 0xFFFFFF;
    return brush;
}

// The box of an object's points in its own coordinates, before its prefix
// transform: a gradient is laid out over it.
struct LocalBox {
    bool valid = false;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    void add(double x, double y) {
        if (!valid) {
            x0 = x1 = x;
            y0 = y1 = y;
            valid = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    void add(const LocalBox& other) {
        if (!other.valid) return;
        add(other.x0, other.y0);
        add(other.x1, other.y1);
    }
};

// The brush an object fills with: a gradient is laid over the object's own
// box and turns, mirrors and moves with it through the transform.
inline VecBrush placedBrush(VecBrush brush, const LocalBox& box, const Wpg2Transform& t) {
    if (brush.gradientKind == VEC_GRADIENT_NONE || !box.valid) return brush;
    brush.gradientBox[0] = box.x0;
    brush.gradientBox[1] = box.y0;
    brush.gradientBox[2] = box.x1;
    brush.gradientBox[3] = box.y1;
    const double matrix[6] = {t.m11, t.m21, t.m12, t.m22, t.tx, t.ty};
    for (int32_t i = 0; i < 6; ++i) brush.gradientMatrix[i] = matrix[i];
    return brush;
}

inline VecPoint makePoint(double x, double y) { return worldPoint(x, y); }

// A record of `kind` with the kernel's defaults and the size and kind the
// kernel checks.
template <typename Record>
int32_t initObjectRecord(Record* record, int32_t kind) {
    const int32_t result = vecInitObject(record, kind);
    if (result != FLT_SUCCESS) return result;
    record->header.size = static_cast<int32_t>(sizeof(Record));
    record->header.kind = kind;
    return FLT_SUCCESS;
}

// Adds an object of a kind that keeps a point array (polyline, polybezier,
// polygon, path): the kernel's kind table says where the points, their count
// and kinds, the pen and the brush go. The kernel copies the arrays.
inline int32_t addPointObject(VectorHandle* drawing, int32_t kind, VecPoint* points, uint8_t* kinds, int32_t count,
                              const VecPen& pen, const VecBrush* brush) {
    const vec::KindFields* f = vec::fieldsOfKind(kind);
    if (!f || f->points == vec::kNoField) return FLT_ERR_INVALID_PARAMETER;
    VecAnyObject record;
    const int32_t result = vecInitObject(&record, kind);
    if (result != FLT_SUCCESS) return result;
    record.header.size = f->recordSize;
    record.header.kind = kind;
    vec::setFieldAt(&record, f->points, points);
    vec::setFieldAt(&record, f->pointCount, count);
    if (f->pointKinds != vec::kNoField) vec::setFieldAt(&record, f->pointKinds, kinds);
    vec::setFieldAt(&record, f->pen, pen);
    if (brush && f->brush != vec::kNoField) vec::setFieldAt(&record, f->brush, *brush);
    if (kind == VEC_KIND_POLYGON) record.polygon.closed = 1;
    return vecAddObject(drawing, 0, kind, &record, nullptr);
}

// Adds a closed polygon.
inline int32_t addPolygonObject(VectorHandle* drawing, VecPoint* points, int32_t count, const VecPen& pen,
                                const VecBrush& brush) {
    return addPointObject(drawing, VEC_KIND_POLYGON, points, nullptr, count, pen, &brush);
}

// Adds a path of `count` points of the given path point kinds.
inline int32_t addPathObject(VectorHandle* drawing, VecPoint* points, uint8_t* kinds, int32_t count, const VecPen& pen,
                             const VecBrush& brush) {
    return addPointObject(drawing, VEC_KIND_PATH, points, kinds, count, pen, &brush);
}

// A cursor over the record's data, placed after its object prefix.
inline RecordCursor fieldsCursor(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix) {
    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    cursor.seek(static_cast<uint32_t>(prefix.size));
    return cursor;
}

// Polyline (0x15).
int32_t readPolyline(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                     VecBrush brush, VecPen pen);
// Polyspline (0x16) and Polycurve (0x17), read alike: nodes of an incoming
// control point, an anchor and an outgoing control point.
int32_t readPolycurve(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                      VecBrush brush, VecPen pen);
// Rectangle (0x18).
int32_t readRectangle(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                      VecBrush brush, VecPen pen);
// Horizontal Line (0x36) and Vertical Line (0x37); no object prefix.
int32_t readAxisLine(VectorHandle* drawing, const Wpg2RecordHeader& header, VecPen pen);
// Text Line (0x1C): fills the scratch only.
int32_t readTextLine(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2TextLineScratch* scratch);
// Text Data (0x0F); no object prefix.
int32_t readTextData(VectorHandle* drawing, const Wpg2RecordHeader& header, Wpg2TextLineScratch* scratch,
                     VecBrush brush, VecPen pen);
// Bitmap (0x1B): fills the scratch only.
int32_t readBitmap(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2BitmapScratch* scratch);
// Color Palette (0x0C); no object prefix. Sets entries of the scratch's
// palette.
int32_t readColorPalette(const Wpg2RecordHeader& header, Wpg2BitmapScratch* scratch);
// Bitmap Data (0x0E); no object prefix.
int32_t readBitmapData(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2BitmapScratch* scratch);
// Arc (0x19): whole ellipses only; a partial arc adds nothing.
int32_t readArc(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, VecBrush brush,
                VecPen pen);

// A Compound Polygon (0x1A) and the figures its child records bring, drawn
// at the end of the group as one VecPath.
struct Wpg2Compound {
    bool open = false;
    int32_t remaining = 0; // child records still to come
    Wpg2ObjectPrefix parent{};
    VecPoint* points = nullptr; // FLT_ALLOC'd, `capacity` elements
    uint8_t* kinds = nullptr; // one path point kind per point, figures left open
    int32_t count = 0;
    int32_t capacity = 0;
    LocalBox box; // the figures in the parent's own coordinates
    // The pen and brush in force at the first figure: the whole is one
    // path, drawn with them. Colour records after it among the children
    // (the next shape's colour counted in, the brush before a hole) are
    // state for what follows.
    bool styled = false;
    VecPen pen{};
    VecBrush brush{};
};

// Starts a group of `children` records under the parent's prefix.
void beginCompound(Wpg2Compound* compound, const Wpg2ObjectPrefix& parent, int32_t children);
// A Polyline (0x15), Polyspline (0x16) or Polycurve (0x17) child: its points,
// placed by its own transform and then the parent's, become one figure.
int32_t readCompoundFigure(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2Compound* compound);
// Appends one figure: a polyline, or (curved) a start point and groups of
// two control points and an end point.
int32_t appendCompoundFigure(Wpg2Compound* compound, const VecPoint* points, int32_t count, bool curved);
// Adds the group's path (nothing without figures) drawn by the parent's
// flags with the pen and brush of its first figure, and releases the group.
int32_t finishCompound(VectorHandle* drawing, Wpg2Compound* compound);
void releaseCompound(Wpg2Compound* compound);

} // namespace wpg

#endif
