// The one construction of an ellipse as cubic Bezier arcs, shared by the
// vector kernel (painting, points, extent) and the readers that place
// ellipses through a transform. Header only: it depends on nothing but
// <cmath>.
#ifndef WPG_KERNEL_VECTOR_ELLIPSE_ARCS_H
#define WPG_KERNEL_VECTOR_ELLIPSE_ARCS_H

#include <cstdint>

namespace wpg {

// Control distance of a quarter ellipse drawn as one cubic Bezier, as a
// fraction of its radius: 4/3 (sqrt 2 - 1).
constexpr double kQuarterArcKappa = 0.55228474983079339840;

// A whole ellipse is a start point and four cubics of three points.
constexpr int32_t kEllipsePoints = 13;

// The axis-aligned ellipse (centre cx, cy; radii rx, ry taken as given) as
// four quarter arcs, counter-clockwise with y up from the point on the
// positive x axis: out[0] the start, then two control points and an end
// point per arc; out[12] equals out[0].
inline void ellipseCubics(double cx, double cy, double rx, double ry, double out[kEllipsePoints][2]) {
    const double kx = rx * kQuarterArcKappa, ky = ry * kQuarterArcKappa;
    const double pts[kEllipsePoints][2] = {
        {cx + rx, cy},      {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry},      {cx - kx, cy + ry},
        {cx - rx, cy + ky}, {cx - rx, cy},      {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry},
        {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy},
    };
    for (int32_t i = 0; i < kEllipsePoints; ++i) {
        out[i][0] = pts[i][0];
        out[i][1] = pts[i][1];
    }
}

} // namespace wpg

#endif
