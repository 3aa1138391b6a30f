// A PNG the tool wrote, read back with cairo for tests that look at pixels.
#ifndef WPG_TEST_TOOL_PNG_FILE_H
#define WPG_TEST_TOOL_PNG_FILE_H

#include <cairo.h>

#include <cstdint>
#include <string>

namespace wpgtooltest {

struct PngFile {
    cairo_surface_t* surface = nullptr;
    explicit PngFile(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {
        if (ok()) cairo_surface_flush(surface);
    }
    ~PngFile() { cairo_surface_destroy(surface); }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return ok() ? cairo_image_surface_get_width(surface) : 0; }
    int height() const { return ok() ? cairo_image_surface_get_height(surface) : 0; }
    // 0xRRGGBB of a pixel inside the image (opaque images only).
    uint32_t at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        return *reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride + x * 4) & 0xFFFFFF;
    }
    // The pixel at fractions (fx, fy) of the width and height from the top
    // left.
    uint32_t atFraction(double fx, double fy) const {
        int x = static_cast<int>(fx * width()), y = static_cast<int>(fy * height());
        x = x < 0 ? 0 : (x >= width() ? width() - 1 : x);
        y = y < 0 ? 0 : (y >= height() ? height() - 1 : y);
        return at(x, y);
    }
};

} // namespace wpgtooltest

#endif
