// Rectangle (0x18), Horizontal Line (0x36) and Vertical Line (0x37) records.
#include <cstring>

#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

int32_t readRectangle(VectorHandle* drawing, const Wpg2RecordHeader& header,
                      const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t x1 = readCoordinate(cursor, valueBytes);
    const int32_t y1 = readCoordinate(cursor, valueBytes);
    const int32_t x2 = readCoordinate(cursor, valueBytes);
    const int32_t y2 = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;

    // A rectangle is a closed figure whatever its closed bit says: without
    // the fill bit nothing is painted inside it.
    const VecPen drawPen = objectPen(prefix, pen);
    const VecBrush drawBrush = prefix.flags.bit13 ? brush : hollowBrush();
    const Wpg2Transform& t = prefix.transform;

    if (turnsOrShears(t)) {
        // Turned or sheared, the corners no longer span an axis-aligned box.
        VecPoint corners[4] = {mappedPoint(t, x1, y1), mappedPoint(t, x2, y1), mappedPoint(t, x2, y2),
                               mappedPoint(t, x1, y2)};
        return addPolygonObject(drawing, corners, 4, drawPen, drawBrush);
    }

    VecRectangle rectangle;
    const int32_t result = initObjectRecord(&rectangle, VEC_KIND_RECTANGLE);
    if (result != FLT_SUCCESS) return result;
    rectangle.pen = drawPen;
    rectangle.brush = drawBrush;
    // The corners stay in the file's order.
    const VecPoint a = mappedPoint(t, x1, y1);
    const VecPoint b = mappedPoint(t, x2, y2);
    rectangle.cornerA.x = a.x;
    rectangle.cornerA.y = a.y;
    rectangle.cornerB.x = b.x;
    rectangle.cornerB.y = b.y;
    return vecAddObject(drawing, 0, VEC_KIND_RECTANGLE, &rectangle, nullptr);
}

int32_t readAxisLine(VectorHandle* drawing, const Wpg2RecordHeader& header, VecPen pen) {
    VecLine line;
    const int32_t result = initObjectRecord(&line, VEC_KIND_LINE);
    if (result != FLT_SUCCESS) return result;
    line.pen = pen;

    // The three values: the shared coordinate, then the start and the end
    // along the line's own axis.
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    const int32_t a = readCoordinate(cursor, valueBytes);
    const int32_t b = readCoordinate(cursor, valueBytes);
    const int32_t c = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    if (header.recordType == kWpg2HorizontalLine) {
        line.from.x = b;
        line.from.y = a;
        line.to.x = c;
        line.to.y = a;
    } else {
        line.from.x = a;
        line.from.y = b;
        line.to.x = a;
        line.to.y = c;
    }
    return vecAddObject(drawing, 0, VEC_KIND_LINE, &line, nullptr);
}

} // namespace wpg
