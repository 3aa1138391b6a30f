// The easy interface reads pictures as the wpg tool does: through the
// picture input and output rules every surface shares (picture_io), the
// filter's fltInfo and fltLoad in load mode 1 (and its reader of WPG1 files
// of bitmaps alone), and paints the drawing through the vector kernel under
// the same pixel budget and work limit, so what it renders is what the tool
// renders.
#include "wpg/easy.h"

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "container/container.h"
#include "modules/module_loader.h"
#include "picture_io/drawing_survey.h"
#include "picture_io/image_load.h"
#include "picture_io/output_rules.h"
#include "picture_io/picture_input.h"
#include "picture_io/picture_load.h"
#include "picture_io/picture_save.h"
#include "picture_io/render_budget.h"
#include "wpg/cairo_paint.h"
#include "wpg/filter.h"

// The handle a caller holds from opening a container to wpgCloseContainer. The description and the
// picture bytes are handed out from the listing without copying, so callers must not use them once
// the handle is closed.
struct WpgContainer {
    wpg::ContainerListing listing;
};

namespace {

using wpg::io::makeProblem;
using wpg::io::PictureInput;
using wpg::io::Problem;
using wpg::io::ProblemKind;

constexpr int32_t kDefaultLongerSide = 1024;
// Bounds either side both in renderRgba's check and in fitsSide, so a size that wpgFitSize
// computes passes the side check of a rendering.
constexpr int32_t kLargestSide = 32767;

// The calling thread's last problem, for wpgLastProblem.
thread_local Problem t_lastProblem;
// What a conversion on this thread may write (wpgSetOutputByteLimit).
thread_local int64_t t_outputByteLimit = wpg::io::kDefaultOutputByteLimit;

// Every exported function ends here: the problem (none on success) is kept
// for wpgLastProblem and its code answered.
int32_t finish(Problem problem) {
    t_lastProblem = std::move(problem);
    // Read from the stored problem, because the argument has just been moved from.
    return t_lastProblem.code;
}

int32_t succeed() { return finish(Problem{}); }

// Accepts FLT_SUCCESS as well, so a function can end by passing its final result here without
// testing it, as renderRgba does.
int32_t fail(int32_t code, const std::string& shown) {
    if (code == FLT_SUCCESS) return succeed();
    return finish(wpg::io::problemOfResult(code, shown));
}

// For arguments refused before or during the work: the kind stays Failed, but the code is replaced
// so that the caller sees FLT_ERR_INVALID_PARAMETER.
int32_t invalid(const std::string& words) {
    Problem p = makeProblem(ProblemKind::Failed, words);
    p.code = FLT_ERR_INVALID_PARAMETER;
    return finish(std::move(p));
}

// Runs an exported function's body so that no exception leaves the library.
template <typename F>
int32_t guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Only the kind and the code are set. Building words could need memory again, and a second
        // exception thrown inside this handler would end the process, since the function is
        // noexcept.
        t_lastProblem = Problem{};
        t_lastProblem.kind = ProblemKind::OverBudget;
        t_lastProblem.code = FLT_ERR_NO_MEMORY;
        return FLT_ERR_NO_MEMORY;
    } catch (...) {
        // Anything else that was thrown is answered under one code and without words; what the
        // exception said is dropped.
        t_lastProblem = Problem{};
        t_lastProblem.kind = ProblemKind::Failed;
        t_lastProblem.code = FLT_ERR_INVALID_PARAMETER;
        return FLT_ERR_INVALID_PARAMETER;
    }
}

// A picture by path or by bytes, as the exported functions take them.
struct Source {
    const char* path = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    // Decides which fields count, rather than a test of the pointers. A null path therefore stays
    // a path source and is refused by openSource instead of being taken for empty memory.
    bool memory = false;
};

Source pathSource(const char* path) { return Source{path, nullptr, 0, false}; }
Source memorySource(const void* bytes, size_t size) { return Source{nullptr, bytes, size, true}; }

// Only fills in the problem and does not record it; the callers pass it to finish.
bool openSource(const Source& source, PictureInput* input, Problem* problem) {
    if (source.memory) return input->fromMemory(source.bytes, source.size, "the picture in memory", problem);
    if (!source.path) {
        *problem = makeProblem(ProblemKind::Failed, "no picture named");
        problem->code = FLT_ERR_INVALID_PARAMETER;
        return false;
    }
    return input->fromPath(source.path, problem);
}

// A zero-filled drawing set up by the kernel, freed when it goes.
class Drawing {
public:
    Drawing() {
        // Zeroed before the kernel sees it, as the handle is a plain structure with no initial
        // values of its own.
        std::memset(&handle_, 0, sizeof handle_);
        ready_ = vecInitDrawing(&handle_) == FLT_SUCCESS;
    }
    ~Drawing() {
        // A handle whose set-up failed is not given to vecFreeDrawing, so each user has to test
        // ready() before working with get().
        if (ready_) vecFreeDrawing(&handle_);
    }
    // A copy would hold the same kernel data and free it a second time.
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    bool ready() const { return ready_; }
    VectorHandle* get() { return &handle_; }

private:
    VectorHandle handle_;
    bool ready_ = false;
};

// The source opened and read into the drawing; false with the problem kept.
// `describe`: the drawing is for a listing, its rasters' pixels not decoded.
bool loadSource(const Source& source, PictureInput* input, Drawing* drawing, int32_t* version, int32_t* result,
                bool describe = false) {
    // On each failure below, the problem is already recorded through finish or fail and its code
    // is in *result. Callers return that code as it is; calling fail again would replace the
    // recorded words.
    Problem problem;
    if (!openSource(source, input, &problem)) {
        *result = finish(std::move(problem));
        return false;
    }
    if (!drawing->ready()) {
        *result = fail(FLT_ERR_NO_MEMORY, input->shown());
        return false;
    }
    wpg::io::PictureRead read;
    // The loaders take the input's name(), while messages use shown(). Both modes fill the same
    // PictureRead, so the version is available whichever is chosen.
    const int32_t loaded = describe ? wpg::io::describePicture(input->name(), drawing->get(), &read)
                                    : wpg::io::loadPicture(input->name(), drawing->get(), &read);
    if (loaded != FLT_SUCCESS) {
        *result = fail(loaded, input->shown());
        return false;
    }
    // renderRgba passes null here because it has no use for the version.
    if (version) *version = read.version;
    return true;
}

double span(double from, double to) {
    const double d = to - from;
    // Reversed, empty and non-finite ranges all come back as 0, so wpgFitSize has only one special
    // value to handle: from 10 to 4 gives 0, from 4 to 10 gives 6.
    return std::isfinite(d) && d > 0 ? d : 0;
}

bool fitsSide(double value, int32_t* side) {
    // Written as a negated comparison so that NaN is refused along with infinity and large values.
    // The added half matches the rounding below: 32767.4 becomes 32767, while 32767.5 would round
    // to 32768 and is refused. Values under 1 become 1, so no side is ever 0.
    if (!(value < kLargestSide + 0.5)) return false;
    *side = value < 1 ? 1 : static_cast<int32_t>(std::lround(value));
    return true;
}

// cairo keeps ARGB32 pixels premultiplied in native byte order.
void storeStraightRgba(cairo_surface_t* surface, int32_t width, int32_t height, uint8_t* pixels, int32_t stride) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int sourceStride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * sourceStride);
        // The row offset is computed in ptrdiff_t because 32 bits are not enough for large
        // outputs: row 20000 at a stride of 131068 bytes starts beyond 2.6 billion.
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            // Reading whole 32-bit values puts alpha in the top byte on either byte order; the
            // output below is written byte by byte and is therefore always R, G, B, A.
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Undoes the premultiplication, with half of alpha added to round to nearest. A stored
            // red of 64 at alpha 128 gives (16320 + 64) / 128 = 128. At alpha 0 the division is
            // impossible and there is no colour to recover; at 255 the values are already
            // straight.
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

// Each step runs only if the ones before it succeeded, and the first error is the one returned.
// Whatever happens, the cairo context is destroyed, while the surface stays with the caller.
int32_t paintInto(VectorHandle* drawing, cairo_surface_t* surface, int32_t width, int32_t height) {
    cairo_t* cr = cairo_create(surface);
    // cairo_create does not return null on failure but a context in an error state, so its status
    // is tested instead of the pointer.
    int32_t result = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? vecResetView(drawing, 0) : FLT_ERR_NO_MEMORY;
    if (result == FLT_SUCCESS) {
        // The viewport equals the output size in pixels, so the drawing is mapped onto the whole
        // surface. It is set after the view reset and before the pan.
        drawing->viewport = VecRect{0, 0, width, height};
        result = vecSetPan(drawing, VecIntPoint{0, 0});
    }
    if (result == FLT_SUCCESS) {
        ImgPaintContext* context = imgCreateCairoPaintContext(cr, width, height);
        if (!context) {
            result = FLT_ERR_NO_MEMORY;
        } else {
            result = vecPaint(context, drawing, 0);
            // The paint context is deleted even when painting failed, and a failure to delete
            // counts only if there was no earlier error to report.
            const int32_t deleted = imgDeletePaintContext(context);
            if (result == FLT_SUCCESS) result = deleted;
        }
    }
    // A cairo error sticks to its context, so one test after painting catches a failure in any
    // drawing call made through cr.
    if (result == FLT_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = FLT_ERR_NO_MEMORY;
    cairo_destroy(cr);
    // cairo may still hold pending drawing; it has to be flushed before storeStraightRgba reads
    // the pixel memory directly.
    cairo_surface_flush(surface);
    return result;
}

int32_t pictureInfo(const Source& source, WpgPictureInfo* info) {
    if (!info) return invalid("no record for the answer");
    // Cleared before anything can fail, so a failed call leaves zeros rather than old values. The
    // zero width and height also matter to the wpgFitSize call at the end.
    std::memset(info, 0, sizeof *info);
    PictureInput input;
    Drawing drawing;
    int32_t version = 0, result = FLT_SUCCESS;
    // Loaded in describe mode, as the answer needs sizes and counts but no decoded pixels.
    if (!loadSource(source, &input, &drawing, &version, &result, true)) return result;
    wpg::io::DrawingSurvey survey;
    result = wpg::io::surveyAndFrame(drawing.get(), &survey);
    if (result != FLT_SUCCESS) return fail(result, input.shown());
    const VectorHandle* handle = drawing.get();
    info->version = version;
    info->layers = vecLayerCount(handle);
    info->objects = survey.objects;
    info->extentLeft = handle->extentA.x;
    info->extentBottom = handle->extentA.y;
    info->extentRight = handle->extentB.x;
    info->extentTop = handle->extentB.y;
    VecPoint frameA{}, frameB{};
    info->frameDeclared = vecGetRenderFrame(handle, &frameA, &frameB) == VEC_FRAME_DECLARED ? 1 : 0;
    info->frameLeft = frameA.x;
    info->frameBottom = frameA.y;
    info->frameRight = frameB.x;
    info->frameTop = frameB.y;
    // The default goes in first because the result of the next call is not checked; if that call
    // leaves the field alone, the divisions below still have a usable value.
    info->unitsPerInch = VEC_DEFAULT_UNITS_PER_INCH;
    vecGetUnitsPerInch(handle, &info->unitsPerInch);
    // The absolute value keeps the size positive for a frame whose corners are swapped. A frame
    // from 0 to 2400 at 1200 units per inch is 2 inches wide.
    info->widthInches = std::fabs(frameB.x - frameA.x) / info->unitsPerInch;
    info->heightInches = std::fabs(frameB.y - frameA.y) / info->unitsPerInch;
    if (!std::isfinite(info->widthInches) || !std::isfinite(info->heightInches))
        info->widthInches = info->heightInches = 0;
    // A picture that is just one bitmap is given that bitmap's own pixel size, so rendering at the
    // suggested size needs no scaling to a default box.
    if (survey.isLoneBitmap()) {
        info->width = survey.loneBitmapWidth;
        info->height = survey.loneBitmapHeight;
        return succeed();
    }
    // Both fields are still 0 here, so wpgFitSize computes a size instead of returning the stored
    // one. It reads everything it needs from the record before writing the answer back into it.
    result = wpgFitSize(info, 0, 0, &info->width, &info->height);
    // wpgFitSize has recorded its own general problem; on failure fail replaces it with one that
    // names this picture.
    return result == FLT_SUCCESS ? succeed() : fail(result, input.shown());
}

std::string overPixelBudget(int32_t width, int32_t height, int64_t limit) {
    return "a " + std::to_string(width) + "x" + std::to_string(height) +
        " rendering with what the picture holds is over the " + std::to_string(limit) + " pixels one load may create";
}

// The caller's buffer is written only after painting has succeeded, so every failure leaves it
// untouched. The steps run in a fixed order: arguments, pixel budget, load, frame choice, survey,
// paint, copy.
int32_t renderRgba(const Source& source, int32_t frame, int32_t width, int32_t height, uint8_t* pixels,
                   int32_t stride) {
    if (frame != WPG_FRAME_DECLARED && frame != WPG_FRAME_DRAWING) return invalid("no such frame");
    // Dividing the stride checks for four bytes per pixel: width 100 needs 400, since 399 / 4 is
    // 99. Negative strides fail the same test.
    if (!pixels || width < 1 || height < 1 || width > kLargestSide || height > kLargestSide || stride / 4 < width)
        return invalid("the size or the stride does not fit");
    // The output's own pixels are held first, so that the picture's
    // rasters cannot take them.
    wpg::io::RenderPixelAccount budget;
    const int64_t outputPixels = int64_t{width} * height;
    if (!budget.reserve(outputPixels))
        return finish(makeProblem(ProblemKind::OverBudget, overPixelBudget(width, height, budget.limit())));
    PictureInput input;
    Drawing drawing;
    int32_t result = FLT_SUCCESS;
    if (!loadSource(source, &input, &drawing, nullptr, &result)) {
        // The code and kind from the load are kept, but the words are replaced so that they give
        // the output size asked for and the limit.
        if (result == FLT_ERR_PIXEL_BUDGET) t_lastProblem.words = overPixelBudget(width, height, budget.limit());
        return result;
    }
    // The output's pixel count is put to the account once more after loading, and a refusal here
    // reads the same to the caller as a refused reservation.
    if (!budget.settle(outputPixels))
        return finish(makeProblem(ProblemKind::OverBudget, overPixelBudget(width, height, budget.limit())));
    // The choice has to be made before surveyAndFrame, which works on the drawing with the frame
    // selected here.
    result = vecSetFrameChoice(drawing.get(), frame == WPG_FRAME_DRAWING ? VEC_FRAME_DRAWING : VEC_FRAME_DECLARED);
    wpg::io::DrawingSurvey survey;
    if (result == FLT_SUCCESS) result = wpg::io::surveyAndFrame(drawing.get(), &survey);
    if (result != FLT_SUCCESS) return fail(result, input.shown());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Like the context, a surface that could not be created is an object in an error state, not
    // null. It still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return fail(FLT_ERR_NO_MEMORY, input.shown());
    }
    result = paintInto(drawing.get(), surface, width, height);
    if (result == FLT_SUCCESS) storeStraightRgba(surface, width, height, pixels, stride);
    cairo_surface_destroy(surface);
    return fail(result, input.shown());
}

constexpr uint32_t kFormatFlags = WPG_CONVERT_WPG1 | WPG_CONVERT_WPG1_16_COLOURS;

// The fltSave format the flags ask for: WPG2 unless a WPG1 flag is given.
int32_t saveFormatOf(uint32_t flags) {
    // Tested first, so the 16-colour format wins when both WPG1 flags are given.
    if (flags & WPG_CONVERT_WPG1_16_COLOURS) return FLT_SAVE_FORMAT_WPG1_16;
    if (flags & WPG_CONVERT_WPG1) return FLT_SAVE_FORMAT_WPG1;
    return FLT_SAVE_FORMAT_WPG2;
}

// The source read for conversion: a WPG picture, or a PNG, JPEG or SVG one.
int32_t loadForConversion(const PictureInput& input, Drawing* drawing) {
    if (!drawing->ready()) return fail(FLT_ERR_NO_MEMORY, input.shown());
    wpg::io::ConvertibleRead read;
    const int32_t loaded = wpg::io::loadConvertible(input.name(), drawing->get(), {}, &read, t_outputByteLimit);
    // Returned without calling succeed, because the conversion is not finished; the caller records
    // the outcome after saving.
    if (loaded == FLT_SUCCESS) return loaded;
    if (!read.problem.empty()) {
        Problem problem = wpg::io::problemOfResult(loaded, input.shown());
        // The reader's own explanation replaces the general words, while the kind and code still
        // come from the result.
        problem.words = input.shown() + ": " + read.problem;
        return finish(std::move(problem));
    }
    return fail(loaded, input.shown());
}

int32_t convertTo(const Source& source, const char* target, uint32_t flags) {
    if (!target) return invalid("no output named");
    // Unknown bits are refused rather than ignored, so a caller learns at once that an option is
    // not supported.
    if ((flags & ~(WPG_CONVERT_OVERWRITE | kFormatFlags)) != 0) return invalid("unknown conversion flags");
    PictureInput input;
    Problem problem;
    if (!openSource(source, &input, &problem)) return finish(std::move(problem));
    wpg::io::OutputRequest request;
    request.target = target;
    request.format = &wpg::io::kWpgOutput;
    request.mayReplacePicture = (flags & WPG_CONVERT_OVERWRITE) != 0;
    // The input's identity goes along with the target, so it has to be opened before the output
    // rules are checked.
    request.inputs.push_back(input.identity());
    wpg::io::OutputPlan plan;
    // Checked before the picture is loaded, so a refused target costs no decoding. The resulting
    // plan is passed on to saveWpg.
    if (!wpg::io::checkOutput(request, &plan, &problem)) return finish(std::move(problem));
    Drawing drawing;
    const int32_t loaded = loadForConversion(input, &drawing);
    if (loaded != FLT_SUCCESS) return loaded;
    if (wpg::io::saveWpg(drawing.get(), saveFormatOf(flags), target, plan, &problem, t_outputByteLimit) != FLT_SUCCESS)
        return finish(std::move(problem));
    return succeed();
}

int32_t convertToBuffer(const Source& source, uint32_t flags, uint8_t** output, size_t* outputSize) {
    if (!output || !outputSize) return invalid("no place for the answer");
    *output = nullptr;
    *outputSize = 0;
    // The overwrite flag is accepted so that the same flags work for files and buffers; it has no
    // effect here, as saveFormatOf looks only at the format bits.
    if ((flags & ~(WPG_CONVERT_OVERWRITE | kFormatFlags)) != 0) return invalid("unknown conversion flags");
    PictureInput input;
    Problem problem;
    if (!openSource(source, &input, &problem)) return finish(std::move(problem));
    Drawing drawing;
    const int32_t loaded = loadForConversion(input, &drawing);
    if (loaded != FLT_SUCCESS) return loaded;
    std::vector<uint8_t> bytes;
    if (wpg::io::saveWpgBytes(drawing.get(), saveFormatOf(flags), &bytes, &problem, t_outputByteLimit) != FLT_SUCCESS)
        return finish(std::move(problem));
    // A block the caller frees with wpgFreeBuffer, whatever C++ runtime it has.
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    // malloc may return null for a size of 0, which would look like a lack of memory; that is why
    // an empty result asks for one byte. The caller's pointer and size are set only after this, so
    // they stay null and 0 on failure.
    if (!block) return fail(FLT_ERR_NO_MEMORY, input.shown());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    *output = block;
    *outputSize = bytes.size();
    return succeed();
}

// A container's bytes read into a listing; the problem in words when it is
// none the readers take.
int32_t openContainerBytes(const uint8_t* bytes, size_t size, const std::string& shown, WpgContainer** out) {
    if (size > static_cast<size_t>(WPG_PICTURE_BYTE_LIMIT))
        return finish(makeProblem(ProblemKind::InputTooLarge, shown + ": more bytes than a container may have"));
    auto* container = new (std::nothrow) WpgContainer();
    if (!container) return fail(FLT_ERR_NO_MEMORY, shown);
    wpg::ContainerBudget budget;
    budget.maxBytes = static_cast<uint64_t>(WPG_PICTURE_BYTE_LIMIT);
    const int32_t result = wpg::modules::readContainer(bytes, size, budget, &container->listing);
    // A successful read is not enough: only these three kinds are opened as containers, and any
    // other kind is refused with the listing's description as the reason.
    const bool known = container->listing.kind == wpg::kContainerWp6Document ||
        container->listing.kind == wpg::kContainerPresentations || container->listing.kind == wpg::kContainerOleFile;
    if (result != FLT_SUCCESS || !known) {
        // Copied before the container is closed, because the description belongs to the listing
        // that goes with it.
        const std::string words = shown + ": " + container->listing.description;
        wpgCloseContainer(container);
        if (result == FLT_ERR_NO_MEMORY) return fail(FLT_ERR_NO_MEMORY, shown);
        if (result == FLT_ERR_FILE_OPEN) {
            // The container module could not be opened: the words say which.
            Problem problem = wpg::io::problemOfResult(result, shown);
            problem.words = words;
            return finish(std::move(problem));
        }
        return finish(makeProblem(ProblemKind::NotAPicture, words));
    }
    *out = container;
    return succeed();
}

} // namespace

extern "C" {

int32_t wpgPictureInfo(const char* path, WpgPictureInfo* info) {
    return guarded([&] { return pictureInfo(pathSource(path), info); });
}

int32_t wpgPictureInfoMemory(const void* bytes, size_t size, WpgPictureInfo* info) {
    return guarded([&] { return pictureInfo(memorySource(bytes, size), info); });
}

// Scales the frame, or the extents without one, to fit the box while keeping the proportions. A
// box side of 0 means that side is free.
int32_t wpgFitSize(const WpgPictureInfo* info, int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height) {
    // Answered in wpgLastProblem too, as every other call is: a caller that
    // asks after a success must not find an earlier call's problem.
    if (!info || !width || !height) return invalid("no picture information or no place for the size");
    if (boxWidth < 0 || boxHeight < 0) return invalid("a box side is negative");
    // A size already in the record is used when no box is given, so a lone bitmap keeps its own
    // pixels.
    if (boxWidth == 0 && boxHeight == 0 && info->width > 0 && info->height > 0) {
        *width = info->width;
        *height = info->height;
        return succeed();
    }
    // Four zeros mean that the record holds no frame, and the drawing's extents are used instead.
    const bool framed = info->frameLeft != 0 || info->frameBottom != 0 || info->frameRight != 0 || info->frameTop != 0;
    double spanX = framed ? span(info->frameLeft, info->frameRight) : span(info->extentLeft, info->extentRight);
    double spanY = framed ? span(info->frameBottom, info->frameTop) : span(info->extentBottom, info->extentTop);
    // An empty drawing renders as a square; a line along one axis keeps a
    // side of one pixel.
    if (spanX <= 0 && spanY <= 0) spanX = spanY = 1;
    // With no box and no stored size, the longer side becomes 1024: a 2000 by 1000 span is scaled
    // by 0.512 to 1024 by 512.
    if (boxWidth == 0 && boxHeight == 0) boxWidth = boxHeight = kDefaultLongerSide;
    // With one side free, the other sets the scale: a 400 by 200 span at height 300 gives 1.5 and
    // so 600 by 300. With both given, the smaller scale wins. A zero span counts as infinity
    // there, so a 500 by 0 line in a 100 by 100 box is scaled by 0.2 and comes out as 100 by 1.
    double scale;
    if (boxWidth == 0) scale = spanY > 0 ? boxHeight / spanY : boxHeight / spanX;
    else if (boxHeight == 0) scale = spanX > 0 ? boxWidth / spanX : boxWidth / spanY;
    else scale = std::fmin(spanX > 0 ? boxWidth / spanX : INFINITY, spanY > 0 ? boxHeight / spanY : INFINITY);
    // A free side can grow past the limit: a 4000 by 100 span at height 1000 would be 40000 wide
    // and is refused.
    if (!fitsSide(spanX * scale, width) || !fitsSide(spanY * scale, height))
        return invalid("the fitted size is beyond what a picture may have");
    return succeed();
}

int32_t wpgRenderRgba(const char* path, int32_t width, int32_t height, uint8_t* pixels, int32_t stride) {
    return guarded([&] { return renderRgba(pathSource(path), WPG_FRAME_DECLARED, width, height, pixels, stride); });
}

int32_t wpgRenderRgbaMemory(const void* bytes, size_t size, int32_t width, int32_t height, uint8_t* pixels,
                            int32_t stride) {
    return guarded(
        [&] { return renderRgba(memorySource(bytes, size), WPG_FRAME_DECLARED, width, height, pixels, stride); });
}

int32_t wpgRenderRgbaFramed(const char* path, const void* bytes, size_t size, int32_t frame, int32_t width,
                            int32_t height, uint8_t* pixels, int32_t stride) {
    return guarded([&] {
        // The path wins when both are given; the bytes are used only if it is null.
        return renderRgba(path ? pathSource(path) : memorySource(bytes, size), frame, width, height, pixels, stride);
    });
}

int64_t wpgSetOutputByteLimit(int64_t bytes) {
    const int64_t previous = t_outputByteLimit;
    // A negative value changes nothing, so it can be used to ask for the current limit. The
    // setting holds for the calling thread alone.
    if (bytes >= 0) t_outputByteLimit = bytes;
    return previous;
}

int32_t wpgConvertFile(const char* source, const char* target, uint32_t flags) {
    return guarded([&] { return convertTo(pathSource(source), target, flags); });
}

// With no flags the output is WPG2 and the permission to replace a picture is not given.
int32_t wpgConvert(const char* source, const char* target) { return wpgConvertFile(source, target, 0); }

int32_t wpgConvertMemory(const void* bytes, size_t size, const char* target, uint32_t flags) {
    return guarded([&] { return convertTo(memorySource(bytes, size), target, flags); });
}

int32_t wpgConvertToBuffer(const char* source, const void* bytes, size_t size, uint8_t** output, size_t* outputSize) {
    return guarded([&] {
        return convertToBuffer(source ? pathSource(source) : memorySource(bytes, size), 0, output, outputSize);
    });
}

int32_t wpgConvertToBufferWithFlags(const char* source, const void* bytes, size_t size, uint32_t flags,
                                    uint8_t** output, size_t* outputSize) {
    return guarded([&] {
        return convertToBuffer(source ? pathSource(source) : memorySource(bytes, size), flags, output, outputSize);
    });
}

// Must stay paired with the malloc in convertToBuffer; a block from anywhere else does not belong
// here.
void wpgFreeBuffer(uint8_t* block) { std::free(block); }

// Does not go through finish, so asking leaves the stored problem in place and it can be read
// again. A null argument is answered by the code alone.
int32_t wpgLastProblem(WpgProblem* problem) {
    if (!problem) return FLT_ERR_INVALID_PARAMETER;
    std::memset(problem, 0, sizeof *problem);
    problem->kind = static_cast<int32_t>(t_lastProblem.kind);
    problem->code = t_lastProblem.code;
    problem->systemError = t_lastProblem.systemError;
    // Longer words are cut to leave room for the closing zero.
    const size_t n = std::min(t_lastProblem.words.size(), sizeof problem->text - 1);
    std::memcpy(problem->text, t_lastProblem.words.data(), n);
    problem->text[n] = '\0';
    return FLT_SUCCESS;
}

int32_t wpgOpenContainer(const char* path, WpgContainer** container) {
    return guarded([&] {
        if (!path || !container) return invalid("no container or no place for it");
        *container = nullptr;
        // A directory opens for reading and fails only when read.
        struct stat st;
        if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            return finish(makeProblem(ProblemKind::InputIsDirectory,
                                      std::string(path) + ": " + wpg::io::kInputIsDirectoryWords, EISDIR));
        std::FILE* file = std::fopen(path, "rb");
        // errno is still that of fopen here, and it separates a missing file from one that exists
        // but cannot be opened.
        if (!file)
            return finish(makeProblem(errno == ENOENT ? ProblemKind::InputMissing : ProblemKind::InputUnreadable,
                                      std::string(path) + ": " + std::strerror(errno), errno));
        std::vector<uint8_t> bytes;
        uint8_t buffer[1 << 16];
        bool tooLarge = false;
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            // Tested before the block is appended, so the vector never holds more than the limit,
            // even for a source whose size is not known beforehand.
            if (bytes.size() + n > static_cast<size_t>(WPG_PICTURE_BYTE_LIMIT)) {
                tooLarge = true;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        // fread returns 0 both at the end and on an error, so the stream has to be asked which it
        // was, and before fclose ends it.
        const bool readFailed = std::ferror(file) != 0;
        std::fclose(file);
        if (tooLarge)
            return finish(
                makeProblem(ProblemKind::InputTooLarge, std::string(path) + ": more bytes than a container may have"));
        if (readFailed)
            return finish(makeProblem(ProblemKind::InputUnreadable, std::string(path) + ": cannot be read"));
        // The vector is freed when this body returns, while the container lives on, so the listing
        // must not depend on these bytes.
        return openContainerBytes(bytes.data(), bytes.size(), path, container);
    });
}

int32_t wpgOpenContainerMemory(const void* bytes, size_t size, WpgContainer** container) {
    return guarded([&] {
        // Null is allowed with a size of 0, which leaves the verdict on empty input to the
        // container reader.
        if ((!bytes && size > 0) || !container) return invalid("no bytes or no place for the container");
        *container = nullptr;
        return openContainerBytes(static_cast<const uint8_t*>(bytes), size, "the container in memory", container);
    });
}

const char* wpgContainerDescription(const WpgContainer* container) {
    return container ? container->listing.description : "";
}

int32_t wpgContainerCount(const WpgContainer* container) { return container ? container->listing.count : 0; }

int32_t wpgContainerPicture(const WpgContainer* container, int32_t index, WpgContainedPicture* picture,
                            const uint8_t** bytes) {
    return guarded([&] {
        // Indexes run from 1 to the count, and the listing's array from 0, hence the subtraction
        // below.
        if (!container || !picture || index < 1 || index > container->listing.count)
            return invalid("no picture " + std::to_string(index) + " in the container");
        const wpg::ContainedPicture& p = container->listing.pictures[index - 1];
        std::memset(picture, 0, sizeof *picture);
        picture->index = index;
        picture->role = p.role;
        picture->version = p.version;
        picture->size = p.size;
        // snprintf cuts text that is too long and still ends it with a zero, so the fixed fields
        // are always terminated.
        std::snprintf(picture->name, sizeof picture->name, "%s", p.name);
        std::snprintf(picture->caption, sizeof picture->caption, "%s", p.caption);
        std::snprintf(picture->where, sizeof picture->where, "%s", p.where);
        // Optional, and borrowed from the container: the caller reads picture->size bytes and does
        // not free them.
        if (bytes) *bytes = p.data;
        return succeed();
    });
}

void wpgCloseContainer(WpgContainer* container) {
    if (!container) return;
    // The listing's contents are released before the handle that holds them. openContainerBytes
    // also comes this way to discard a container it refuses.
    wpg::releaseContainer(&container->listing);
    delete container;
}

// Works from the code alone and leaves the thread's last problem as it was, so it can be called
// before wpgLastProblem.
const char* wpgResultName(int32_t code) { return wpg::describeResult(code).name; }

const char* wpgResultMeaning(int32_t code) { return wpg::describeResult(code).meaning; }

} // extern "C"
