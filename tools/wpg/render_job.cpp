#include "render_job.h"

#include <cairo.h>

#include <cstring>
#include <memory>

#include "loaded_drawing.h"
#include "record_listing.h"
#include "tool_common.h"
#include "vector_output.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

// What the row callback needs: the PNG's surface.
struct RowTarget {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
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
        const int32_t y = hostBitmap->rowOrder == IMG_ROWS_TOP_DOWN ? number : target->height - 1 - number;
        if (y < 0 || y >= target->height) return FLT_ERR_INVALID_PARAMETER;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
        const uint8_t* in = row + static_cast<ptrdiff_t>(k) * hostBitmap->bytesPerRow;
        for (int x = 0; x < target->width; ++x) {
            const uint32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return FLT_SUCCESS;
}

// The host's way: fltLoad in load mode 0 into a bottom-up 24-bit bitmap, as
// hosts usually keep them, rows written to the PNG as they arrive.
ItemResult renderAsHost(const RenderJob& job, int width, int height) {
    RowTarget target;
    target.width = width;
    target.height = height;
    target.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(target.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target.surface);
        return {FLT_ERR_NO_MEMORY, {}, "no memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture"};
    }
    cairo_surface_flush(target.surface);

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
    load->fileName = job.input.c_str();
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
        return {result, {}, failureDetail(job.input, job.verbose)};
    }
    const cairo_status_t written = cairo_surface_write_to_png(target.surface, job.output.c_str());
    cairo_surface_destroy(target.surface);
    if (written != CAIRO_STATUS_SUCCESS)
        return {FLT_ERR_FILE_CREATE, {}, "cannot write " + job.output + ": " + cairo_status_to_string(written)};
    return {FLT_SUCCESS, job.output + ": " + std::to_string(width) + "x" + std::to_string(height), {}};
}

} // namespace

int32_t drawingExtent(const std::string& path, VecPoint* extentA, VecPoint* extentB) {
    LoadedDrawing drawing;
    const int32_t result = drawing.load(path);
    if (result != FLT_SUCCESS) return result;
    *extentA = drawing.get()->extentA;
    *extentB = drawing.get()->extentB;
    return FLT_SUCCESS;
}

ItemResult renderOne(const RenderJob& job) {
    LoadedDrawing drawing;
    const int32_t loaded = drawing.load(job.input);
    if (loaded != FLT_SUCCESS) return {loaded, {}, failureDetail(job.input, job.verbose)};

    int width = 0, height = 0;
    std::string problem;
    if (!resolveSize(job.size, drawing.get()->extentA, drawing.get()->extentB, &width, &height, &problem))
        return {FLT_ERR_INVALID_PARAMETER, {}, problem};

    if (job.format == OutputFormat::Png && job.paper.isBlack() && !drawing.rasterOnly())
        return renderAsHost(job, width, height);

    OutputFile output;
    output.path = job.output;
    output.format = job.format;
    output.width = width;
    output.height = height;
    output.paper = job.paper;
    output.pdfDate = fileDate(job.input);
    const int32_t written = writeDrawing(drawing.get(), output, &problem);
    if (written != FLT_SUCCESS) return {written, {}, problem};
    return {FLT_SUCCESS, job.output + ": " + std::to_string(width) + "x" + std::to_string(height), {}};
}

} // namespace wpgtool
