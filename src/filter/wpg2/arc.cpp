// Arc (0x19). WordPerfect writes whole ellipses as arcs whose start point
// equals their end point; what a partial arc's points mean is not settled,
// so those add nothing.
#include <cmath>

#include "filter/arc_geometry.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

int32_t readArc(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, VecBrush brush,
                VecPen pen) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    int32_t v[8];
    for (int32_t& value : v) value = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    const double cx = v[0], cy = v[1], rx = std::fabs(static_cast<double>(v[2])),
                 ry = std::fabs(static_cast<double>(v[3]));
    if (v[4] != v[6] || v[5] != v[7]) return FLT_SUCCESS;

    const VecPen drawPen = objectPen(prefix, pen);
    // An ellipse is a closed figure: without the fill bit it stays hollow.
    const Wpg2Transform& t = prefix.transform;
    LocalBox box;
    box.add(cx - rx, cy - ry);
    box.add(cx + rx, cy + ry);
    const VecBrush drawBrush = prefix.flags.bit13 ? placedBrush(brush, box, t) : hollowBrush();

    if (!turnsOrShears(t)) {
        VecEllipse ellipse;
        const int32_t result = initObjectRecord(&ellipse, VEC_KIND_ELLIPSE);
        if (result != FLT_SUCCESS) return result;
        const VecPoint centre = mappedPoint(t, cx, cy);
        ellipse.centre.x = centre.x;
        ellipse.centre.y = centre.y;
        ellipse.radiusX = std::fabs(t.m11) * rx;
        ellipse.radiusY = std::fabs(t.m22) * ry;
        ellipse.pen = drawPen;
        ellipse.brush = drawBrush;
        return vecAddObject(drawing, 0, VEC_KIND_ELLIPSE, &ellipse, nullptr);
    }

    // Turned or sheared: the four quarter arcs of the untransformed ellipse,
    // mapped point by point (an affine map carries Bezier curves exactly).
    double local[kEllipsePoints][2];
    ellipseCubics(cx, cy, rx, ry, local);
    VecPoint points[kEllipsePoints];
    uint8_t kinds[kEllipsePoints];
    for (int32_t i = 0; i < kEllipsePoints; ++i) {
        points[i] = mappedPoint(t, local[i][0], local[i][1]);
        kinds[i] = VEC_PT_BEZIER;
    }
    kinds[0] = VEC_PT_MOVE;
    kinds[kEllipsePoints - 1] = VEC_PT_BEZIER_CLOSE;

    return addPathObject(drawing, points, kinds, kEllipsePoints, drawPen, drawBrush);
}

} // namespace wpg
