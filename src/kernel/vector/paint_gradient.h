// Gradient fills as cairo patterns. The gradient is laid out on the object's
// local box and carried to the device through the brush's local-to-world
// matrix and the view, so it turns and mirrors with its object.
#ifndef WPG_KERNEL_VECTOR_PAINT_GRADIENT_H
#define WPG_KERNEL_VECTOR_PAINT_GRADIENT_H

#include <cairo.h>

#include "wpg/style.h"

namespace wpg::vec {

// A new pattern (the caller destroys it) for a VEC_FILL_GRADIENT brush whose
// world points reach the cairo user space through `worldToUser`:
// - linear: mirrored about the line through the centre, the second colour
//   on that line and the first at the box's far edges on either side;
// - radial: an ellipse fitted to the box, the first colour at the centre
//   and the second at the farthest corner and beyond;
// - rectangular: concentric rectangles turned by the angle, the first
//   colour at the centre and the second at the box's edges.
// A box without area, or a matrix that cannot be inverted, gives a solid
// pattern of the colour the gradient has at its centre line or centre
// point. Null only when cairo cannot make a pattern at all.
cairo_pattern_t* gradientPattern(const VecResolvedBrush& brush, const cairo_matrix_t& worldToUser);

} // namespace wpg::vec

#endif
