// Gradient fills as cairo patterns: linear and radial gradients, and a mesh
// of four triangles for concentric rectangles. Each is built in a space of
// its own ("gradient space"); the pattern matrix takes user points back
// there through the view, the brush's world-from-local matrix and the
// gradient's local layout.
#include "kernel/vector/paint_gradient.h"

#include <cmath>
#include <initializer_list>

#include "kernel/vector/style.h"

namespace wpg::vec {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb rgbOf(uint32_t color) {
    return Rgb{(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0};
}

cairo_pattern_t* solid(uint32_t color) {
    const Rgb c = rgbOf(color);
    return cairo_pattern_create_rgb(c.r, c.g, c.b);
}

void addStop(cairo_pattern_t* p, double offset, uint32_t color) {
    const Rgb c = rgbOf(color);
    cairo_pattern_add_color_stop_rgb(p, offset, c.r, c.g, c.b);
}

// The brush's local box with x0 <= x1 and y0 <= y1 (y up), and the centre
// fractions.
struct LocalBox {
    double x0, y0, x1, y1, w, h, fx, fy;
};

LocalBox localBox(const VecResolvedBrush& b) {
    LocalBox l;
    l.x0 = std::fmin(b.gradientBox[0], b.gradientBox[2]);
    l.x1 = std::fmax(b.gradientBox[0], b.gradientBox[2]);
    l.y0 = std::fmin(b.gradientBox[1], b.gradientBox[3]);
    l.y1 = std::fmax(b.gradientBox[1], b.gradientBox[3]);
    l.w = l.x1 - l.x0;
    l.h = l.y1 - l.y0;
    l.fx = std::fmin(std::fmax(b.gradientCentreX, 0.0), 1.0);
    l.fy = std::fmin(std::fmax(b.gradientCentreY, 0.0), 1.0);
    return l;
}

bool finite(const cairo_matrix_t& m) {
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
        std::isfinite(m.x0) && std::isfinite(m.y0);
}

// The gradient coordinates (about one unit across the object's box) of the
// painted region must stay well inside cairo's fixed-point range. A region
// further from its gradient than this many box sizes only comes from a
// corrupt file; cairo would fail on it (as out of memory), so it is drawn
// flat.
constexpr double kGradientRange = 1.0e4;

// Sets the pattern matrix to user -> gradient space, gradientToLocal being
// the layout of the gradient on the local box. False when the chain cannot
// be inverted (a transform that flattens the object) or the region lies
// beyond kGradientRange.
// Gradient space -> local -> world -> user.
cairo_matrix_t chain(const cairo_matrix_t& gradientToLocal, const VecResolvedBrush& b,
                     const cairo_matrix_t& worldToUser) {
    const double* m = b.gradientMatrix;
    cairo_matrix_t localToWorld;
    cairo_matrix_init(&localToWorld, m[0], m[1], m[2], m[3], m[4], m[5]);
    cairo_matrix_t gradientToWorld, gradientToUser;
    cairo_matrix_multiply(&gradientToWorld, &gradientToLocal, &localToWorld);
    cairo_matrix_multiply(&gradientToUser, &gradientToWorld, &worldToUser);
    return gradientToUser;
}

bool place(cairo_pattern_t* p, const cairo_matrix_t& gradientToLocal, const VecResolvedBrush& b,
           const cairo_matrix_t& worldToUser, const GradientRegion& region) {
    cairo_matrix_t gradientToUser = chain(gradientToLocal, b, worldToUser);
    if (!finite(gradientToUser) || cairo_matrix_invert(&gradientToUser) != CAIRO_STATUS_SUCCESS ||
        !finite(gradientToUser))
        return false;
    for (double x : {region.x0, region.x1})
        for (double y : {region.y0, region.y1}) {
            double gx = x, gy = y;
            cairo_matrix_transform_point(&gradientToUser, &gx, &gy);
            if (!(std::fabs(gx) <= kGradientRange) || !(std::fabs(gy) <= kGradientRange)) return false;
        }
    cairo_pattern_set_matrix(p, &gradientToUser);
    return cairo_pattern_status(p) == CAIRO_STATUS_SUCCESS;
}

// Along the axis (sin angle, cos angle) the distance s from the centre point
// runs from s- to s+ over the box; the second colour lies at s = 0, the first
// at both ends. Gradient space: (0, 0) at s-, (1, 0) at s+.
cairo_pattern_t* linear(const VecResolvedBrush& b, const cairo_matrix_t& worldToUser, const GradientRegion& region) {
    const LocalBox l = localBox(b);
    const double px = l.x0 + l.fx * l.w, py = l.y0 + l.fy * l.h; // y counted from the bottom
    const double a = b.gradientAngle * kPi / 180.0;
    const double ax = std::sin(a), ay = std::cos(a);
    double sMin = 0.0, sMax = 0.0;
    for (double cx : {l.x0, l.x1})
        for (double cy : {l.y0, l.y1}) {
            const double s = (cx - px) * ax + (cy - py) * ay;
            sMin = std::fmin(sMin, s);
            sMax = std::fmax(sMax, s);
        }
    const double span = sMax - sMin;
    if (!(span > 0.0) || !std::isfinite(span)) return solid(b.gradientColor);
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, 0.0, 1.0, 0.0);
    const double centre = -sMin / span;
    if (sMin < 0.0) addStop(p, 0.0, b.color);
    addStop(p, centre, b.gradientColor);
    if (sMax > 0.0) addStop(p, 1.0, b.color);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t layout; // the axis, and across it as far
    cairo_matrix_init(&layout, span * ax, span * ay, -span * ay, span * ax, px + sMin * ax, py + sMin * ay);
    if (!place(p, layout, b, worldToUser, region)) {
        cairo_pattern_destroy(p);
        return solid(b.gradientColor);
    }
    return p;
}

// The centre of radial and rectangular gradients, y counted from the top.
void topCentre(const LocalBox& l, double* px, double* py) {
    *px = l.x0 + l.fx * l.w;
    *py = l.y1 - l.fy * l.h;
}

// Gradient space: ((x - Px) / W, (y - Py) / H), where the ellipse fitted to
// the box is a circle; its radius R reaches the farthest corner.
cairo_pattern_t* radial(const VecResolvedBrush& b, const cairo_matrix_t& worldToUser, const GradientRegion& region) {
    const LocalBox l = localBox(b);
    if (!(l.w > 0.0) || !(l.h > 0.0)) return solid(b.color);
    double px, py;
    topCentre(l, &px, &py);
    double r = 0.0;
    for (double cx : {l.x0, l.x1})
        for (double cy : {l.y0, l.y1}) r = std::fmax(r, std::hypot((cx - px) / l.w, (cy - py) / l.h));
    if (!(r > 0.0) || !std::isfinite(r)) return solid(b.color);
    cairo_pattern_t* p = cairo_pattern_create_radial(0.0, 0.0, 0.0, 0.0, 0.0, r);
    addStop(p, 0.0, b.color);
    addStop(p, 1.0, b.gradientColor);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t layout;
    cairo_matrix_init(&layout, l.w, 0.0, 0.0, l.h, px, py);
    if (!place(p, layout, b, worldToUser, region)) {
        cairo_pattern_destroy(p);
        return solid(b.color);
    }
    return p;
}

// Gradient space: (u / hu, v / hv), (u, v) being p - P turned by -angle and
// hu, hv the largest |u|, |v| over the box's corners. There t = max(|u|,
// |v|): linear in each of the four triangles from the centre to the sides
// of the unit square, which a Gouraud mesh draws exactly. Past the square
// (only ever touched by antialiasing at the shape's edge) a ring keeps the
// second colour.
// Gradient space to local for concentric rectangles: P + R(angle) (U hu,
// V hv). False for a box without area.
bool rectangularLayout(const VecResolvedBrush& b, cairo_matrix_t* layout) {
    const LocalBox l = localBox(b);
    double px, py;
    topCentre(l, &px, &py);
    const double a = b.gradientAngle * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double hu = 0.0, hv = 0.0;
    for (double cx : {l.x0, l.x1})
        for (double cy : {l.y0, l.y1}) {
            const double dx = cx - px, dy = cy - py;
            hu = std::fmax(hu, std::fabs(dx * c + dy * s));
            hv = std::fmax(hv, std::fabs(-dx * s + dy * c));
        }
    if (!(hu > 0.0) || !(hv > 0.0) || !std::isfinite(hu) || !std::isfinite(hv)) return false;
    cairo_matrix_init(layout, c * hu, s * hu, -s * hv, c * hv, px, py);
    return true;
}

// The unit square's corners, counter-clockwise from (1, 1): triangle i runs
// from the centre to corners i and i + 1, over the side whose outward
// direction is kSideAxis[i]. The outermost patches reach kRing times as far.
constexpr double kSquare[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr double kSideAxis[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
constexpr double kRing = 4.0;

cairo_pattern_t* rectangular(const VecResolvedBrush& b, const cairo_matrix_t& worldToUser,
                             const GradientRegion& region) {
    cairo_matrix_t layout;
    if (!rectangularLayout(b, &layout)) return solid(b.color);
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    const Rgb inner = rgbOf(b.color), outer = rgbOf(b.gradientColor);
    for (int i = 0; i < 4; ++i) {
        const double* p0 = kSquare[i];
        const double* p1 = kSquare[(i + 1) % 4];
        cairo_mesh_pattern_begin_patch(p);
        cairo_mesh_pattern_move_to(p, 0.0, 0.0);
        cairo_mesh_pattern_line_to(p, p0[0], p0[1]);
        cairo_mesh_pattern_line_to(p, p1[0], p1[1]);
        cairo_mesh_pattern_line_to(p, 0.0, 0.0);
        cairo_mesh_pattern_set_corner_color_rgb(p, 0, inner.r, inner.g, inner.b);
        cairo_mesh_pattern_set_corner_color_rgb(p, 1, outer.r, outer.g, outer.b);
        cairo_mesh_pattern_set_corner_color_rgb(p, 2, outer.r, outer.g, outer.b);
        cairo_mesh_pattern_set_corner_color_rgb(p, 3, inner.r, inner.g, inner.b);
        cairo_mesh_pattern_end_patch(p);

        cairo_mesh_pattern_begin_patch(p);
        cairo_mesh_pattern_move_to(p, p0[0], p0[1]);
        cairo_mesh_pattern_line_to(p, p0[0] * kRing, p0[1] * kRing);
        cairo_mesh_pattern_line_to(p, p1[0] * kRing, p1[1] * kRing);
        cairo_mesh_pattern_line_to(p, p1[0], p1[1]);
        for (unsigned corner = 0; corner < 4; ++corner)
            cairo_mesh_pattern_set_corner_color_rgb(p, corner, outer.r, outer.g, outer.b);
        cairo_mesh_pattern_end_patch(p);
    }
    if (!place(p, layout, b, worldToUser, region)) {
        cairo_pattern_destroy(p);
        return solid(b.color);
    }
    return p;
}

struct DevicePoint {
    double x, y;
};

// The unit normal of a -> b on the side away from `away`, `width` long.
DevicePoint outward(DevicePoint a, DevicePoint b, DevicePoint away, double width) {
    double nx = a.y - b.y, ny = b.x - a.x;
    const double n = std::hypot(nx, ny);
    if (!(n > 0.0)) return DevicePoint{0.0, 0.0};
    nx /= n;
    ny /= n;
    if (nx * (away.x - a.x) + ny * (away.y - a.y) > 0.0) nx = -nx, ny = -ny;
    return DevicePoint{nx * width, ny * width};
}

} // namespace

bool fillRectangularByTriangles(cairo_t* cr, const VecResolvedBrush& b, const cairo_matrix_t& worldToUser,
                                const GradientRegion& region) {
    if (b.gradientKind != VEC_GRADIENT_RECTANGULAR) return false;
    cairo_matrix_t layout;
    if (!rectangularLayout(b, &layout)) return false;
    cairo_pattern_t* sides[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        sides[i] = cairo_pattern_create_linear(0.0, 0.0, kSideAxis[i][0], kSideAxis[i][1]);
        addStop(sides[i], 0.0, b.color);
        addStop(sides[i], 1.0, b.gradientColor);
        cairo_pattern_set_extend(sides[i], CAIRO_EXTEND_PAD);
        ok = place(sides[i], layout, b, worldToUser, region);
    }
    cairo_path_t* shape = ok ? cairo_copy_path(cr) : nullptr;
    if (shape != nullptr && shape->status == CAIRO_STATUS_SUCCESS) {
        const cairo_matrix_t toUser = chain(layout, b, worldToUser);
        auto user = [&](double gx, double gy) {
            cairo_matrix_transform_point(&toUser, &gx, &gy);
            return DevicePoint{gx, gy};
        };
        const DevicePoint centre = user(0.0, 0.0);
        cairo_save(cr);
        cairo_clip(cr);
        for (int i = 0; i < 4; ++i) {
            // Each triangle a pixel wider along both diagonals: the later
            // one covers the seam, where the two sides' colours agree.
            const DevicePoint p0 = user(kSquare[i][0] * kRing, kSquare[i][1] * kRing);
            const DevicePoint p1 = user(kSquare[(i + 1) % 4][0] * kRing, kSquare[(i + 1) % 4][1] * kRing);
            const DevicePoint n0 = outward(centre, p0, p1, 1.0), n1 = outward(centre, p1, p0, 1.0);
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_move_to(cr, centre.x + n0.x, centre.y + n0.y);
            cairo_line_to(cr, p0.x + n0.x, p0.y + n0.y);
            cairo_line_to(cr, p1.x + n1.x, p1.y + n1.y);
            cairo_line_to(cr, centre.x + n1.x, centre.y + n1.y);
            cairo_close_path(cr);
            cairo_clip(cr);
            cairo_set_source(cr, sides[i]);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_restore(cr);
        cairo_new_path(cr);
        cairo_append_path(cr, shape);
    } else {
        ok = false;
    }
    if (shape != nullptr) cairo_path_destroy(shape);
    for (cairo_pattern_t* p : sides)
        if (p != nullptr) cairo_pattern_destroy(p);
    return ok;
}

cairo_pattern_t* gradientPattern(const VecResolvedBrush& brush, const cairo_matrix_t& worldToUser,
                                 const GradientRegion& region) {
    cairo_pattern_t* p = nullptr;
    switch (brush.gradientKind) {
    case VEC_GRADIENT_LINEAR: p = linear(brush, worldToUser, region); break;
    case VEC_GRADIENT_RECTANGULAR: p = rectangular(brush, worldToUser, region); break;
    default: p = radial(brush, worldToUser, region); break;
    }
    if (p != nullptr && cairo_pattern_status(p) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(p);
        p = nullptr;
    }
    return p;
}

} // namespace wpg::vec
