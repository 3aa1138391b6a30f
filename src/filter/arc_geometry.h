// Elliptic arcs as cubic Bezier segments, for the readers that turn
// rounded corners and partial ellipses into paths.
#ifndef WPG_FILTER_ARC_GEOMETRY_H
#define WPG_FILTER_ARC_GEOMETRY_H

#include <cmath>
#include <cstdint>

#include "kernel/vector/ellipse_arcs.h"

namespace wpg {

// At most this many cubics: one per quarter turn of a whole ellipse.
constexpr int32_t kMaxArcSegments = 4;
constexpr int32_t kMaxArcPoints = 1 + 3 * kMaxArcSegments;

// The arc of the axis-aligned ellipse (centre cx, cy; radii rx, ry) from
// angle `from` to angle `to` (radians, counter-clockwise, `to` >= `from`,
// at most one turn apart): its start point, then two control points and an
// end point per segment of at most a quarter turn, into `out`
// (kMaxArcPoints x/y pairs). Answers the number of points written.
inline int32_t arcToCubics(double cx, double cy, double rx, double ry, double from, double to,
                           double out[kMaxArcPoints][2]) {
    const double sweep = to - from;
    const double quarter = M_PI / 2.0;
    int32_t segments = static_cast<int32_t>(std::ceil(sweep / quarter - 1e-9));
    if (segments < 1) segments = 1;
    if (segments > kMaxArcSegments) segments = kMaxArcSegments;
    const double step = sweep / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    out[0][0] = cx + rx * std::cos(from);
    out[0][1] = cy + ry * std::sin(from);
    int32_t n = 1;
    for (int32_t i = 0; i < segments; ++i) {
        const double a = from + step * i, b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        out[n][0] = cx + rx * (ca - k * sa);
        out[n][1] = cy + ry * (sa + k * ca);
        out[n + 1][0] = cx + rx * (cb + k * sb);
        out[n + 1][1] = cy + ry * (sb - k * cb);
        out[n + 2][0] = cx + rx * cb;
        out[n + 2][1] = cy + ry * sb;
        n += 3;
    }
    return n;
}

} // namespace wpg

#endif
