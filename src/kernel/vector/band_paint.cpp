// Band painting. cairo's scan converter is where painting spends its time,
// and one context runs it on one core; bands give every core its own
// context over its own rows. Every band replays the drawing, leaving out
// the objects whose rows miss it: cairo rejects what lies outside the
// band's clip cheaply, and the painter stays untouched.
//
// Each band paints straight into the picture's pixels, clipped to its own
// rows: no two threads ever write the same row, and the device coordinates
// are those of one pass.
#include "kernel/vector/band_paint.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/paint_budget.h"
#include "kernel/vector/paint_internal.h"
#include "kernel/vector/paint_rasters.h"
#include "kernel/vector/stroke_reach.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg::vec {

namespace {

// The vecSetPaintThreads setting of this thread; 0 for the default.
thread_local int32_t requestedThreads = 0;

int32_t clampThreads(long n) { return static_cast<int32_t>(std::clamp<long>(n, 1, kMaxPaintThreads)); }

// WPG_THREADS, read once; 0 when unset or not a positive number.
int32_t environmentThreads() {
    static const int32_t value = [] {
        const char* text = std::getenv("WPG_THREADS");
        if (text == nullptr || *text == '\0') return 0;
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*end != '\0' || n <= 0) return 0;
        return clampThreads(n);
    }();
    return value;
}

// Device rows an object may paint, antialiasing and its pen included.
struct RowSpan {
    double top = -INFINITY;
    double bottom = INFINITY;
};

// How far in device pixels an outline may reach beyond its points: the
// tip of a miter join within its limit, the corner of a square cap, else
// half the pen's width. A pen thinner than a pixel is painted a pixel wide,
// within the rows added for antialiasing.
double outlineReach(const VecPen* pen, double scale) {
    if (pen == nullptr) return 0.0;
    const StrokeShape shape = strokeShapeOf(*pen);
    const double half = shape.halfWidth * scale;
    if (shape.miter) return half * kMiterLimit;
    return shape.squareCaps ? half * std::sqrt(2.0) : half;
}

// A span that holds every row the object can touch. Any coordinate that
// is not finite gives the whole picture: the painter clamps such points far
// away, and the path through them may cross anything.
RowSpan rowSpanOf(const VecObjectHeader* object, const ViewTransform& view) {
    const KindFields* fields = fieldsOf(object);
    if (fields == nullptr) return RowSpan{};
    double top = INFINITY, bottom = -INFINITY;
    bool bounded = true;
    auto take = [&](double worldY) {
        const double y = view.offsetY - worldY * view.scale;
        if (!std::isfinite(y)) bounded = false;
        top = std::fmin(top, y);
        bottom = std::fmax(bottom, y);
    };
    for (int32_t at : fields->places)
        if (at != kNoField) take(fieldAt<VecPoint>(object, at).y);
    switch (fields->kind) {
    case ObjectKind::Ellipse: {
        const auto* e = reinterpret_cast<const VecEllipse*>(object);
        take(e->centre.y - std::fabs(e->radiusY));
        take(e->centre.y + std::fabs(e->radiusY));
        break;
    }
    case ObjectKind::Text: {
        const Box* glyphs = storedTextBox(object);
        if (!glyphs->valid) return RowSpan{};
        take(glyphs->minY);
        take(glyphs->maxY);
        break;
    }
    case ObjectKind::Raster: {
        const auto* r = reinterpret_cast<const VecRaster*>(object);
        if (r->bitmap.placed != 0) {
            const double* m = r->bitmap.placement;
            for (double u : {0.0, 1.0})
                for (double v : {0.0, 1.0}) take(m[1] * u + m[3] * v + m[5]);
        }
        break;
    }
    case ObjectKind::Line:
    case ObjectKind::Rectangle:
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier:
    case ObjectKind::Polygon:
    case ObjectKind::Path: break;
    }
    if (fields->points != kNoField) {
        const auto* points = fieldAt<const VecPoint*>(object, fields->points);
        const int32_t count = fieldAt<int32_t>(object, fields->pointCount);
        if (points == nullptr || count <= 0) return RowSpan{};
        for (int32_t i = 0; i < count; ++i) take(points[i].y);
    }
    if (!bounded || !(top <= bottom)) return RowSpan{};
    // Two rows for antialiasing and smooth raster edges.
    const double reach = outlineReach(penOf(object), view.scale) + 2.0;
    return RowSpan{top - reach, bottom + reach};
}

// The shared state of one banded paint.
struct BandJob {
    VectorHandle* drawing;
    ViewTransform view;
    PictureBox picture;
    uint8_t* pixels;
    int stride;
    cairo_format_t format;
    int32_t width;
    int32_t height;
    int32_t bands;
    int32_t bandRows;
    int32_t objects = 0;
    int32_t rasters = 0;
    std::vector<RowSpan> spans; // by object, in drawing order
    PaintShared shared;

    std::atomic<int32_t> nextBand{0};
    std::atomic<int32_t> paintedBands{0};
    std::mutex failureMutex;
    int32_t failedBand = -1; // the lowest band that failed
    int32_t failure = FLT_SUCCESS;

    // Finished rows go out in order through whichever thread finds the
    // band at the front finished; the others paint on meanwhile.
    const RowsPainted* rowsPainted = nullptr;
    std::mutex deliveryMutex;
    std::vector<uint8_t> finished; // by band
    int32_t delivered = 0; // the bands before this one are told
    bool delivering = false; // a thread is telling the rows
    bool refused = false; // the callback stopped the painting: tell no more

    void fail(int32_t band, int32_t code) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (failedBand < 0 || band < failedBand) {
            failedBand = band;
            failure = code;
        }
        // No band is started after a failure: its rows could not be told.
        nextBand.store(bands, std::memory_order_relaxed);
    }

    // Band `band` is painted: its rows, and those of the finished bands
    // after it, go out once every band above them has.
    void bandFinished(int32_t band) {
        if (rowsPainted == nullptr) return;
        std::unique_lock<std::mutex> lock(deliveryMutex);
        finished[static_cast<size_t>(band)] = 1;
        if (delivering || refused) return; // the thread telling rows takes these too
        delivering = true;
        while (delivered < bands && finished[static_cast<size_t>(delivered)]) {
            int32_t end = delivered;
            while (end < bands && finished[static_cast<size_t>(end)]) ++end;
            const int32_t first = delivered * bandRows, last = std::min(height, end * bandRows);
            const int32_t from = delivered;
            lock.unlock();
            const int32_t told = rowsPainted->call(rowsPainted->user, first, last - first);
            lock.lock();
            delivered = end;
            if (told != FLT_SUCCESS) {
                refused = true;
                fail(from, told);
                break;
            }
        }
        delivering = false;
    }
};

// Paints band `band`: the drawing replayed through `surface`, a view of
// the whole picture's pixels, clipped to the band's rows. The device
// coordinates are those of one pass and the clip falls on pixel edges, so
// cairo computes every kept row as one pass does.
int32_t paintBand(BandJob& job, cairo_surface_t* surface, int32_t band) {
    const int32_t y0 = band * job.bandRows;
    const int32_t y1 = std::min(job.height, y0 + job.bandRows);
    // Objects wholly above or below the band are left out: cairo would
    // reject them, but only after building and clipping their paths.
    struct Rows {
        const BandJob* job;
        double top, bottom;
    } rows{&job, static_cast<double>(y0), static_cast<double>(y1)};
    const ObjectFilter filter{[](const void* user, uint32_t index) {
                                  const auto* r = static_cast<const Rows*>(user);
                                  if (index >= r->job->spans.size()) return true;
                                  const RowSpan& span = r->job->spans[index];
                                  return span.bottom >= r->top && span.top <= r->bottom;
                              },
                              &rows};
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0.0, y0, job.width, y1 - y0);
    cairo_clip(cr);
    const int32_t result = paintDrawing(cr, job.drawing, job.view, job.picture, &filter, &job.shared);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return result;
}

// One thread's share: bands taken one at a time until none is left. Each
// thread paints through a surface of its own over the shared pixels (cairo
// objects are not shared between threads); the bands' rows never overlap.
// A thread without its surface takes none.
void paintBands(BandJob* job) noexcept {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(job->pixels, job->format, job->width, job->height, job->stride);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        for (;;) {
            const int32_t band = job->nextBand.fetch_add(1, std::memory_order_relaxed);
            if (band >= job->bands) break;
            if (job->shared.meter != nullptr && job->shared.meter->stopped()) {
                job->fail(band, FLT_ERR_WORK_LIMIT);
                continue;
            }
            const int32_t result = paintBand(*job, surface, band);
            if (result != FLT_SUCCESS) job->fail(band, result);
            else job->bandFinished(band);
            job->paintedBands.fetch_add(1, std::memory_order_relaxed);
        }
    }
    cairo_surface_destroy(surface);
}

} // namespace

int32_t availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return clampThreads(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return clampThreads(n > 0 ? static_cast<long>(n) : 1);
}

int32_t paintThreads() {
    if (requestedThreads > 0) return requestedThreads;
    const int32_t fromEnvironment = environmentThreads();
    return fromEnvironment > 0 ? fromEnvironment : availableCores();
}

bool paintsOntoWholeImage(cairo_t* cr) {
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != target) return false;
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    if (cairo_image_surface_get_data(target) == nullptr || width <= 0 || height <= 0) return false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_tolerance(cr) != 0.1) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yx != 0.0 || m.xy != 0.0 || m.yy != 1.0 || m.x0 != 0.0 || m.y0 != 0.0) return false;
    double offsetX = 0.0, offsetY = 0.0, scaleX = 1.0, scaleY = 1.0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (offsetX != 0.0 || offsetY != 0.0 || scaleX != 1.0 || scaleY != 1.0) return false;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool unclipped = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1 &&
        clip->rectangles[0].x <= 0.0 && clip->rectangles[0].y <= 0.0 &&
        clip->rectangles[0].x + clip->rectangles[0].width >= width &&
        clip->rectangles[0].y + clip->rectangles[0].height >= height;
    cairo_rectangle_list_destroy(clip);
    return unclipped;
}

double paintCostMicros(int32_t width, int32_t height, int32_t objects, int32_t rasters) {
    // Filling the picture costs about 2 ns a pixel; an object about 8 us
    // and more the larger the picture it is scaled into; a raster's
    // scaling about 4 ns a picture pixel.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return pixels / 500.0 + objects * (8.0 + pixels / 20000.0) + rasters * (pixels / 250.0);
}

int32_t bandRowsFor(int32_t width, int32_t height) {
    const int32_t rows = std::max(height, 1);
    if (int64_t{std::max(width, 0)} * rows <= kOneBandPixels) return rows;
    return std::min(rows, std::max(kMinBandRows, (rows + kMaxBands - 1) / kMaxBands));
}

int32_t paintInBands(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, int32_t threads, int32_t bandRows,
                     const PaintShared* shared, const RowsPainted* rows) noexcept {
    if (!paintsOntoWholeImage(cr)) return FLT_ERR_INVALID_PARAMETER;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    BandJob job;
    job.drawing = drawing;
    job.view = view;
    if (shared != nullptr) job.shared = *shared;
    WorkMeter* const meter = job.shared.meter;
    job.pixels = cairo_image_surface_get_data(target);
    job.stride = cairo_image_surface_get_stride(target);
    job.format = cairo_image_surface_get_format(target);
    job.width = cairo_image_surface_get_width(target);
    job.height = cairo_image_surface_get_height(target);
    job.picture = PictureBox{0.0, 0.0, static_cast<double>(job.width), static_cast<double>(job.height)};

    job.bandRows = bandRows > 0 ? bandRows : bandRowsFor(job.width, job.height);
    job.bands = (job.height + job.bandRows - 1) / job.bandRows;
    if (meter != nullptr) meter->setPasses(job.bands);
    if (job.bands == 1) {
        // The whole picture at once, straight onto its surface.
        cairo_t* whole = cairo_create(target);
        int32_t result = paintDrawing(whole, drawing, view, job.picture, nullptr, &job.shared);
        if (result == FLT_SUCCESS) result = tellEveryRow(whole, rows);
        cairo_destroy(whole);
        cairo_surface_flush(target);
        cairo_surface_mark_dirty(target);
        return result;
    }
    if (rows != nullptr && rows->call != nullptr) {
        try {
            job.finished.assign(static_cast<size_t>(job.bands), 0);
        } catch (...) {
            return FLT_ERR_NO_MEMORY;
        }
        job.rowsPainted = rows;
    }

    try {
        const int32_t measured = vecEnumObjects(
            drawing,
            [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
                auto* j = static_cast<BandJob*>(user);
                j->spans.push_back(rowSpanOf(object, j->view));
                ++j->objects;
                if (object->kind == VEC_KIND_RASTER) ++j->rasters;
                return FLT_SUCCESS;
            },
            &job, 0);
        if (measured != FLT_SUCCESS) job.spans.clear();
    } catch (...) {
        job.spans.clear(); // every band paints every object
    }

    const double cost = paintCostMicros(job.width, job.height, job.objects, job.rasters);
    // Every band paints the rasters from one conversion, made here on the
    // calling thread's account unless the caller made it.
    PaintRasters rasters;
    if (job.shared.rasters == nullptr && job.rasters > 0) {
        const int32_t prepared = rasters.prepare(drawing, view, drawing->paintOption != 1);
        if (prepared != FLT_SUCCESS) return prepared;
        job.shared.rasters = &rasters;
    }
    const int32_t worthwhile = bandRows > 0
        ? kMaxPaintThreads
        : static_cast<int32_t>(std::clamp(cost / kMicrosPerThread, 1.0, 1.0 * kMaxPaintThreads));
    const int32_t workers = std::min({std::clamp(threads, 1, kMaxPaintThreads), job.bands, worthwhile});
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(static_cast<size_t>(workers - 1));
    } catch (...) {
        // Without room for the helpers, the calling thread paints alone.
    }
    for (int32_t i = 1; i < workers && helpers.size() < helpers.capacity(); ++i) {
        try {
            helpers.emplace_back(paintBands, &job);
        } catch (...) {
            break; // no more threads to be had: fewer do the work
        }
    }
    paintBands(&job);
    for (std::thread& helper : helpers) helper.join();
    cairo_surface_mark_dirty(target);

    if (job.failedBand >= 0) return job.failure;
    return job.paintedBands.load() == job.bands ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
}

int32_t paintOnto(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, WorkMeter* meter,
                  const RowsPainted* rows) noexcept {
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FLT_ERR_INVALID_PARAMETER;
    PaintRasters rasters;
    const int32_t prepared = rasters.prepare(drawing, view, drawing->paintOption != 1);
    if (prepared != FLT_SUCCESS) return prepared;
    const PaintShared shared{meter, &rasters};
    if (paintsOntoWholeImage(cr)) return paintInBands(cr, drawing, view, paintThreads(), 0, &shared, rows);
    PictureBox picture;
    cairo_clip_extents(cr, &picture.x1, &picture.y1, &picture.x2, &picture.y2);
    const int32_t result = paintDrawing(cr, drawing, view, picture, nullptr, &shared);
    return result == FLT_SUCCESS ? tellEveryRow(cr, rows) : result;
}

int32_t tellEveryRow(cairo_t* cr, const RowsPainted* rows) noexcept {
    if (rows == nullptr || rows->call == nullptr) return FLT_SUCCESS;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return FLT_SUCCESS;
    cairo_surface_flush(target);
    const int height = cairo_image_surface_get_height(target);
    return height > 0 ? rows->call(rows->user, 0, height) : FLT_SUCCESS;
}

} // namespace wpg::vec

extern "C" int32_t vecSetPaintThreads(int32_t threads) {
    if (threads < 0) return FLT_ERR_INVALID_PARAMETER;
    wpg::vec::requestedThreads = threads == 0 ? 0 : std::min(threads, wpg::vec::kMaxPaintThreads);
    return FLT_SUCCESS;
}

extern "C" int32_t vecGetPaintThreads(void) { return wpg::vec::paintThreads(); }
