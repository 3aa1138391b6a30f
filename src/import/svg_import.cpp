// SVG through librsvg, drawn into a raster: the drawing model has no SVG
// objects, so a conversion keeps the picture as pixels, as many as asked for
// (or the SVG's own size at 96 pixels to the inch), placed at the SVG's own
// size in inches. librsvg loads nothing from
// outside a document given as bytes; images embedded in it as data: URIs
// are checked against the pixel budget before librsvg decodes them.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "import/import_internal.h"
#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg::import {

namespace {

// Of an embedded image, only this much is decoded to find its size.
constexpr size_t kEmbeddedHeaderBytes = 64 * 1024;
// Size of a viewBox-only SVG whose width and height are relative.
constexpr double kRelativeFallbackPixels = 1024.0;

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// The first bytes of a base64 payload, skipping white space; stops at the
// first character that is not base64 (the quote that ends the attribute).
std::string decodeBase64Prefix(std::string_view text, size_t limit) {
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const int value = base64Value(c);
        if (value < 0) break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
            if (out.size() >= limit) break;
        }
    }
    return out;
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Width and height an embedded PNG, JPEG or GIF declares; false when they
// cannot be found in its first bytes.
bool embeddedSize(const std::string& head, int64_t* width, int64_t* height) {
    const auto* b = reinterpret_cast<const uint8_t*>(head.data());
    const size_t n = head.size();
    if (sniffImage(b, n) == ImageKind::Png) {
        if (n < 24) return false;
        *width = bigEndian32(b + 16);
        *height = bigEndian32(b + 20);
        return true;
    }
    if (n >= 10 && std::memcmp(b, "GIF8", 4) == 0) {
        *width = b[6] | (b[7] << 8);
        *height = b[8] | (b[9] << 8);
        return true;
    }
    if (sniffImage(b, n) == ImageKind::Jpeg) {
        // Markers up to the first start of frame (any SOFn but DHT, JPG, DAC).
        size_t at = 2;
        while (at + 4 <= n) {
            if (b[at] != 0xFF) return false;
            const uint8_t marker = b[at + 1];
            const size_t length = (size_t{b[at + 2]} << 8) | b[at + 3];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (at + 9 > n) return false;
                *height = (b[at + 5] << 8) | b[at + 6];
                *width = (b[at + 7] << 8) | b[at + 8];
                return true;
            }
            if (length < 2) return false;
            at += 2 + length;
        }
    }
    return false;
}

// FLT_SUCCESS when every data: image of the document declares a size the
// budget holds (each is decoded whole by librsvg, beside the raster).
int32_t checkEmbeddedImages(std::string_view text, int64_t rasterPixels, std::string* problem) {
    constexpr std::string_view kDataImage = "data:image/";
    int64_t total = rasterPixels;
    for (size_t at = text.find(kDataImage); at != std::string_view::npos; at = text.find(kDataImage, at + 1)) {
        const size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) break;
        const std::string_view header = text.substr(at, comma - at);
        if (header.find("base64") == std::string_view::npos) {
            *problem = "the SVG embeds an image that is not base64-coded, whose size cannot be checked";
            return FLT_ERR_UNSUPPORTED_BITMAP;
        }
        const std::string head = decodeBase64Prefix(text.substr(comma + 1), kEmbeddedHeaderBytes);
        int64_t width = 0, height = 0;
        if (!embeddedSize(head, &width, &height)) {
            *problem = "the SVG embeds an image whose size cannot be read (only PNG, JPEG and GIF are taken)";
            return FLT_ERR_UNSUPPORTED_BITMAP;
        }
        if (width > kLargestImportSide || height > kLargestImportSide) {
            *problem = "the SVG embeds an image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; a raster has at most " + std::to_string(kLargestImportSide) + " pixels a side";
            return FLT_ERR_PIXEL_BUDGET;
        }
        total += width * height;
        if (total > imgPixelsLeft()) {
            *problem = "the SVG embeds images of " + std::to_string(total - rasterPixels) +
                " pixels in all, beyond the pixel budget of " + std::to_string(imgPixelsLeft()) + " left";
            return FLT_ERR_PIXEL_BUDGET;
        }
    }
    return FLT_SUCCESS;
}

struct SvgSession {
    RsvgHandle* handle = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    GError* error = nullptr;
    uint8_t* row = nullptr;
    ~SvgSession() {
        if (row) imgFree(row, __LINE__, "svg import");
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        if (handle) g_object_unref(handle);
        if (error) g_error_free(error);
    }
};

// The raster's size: the SVG's own, or fitted to the sides asked for (a
// missing side by the SVG's aspect ratio).
bool rasterSize(RsvgHandle* handle, const ImportOptions& options, int64_t* width, int64_t* height,
                double* pixelsPerInch) {
    double ownWidth = 0, ownHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &ownWidth, &ownHeight)) {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength w{}, h{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
        if (!hasViewBox || !(viewBox.width > 0) || !(viewBox.height > 0)) return false;
        const double scale = kRelativeFallbackPixels / std::max(viewBox.width, viewBox.height);
        ownWidth = viewBox.width * scale;
        ownHeight = viewBox.height * scale;
    }
    if (!(ownWidth > 0) || !(ownHeight > 0) || !std::isfinite(ownWidth) || !std::isfinite(ownHeight)) return false;
    double w = options.svgWidth, h = options.svgHeight;
    if (w <= 0 && h <= 0) {
        w = ownWidth;
        h = ownHeight;
    } else if (w > 0 && h > 0) {
        // A box: the picture fitted into it, aspect ratio kept.
        const double scale = std::min(w / ownWidth, h / ownHeight);
        w = ownWidth * scale;
        h = ownHeight * scale;
    } else if (w <= 0) {
        w = h * ownWidth / ownHeight;
    } else if (h <= 0) {
        h = w * ownHeight / ownWidth;
    }
    // Sizes beyond a raster's sides are refused by the size check, not
    // turned into nonsense here.
    *width = static_cast<int64_t>(std::min(std::ceil(w), 1e9));
    *height = static_cast<int64_t>(std::min(std::ceil(h), 1e9));
    // The picture keeps its own size in inches: more pixels are more detail.
    *pixelsPerInch = kDefaultPixelsPerInch * w / ownWidth;
    return true;
}

} // namespace

int32_t importSvg(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                  std::string* problem) {
    int32_t result = checkSvgReferences(bytes, size, problem);
    if (result != FLT_SUCCESS) return result;
    SvgSession session;
    session.handle = rsvg_handle_new_from_data(bytes, size, &session.error);
    if (!session.handle) {
        *problem =
            std::string("the SVG cannot be read: ") + (session.error ? session.error->message : "librsvg refused it");
        return FLT_ERR_FILE_FORMAT;
    }
    rsvg_handle_set_dpi(session.handle, kDefaultPixelsPerInch);
    int64_t width = 0, height = 0;
    double pixelsPerInch = kDefaultPixelsPerInch;
    if (!rasterSize(session.handle, options, &width, &height, &pixelsPerInch)) {
        *problem = "the SVG gives no size (neither width and height nor a viewBox); give one with --width";
        return FLT_ERR_FILE_FORMAT;
    }
    // The cairo surface the SVG is drawn on is held beside the raster.
    result = checkDeclaredSize(ImageKind::Svg, width, height, 1, problem);
    if (result != FLT_SUCCESS) return result;
    result =
        checkEmbeddedImages(std::string_view(reinterpret_cast<const char*>(bytes), size), 2 * width * height, problem);
    if (result != FLT_SUCCESS) return result;
    if (imgChargePixels(width * height) != FLT_SUCCESS) {
        *problem = "no room in the pixel budget for the SVG's drawing surface";
        return FLT_ERR_PIXEL_BUDGET;
    }

    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    session.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(session.surface) != CAIRO_STATUS_SUCCESS) {
        *problem = "no memory for the SVG's drawing surface";
        return FLT_ERR_NO_MEMORY;
    }
    session.cr = cairo_create(session.surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    if (!rsvg_handle_render_document(session.handle, session.cr, &viewport, &session.error)) {
        *problem =
            std::string("the SVG cannot be drawn: ") + (session.error ? session.error->message : "librsvg stopped");
        return FLT_ERR_FILE_FORMAT;
    }
    cairo_surface_flush(session.surface);

    RasterBuilder raster;
    result = raster.begin(w, h);
    if (result != FLT_SUCCESS) {
        *problem = "no room for the SVG's " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        return result;
    }
    session.row = static_cast<uint8_t*>(imgAlloc(w, 4, __LINE__, "svg import"));
    if (!session.row) {
        *problem = "no memory for the SVG's rows";
        return FLT_ERR_NO_MEMORY;
    }
    const unsigned char* data = cairo_image_surface_get_data(session.surface);
    const int stride = cairo_image_surface_get_stride(session.surface);
    for (int32_t y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* out = session.row;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            // cairo holds premultiplied ARGB in native words.
            const uint32_t p = in[x];
            const unsigned a = p >> 24;
            const auto unpremultiply = [a](unsigned c) { return a ? static_cast<uint8_t>((c * 255 + a / 2) / a) : 0; };
            out[0] = unpremultiply((p >> 16) & 0xFF);
            out[1] = unpremultiply((p >> 8) & 0xFF);
            out[2] = unpremultiply(p & 0xFF);
            out[3] = static_cast<uint8_t>(a);
        }
        raster.putRgbaRow(y, session.row, options);
    }
    return raster.place(drawing, pixelsPerInch, pixelsPerInch);
}

} // namespace wpg::import
