// Painting 100,000 filled and outlined polygons of ten points at 2000 x 2000:
// through vecPaint, and the same paths with bare cairo calls. The counter
// `ratio` is the kernel's time over bare cairo's (target: at most 1.3).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/vector/view.h"
#include "wpg/cairo_paint.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

// Paints one fixed scene of polygons through the kernel and through plain cairo calls, at the same
// size, to show what the kernel adds. The first call of scene() builds the Scene and the four
// benchmarks share it, so they all work on the same points, colours and view. The kernel paints
// the records in the drawing, while paintBare walks the parallel arrays and applies the view by
// hand. BM_RatioToBareCairo times both ways in turn and publishes their quotient.
constexpr int kPolygons = 100000;
constexpr int kPoints = 10;
constexpr int kSize = 2000;

struct Scene {
    VectorHandle drawing;
    // Polygon i owns ten entries from i * 10, so polygon 3 starts at 30. The records are filled
    // with pointers into this array, so it gets its full size first and must not grow while they
    // are added.
    std::vector<VecPoint> points; // kPolygons * kPoints
    // One entry per polygon, in the order of the points, so that paintBare finds its colours by
    // the same index.
    std::vector<uint32_t> fill, outline;
    wpg::vec::ViewTransform view;

    Scene() {
        std::mt19937 rng(12345);
        // The margin of 20 equals the largest radius and the jitter never enlarges it, so no
        // corner falls outside the picture.
        std::uniform_real_distribution<double> pos(20.0, kSize - 20.0), radius(4.0, 20.0), jitter(0.7, 1.0);
        std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
        points.resize(static_cast<size_t>(kPolygons) * kPoints);
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        VecPolygon p;
        for (int i = 0; i < kPolygons; ++i) {
            const double cx = pos(rng), cy = pos(rng), r = radius(rng);
            VecPoint* pts = &points[static_cast<size_t>(i) * kPoints];
            for (int k = 0; k < kPoints; ++k) {
                const double a = 2 * 3.14159265358979 * k / kPoints;
                std::memset(&pts[k], 0, sizeof(VecPoint));
                pts[k].x = cx + r * jitter(rng) * std::cos(a);
                pts[k].y = cy + r * jitter(rng) * std::sin(a);
            }
            // The same record serves all polygons and is cleared each time, so nothing carries
            // over from the one before.
            std::memset(&p, 0, sizeof p);
            vecInitObject(&p, VEC_KIND_POLYGON);
            p.header.size = sizeof p;
            p.header.kind = VEC_KIND_POLYGON;
            p.points = pts;
            p.pointCount = kPoints;
            p.pen.size = sizeof(VecPen);
            p.pen.width = 1;
            p.pen.color = colour(rng);
            p.brush.size = sizeof(VecBrush);
            p.brush.color = colour(rng);
            p.closed = 1;
            fill.push_back(p.brush.color);
            outline.push_back(p.pen.color);
            vecAddObject(&drawing, 0, VEC_KIND_POLYGON, &p, nullptr);
        }
        drawing.viewport = VecRect{0, 0, kSize, kSize};
        vecResetTransform(&drawing, 0, 0);
        vecResetCamera(&drawing, 0);
        vecResetView(&drawing, 0);
        vecSetPan(&drawing, VecIntPoint{0, 0});
        // Taken last, because it is worked out from the viewport, transform, camera and pan set
        // above; paintBare would otherwise place its polygons differently from vecPaint.
        view = wpg::vec::drawingView(&drawing);
        // The kernel against bare cairo on one core, bands replayed included;
        // bench_band_paint measures the threads.
        vecSetPaintThreads(1);
    }
    ~Scene() { vecFreeDrawing(&drawing); }
};

Scene& scene() {
    // Built on the first call and freed at program exit. The benchmarks fetch it ahead of their
    // loops, which keeps the building out of their times.
    static Scene s;
    return s;
}

void rgb(cairo_t* cr, uint32_t c) {
    // Red sits in the lowest byte: 0x336699 gives red 0.6, green 0.4 and blue 0.2.
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// What a program drawing these polygons with cairo itself would do.
void paintBare(cairo_t* cr, const Scene& s) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The pens are one unit wide, so the width is the scale itself, but at least one pixel: scale
    // 0.5 still draws 1, scale 2 draws 2.
    cairo_set_line_width(cr, std::fmax(1.0, s.view.scale));
    const wpg::vec::ViewTransform& v = s.view;
    for (int i = 0; i < kPolygons; ++i) {
        const VecPoint* pts = &s.points[static_cast<size_t>(i) * kPoints];
        // Drawing y runs upwards and cairo's downwards, hence the minus: with offsetY 2000 and
        // scale 1, y = 20 lands at 1980.
        cairo_move_to(cr, v.offsetX + pts[0].x * v.scale, v.offsetY - pts[0].y * v.scale);
        for (int k = 1; k < kPoints; ++k)
            cairo_line_to(cr, v.offsetX + pts[k].x * v.scale, v.offsetY - pts[k].y * v.scale);
        cairo_close_path(cr);
        rgb(cr, s.fill[static_cast<size_t>(i)]);
        // Keeps the path for the outline. The stroke below then clears it, so the next polygon
        // starts with an empty path.
        cairo_fill_preserve(cr);
        rgb(cr, s.outline[static_cast<size_t>(i)]);
        cairo_stroke(cr);
    }
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BareCairo(benchmark::State& state) {
    Scene& s = scene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    for (auto _ : state) {
        // The context is made and destroyed inside the measured loop, the surface is not.
        cairo_t* cr = cairo_create(surface);
        paintBare(cr, s);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
    state.counters["polygons"] = kPolygons;
}

// vecPaint onto a cairo image surface through a cairo paint context: the same
// target as bare cairo, so the difference is the kernel's own work.
void BM_VecPaintCairoContext(benchmark::State& state) {
    Scene& s = scene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    ImgPaintContext* context = imgCreateCairoPaintContext(cr, kSize, kSize);
    for (auto _ : state) {
        if (vecPaint(context, &s.drawing, 1) != FLT_SUCCESS) state.SkipWithError("vecPaint failed");
        cairo_surface_flush(surface);
    }
    // The paint context draws through cr, and cr onto the surface, so they are released in that
    // order.
    imgDeletePaintContext(context);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["polygons"] = kPolygons;
}

// vecPaint into a 24-bit bitmap, as the load driver renders: includes
// loading the bitmap into the surface and storing it back.
void BM_VecPaintBitmap(benchmark::State& state) {
    Scene& s = scene();
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    imgCreateBitmap(&bitmap, sizeof bitmap, 1, kSize, kSize, 24, 1, 0, 1, 0, 0);
    ImgPaintContext* context = imgCreatePaintContext(&bitmap);
    for (auto _ : state) {
        if (vecPaint(context, &s.drawing, 1) != FLT_SUCCESS) state.SkipWithError("vecPaint failed");
    }
    // The context was made on the bitmap, so it goes before the bitmap is freed.
    imgDeletePaintContext(context);
    imgFreeBitmap(&bitmap);
    state.counters["polygons"] = kPolygons;
}

// Both in one run, alternating, so that machine load hits them alike.
void BM_RatioToBareCairo(benchmark::State& state) {
    Scene& s = scene();
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    imgCreateBitmap(&bitmap, sizeof bitmap, 1, kSize, kSize, 24, 1, 0, 1, 0, 0);
    ImgPaintContext* bitmapContext = imgCreatePaintContext(&bitmap);
    // Bare cairo and the kernel share this surface, so neither gains from a different target.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* kernelCr = cairo_create(surface);
    ImgPaintContext* cairoContext = imgCreateCairoPaintContext(kernelCr, kSize, kSize);
    double bare = 0, kernel = 0, kernelBitmap = 0;
    for (auto _ : state) {
        // The four clock readings lie back to back: each span ends where the next begins, and the
        // flushes count towards the paint before them.
        auto t0 = std::chrono::steady_clock::now();
        cairo_t* cr = cairo_create(surface);
        paintBare(cr, s);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        auto t1 = std::chrono::steady_clock::now();
        vecPaint(cairoContext, &s.drawing, 1);
        cairo_surface_flush(surface);
        auto t2 = std::chrono::steady_clock::now();
        vecPaint(bitmapContext, &s.drawing, 1);
        auto t3 = std::chrono::steady_clock::now();
        bare += seconds(t1 - t0);
        kernel += seconds(t2 - t1);
        kernelBitmap += seconds(t3 - t2);
    }
    imgDeletePaintContext(cairoContext);
    cairo_destroy(kernelCr);
    cairo_surface_destroy(surface);
    imgDeletePaintContext(bitmapContext);
    imgFreeBitmap(&bitmap);
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["kernel_ms"] = kernel / n * 1e3;
    state.counters["kernel_bitmap_ms"] = kernelBitmap / n * 1e3;
    // Both totals cover the same iterations, so the count cancels out: 960 ms over 800 ms gives
    // 1.2.
    state.counters["ratio"] = kernel / bare;
    state.counters["ratio_bitmap"] = kernelBitmap / bare;
}

BENCHMARK(BM_BareCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecPaintCairoContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VecPaintBitmap)->Unit(benchmark::kMillisecond);
// Fixed at two iterations, so the averages come from two alternating rounds.
BENCHMARK(BM_RatioToBareCairo)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
