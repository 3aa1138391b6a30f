// The WPG2 object readers and the scratch records that carry a Text Line or
// Bitmap record over to the Text Data or Bitmap Data record after it.
//
// The record loop decodes the object prefix of every record that has one and
// hands it to the reader, which takes its own fields from prefix.size on.
// Every reader reads through a RecordCursor over the record's data: a record
// shorter than what its reader takes is refused with FLT_ERR_FILE_FORMAT.
#ifndef WPG_FILTER_WPG2_READERS_H
#define WPG_FILTER_WPG2_READERS_H

#include <cstdint>

#include "filter/record_cursor.h"
#include "filter/wpg2/framing.h"
#include "filter/wpg2/object_prefix.h"
#include "wpg/vector.h"

namespace wpg {

// Left by a Text Line record for the Text Data records after it.
struct Wpg2TextLineScratch {
    VecPoint position;
    uint32_t alignment;
    double height; // written by the Text Data reader
    double offsetX; // translation, applied to the text object after it is added
    double offsetY;
};

// Left by a Bitmap record for the Bitmap Data records after it.
struct Wpg2BitmapScratch {
    VecPoint first; // (x1, y1)
    VecPoint second; // (x2, y2)
    double offsetX;
    double offsetY;
};

// Text Line translations are in units of 1/500000 of a text unit, Bitmap
// translations in units of 1/50000.
constexpr double kTextTranslationScale = 0.000002;
constexpr double kBitmapTranslationScale = 0.00002;
// Text positions in 32-bit precision and text heights are in 1/50 units.
constexpr double kTextUnitScale = 0.02;

// Bytes per coordinate value: 16 bits unless the Start WPG record asked for
// 32-bit precision.
inline int32_t coordinateBytes(const Wpg2RecordHeader& header) {
    return header.precision == 0 ? 2 : 4;
}

// One signed coordinate value of the record's precision.
inline int32_t readCoordinate(RecordCursor& cursor, int32_t bytes) {
    return bytes == 2 ? cursor.i16() : cursor.i32();
}

inline VecPoint makePoint(double x, double y) {
    VecPoint p{};
    p.x = x;
    p.y = y;
    return p;
}

// A cursor over the record's data, placed after its object prefix.
inline RecordCursor fieldsCursor(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix) {
    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    cursor.seek(static_cast<uint32_t>(prefix.size));
    return cursor;
}

// Polyline (0x15).
int32_t readPolyline(VectorHandle* drawing, const Wpg2RecordHeader& header,
                     const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen);
// Polyspline (0x16) and Polycurve (0x17), read alike.
int32_t readPolycurve(VectorHandle* drawing, const Wpg2RecordHeader& header,
                      const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen);
// Rectangle (0x18).
int32_t readRectangle(VectorHandle* drawing, const Wpg2RecordHeader& header,
                      const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen);
// Horizontal Line (0x36) and Vertical Line (0x37); no object prefix.
int32_t readAxisLine(VectorHandle* drawing, const Wpg2RecordHeader& header, VecPen pen);
// Text Line (0x1C): fills the scratch only.
int32_t readTextLine(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                     Wpg2TextLineScratch* scratch);
// Text Data (0x0F); no object prefix.
int32_t readTextData(VectorHandle* drawing, const Wpg2RecordHeader& header,
                     Wpg2TextLineScratch* scratch, VecBrush brush, VecPen pen);
// Bitmap (0x1B): fills the scratch only.
int32_t readBitmap(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                   Wpg2BitmapScratch* scratch);
// Bitmap Data (0x0E); no object prefix.
int32_t readBitmapData(VectorHandle* drawing, const Wpg2RecordHeader& header,
                       const Wpg2BitmapScratch* scratch);

} // namespace wpg

#endif
