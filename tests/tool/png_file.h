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

// What a PNG file's chunks say: its size, colour type and resolution.
struct PngFacts {
    uint32_t width = 0, height = 0;
    int colorType = -1;
    uint32_t physX = 0, physY = 0; // pixels per metre; 0 without pHYs
};

inline uint32_t be32(const std::string& s, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
        (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
        (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) | static_cast<uint8_t>(s[at + 3]);
}

// Walks the chunks of a PNG file's bytes.
inline PngFacts pngFacts(const std::string& png) {
    PngFacts f;
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return f;
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) break;
        if (type == "IHDR") {
            f.width = be32(png, at + 8);
            f.height = be32(png, at + 12);
            f.colorType = static_cast<uint8_t>(png[at + 8 + 9]);
        } else if (type == "pHYs" && png[at + 8 + 8] == 1) {
            f.physX = be32(png, at + 8);
            f.physY = be32(png, at + 12);
        }
        at += 12 + length;
    }
    return f;
}

} // namespace wpgtooltest

#endif
