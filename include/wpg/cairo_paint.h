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

/** How a cairo context shows text objects. */
enum ImgTextMode {
    /** Filled glyph outlines, as on a bitmap: the default. */
    IMG_TEXT_OUTLINES = 0,
    /** Glyphs of the text's face with their characters (cairo_show_text_glyphs
     * with a FreeType font face): a PDF or PostScript surface embeds a subset
     * of the face and keeps the words; the outlines drawn are the same. */
    IMG_TEXT_GLYPHS = 1
};

/** A text object as painted in IMG_TEXT_GLYPHS mode, handed to a text sink
 * after its glyphs are shown. Text space: x along the line, y down across
 * it, in device units before the line's stretch. */
typedef struct ImgShownText {
    const char* utf8; /**< the characters drawn (one glyph each), UTF-8 */
    int32_t count; /**< characters in utf8 and values in x */
    const double* x; /**< each character's origin along the line, in text space */
    double y; /**< the baseline across the line, in text space */
    /** Text space to device as a cairo matrix: xx, yx, xy, yy, x0, y0. */
    double matrix[6];
    double fontSize; /**< the face's em in text space */
    const char* family; /**< family name of the face drawn */
    const char* requestedFamily; /**< the family the text asked for (may be empty) */
    /** The generic family of the text's lfPitchAndFamily: "serif",
     * "sans-serif", "monospace" or "" */
    const char* genericFamily;
    int32_t bold; /**< 1 when the text asked for a bold face */
    int32_t italic; /**< 1 when the text asked for an italic face */
    uint32_t color; /**< 0x00BBGGRR */
} ImgShownText;

/** Called in painting order for every text shown as glyphs. */
typedef void (*ImgTextSink)(void* user, const ImgShownText* text);

/** Chooses how a cairo paint context shows text (IMG_TEXT_OUTLINES or
 * IMG_TEXT_GLYPHS) and, in glyph mode, a sink told of every text shown (may
 * be null). Bitmap contexts always paint outlines. 1 or
 * FLT_ERR_INVALID_PARAMETER. */
WPG_KERNEL_API int32_t imgSetTextMode(ImgPaintContext* context, int32_t mode, ImgTextSink sink, void* user);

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
