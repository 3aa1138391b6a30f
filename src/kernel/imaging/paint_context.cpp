// Painting contexts: a cairo surface over a 24-bit bitmap, or a caller's
// cairo context (SVG, PDF and other backends).
//
// A bitmap context keeps its own RGB24 image surface: cairo's pixel layout
// (native-endian 32-bit words) differs from the bitmap's packed blue, green,
// red rows, so imgBeginPaint copies the bitmap in and imgEndPaint copies the
// surface back, one row at a time.
#include <cairo.h>

#include <cstdint>
#include <cstring>

#include "kernel/imaging/imaging_internal.h"
#include "wpg/cairo_paint.h"

// The kind decides which of the later fields mean anything. The bitmap record and a caller's cairo
// context are borrowed: nothing here frees them, and a bitmap context reads its record again at
// every begin and at the end of every open painting.
struct ImgPaintContext {
    enum Kind : int32_t { Bitmap = 1, Caller = 2 } kind;
    int32_t width;
    int32_t height;
    bool painting;
    ImgBitmap* bitmap; // Bitmap: the target
    cairo_surface_t* surface; // Bitmap: owned
    cairo_t* cr; // Bitmap: owned while painting; Caller: the caller's
    wpg::imaging::TextShowing text; // Caller only
};

namespace {

using namespace wpg::imaging;

// Device row y (0 at the top of the picture) to stored row.
int32_t storedRow(const ImgBitmap* b, int32_t y) { return b->rowOrder == IMG_ROWS_BOTTOM_UP ? b->height - 1 - y : y; }

// The bitmap must still be what the surface was made for: a host may have
// freed or replaced its storage since.
bool bitmapMatches(const ImgPaintContext* c) {
    const ImgBitmap* b = c->bitmap;
    // A record without storage answers 0 and so passes the first test, which is why the pixel
    // pointer is tested as well. Width and height must equal the context's own, because the copy
    // loops run over the context's size while addressing the bitmap's rows.
    return checkedStorageBytes(b) >= 0 && bitmapPixels(b) && b->bitsPerPixel == 24 && b->width == c->width &&
        b->height == c->height;
}

// Call only after bitmapMatches has succeeded, since the loop has no bounds checks of its own.
void loadSurface(ImgPaintContext* c) {
    // Cairo requires a flush before the pixels of a surface are accessed directly.
    cairo_surface_flush(c->surface);
    uint8_t* data = cairo_image_surface_get_data(c->surface);
    const int stride = cairo_image_surface_get_stride(c->surface);
    const ImgBitmap* b = c->bitmap;
    const uint8_t* pixels = bitmapPixels(b);
    const int32_t width = c->width;
    for (int32_t y = 0; y < c->height; ++y) {
        // With a height of 10 and bottom-up rows, y = 0 reads stored row 9 and y = 9 reads row 0.
        // The offset is widened to 64 bits before multiplying so that a large bitmap cannot
        // overflow it.
        const uint8_t* __restrict src = pixels + static_cast<int64_t>(storedRow(b, y)) * b->bytesPerRow;
        uint32_t* __restrict dst = reinterpret_cast<uint32_t*>(data + static_cast<int64_t>(y) * stride);
        int32_t x = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Four pixels from three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
        for (; x + 4 <= width; x += 4) {
            uint32_t w[3];
            std::memcpy(w, src + 3 * x, sizeof w);
            // If the first four bytes are 01 02 03 04, w[0] is 0x04030201: the mask leaves
            // 0x030201 for the first pixel, and the shift by 24 leaves 04 as the blue of the
            // second.
            dst[x] = w[0] & 0xFFFFFF;
            dst[x + 1] = w[0] >> 24 | (w[1] & 0xFFFF) << 8;
            dst[x + 2] = w[1] >> 16 | (w[2] & 0xFF) << 16;
            dst[x + 3] = w[2] >> 8;
        }
#endif
        // Finishes what the blocks of four left over: with a width of 10 they cover pixels 0 to 7
        // and this loop does 8 and 9. On a big-endian machine it does the whole row.
        for (; x < width; ++x)
            dst[x] =
                static_cast<uint32_t>(src[3 * x + 2]) << 16 | static_cast<uint32_t>(src[3 * x + 1]) << 8 | src[3 * x];
    }
    // Tells cairo that the pixels changed behind its back, so that it drops anything it had cached
    // from the surface.
    cairo_surface_mark_dirty(c->surface);
}

void storeSurface(ImgPaintContext* c) {
    cairo_surface_flush(c->surface);
    const uint8_t* data = cairo_image_surface_get_data(c->surface);
    const int stride = cairo_image_surface_get_stride(c->surface);
    ImgBitmap* b = c->bitmap;
    uint8_t* pixels = bitmapPixels(b);
    const int32_t width = c->width;
    for (int32_t y = 0; y < c->height; ++y) {
        uint8_t* __restrict dst = pixels + static_cast<int64_t>(storedRow(b, y)) * b->bytesPerRow;
        const uint32_t* __restrict src = reinterpret_cast<const uint32_t*>(data + static_cast<int64_t>(y) * stride);
        int32_t x = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (; x + 4 <= width; x += 4) {
            const uint32_t p0 = src[x], p1 = src[x + 1], p2 = src[x + 2], p3 = src[x + 3];
            // The top byte of an RGB24 pixel is unused and its content undefined, so each pixel is
            // masked or shifted until only its 24 colour bits remain.
            const uint32_t w[3] = {(p0 & 0xFFFFFF) | p1 << 24, (p1 >> 8 & 0xFFFF) | p2 << 16,
                                   (p2 >> 16 & 0xFF) | p3 << 8};
            // Exactly 12 bytes go out for four pixels, so the padding at the end of a stored row
            // is never touched. The copy also avoids assuming that dst is aligned for 32-bit
            // words.
            std::memcpy(dst + 3 * x, w, sizeof w);
        }
#endif
        for (; x < width; ++x) {
            const uint32_t v = src[x];
            dst[3 * x] = static_cast<uint8_t>(v);
            dst[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            dst[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        }
    }
}

ImgPaintContext* newContext() {
    auto* c = static_cast<ImgPaintContext*>(imgAlloc(1, sizeof(ImgPaintContext), __LINE__, "kernel/imaging"));
    // No constructor runs, so the fields start as zero bytes; painting is therefore false until
    // the first begin.
    if (c) std::memset(static_cast<void*>(c), 0, sizeof *c);
    return c;
}

// Shared by imgEndPaint and imgDeletePaintContext. Ending a context that is not painting succeeds
// and does nothing, so ending and then deleting writes the bitmap back only once.
int32_t endPaint(ImgPaintContext* c) {
    if (!c->painting) return FLT_SUCCESS;
    c->painting = false;
    if (c->kind == ImgPaintContext::Caller) {
        // Undoes the cairo_save made in imgBeginPaint, so the caller gets back its own
        // transformation, clip and source.
        cairo_restore(c->cr);
        return cairo_status(c->cr) == CAIRO_STATUS_SUCCESS ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    }
    // The status has to be read before the context is destroyed. Cairo errors are sticky, so this
    // one check covers all the drawing done since the begin.
    const bool drawnOk = cairo_status(c->cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c->cr);
    c->cr = nullptr;
    // When the bitmap no longer fits, the drawing is dropped and nothing is written.
    if (!bitmapMatches(c)) return FLT_ERR_INVALID_PARAMETER;
    storeSurface(c);
    // The surface has been copied back even if drawing failed part way; only the result tells the
    // two cases apart.
    return drawnOk ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
}

} // namespace

extern "C" {

ImgPaintContext* imgCreatePaintContext(ImgBitmap* bitmap) {
    return guarded<ImgPaintContext*>(nullptr, nullptr, [&]() -> ImgPaintContext* {
        if (checkedStorageBytes(bitmap) < 0 || !bitmapPixels(bitmap) || bitmap->bitsPerPixel != 24) return nullptr;
        // The surface painted into is a second image of the bitmap's size.
        if (imgChargePixels(static_cast<int64_t>(bitmap->width) * bitmap->height) != FLT_SUCCESS) return nullptr;
        ImgPaintContext* c = newContext();
        if (!c) return nullptr;
        c->kind = ImgPaintContext::Bitmap;
        c->width = bitmap->width;
        c->height = bitmap->height;
        c->bitmap = bitmap;
        c->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c->width, c->height);
        // Cairo reports failure through the status of the returned surface, not through a null
        // pointer.
        if (cairo_surface_status(c->surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(c->surface);
            imgFree(c, __LINE__, "kernel/imaging");
            return nullptr;
        }
        return c;
    });
}

ImgPaintContext* imgCreateCairoPaintContext(cairo_t* cr, int32_t width, int32_t height) {
    return guarded<ImgPaintContext*>(nullptr, nullptr, [&]() -> ImgPaintContext* {
        if (!cr || width < 0 || height < 0 || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
        ImgPaintContext* c = newContext();
        if (!c) return nullptr;
        c->kind = ImgPaintContext::Caller;
        c->width = width;
        c->height = height;
        c->cr = cr;
        return c;
    });
}

cairo_t* imgBeginPaint(ImgPaintContext* context) {
    return guarded<cairo_t*>(nullptr, nullptr, [&]() -> cairo_t* {
        if (!context) return nullptr;
        // A repeated begin hands back the same cairo context without another save or load, so
        // begins do not nest and a single end closes them all.
        if (context->painting) return context->cr;
        if (context->kind == ImgPaintContext::Caller) {
            cairo_save(context->cr);
            context->painting = true;
            return context->cr;
        }
        if (!bitmapMatches(context)) return nullptr;
        // Loading at every begin lets the painting start from the bitmap's present pixels,
        // including changes made since the last end.
        loadSurface(context);
        cairo_t* cr = cairo_create(context->surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            return nullptr;
        }
        context->cr = cr;
        context->painting = true;
        return cr;
    });
}

int32_t imgEndPaint(ImgPaintContext* context) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        if (!context) return FLT_ERR_INVALID_PARAMETER;
        return endPaint(context);
    });
}

int32_t imgDeletePaintContext(ImgPaintContext* context) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        if (!context) return FLT_ERR_INVALID_PARAMETER;
        // An open painting is finished first, so deleting can still write to the bitmap, which
        // must exist until then. The context is freed whatever the result.
        const int32_t result = endPaint(context);
        if (context->kind == ImgPaintContext::Bitmap) cairo_surface_destroy(context->surface);
        imgFree(context, __LINE__, "kernel/imaging");
        return result;
    });
}

int32_t imgSetTextMode(ImgPaintContext* context, int32_t mode, ImgTextSink sink, void* user) {
    if (!context || (mode != IMG_TEXT_OUTLINES && mode != IMG_TEXT_GLYPHS)) return FLT_ERR_INVALID_PARAMETER;
    if (context->kind != ImgPaintContext::Caller)
        return mode == IMG_TEXT_OUTLINES ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    // A sink given with outline mode is discarded.
    context->text = wpg::imaging::TextShowing{mode, mode == IMG_TEXT_GLYPHS ? sink : nullptr, user};
    return FLT_SUCCESS;
}

void imgPaintContextSize(const ImgPaintContext* context, int32_t* width, int32_t* height) {
    if (width) *width = context ? context->width : 0;
    if (height) *height = context ? context->height : 0;
}

} // extern "C"

namespace wpg::imaging {

TextShowing textShowing(const ImgPaintContext* context) {
    return context != nullptr && context->kind == ImgPaintContext::Caller ? context->text : TextShowing{};
}

} // namespace wpg::imaging
