// Gradient fills as cairo patterns. The gradient is laid out on the object's
// local box and carried to the device through the brush's local-to-world
// matrix and the view, so it turns and mirrors with its object.
#ifndef WPG_KERNEL_VECTOR_PAINT_GRADIENT_H
#define WPG_KERNEL_VECTOR_PAINT_GRADIENT_H

#include <cairo.h>

#include "wpg/style.h"

namespace wpg::vec {

// The user-space box a pattern will be painted over.
struct GradientRegion {
    double x0, y0, x1, y1;
};

// A new pattern (the caller destroys it) for a VEC_FILL_GRADIENT brush whose
// world points reach the cairo user space through `worldToUser`, to be
// painted over `region`:
// - linear: mirrored about the line through the centre, the second colour
//   on that line and the first at the box's far edges on either side;
// - radial: an ellipse fitted to the box, the first colour at the centre
//   and the second at the farthest corner and beyond;
// - rectangular: concentric rectangles turned by the angle, the first
//   colour at the centre and the second at the box's edges.
// A box without area, a matrix that cannot be inverted, or a region
// thousands of box sizes from the box (a corrupt file) gives a solid pattern
// of the colour the gradient has at its centre line or centre point. Null
// only when cairo cannot make a pattern at all.
cairo_pattern_t* gradientPattern(const VecResolvedBrush& brush, const cairo_matrix_t& worldToUser,
                                 const GradientRegion& region);

// For surfaces without mesh shadings (SVG, which would draw the mesh as an
// image): fills the current path of `cr`, keeping it, with a concentric
// rectangles brush as the four linear gradients of the triangles from its
// centre to the sides of its box. False, drawing nothing, for other kinds
// and wherever gradientPattern would fall back to a flat colour.
bool fillRectangularByTriangles(cairo_t* cr, const VecResolvedBrush& brush, const cairo_matrix_t& worldToUser,
                                const GradientRegion& region);

} // namespace wpg::vec

#endif
