// wpg render: renders a picture through fltLoad in load mode 0, exactly as a
// host does, and writes the delivered rows to a PNG.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

constexpr int kFittedSide = 1024;

struct RenderOptions {
    std::string file;
    std::string output;
    std::string size;
};

// What the row callback needs: the PNG's surface.
struct RowTarget {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    int rowsWritten = 0;
};

// Rows arrive as 24-bit pixels stored blue, green, red. Once the filter has
// marked the host's bitmap top-down, row number 0 is the top of the picture.
int32_t writeRow(void* callbackInfo, ImgBitmap* hostBitmap, uint8_t* row, int32_t /*rowFlags*/,
                 int32_t rowNumber, int32_t rowCount, void* /*userData*/) {
    auto* target = static_cast<RowTarget*>(callbackInfo);
    unsigned char* pixels = cairo_image_surface_get_data(target->surface);
    const int stride = cairo_image_surface_get_stride(target->surface);
    for (int32_t k = 0; k < rowCount; ++k) {
        const int32_t number = rowNumber + k;
        const int32_t y =
            hostBitmap->rowOrder == IMG_ROWS_TOP_DOWN ? number : target->height - 1 - number;
        if (y < 0 || y >= target->height) return FLT_ERR_INVALID_PARAMETER;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
        const uint8_t* in = row + static_cast<ptrdiff_t>(k) * hostBitmap->bytesPerRow;
        for (int x = 0; x < target->width; ++x) {
            const uint32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        ++target->rowsWritten;
    }
    return FLT_SUCCESS;
}

bool parseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    try {
        size_t usedW = 0, usedH = 0;
        const std::string w = text.substr(0, x), h = text.substr(x + 1);
        const long valueW = std::stol(w, &usedW);
        const long valueH = std::stol(h, &usedH);
        if (usedW != w.size() || usedH != h.size() || valueW <= 0 || valueH <= 0 || valueW > 32767 ||
            valueH > 32767)
            return false;
        *width = static_cast<int>(valueW);
        *height = static_cast<int>(valueH);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The drawing's extent, from a load in mode 1; fitted to kFittedSide pixels
// on its longer side.
int32_t fittedSize(const std::string& path, int* width, int* height) {
    auto drawing = std::make_unique<VectorHandle>();
    std::memset(drawing.get(), 0, sizeof(VectorHandle));
    int32_t result = vecInitDrawing(drawing.get());
    if (result != FLT_SUCCESS) return result;
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    load->fileName = path.c_str();
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = drawing.get();
    result = fltLoad(load.get());
    const double spanX = std::max(0.0, drawing->extentB.x - drawing->extentA.x);
    const double spanY = std::max(0.0, drawing->extentB.y - drawing->extentA.y);
    vecFreeDrawing(drawing.get());
    if (result != FLT_SUCCESS) return result;

    *width = kFittedSide;
    *height = kFittedSide;
    if (spanX > spanY && spanX > 0) {
        *height = std::max(1, static_cast<int>(std::lround(kFittedSide * spanY / spanX)));
    } else if (spanY > 0 && spanY > spanX) {
        *width = std::max(1, static_cast<int>(std::lround(kFittedSide * spanX / spanY)));
    }
    return FLT_SUCCESS;
}

void renderFile(const RenderOptions& options) {
    int width = 0, height = 0;
    if (!options.size.empty()) {
        if (!parseSize(options.size, &width, &height)) {
            std::cerr << "wpg render: --size must be WIDTHxHEIGHT with values from 1 to 32767, not \""
                      << options.size << "\"\n";
            exitStatus = 1;
            return;
        }
    } else {
        const int32_t result = fittedSize(options.file, &width, &height);
        if (result != FLT_SUCCESS) {
            reportFailure(options.file, result);
            return;
        }
    }

    RowTarget target;
    target.width = width;
    target.height = height;
    target.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(target.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target.surface);
        reportFailure(options.file, FLT_ERR_NO_MEMORY);
        return;
    }
    cairo_surface_flush(target.surface);

    // The host's records: its bitmap is bottom-up, as hosts usually keep them.
    auto hostBitmap = std::make_unique<ImgBitmap>();
    std::memset(hostBitmap.get(), 0, sizeof(ImgBitmap));
    hostBitmap->size = static_cast<int32_t>(sizeof(ImgBitmap));
    hostBitmap->width = width;
    hostBitmap->height = height;
    hostBitmap->bitsPerPixel = 24;
    hostBitmap->bytesPerRow = (width * 3 + 3) & ~3;
    hostBitmap->rowOrder = IMG_ROWS_BOTTOM_UP;
    FilterResolution resolution{0, 96, 96};

    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    load->fileName = options.file.c_str();
    load->loadMode = FLT_LOAD_RENDER;
    load->bitmap = hostBitmap.get();
    load->callback = writeRow;
    load->callbackInfo = &target;
    load->width = width;
    load->height = height;
    load->resolution = &resolution;
    const int32_t result = fltLoad(load.get());
    cairo_surface_mark_dirty(target.surface);

    if (result != FLT_SUCCESS) {
        cairo_surface_destroy(target.surface);
        reportFailure(options.file, result);
        return;
    }
    const cairo_status_t written = cairo_surface_write_to_png(target.surface, options.output.c_str());
    cairo_surface_destroy(target.surface);
    if (written != CAIRO_STATUS_SUCCESS) {
        std::cerr << "wpg render: " << options.output << ": cannot write the PNG ("
                  << cairo_status_to_string(written) << ")\n";
        exitStatus = 1;
        return;
    }
    std::cout << options.output << ": " << width << "x" << height << "\n";
}

} // namespace

void addRenderCommand(CLI::App& app) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand(
        "render",
        "Render FILE to a PNG through fltLoad in load mode 0, as a host does: the tool receives "
        "the picture row by row through its callback. Without --size the picture is fitted to "
        "1024 pixels on its longer side, keeping the drawing's aspect ratio. A failure is "
        "reported on stderr with the result code and its meaning; the exit status is then 1.");
    render->add_option("FILE", options->file, "WPG file to render")->required();
    render->add_option("-o,--output", options->output, "PNG file to write")->required();
    render->add_option("--size", options->size, "Size of the rendering in pixels, WIDTHxHEIGHT");
    render->callback([options] { renderFile(*options); });
}

} // namespace wpgtool
