// Rectangle (0x18), Horizontal Line (0x36) and Vertical Line (0x37) records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter/arc_geometry.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// A rectangle with quarter-ellipse corners in its own coordinates, then
// placed by the transform: one closed figure of four lines and four cubics.
int32_t addRoundedRectangle(VectorHandle* drawing, double x0, double y0, double x1, double y1, double rx, double ry,
                            const Wpg2Transform& t, const VecPen& pen, const VecBrush& brush) {
    const double kx = kQuarterArcKappa * rx, ky = kQuarterArcKappa * ry;
    // Counter-clockwise from the start of the bottom edge.
    const double local[17][2] = {
        {x0 + rx, y0},      {x1 - rx, y0},      {x1 - rx + kx, y0}, {x1, y0 + ry - ky}, {x1, y0 + ry},
        {x1, y1 - ry},      {x1, y1 - ry + ky}, {x1 - rx + kx, y1}, {x1 - rx, y1},      {x0 + rx, y1},
        {x0 + rx - kx, y1}, {x0, y1 - ry + ky}, {x0, y1 - ry},      {x0, y0 + ry},      {x0, y0 + ry - ky},
        {x0 + rx - kx, y0}, {x0 + rx, y0},
    };
    const uint8_t kinds[17] = {
        VEC_PT_MOVE,   VEC_PT_LINE,   VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,       VEC_PT_LINE,
        VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_LINE,   VEC_PT_BEZIER,       VEC_PT_BEZIER,
        VEC_PT_BEZIER, VEC_PT_LINE,   VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE,
    };
    VecPoint points[17];
    uint8_t pointKinds[17];
    for (int32_t i = 0; i < 17; ++i) {
        points[i] = mappedPoint(t, local[i][0], local[i][1]);
        pointKinds[i] = kinds[i];
    }
    return addPathObject(drawing, points, pointKinds, 17, pen, brush);
}

} // namespace

int32_t readRectangle(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                      VecBrush brush, VecPen pen) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t x1 = readCoordinate(cursor, valueBytes);
    const int32_t y1 = readCoordinate(cursor, valueBytes);
    const int32_t x2 = readCoordinate(cursor, valueBytes);
    const int32_t y2 = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    // The corner radii along x and y; a record that ends before them has
    // square corners.
    int32_t rx = 0, ry = 0;
    if (cursor.has(2u * static_cast<uint32_t>(valueBytes))) {
        rx = readCoordinate(cursor, valueBytes);
        ry = readCoordinate(cursor, valueBytes);
    }

    // A rectangle is a closed figure whatever its closed bit says: without
    // the fill bit nothing is painted inside it.
    const VecPen drawPen = objectPen(prefix, pen);
    const Wpg2Transform& t = prefix.transform;
    LocalBox box;
    box.add(x1, y1);
    box.add(x2, y2);
    const VecBrush drawBrush = prefix.flags.bit13 ? placedBrush(brush, box, t) : hollowBrush();

    // Each radius at most half the side it rounds; 0 on either axis is a
    // square corner.
    const double halfWidth = (box.x1 - box.x0) / 2.0, halfHeight = (box.y1 - box.y0) / 2.0;
    const double radiusX = std::min(std::fabs(static_cast<double>(rx)), halfWidth);
    const double radiusY = std::min(std::fabs(static_cast<double>(ry)), halfHeight);
    if (radiusX > 0.0 && radiusY > 0.0)
        return addRoundedRectangle(drawing, box.x0, box.y0, box.x1, box.y1, radiusX, radiusY, t, drawPen, drawBrush);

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
