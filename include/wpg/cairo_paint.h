/** @file
 * Painting a drawing onto a cairo surface the caller owns: the way to SVG, PDF
 * or any other cairo backend. */
#ifndef WPG_CAIRO_PAINT_H
#define WPG_CAIRO_PAINT_H

#include <cairo.h>

#include "wpg/imaging.h"

#ifdef __cplusplus
extern "C" {
#endif

/** A context that paints through `cr` onto a device area of width x height
 * units (y down, as cairo's). The caller keeps `cr`; deleting the context
 * leaves it alone. Null on failure. */
WPG_KERNEL_API ImgPaintContext* imgCreateCairoPaintContext(cairo_t* cr, int32_t width, int32_t height);

/** Starts painting: for a bitmap context, loads the bitmap's current pixels
 * into the context's surface (so a fill made after the context was created
 * is seen), and answers the cairo context to draw with; null on failure.
 * Device y runs down from the top of the picture whatever the bitmap's
 * rowOrder. */
WPG_KERNEL_API cairo_t* imgBeginPaint(ImgPaintContext* context);
/** Ends painting: for a bitmap context, stores the surface back into the
 * bitmap's 24-bit rows (honouring its rowOrder). 1 or a result code. */
WPG_KERNEL_API int32_t imgEndPaint(ImgPaintContext* context);
/** Width and height of the context's device area. */
WPG_KERNEL_API void imgPaintContextSize(const ImgPaintContext* context, int32_t* width, int32_t* height);

#ifdef __cplusplus
}
#endif

#endif
