// The kernel's side of the resolved pen and brush (wpg/style.h): the hatch
// line layout shared by the painter (device space) and vecHatchLines (world
// space).
#ifndef WPG_KERNEL_VECTOR_STYLE_H
#define WPG_KERNEL_VECTOR_STYLE_H

#include <cmath>
#include <cstdint>

#include "wpg/style.h"

namespace wpg::vec {

constexpr double kPi = 3.14159265358979323846;

// Hatch lines and Windows dashes are laid out in steps of 1/512 of the
// drawing's longer side (VecLineLayout): the two device pixels they were
// kept apart by when a picture was painted 1024 pixels on that side.
constexpr double kLineLayoutSteps = 512.0;

// Hatch lines at `angleDegrees` (counter-clockwise as seen), `spacing` apart
// along their normal, anchored so that one line passes through (originX,
// originY), over the box (x1, y1)-(x2, y2). `yDown` for a device whose y
// grows downwards. Each line reaches across the whole box: line(ax, ay, bx,
// by). Sets denser than `maxLines` are thinned evenly. Answers the number
// of lines given.
template <typename Line>
int32_t forEachHatchLine(double angleDegrees, double spacing, double originX, double originY, bool yDown, double x1,
                         double y1, double x2, double y2, int32_t maxLines, Line&& line) {
    if (!(spacing > 0.0) || maxLines <= 0) return 0;
    const double t = angleDegrees * kPi / 180.0;
    // Counter-clockwise as seen is clockwise in numbers on a y-down device.
    const double dirX = std::cos(t), dirY = yDown ? -std::sin(t) : std::sin(t);
    const double nX = -dirY, nY = dirX; // unit normal
    const double corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    double dmin = INFINITY, dmax = -INFINITY;
    for (const auto& c : corners) {
        const double d = c[0] * nX + c[1] * nY;
        dmin = std::fmin(dmin, d);
        dmax = std::fmax(dmax, d);
    }
    const double d0 = originX * nX + originY * nY;
    double k0 = std::ceil((dmin - d0) / spacing), k1 = std::floor((dmax - d0) / spacing);
    if (!(k1 >= k0)) return 0;
    if (k1 - k0 > maxLines) {
        // Lines so dense that they only make a solid fill: thin them out.
        spacing *= (k1 - k0) / maxLines;
        k0 = std::ceil((dmin - d0) / spacing);
        k1 = std::floor((dmax - d0) / spacing);
    }
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double half = std::fabs(x2 - x1) + std::fabs(y2 - y1) + 1.0;
    const double nc = cx * nX + cy * nY;
    int32_t count = 0;
    for (double k = k0; k <= k1; k += 1.0) {
        const double off = d0 + k * spacing - nc;
        const double px = cx + off * nX, py = cy + off * nY;
        line(px - dirX * half, py - dirY * half, px + dirX * half, py + dirY * half);
        ++count;
    }
    return count;
}

// How a pen's outline goes onto the device at `scale` pixels per world
// unit: never narrower than one pixel, so that no outline vanishes between
// pixel centres. A pen thinner than that keeps its ink instead: one pixel
// wide at the coverage its width would have (a 0.3-pixel grid shows 30% of
// its colour, not a solid sheet of it). A hairline is one full pixel at any
// scale.
struct DeviceStroke {
    double width = 1.0; // pixels
    double alpha = 1.0; // coverage, 0 to 1
};

inline DeviceStroke deviceStroke(const VecResolvedPen& pen, double scale, double maxWidth) {
    DeviceStroke stroke;
    if (pen.hairline) return stroke;
    const double width = pen.width * scale;
    if (!std::isfinite(width)) return stroke;
    if (width >= 1.0) {
        stroke.width = std::fmin(width, maxWidth);
    } else if (width > 0.0) {
        stroke.alpha = width;
    }
    return stroke;
}

// The channel mean of two colours, rounded half up: what a pattern paints
// with, and what a writer without gradients fills one with.
constexpr uint32_t meanColor(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t m = (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + 1) / 2;
        out |= m << shift;
    }
    return out;
}

} // namespace wpg::vec

#endif
