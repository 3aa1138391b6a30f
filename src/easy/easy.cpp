// The easy interface is a host of the filter like any other: it identifies
// a file with fltInfo, loads it with fltLoad in load mode 1 and paints the
// drawing through the vector kernel, so what it renders is what every host
// gets.
#include "wpg/easy.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <new>

#include "wpg/cairo_paint.h"
#include "wpg/filter.h"

namespace {

// Side of the square box wpgFitSize uses when the caller gives no box: an extent of 200 x 100 then
// becomes 1024 x 512.
constexpr int32_t kDefaultLongerSide = 1024;
// Also the largest side a cairo image surface accepts. Four bytes a pixel keep a row at 131068
// bytes at most.
constexpr int32_t kLargestSide = 32767;
constexpr int32_t kMajorVersionByte = 10;

// A zero-filled drawing set up by the kernel, freed when it goes.
class Drawing {
public:
    // A constructor has no result code to answer, so a failed setup is kept in ready_ and
    // loadDrawing turns it into FLT_ERR_NO_MEMORY.
    Drawing() {
        std::memset(&handle_, 0, sizeof handle_);
        ready_ = vecInitDrawing(&handle_) == FLT_SUCCESS;
    }
    ~Drawing() {
        if (ready_) vecFreeDrawing(&handle_);
    }
    // A copy would hold the same state pointer, and both destructors would free it.
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    bool ready() const { return ready_; }
    VectorHandle* get() { return &handle_; }

private:
    VectorHandle handle_;
    bool ready_ = false;
};

// fltInfo on the file opened as a host opens it, then the header's major
// version byte, which the filter does not report.
int32_t identify(const char* path, int32_t* version) {
    const ImgFile file = imgOpenFile(path, IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file == -1) return FLT_ERR_FILE_OPEN;
    // The nothrow form turns a failed allocation into a result code, so no exception crosses the C
    // interface. From here on every path runs down to the deletes and imgCloseFile.
    auto* fileInfo = new (std::nothrow) FileInfo();
    auto* query = new (std::nothrow) FilterInfoData();
    int32_t result = FLT_ERR_NO_MEMORY;
    if (fileInfo && query) {
        query->file = file;
        query->fileInfo = fileInfo;
        result = fltInfo(query);
    }
    if (result == FLT_SUCCESS && version) {
        uint8_t header[kMajorVersionByte + 1] = {};
        // fltInfo has used the same file handle, so the position is set back to the start before
        // the header is read. A short read fails the whole call.
        if (imgSeekFile(file, 0, IMG_SEEK_SET) >= 0 &&
            imgReadFile(file, header, static_cast<int32_t>(sizeof header)) == static_cast<int32_t>(sizeof header))
            *version = header[kMajorVersionByte];
        else result = FLT_ERR_FILE_READ;
    }
    delete query;
    delete fileInfo;
    imgCloseFile(file);
    return result;
}

int32_t loadDrawing(const char* path, Drawing* drawing, int32_t* version) {
    if (!path) return FLT_ERR_INVALID_PARAMETER;
    if (!drawing->ready()) return FLT_ERR_NO_MEMORY;
    // Runs first so that a file fltInfo refuses never reaches fltLoad. identify has closed its own
    // handle by then, and fltLoad gets the name instead.
    const int32_t known = identify(path, version);
    if (known != FLT_SUCCESS) return known;
    auto* load = new (std::nothrow) FilterLoadData();
    if (!load) return FLT_ERR_NO_MEMORY;
    load->fileName = path;
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = drawing->get();
    const int32_t result = fltLoad(load);
    delete load;
    return result;
}

// The objects, and the pixel size of the picture when it is one upright
// bitmap and nothing else: such a picture is shown at its own resolution.
struct ObjectSurvey {
    int64_t objects = 0;
    // Objects that rule out showing the picture at its own resolution: other kinds, placed
    // bitmaps, and rasters that could not be fetched.
    int64_t others = 0;
    int32_t rasterWidth = 0;
    int32_t rasterHeight = 0;
};

int32_t surveyObject(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* survey = static_cast<ObjectSurvey*>(user);
    ++survey->objects;
    if (object->kind != VEC_KIND_RASTER) {
        ++survey->others;
        // Any other answer would stop vecEnumObjects and leave the count short.
        return FLT_SUCCESS;
    }
    VecRaster raster;
    std::memset(&raster, 0, sizeof raster);
    raster.header.size = static_cast<int32_t>(sizeof raster);
    // The fetched record only views the kernel's pixels, so it needs no vecFreeObject.
    if (vecGetObject(drawing, object, VEC_KIND_RASTER, &raster) == FLT_SUCCESS && raster.bitmap.placed == 0) {
        survey->rasterWidth = raster.bitmap.width;
        survey->rasterHeight = raster.bitmap.height;
    } else {
        ++survey->others;
    }
    return FLT_SUCCESS;
}

// Length from one bound to the other. Reversed bounds, NaN and a difference that overflows to
// infinity all give 0, which wpgFitSize treats as no extent on that axis.
double span(double from, double to) {
    const double d = to - from;
    return std::isfinite(d) && d > 0 ? d : 0;
}

bool fitsSide(double value, int32_t* side) {
    // Written as a negated comparison so that NaN is refused too. 32767.4 passes and rounds to
    // 32767, 32767.5 is refused, and 0.2 becomes 1.
    if (!(value < kLargestSide + 0.5)) return false;
    *side = value < 1 ? 1 : static_cast<int32_t>(std::lround(value));
    return true;
}

// cairo keeps ARGB32 pixels premultiplied in native byte order.
void storeStraightRgba(cairo_surface_t* surface, int32_t width, int32_t height, uint8_t* pixels, int32_t stride) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int sourceStride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y) {
        // Row offsets are widened first: 32767 rows of 131068 bytes go beyond 32 bits.
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * sourceStride);
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Divides the alpha back out, rounded to nearest: red 64 at alpha 128 gives (64 * 255
            // + 64) / 128 = 128. Alpha 0 is left out because it would divide by zero, and alpha
            // 255 changes nothing.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            out[4 * x] = static_cast<uint8_t>(r);
            out[4 * x + 1] = static_cast<uint8_t>(g);
            out[4 * x + 2] = static_cast<uint8_t>(b);
            out[4 * x + 3] = static_cast<uint8_t>(a);
        }
    }
}

int32_t paintInto(VectorHandle* drawing, cairo_surface_t* surface, int32_t width, int32_t height) {
    cairo_t* cr = cairo_create(surface);
    // cairo_create answers an object in an error state rather than null, so its status is what
    // tells a failure.
    int32_t result = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? vecResetView(drawing, 0) : FLT_ERR_NO_MEMORY;
    if (result == FLT_SUCCESS) {
        // vecPaint fits the drawing into this box, so it must match the surface before painting.
        drawing->viewport = VecRect{0, 0, width, height};
        result = vecSetPan(drawing, VecIntPoint{0, 0});
    }
    if (result == FLT_SUCCESS) {
        ImgPaintContext* context = imgCreateCairoPaintContext(cr, width, height);
        if (!context) {
            result = FLT_ERR_NO_MEMORY;
        } else {
            result = vecPaint(context, drawing, 0);
            // The context is deleted after a failed paint as well, and the paint's own code is the
            // one kept.
            const int32_t deleted = imgDeletePaintContext(context);
            if (result == FLT_SUCCESS) result = deleted;
        }
    }
    // A cairo context keeps its first error, so one check here covers all the drawing done on it.
    if (result == FLT_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = FLT_ERR_NO_MEMORY;
    cairo_destroy(cr);
    // cairo requires a flush before the pixels are read directly, as storeStraightRgba does next.
    cairo_surface_flush(surface);
    return result;
}

} // namespace

extern "C" {

int32_t wpgPictureInfo(const char* path, WpgPictureInfo* info) {
    if (!info) return FLT_ERR_INVALID_PARAMETER;
    // Cleared before loading, so a file that fails to load leaves an all-zero record.
    std::memset(info, 0, sizeof *info);
    Drawing drawing;
    int32_t version = 0;
    int32_t result = loadDrawing(path, &drawing, &version);
    if (result != FLT_SUCCESS) return result;
    ObjectSurvey survey;
    result = vecEnumObjects(drawing.get(), surveyObject, &survey, 0);
    if (result != FLT_SUCCESS) return result;
    const VectorHandle* handle = drawing.get();
    info->version = version;
    info->layers = vecLayerCount(handle);
    info->objects = survey.objects;
    info->extentLeft = handle->extentA.x;
    info->extentBottom = handle->extentA.y;
    info->extentRight = handle->extentB.x;
    info->extentTop = handle->extentB.y;
    if (survey.objects == 1 && survey.others == 0 && survey.rasterWidth > 0 && survey.rasterHeight > 0) {
        info->width = survey.rasterWidth;
        info->height = survey.rasterHeight;
        return FLT_SUCCESS;
    }
    // Width and height are still 0 from the memset, so wpgFitSize skips its stored-size shortcut
    // and works from the extent.
    return wpgFitSize(info, 0, 0, &info->width, &info->height);
}

// Scales the extent into the box with its aspect ratio kept. A box side of 0 is left free and
// follows from the other.
int32_t wpgFitSize(const WpgPictureInfo* info, int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height) {
    if (!info || !width || !height || boxWidth < 0 || boxHeight < 0) return FLT_ERR_INVALID_PARAMETER;
    if (boxWidth == 0 && boxHeight == 0 && info->width > 0 && info->height > 0) {
        *width = info->width;
        *height = info->height;
        return FLT_SUCCESS;
    }
    double spanX = span(info->extentLeft, info->extentRight);
    double spanY = span(info->extentBottom, info->extentTop);
    // An empty drawing renders as a square; a line along one axis keeps a
    // side of one pixel.
    if (spanX <= 0 && spanY <= 0) spanX = spanY = 1;
    if (boxWidth == 0 && boxHeight == 0) boxWidth = boxHeight = kDefaultLongerSide;
    double scale;
    // An extent of 200 x 50 with only a height of 100 has scale 2 and gives 400 x 100; in a box of
    // 300 x 100 the smaller ratio, 1.5, gives 300 x 75. A flat extent has no ratio on its zero
    // axis, so the other axis sets the scale.
    if (boxWidth == 0) scale = spanY > 0 ? boxHeight / spanY : boxHeight / spanX;
    else if (boxHeight == 0) scale = spanX > 0 ? boxWidth / spanX : boxWidth / spanY;
    else scale = std::fmin(spanX > 0 ? boxWidth / spanX : INFINITY, spanY > 0 ? boxHeight / spanY : INFINITY);
    // A long thin drawing can fail here: an extent of 100 x 1 at height 1000 would need a width of
    // 100000.
    if (!fitsSide(spanX * scale, width) || !fitsSide(spanY * scale, height)) return FLT_ERR_INVALID_PARAMETER;
    return FLT_SUCCESS;
}

int32_t wpgRenderRgba(const char* path, int32_t width, int32_t height, uint8_t* pixels, int32_t stride) {
    // Dividing the stride avoids overflow in width * 4, and a negative stride fails the same test.
    if (!pixels || width < 1 || height < 1 || width > kLargestSide || height > kLargestSide || stride / 4 < width)
        return FLT_ERR_INVALID_PARAMETER;
    Drawing drawing;
    int32_t result = loadDrawing(path, &drawing, nullptr);
    if (result != FLT_SUCCESS) return result;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A failed surface is an error object, not null, and is still destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return FLT_ERR_NO_MEMORY;
    }
    result = paintInto(drawing.get(), surface, width, height);
    // The caller's pixels are written only after painting has succeeded. cairo starts the surface
    // fully transparent, so unpainted areas arrive with alpha 0.
    if (result == FLT_SUCCESS) storeStraightRgba(surface, width, height, pixels, stride);
    cairo_surface_destroy(surface);
    return result;
}

int32_t wpgConvert(const char* source, const char* target) {
    // Only the target is checked here; loadDrawing refuses a null source.
    if (!target) return FLT_ERR_INVALID_PARAMETER;
    Drawing drawing;
    int32_t result = loadDrawing(source, &drawing, nullptr);
    if (result != FLT_SUCCESS) return result;
    auto* save = new (std::nothrow) FilterSaveData();
    if (!save) return FLT_ERR_NO_MEMORY;
    save->fileName = target;
    save->format = FLT_SAVE_FORMAT_WPG2;
    save->drawing = drawing.get();
    result = fltSave(save);
    delete save;
    return result;
}

// Answers a string literal that the caller must not free; an unlisted code gives "unknown", never
// null.
const char* wpgResultName(int32_t code) { return wpg::describeResult(code).name; }

const char* wpgResultMeaning(int32_t code) { return wpg::describeResult(code).meaning; }

} // extern "C"
