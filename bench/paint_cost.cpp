// The painting work model against the work really spent. Each case is a
// drawing painted onto a white image of the case's size on one thread (in
// bands and strips, as vecPaint paints it), with the work limit out of the
// way; the counters give the estimate (vecEstimatePaintWork, in units of
// about a nanosecond), the thread CPU time the paint really took (the
// fastest of several runs: fifteen under 5 ms, down to two over a second)
// and their ratio. Every case is measured once per run of the program;
// BM_PaintCostWorst reports the worst ratio both ways over all of them: the
// model aims at within three times. WPG_BENCH_TERMS=1 adds each case's
// terms, which the weights of kWorkTerms are fitted to.
//
//   BM_PaintCost/N      case N: estimate_ms, measured_ms, ratio (estimate /
//                       measured), estimate_share (the estimate's own time
//                       against the paint's), spread (slowest run over the
//                       fastest)
//   BM_PaintCostWorst   over_estimate (largest ratio), under_estimate
//                       (largest inverse ratio), cases, worst_spread
//
// The cases: the gallery (examples/), clipart from the benchmarks' shape
// generator (generated_pictures.h: drawings of 200 to 20,000 shapes and the
// batch's clipart files), the costly files of the bounded-cost checks that
// paint, long random polylines, polygons and Polycurves (thin and wide pens,
// 1k to 64k points, 256 to 4096 pixels), pens wider than the picture,
// dashes, hatches, gradients, text, scaled rasters, many tiny squares, many
// page-sized fills and empty pages.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generated_pictures.h"
#include "kernel/vector/paint_budget.h"
#include "kernel/vector/view.h"
#include "support/costly_files.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "support/wpg_builder.h"
#include "wpg/cairo_paint.h"
#include "wpg/filter.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using wpgtest::point;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Drawing {
    VectorHandle handle{};
    Drawing() { vecInitDrawing(&handle); }
    ~Drawing() { vecFreeDrawing(&handle); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
};

struct Case {
    std::string name;
    int width;
    int height;
    std::function<bool(VectorHandle*)> make;
};

// Points spread over a 10000-unit square.
std::vector<VecPoint> randomPoints(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0.0, 10000.0);
    std::vector<VecPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(point(at(rng), at(rng)));
    return points;
}

// A wandering outline: each point a short random step from the last, as
// traced clipart has them.
std::vector<VecPoint> tracedPoints(int count, uint32_t seed, double step) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, step);
    std::vector<VecPoint> points;
    double x = 5000, y = 5000;
    for (int i = 0; i < count; ++i) {
        x = std::clamp(x + d(rng), 0.0, 10000.0);
        y = std::clamp(y + d(rng), 0.0, 10000.0);
        points.push_back(point(x, y));
    }
    return points;
}

// The drawing's frame: the extent follows the objects, so a corner pair of
// invisible points fixes the view at 10000 units square.
void frame(VectorHandle* d) {
    auto line = wpgtest::kernelRecord<VecLine>(VEC_KIND_LINE);
    line.from = point(0, 0);
    line.to = point(10000, 10000);
    line.pen = wpgtest::noPen();
    wpgtest::addRecord(d, VEC_KIND_LINE, line);
}

bool polyline(VectorHandle* d, std::vector<VecPoint> points, VecPen pen) {
    frame(d);
    auto p = wpgtest::kernelRecord<VecPolyline>(VEC_KIND_POLYLINE);
    p.points = points.data();
    p.pointCount = static_cast<int32_t>(points.size());
    p.pen = pen;
    return wpgtest::addRecord(d, VEC_KIND_POLYLINE, p) == FLT_SUCCESS;
}

bool polygon(VectorHandle* d, std::vector<VecPoint> points, VecPen pen, VecBrush brush) {
    frame(d);
    auto p = wpgtest::kernelRecord<VecPolygon>(VEC_KIND_POLYGON);
    p.points = points.data();
    p.pointCount = static_cast<int32_t>(points.size());
    p.pen = pen;
    p.brush = brush;
    p.closed = 1;
    return wpgtest::addRecord(d, VEC_KIND_POLYGON, p) == FLT_SUCCESS;
}

bool polyBezier(VectorHandle* d, int anchors, VecPen pen, uint32_t seed) {
    frame(d);
    std::vector<VecPoint> points = randomPoints(3 * anchors + 1, seed);
    auto p = wpgtest::kernelRecord<VecPolyBezier>(VEC_KIND_POLYBEZIER);
    p.points = points.data();
    p.pointCount = static_cast<int32_t>(points.size());
    p.pen = pen;
    return wpgtest::addRecord(d, VEC_KIND_POLYBEZIER, p) == FLT_SUCCESS;
}

VecPen dashedPen(int32_t width, double dash) {
    VecPen pen = wpgtest::solidPen(0x202020, width);
    pen.dashCount = 2;
    pen.dash[0] = static_cast<float>(dash);
    pen.dash[1] = static_cast<float>(dash);
    return pen;
}

VecBrush hatch(int32_t spacing) {
    VecBrush b = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0x3050A0);
    b.brushType = VEC_BRUSH_TYPE_HATCHED;
    b.lineColor = 0x3050A0;
    b.lineSpacing = spacing;
    b.lineAngle = 30.0;
    return b;
}

// Clipart as the benchmarks make it (generated_pictures.h) over the
// 10000-unit page.
bool clipart(VectorHandle* d, int shapes, uint32_t seed) {
    frame(d);
    benchpictures::ShapeMaker maker(seed, 10000, 10000, 100, 1200);
    for (int i = 0; i < shapes; ++i) maker.add(d, i);
    return wpgtest::objectsOf(d).size() > static_cast<size_t>(shapes);
}

// Closed curved shapes under a pen twice the page's width, as the two wide-pen
// clipart pictures have them (about 18 inches at 1200 units an inch on an
// eight-inch page): what shows is the pen's fill over the page.
bool widePenShapes(VectorHandle* d, int shapes, int points) {
    frame(d);
    for (int s = 0; s < shapes; ++s) {
        std::vector<VecPoint> outline;
        for (int k = 0; k < points; ++k) {
            const double a = 2 * M_PI * k / points;
            const double r = 1500 + 400 * std::sin(5 * a + s);
            outline.push_back(point(2500 + 1200 * s % 6000 + r * std::cos(a), 5000 + r * std::sin(a)));
        }
        auto p = wpgtest::kernelRecord<VecPolygon>(VEC_KIND_POLYGON);
        p.points = outline.data();
        p.pointCount = points;
        p.pen = wpgtest::solidPen(0x102030 * (s + 1), 21600);
        p.brush = wpgtest::solidBrush(0xC0C0C0);
        p.closed = 1;
        if (wpgtest::addRecord(d, VEC_KIND_POLYGON, p) != FLT_SUCCESS) return false;
    }
    return true;
}

bool text(VectorHandle* d, int characters, int count) {
    frame(d);
    std::vector<uint16_t> units;
    for (int i = 0; i < characters; ++i) units.push_back(static_cast<uint16_t>("The quick brown fox "[i % 20]));
    units.push_back(0);
    for (int i = 0; i < count; ++i) {
        auto t = wpgtest::kernelRecord<VecText>(VEC_KIND_TEXT);
        t.position = point(200, 9500 - 600 * i);
        t.text = units.data();
        t.height = 500;
        t.pen = wpgtest::solidPen(0x000080, 1);
        t.font.lfHeight = 500;
        if (wpgtest::addRecord(d, VEC_KIND_TEXT, t) != FLT_SUCCESS) return false;
    }
    return true;
}

bool raster(VectorHandle* d, int side) {
    frame(d);
    ImgBitmap bitmap;
    if (imgInitBitmap(&bitmap, sizeof bitmap, side, side, 24) != FLT_SUCCESS) return false;
    if (imgAllocBitmapData(&bitmap, 1) != FLT_SUCCESS) return false;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side * 3; ++x)
            bitmap.pixels[static_cast<size_t>(y) * bitmap.bytesPerRow + x] = static_cast<uint8_t>(x ^ y);
    auto r = wpgtest::kernelRecord<VecRaster>(VEC_KIND_RASTER);
    r.cornerA = point(1000, 1000);
    r.cornerB = point(9000, 9000);
    r.bitmap = bitmap;
    const bool added = wpgtest::addRecord(d, VEC_KIND_RASTER, r) == FLT_SUCCESS;
    imgFreeBitmap(&bitmap);
    return added;
}

bool fileDrawing(VectorHandle* d, const wpgtest::Bytes& bytes) {
    wpgtest::TempFile file(bytes);
    return wpgtest::loadDrawing(file.path(), d) == FLT_SUCCESS;
}

bool galleryDrawing(VectorHandle* d, const std::string& name) {
    return wpgtest::loadDrawing(std::string(WPG_SOURCE_DIR) + "/examples/" + name, d) == FLT_SUCCESS;
}

// The clipart-sized pictures the batch benchmarks render, as files.
const benchpictures::ClipartFolder& clipartFiles() {
    static const benchpictures::ClipartFolder folder(4);
    return folder;
}

std::vector<Case> makeCases() {
    std::vector<Case> cases;
    auto add = [&](std::string name, int w, int h, std::function<bool(VectorHandle*)> make) {
        cases.push_back({std::move(name) + " @" + std::to_string(w), w, h, std::move(make)});
    };
    for (const char* g : {"first.wpg", "shapes.wpg", "curves.wpg", "text.wpg", "raster.wpg", "wordperfect.wpg",
                          "wpg1_shapes.wpg", "wpg1_text.wpg", "wpg1_bitmap.wpg"})
        add(std::string("gallery ") + g, 1024, 768, [g](VectorHandle* d) { return galleryDrawing(d, g); });
    for (int n : {200, 2000, 20000}) {
        add("clipart of " + std::to_string(n) + " shapes", 1024, 768,
            [n](VectorHandle* d) { return clipart(d, n, 7); });
    }
    add("clipart of 2000 shapes", 4096, 4096, [](VectorHandle* d) { return clipart(d, 2000, 7); });
    add("clipart of 2000 shapes", 256, 256, [](VectorHandle* d) { return clipart(d, 2000, 7); });
    for (size_t i = 0; i < clipartFiles().files.size(); ++i) {
        const std::string path = clipartFiles().files[i];
        for (int size : {480, 256})
            add("generated clipart file " + std::to_string(i), size, size * 3 / 4,
                [path](VectorHandle* d) { return wpgtest::loadDrawing(path, d) == FLT_SUCCESS; });
    }
    for (const wpgtest::CostlyFile& f : wpgtest::costlyFiles()) {
        if (f.name.find("bitmap") != std::string::npos || f.name.find("empty") != std::string::npos) continue;
        // Minutes each: the hatched square and the random polylines measure the same terms.
        if (f.name.find("hatched") != std::string::npos || f.name.find("three") != std::string::npos) continue;
        wpgtest::Bytes bytes = f.bytes;
        add("costly: " + f.name, 1024, 768, [bytes](VectorHandle* d) { return fileDrawing(d, bytes); });
    }
    for (const wpgtest::CostlyFile& f : wpgtest::costlyToConvert()) {
        if (f.name != "one text of 60000 characters") continue;
        wpgtest::Bytes bytes = f.bytes;
        add("costly: " + f.name, 1024, 768, [bytes](VectorHandle* d) { return fileDrawing(d, bytes); });
    }
    for (int n : {1000, 4000, 16000}) {
        const std::string pts = std::to_string(n) + " random points";
        add("polyline of " + pts + ", thin pen", 1024, 768,
            [n](VectorHandle* d) { return polyline(d, randomPoints(n, 1), wpgtest::solidPen(0, 1)); });
        add("filled polygon of " + pts, 1024, 768, [n](VectorHandle* d) {
            return polygon(d, randomPoints(n, 2), wpgtest::noPen(), wpgtest::solidBrush(0x40A040));
        });
    }
    for (int size : {256, 4096}) {
        add("polyline of 4000 random points, thin pen", size, size,
            [](VectorHandle* d) { return polyline(d, randomPoints(4000, 1), wpgtest::solidPen(0, 1)); });
        add("filled polygon of 4000 random points", size, size, [](VectorHandle* d) {
            return polygon(d, randomPoints(4000, 2), wpgtest::noPen(), wpgtest::solidBrush(0x40A040));
        });
    }
    add("polyline of 4000 random points, 100-unit pen", 1024, 768,
        [](VectorHandle* d) { return polyline(d, randomPoints(4000, 3), wpgtest::solidPen(0, 100)); });
    add("polyline of 1000 random points, 1000-unit pen", 1024, 768,
        [](VectorHandle* d) { return polyline(d, randomPoints(1000, 3), wpgtest::solidPen(0, 1000)); });
    add("filled, outlined polygon of 4000 random points", 1024, 768, [](VectorHandle* d) {
        return polygon(d, randomPoints(4000, 4), wpgtest::solidPen(0, 20), wpgtest::solidBrush(0xA04040));
    });
    add("Polycurve of 4000 random anchors", 1024, 768,
        [](VectorHandle* d) { return polyBezier(d, 4000, wpgtest::solidPen(0, 3), 5); });
    add("Polycurve of 8000 random anchors", 256, 256,
        [](VectorHandle* d) { return polyBezier(d, 8000, wpgtest::solidPen(0, 3), 5); });
    add("filled polygon of 64000 random points", 1024, 768, [](VectorHandle* d) {
        return polygon(d, randomPoints(64000, 2), wpgtest::noPen(), wpgtest::solidBrush(0x40A040));
    });
    for (int n : {4000, 64000})
        add("traced outline of " + std::to_string(n) + " points", 1024, 768, [n](VectorHandle* d) {
            return polygon(d, tracedPoints(n, 6, 40.0), wpgtest::solidPen(0, 10), wpgtest::solidBrush(0x808000));
        });
    add("traced polyline of 64000 points", 4096, 4096,
        [](VectorHandle* d) { return polyline(d, tracedPoints(64000, 6, 40.0), wpgtest::solidPen(0, 10)); });
    for (int32_t pen : {10, 40000})
        add("three-point polyline, " + std::to_string(pen) + "-unit pen", 512, 512, [pen](VectorHandle* d) {
            return polyline(d, {point(0, 0), point(10000, 10000), point(10000, 0)}, wpgtest::solidPen(0, pen));
        });
    add("wide-pen shapes (pen twice the page)", 1024, 768, [](VectorHandle* d) { return widePenShapes(d, 6, 400); });
    add("wide-pen shapes (pen twice the page)", 4096, 4096, [](VectorHandle* d) { return widePenShapes(d, 6, 400); });
    add("dashed polyline of 2000 random points", 1024, 768,
        [](VectorHandle* d) { return polyline(d, randomPoints(2000, 8), dashedPen(10, 40)); });
    add("dashed polyline of 2000 random points", 256, 256,
        [](VectorHandle* d) { return polyline(d, randomPoints(2000, 8), dashedPen(10, 40)); });
    add("hatched square, 20-unit spacing", 1024, 768, [](VectorHandle* d) {
        std::vector<VecPoint> sq = {point(500, 500), point(9500, 500), point(9500, 9500), point(500, 9500)};
        return polygon(d, sq, wpgtest::noPen(), hatch(20));
    });
    add("text, 16 lines of 40 characters", 1024, 768, [](VectorHandle* d) { return text(d, 40, 16); });
    add("text, 4 lines of 2000 characters", 1024, 768, [](VectorHandle* d) { return text(d, 2000, 4); });
    add("raster 1000 x 1000 scaled", 1024, 768, [](VectorHandle* d) { return raster(d, 1000); });
    add("raster 200 x 200 enlarged", 4096, 4096, [](VectorHandle* d) { return raster(d, 200); });
    add("raster 200 x 200 enlarged", 1024, 768, [](VectorHandle* d) { return raster(d, 200); });
    add("20000 outlined squares of two pixels", 1024, 768, [](VectorHandle* d) {
        frame(d);
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> at(0.0, 9980.0);
        for (int i = 0; i < 20000; ++i) {
            auto r = wpgtest::kernelRecord<VecRectangle>(VEC_KIND_RECTANGLE);
            r.cornerA = point(at(rng), at(rng));
            r.cornerB = point(r.cornerA.x + 20, r.cornerA.y + 20);
            r.pen = wpgtest::solidPen(0x202020, 1);
            r.brush = wpgtest::solidBrush(0x40A040);
            if (wpgtest::addRecord(d, VEC_KIND_RECTANGLE, r) != FLT_SUCCESS) return false;
        }
        return true;
    });
    add("2000 solid squares over the page", 4096, 4096, [](VectorHandle* d) {
        frame(d);
        for (int i = 0; i < 2000; ++i) {
            auto r = wpgtest::kernelRecord<VecRectangle>(VEC_KIND_RECTANGLE);
            r.cornerA = point(i % 50, i % 30);
            r.cornerB = point(10000 - i % 40, 10000 - i % 20);
            r.pen = wpgtest::noPen();
            r.brush = wpgtest::solidBrush(0x102030 * static_cast<uint32_t>(i % 7 + 1));
            if (wpgtest::addRecord(d, VEC_KIND_RECTANGLE, r) != FLT_SUCCESS) return false;
        }
        return true;
    });
    for (int size : {1024, 4096})
        add("empty page", size, size, [](VectorHandle* d) {
            frame(d);
            return true;
        });
    return cases;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = makeCases();
    return all;
}

struct Measure {
    double estimate = 0.0; // units
    double measured = 0.0; // nanoseconds of CPU
    double estimateTime = 0.0; // nanoseconds the estimate took
    double terms[wpg::vec::kWorkTermCount] = {};
    bool ok = false;
};

Measure measureOnce(const Case& c) {
    Measure m;
    Drawing drawing;
    if (!c.make(&drawing.handle)) return m;
    drawing.handle.viewport = VecRect{0, 0, c.width, c.height};
    vecResetView(&drawing.handle, 0);
    const double e0 = threadSeconds();
    m.estimate = static_cast<double>(vecEstimatePaintWork(&drawing.handle, c.width, c.height));
    m.estimateTime = (threadSeconds() - e0) * 1e9;
    const wpg::vec::PictureBox picture{0.0, 0.0, static_cast<double>(c.width), static_cast<double>(c.height)};
    wpg::vec::ViewTransform view = wpg::vec::drawingView(&drawing.handle);
    wpg::vec::paintWorkTerms(&drawing.handle, view, picture, m.terms);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, c.height);
    cairo_t* cr = cairo_create(surface);
    // The paper goes down first, as a caller's background does: the
    // image's memory is touched (and, fresh from the system, faulted in)
    // before the paint, which is what is measured.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    cairo_surface_flush(surface);
    ImgPaintContext* context = imgCreateCairoPaintContext(cr, c.width, c.height);
    const int64_t previousLimit = vecSetPaintWorkLimit(INT64_C(1) << 60);
    vecSetPaintThreads(1);
    const double t0 = threadSeconds();
    const int32_t painted = vecPaint(context, &drawing.handle, 0);
    m.measured = (threadSeconds() - t0) * 1e9;
    vecSetPaintThreads(0);
    vecSetPaintWorkLimit(previousLimit);
    imgDeletePaintContext(context);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    m.ok = painted == FLT_SUCCESS && m.measured > 0.0;
    return m;
}

// A shared machine's load only ever adds time: each case is painted a few
// times (fifteen under 5 ms, five under 50 ms, three under a second, else
// twice) and the fastest taken; the slowest over the fastest is the case's
// spread.
struct Measured {
    Measure best;
    double spread = 1.0;
};

Measured measureAgain(const Case& c) {
    Measured r{measureOnce(c)};
    double slowest = r.best.measured;
    const int runs = r.best.measured < 5.0e6 ? 15 : r.best.measured < 5.0e7 ? 5 : r.best.measured < 1.0e9 ? 3 : 2;
    for (int i = 1; i < runs && r.best.ok; ++i) {
        const Measure again = measureOnce(c);
        if (!again.ok) continue;
        slowest = std::fmax(slowest, again.measured);
        if (again.measured < r.best.measured) r.best = again;
    }
    if (r.best.ok) r.spread = slowest / r.best.measured;
    return r;
}

// Every case is measured once per run of the program: the summary takes
// what the cases measured.
const Measured& measure(size_t index) {
    static std::vector<std::unique_ptr<Measured>> done(cases().size());
    if (!done[index]) done[index] = std::make_unique<Measured>(measureAgain(cases()[index]));
    return *done[index];
}

void BM_PaintCost(benchmark::State& state) {
    const size_t index = static_cast<size_t>(state.range(0));
    state.SetLabel(cases()[index].name);
    Measure m;
    double spread = 1.0;
    for (auto _ : state) {
        m = measure(index).best;
        spread = measure(index).spread;
    }
    if (!m.ok) {
        state.SkipWithError("the case did not paint");
        return;
    }
    state.counters["estimate_ms"] = m.estimate / 1e6;
    state.counters["measured_ms"] = m.measured / 1e6;
    state.counters["ratio"] = m.estimate / m.measured;
    state.counters["estimate_share"] = m.estimateTime / m.measured;
    state.counters["spread"] = spread;
    if (std::getenv("WPG_BENCH_TERMS") != nullptr)
        for (const wpg::vec::WorkTermInfo& info : wpg::vec::kWorkTerms)
            state.counters[info.name] = m.terms[static_cast<int>(info.term)];
}
BENCHMARK(BM_PaintCost)
    ->DenseRange(0, static_cast<int>(cases().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_PaintCostWorst(benchmark::State& state) {
    double over = 0.0, under = 0.0, estimateTime = 0.0, paintTime = 0.0, spread = 1.0;
    std::string overCase, underCase;
    int measured = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < cases().size(); ++i) {
            const Case& c = cases()[i];
            const Measure& m = measure(i).best;
            if (!m.ok) continue;
            ++measured;
            spread = std::fmax(spread, measure(i).spread);
            const double ratio = m.estimate / m.measured;
            if (ratio > over) {
                over = ratio;
                overCase = c.name;
            }
            if (1.0 / ratio > under) {
                under = 1.0 / ratio;
                underCase = c.name;
            }
            estimateTime += m.estimateTime;
            paintTime += m.measured;
        }
    }
    state.counters["over_estimate"] = over;
    state.counters["under_estimate"] = under;
    state.counters["estimate_share"] = estimateTime / paintTime;
    state.counters["cases"] = measured;
    state.counters["worst_spread"] = spread;
    state.SetLabel("most over: " + overCase + "; most under: " + underCase);
}
BENCHMARK(BM_PaintCostWorst)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
