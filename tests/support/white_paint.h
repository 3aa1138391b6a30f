// A drawing painted onto white paper two ways: through vecPaint, in bands,
// and replayed once onto one cairo context, as painting was before bands.
// The tests and benchmarks that compare the two share it.
#ifndef WPG_TESTS_SUPPORT_WHITE_PAINT_H
#define WPG_TESTS_SUPPORT_WHITE_PAINT_H

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "wpg/cairo_paint.h"
#include "wpg/vector.h"

namespace wpgtest {

// The drawing, its view already set for a width x height output, painted
// onto a white RGB24 surface: through vecPaint on `threads` threads (0: the
// calling thread's setting; otherwise the setting is the default again
// after), or with `inBands` false replayed once onto the surface's own
// context. The surface's bytes; empty when the painting
// failed.
inline std::vector<uint8_t> paintOntoWhite(VectorHandle* drawing, int32_t width, int32_t height, bool inBands,
                                           int32_t threads = 0) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    int32_t painted = FLT_SUCCESS;
    if (inBands) {
        if (threads > 0) vecSetPaintThreads(threads);
        ImgPaintContext* context = imgCreateCairoPaintContext(cr, width, height);
        painted = vecPaint(context, drawing, 1);
        imgDeletePaintContext(context);
        if (threads > 0) vecSetPaintThreads(0);
    } else {
        painted = wpg::vec::paintDrawing(cr, drawing, wpg::vec::drawingView(drawing));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint8_t> bytes;
    if (painted == FLT_SUCCESS) {
        const uint8_t* data = cairo_image_surface_get_data(surface);
        bytes.assign(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * height);
    }
    cairo_surface_destroy(surface);
    return bytes;
}

} // namespace wpgtest

#endif
