#include "render_job.h"

#include <nlohmann/json.hpp>

#include <cairo.h>

#include <algorithm>

#include <cstring>
#include <memory>

#include "loaded_drawing.h"
#include "output_file.h"
#include "picture_io/drawing_survey.h"
#include "picture_io/output_rules.h"
#include "picture_io/render_budget.h"
#include "record_listing.h"
#include "tool_common.h"
#include "vector_output.h"
#include "wpg/filter.h"
#include "wpg/vector.h"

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
int32_t writeRow(void* callbackInfo, ImgBitmap* hostBitmap, uint8_t* row, int32_t /*rowFlags*/, int32_t rowNumber,
                 int32_t rowCount, void* /*userData*/) {
    auto* target = static_cast<RowTarget*>(callbackInfo);
    unsigned char* pixels = cairo_image_surface_get_data(target->surface);
    const int stride = cairo_image_surface_get_stride(target->surface);
    for (int32_t k = 0; k < rowCount; ++k) {
        const int32_t number = rowNumber + k;
        // In a bottom-up bitmap row 0 is the lowest: at height 10 it lands on y 9, and row 9 on y
        // 0.
        const int32_t y = hostBitmap->rowOrder == IMG_ROWS_TOP_DOWN ? number : target->height - 1 - number;
        // A row outside the picture would be written beyond the surface, so it ends the load with
        // an error.
        if (y < 0 || y >= target->height) return FLT_ERR_INVALID_PARAMETER;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
        const uint8_t* in = row + static_cast<ptrdiff_t>(k) * hostBitmap->bytesPerRow;
        for (int x = 0; x < target->width; ++x) {
            const uint32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            // The top byte is unused in RGB24; it is filled so that each word also reads as an
            // opaque pixel.
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return FLT_SUCCESS;
}

// The host's way: fltLoad in load mode 0 into a bottom-up 24-bit bitmap, as
// hosts usually keep them, rows copied into the image as they arrive.
ItemResult renderAsHost(const RenderJob& job, const RenderSettings& settings, OutputFile& out) {
    // settings.size is the final size. For 600x400 with repeat 2 the filter paints 300x200, and
    // writeImage is handed the repeat.
    const int repeat = settings.size.repeat;
    const int width = settings.size.width / repeat, height = settings.size.height / repeat;
    RowTarget target;
    target.width = width;
    target.height = height;
    target.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(target.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target.surface);
        return {FLT_ERR_NO_MEMORY,
                {},
                "no memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture"};
    }
    // cairo requires a flush before its pixels are touched directly, and mark_dirty after fltLoad
    // has written them.
    cairo_surface_flush(target.surface);

    auto hostBitmap = std::make_unique<ImgBitmap>();
    std::memset(hostBitmap.get(), 0, sizeof(ImgBitmap));
    hostBitmap->size = static_cast<int32_t>(sizeof(ImgBitmap));
    hostBitmap->width = width;
    hostBitmap->height = height;
    hostBitmap->bitsPerPixel = 24;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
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
    int32_t result = fltLoad(load.get());
    cairo_surface_mark_dirty(target.surface);
    std::string problem;
    // Only writeImage fills problem; when it is empty, the detail comes from failureDetail on the
    // input.
    if (result == FLT_SUCCESS) result = writeImage(target.surface, settings, repeat, out, &problem);
    cairo_surface_destroy(target.surface);
    if (result != FLT_SUCCESS) return {result, {}, problem.empty() ? failureDetail(job.input, job.verbose) : problem};
    return {FLT_SUCCESS, {}, {}};
}

std::string overBudget(int width, int height, int64_t limit) {
    return "a " + std::to_string(width) + "x" + std::to_string(height) +
        " picture with what the file holds is over the " + std::to_string(limit) + " pixels one load may create";
}

} // namespace

PictureShape shapeOf(VectorHandle* drawing, wpg::io::DrawingSurvey* surveyed) {
    PictureShape shape;
    wpg::io::DrawingSurvey survey;
    // A lone upright bitmap is shown at its own pixels; any other picture
    // fits its frame, the page it declares or its extent.
    wpg::io::surveyAndFrame(drawing, &survey);
    shape.hasRaster = survey.countOf(VEC_KIND_RASTER) > 0;
    shape.nativeWidth = survey.loneBitmapWidth;
    shape.nativeHeight = survey.loneBitmapHeight;
    vecGetRenderFrame(drawing, &shape.frameA, &shape.frameB);
    vecGetUnitsPerInch(drawing, &shape.unitsPerInch);
    if (surveyed) *surveyed = survey;
    return shape;
}

// The work limit of one render, on the thread that paints it (the load
// driver's vecPaint in load mode 0 included).
struct PaintWorkSetting {
    int64_t previous;
    // Setting a limit answers the one in force before, which the destructor puts back on every way
    // out of the render.
    explicit PaintWorkSetting(int64_t limit) : previous(vecSetPaintWorkLimit(limit)) {}
    ~PaintWorkSetting() { vecSetPaintWorkLimit(previous); }
};

// Called on the thread that painted: the kernel's last paint there says
// whether the estimate refused it or the work really spent stopped it, and
// what a limit that lets it through would be.
std::string overWorkLimit(VectorHandle* drawing, int width, int height) {
    const int64_t limit = vecPaintWorkLimitFor(width, height);
    const int64_t estimate = vecEstimatePaintWork(drawing, width, height);
    const int64_t spent = vecPaintWorkSpent();
    int64_t suggested = vecPaintWorkNeeded();
    if (suggested <= limit) suggested = std::max({estimate + estimate / 2, 2 * limit, spent});
    const std::string painting = "painting it at " + std::to_string(width) + "x" + std::to_string(height);
    const std::string units = " units of work (a unit is about a nanosecond of one core)";
    const std::string raise = "; raise it with --max-work " + std::to_string(suggested);
    // Stopped while painting, the estimate was under the limit: what was
    // spent is the number that tells, and it was not yet the whole.
    if (spent > 0)
        return painting + " was stopped after " + std::to_string(spent) + units + ", over twice the limit of " +
            std::to_string(limit) + ", though it was estimated at " + std::to_string(estimate) + raise;
    return painting + " needs about " + std::to_string(std::max(estimate, limit + 1)) + units + ", over the limit of " +
        std::to_string(limit) + raise;
}

namespace {

// The fields wpg info --json gives a loaded picture, for the catalogue: of
// the kinds, those the picture holds.
std::string pictureFacts(VectorHandle* drawing, const RenderSize& size) {
    wpg::io::DrawingSurvey survey;
    wpg::io::surveyDrawing(drawing, &survey);
    nlohmann::json kinds = nlohmann::json::object();
    for (int32_t i = 0; i < survey.kinds; ++i)
        if (survey.byKind[i] > 0) kinds[vecKindName(vecKindAt(i))] = survey.byKind[i];
    if (survey.otherKinds > 0) kinds["other"] = survey.otherKinds;
    nlohmann::json facts = {
        {"extent", {{drawing->extentA.x, drawing->extentA.y}, {drawing->extentB.x, drawing->extentB.y}}},
        {"layers", vecLayerCount(drawing)},
        {"objects", survey.objects},
        {"objectsByKind", kinds},
        {"inches", {size.inchesX, size.inchesY}},
        {"pixels", {size.width, size.height}},
    };
    return facts.dump();
}

// A PNG of at most kPreviewSide pixels on its longer side on white paper.
constexpr int kPreviewSide = 256;
std::string writePreview(VectorHandle* drawing, const PictureShape& shape, const std::string& path) {
    SizeRequest request;
    const double spanX = shape.frameB.x - shape.frameA.x, spanY = shape.frameB.y - shape.frameA.y;
    if (spanX >= spanY) {
        request.width = kPreviewSide;
    } else {
        request.height = kPreviewSide;
    }
    RenderSettings settings;
    settings.format = OutputFormat::Png;
    std::string problem;
    if (resolveSize(request, shape, &settings.size, &problem) != FLT_SUCCESS) return problem;
    OutputFile out;
    if (!out.open(path)) return "cannot write " + path + ": " + out.error();
    if (writeDrawing(drawing, settings, out, &problem) != FLT_SUCCESS)
        return problem.empty() ? "painting failed" : problem;
    if (!out.commit()) return "cannot write " + path + ": " + out.error();
    return {};
}

} // namespace

ItemResult renderOne(const RenderJob& job) {
    PaintWorkSetting work(job.maxWork);
    wpg::io::RenderPixelAccount pixels;
    const bool boxAsked = job.size.width > 0 && job.size.height > 0;
    const int64_t provisional = boxAsked ? int64_t{job.size.width} * job.size.height : int64_t{1024} * 1024;
    if (job.format == OutputFormat::Png && !pixels.reserve(provisional))
        return {FLT_ERR_PIXEL_BUDGET, {}, overBudget(job.size.width, job.size.height, pixels.limit())};
    LoadedDrawing drawing;
    const int32_t loaded = drawing.load(job.input);
    if (loaded != FLT_SUCCESS) return {loaded, {}, failureDetail(job.input, job.verbose)};

    RenderSettings settings;
    settings.format = job.format;
    settings.paper = job.paper;
    settings.textAsPaths = job.textAsPaths;
    // --dpi sets the pixels, not the page: PDF and PS keep the real size.
    settings.sizeAsked = job.size.width > 0 || job.size.height > 0 || job.size.zoom > 0;
    std::string problem;
    if (job.drawnFrame) vecSetFrameChoice(drawing.get(), VEC_FRAME_DRAWING);
    const PictureShape shape = shapeOf(drawing.get());
    if (const int32_t sized = resolveSize(job.size, shape, &settings.size, &problem); sized != FLT_SUCCESS)
        return {sized, {}, problem};
    settings.pngFilter = shape.hasRaster ? PngFilter::Sub : PngFilter::None;
    if (job.format == OutputFormat::Pdf) settings.pdfDate = fileDate(job.input);
    if (job.format == OutputFormat::Png && !pixels.settle(int64_t{settings.size.width} * settings.size.height))
        return {FLT_ERR_PIXEL_BUDGET, {}, overBudget(settings.size.width, settings.size.height, pixels.limit())};

    OutputFile out;
    bool opened;
    {
        wpg::io::NewTargetGuard newOnly(job.outputIsNew);
        opened = out.open(job.output);
    }
    if (!opened) return {FLT_ERR_FILE_CREATE, {}, "cannot write " + job.output + ": " + out.error()};
    if (job.format != OutputFormat::Png) out.limitBytes(job.maxOutputBytes);
    ItemResult result;
    // A raster-only WPG1 file is one fltLoad refuses: it is drawn from the
    // drawing the tool read itself.
    // fltLoad renders the frame a host gets: the declared one.
    if (job.format == OutputFormat::Png && job.paper.isBlack() && !drawing.rasterOnly() && shape.nativeWidth == 0 &&
        !job.drawnFrame) {
        result = renderAsHost(job, settings, out);
    } else {
        result.code = writeDrawing(drawing.get(), settings, out, &problem);
        result.detail = problem;
    }
    if (result.code == FLT_SUCCESS && !out.commit()) {
        result.code = FLT_ERR_FILE_WRITE;
        result.detail = out.error();
    }
    if (result.code == FLT_ERR_WORK_LIMIT)
        result.detail = overWorkLimit(drawing.get(), settings.size.width, settings.size.height);
    if (result.code != FLT_SUCCESS) {
        if (!result.detail.empty() && result.detail.rfind("cannot", 0) != 0 && result.code == FLT_ERR_FILE_WRITE)
            result.detail = "cannot write " + job.output + ": " + result.detail;
        return result;
    }
    result.facts = pictureFacts(drawing.get(), settings.size);
    if (!job.preview.empty()) {
        const std::string failed = writePreview(drawing.get(), shape, job.preview);
        if (!failed.empty()) return {FLT_ERR_FILE_WRITE, {}, "the preview: " + failed};
    }
    const std::string shownOutput = isStandardStream(job.output) ? "standard output" : job.output;
    result.report =
        shownOutput + ": " + std::to_string(settings.size.width) + "x" + std::to_string(settings.size.height);
    return result;
}

} // namespace wpgtool
