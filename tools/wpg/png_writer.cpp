/*
 * Encodes a cairo image as PNG one row at a time and hands the encoded bytes to a sink. writePng
 * checks the image, sets up libpng, then converts each row into one reused buffer. The callbacks
 * share an Encoding that carries the sink in and the error message out, and any failure inside
 * libpng comes back through a long jump to the setjmp in writePng.
 */
#include "png_writer.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <vector>

namespace wpgtool {

namespace {

struct Encoding {
    const PngSink* sink = nullptr;
    std::string message;
};

void onError(png_structp png, png_const_charp message) {
    auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    if (encoding->message.empty()) encoding->message = message;
    // libpng requires that an error handler does not return, so control jumps back to writePng,
    // which frees the structures.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    if (!(*encoding->sink)(data, length)) {
        // Set before png_error, because onError keeps a message that is already there; the caller
        // then reads this text and not "write failed".
        encoding->message = "the output could not take the bytes";
        png_error(png, "write failed");
    }
}

void onFlush(png_structp) {}

// One row of cairo pixels as RGB or straight (not premultiplied) RGBA.
void convertRow(const uint8_t* in, int width, bool alpha, uint8_t* out) {
    const auto* words = reinterpret_cast<const uint32_t*>(in);
    for (int x = 0; x < width; ++x) {
        const uint32_t p = words[x];
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (!alpha) {
            *out++ = static_cast<uint8_t>(r);
            *out++ = static_cast<uint8_t>(g);
            *out++ = static_cast<uint8_t>(b);
            continue;
        }
        const uint32_t a = p >> 24;
        // Undoes the premultiplication with rounding: red 64 at alpha 128 gives (16320 + 64) / 128
        // = 128. Alpha 255 needs no change, and alpha 0 would divide by zero.
        if (a != 0 && a != 255) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
        }
        *out++ = static_cast<uint8_t>(r);
        *out++ = static_cast<uint8_t>(g);
        *out++ = static_cast<uint8_t>(b);
        *out++ = static_cast<uint8_t>(a);
    }
}

int filterFlags(PngFilter filter) {
    switch (filter) {
    case PngFilter::None: return PNG_FILTER_NONE;
    case PngFilter::Sub: return PNG_FILTER_SUB;
    case PngFilter::Adaptive: return PNG_ALL_FILTERS;
    }
    return PNG_FILTER_NONE;
}

} // namespace

bool writePng(const PngImage& image, const PngSink& sink, std::string* error, const PngSettings& settings) {
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.stride < image.width * 4) {
        *error = "no picture to encode";
        return false;
    }
    Encoding encoding;
    encoding.sink = &sink;
    // Built before setjmp, like encoding, so that a long jump skips no destructor and the buffer
    // is freed on return.
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * (image.alpha ? 4 : 3));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
    if (!png) {
        *error = "no memory for the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "no memory for the PNG encoder";
        return false;
    }
    // Every libpng call below may land here again on an error, with setjmp then answering nonzero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = encoding.message.empty() ? "the PNG encoder failed" : encoding.message;
        return false;
    }
    png_set_write_fn(png, &encoding, onWrite, onFlush);
    png_set_compression_level(png, settings.zlibLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filterFlags(settings.filter));
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.dpiX > 0 && image.dpiY > 0 && std::isfinite(image.dpiX) && std::isfinite(image.dpiY)) {
        // pHYs counts pixels per metre: 96 dpi gives 96 / 0.0254 = 3779.5, written as 3780. Values
        // outside 1 to 0x7FFFFFFF leave the chunk out, and the picture is still written.
        const double x = std::round(image.dpiX / 0.0254), y = std::round(image.dpiY / 0.0254);
        if (x >= 1 && y >= 1 && x <= 0x7FFFFFFF && y <= 0x7FFFFFFF)
            png_set_pHYs(png, info, static_cast<png_uint_32>(x), static_cast<png_uint_32>(y), PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        convertRow(image.pixels + static_cast<ptrdiff_t>(y) * image.stride, image.width, image.alpha, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace wpgtool
