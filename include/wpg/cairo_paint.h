/* Painting a drawing onto a cairo surface the caller owns: the way to SVG, PDF
 * or any other cairo backend. */
#ifndef WPG_CAIRO_PAINT_H
#define WPG_CAIRO_PAINT_H

#include <cairo.h>

#include "wpg/imaging.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A context that paints through `cr` onto a device area of width x height
 * units (y down, as cairo's). The caller keeps `cr`; deleting the context
 * leaves it alone. Null on failure. */
WPG_KERNEL_API ImgPaintContext* imgCreateCairoPaintContext(cairo_t* cr, int32_t width,
                                                           int32_t height);

/* The cairo context a paint context draws with; for the vector kernel. */
WPG_KERNEL_API cairo_t* imgPaintContextCairo(ImgPaintContext* context);
/* Width and height of the context's device area. */
WPG_KERNEL_API void imgPaintContextSize(ImgPaintContext* context, int32_t* width, int32_t* height);
/* Writes what was painted into the context's bitmap (no-op for a context over
 * a caller's cairo_t). */
WPG_KERNEL_API int32_t imgFlushPaintContext(ImgPaintContext* context);

#ifdef __cplusplus
}
#endif

#endif
