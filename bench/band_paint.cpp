// Painting on every core. Each benchmark runs its variants alternately in one
// run and reports the best of its repeats (medians for latencies), so that
// the load of a shared machine hits them alike; the counters carry the
// figures, the real time is the whole run.
//
//   BM_PaintShapes/N     N mixed shapes at 2000 x 2000: bands on 1, 2 and
//                        all threads (speedup = 1 thread / all threads), and
//                        one replay onto one context (replay_overhead =
//                        bands on 1 thread / one replay)
//   BM_PngWrite          encoding a 2000 x 2000 render of 20,000 shapes to a
//                        file: cairo's writer and the tool's (libpng at zlib
//                        level 1, no row filter), medians of 5
//   BM_Batch             wpg render of 500 generated clipart pictures at
//                        480 px into a folder (files/s), cores shared out
//   BM_Thumbnail         a 256-pixel render of a clipart picture, median of
//                        100: load mode 0 as a host calls it, the paint step
//                        alone in bands and as one replay, and the wpg tool
//                        as a thumbnailer runs it (a process per picture)
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hardening/load_helpers.h"
#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "png_writer.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "wpg/cairo_paint.h"
#include "wpg/filter.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using wpgtest::point;

// Builds drawings of pseudo-random shapes from fixed seeds and measures how long they take to
// paint, encode and render. ShapeMaker appends records to a VectorHandle, finishDrawing sets up
// its view, and ShapeScene keeps the result in memory while ClipartFolder saves it as files.
// paintOnce and paintThumbnail return the seconds of one paint; the benchmark functions gather
// such times into minima or medians and publish them as counters. The paint thread count belongs
// to no drawing: it is set through vecSetPaintThreads and shared by whatever paints next, so code
// that changes it puts it back to 0.
constexpr int kSize = 2000;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Calls f once between two readings of a monotonic clock. Whatever the lambda does is counted, so
// set-up that should not be measured has to stay outside it.
double timed(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - t0);
}

// Takes a copy, so sorting leaves the caller's samples in order. With an even count it picks the
// upper of the two middle values: 100 samples give index 50, 5 give index 2. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Shapes as clipart has them: filled and outlined polygons, ellipses,
// rectangles and curved paths, some thick lines, the odd hatch, and text.
struct ShapeMaker {
    // One generator feeds all the draws, so the sequence of calls decides the picture: adding or
    // dropping one draw changes the shapes after it, and times from before and after such a change
    // no longer compare.
    std::mt19937 rng;
    // All four are in drawing units. width and height must be at least twice maxSize, or the range
    // for a centre in add turns inside out; the callers here use 45 in 2000 and 600 in 3600.
    double width, height, minSize, maxSize;

    ShapeMaker(uint32_t seed, double w, double h, double smallest, double largest)
        : rng(seed), width(w), height(h), minSize(smallest), maxSize(largest) {}

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    uint32_t colour() { return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFF)(rng); }

    // The kind of shape follows from index and its measurements from the generator, so the mix
    // stays fixed whatever the seed. Point, kind and text arrays live only until their case ends,
    // so the record must be added inside that block.
    void add(VectorHandle* drawing, int index) {
        const double r = uniform(minSize, maxSize);
        // Keeps the centre at least r from the edges: for r = 45 in a width of 2000 it falls
        // between 45 and 1955.
        const double cx = uniform(r, width - r), cy = uniform(r, height - r);
        // The cast drops the fraction, so a maxSize of 45 gives widths 0 to 3 and one of 600 gives
        // 0 to 49.
        const VecPen pen = wpgtest::solidPen(colour(), static_cast<int32_t>(uniform(0, maxSize / 12)));
        VecBrush brush = wpgtest::solidBrush(colour());
        // Picks 5, 102, 199 and so on. Index 5 becomes text, which takes no brush, so the first
        // hatch to reach a record is the polygon at 102.
        if (index % 97 == 5) {
            brush = wpgtest::makeBrush(VEC_BRUSH_HATCHED, colour());
            brush.brushType = VEC_BRUSH_TYPE_HATCHED;
            brush.lineColor = colour();
            // Spacing grows with the radius, so large and small shapes get a similar number of
            // hatch lines. The added 1 keeps it above zero for a small r: r = 6 gives 2, r = 45
            // gives 8.
            brush.lineSpacing = static_cast<int32_t>(r / 6) + 1;
            brush.lineAngle = 45.0;
        }
        // Of six successive shapes two are polygons, and one each is an ellipse, a rectangle, a
        // curved path, and a line or text.
        switch (index % 6) {
        case 0:
        case 1: {
            std::vector<VecPoint> pts;
            // Gives 5 to 12 corners: index 0 has 5, index 7 has 12.
            const int n = 5 + index % 8;
            for (int k = 0; k < n; ++k) {
                // The angles rise in equal steps and only the distance varies, so the outline may
                // be dented but never crosses itself.
                const double a = 2 * 3.14159265358979 * k / n;
                const double d = r * uniform(0.6, 1.0);
                pts.push_back(point(cx + d * std::cos(a), cy + d * std::sin(a)));
            }
            auto p = wpgtest::kernelRecord<VecPolygon>(VEC_KIND_POLYGON);
            p.points = pts.data();
            p.pointCount = n;
            p.pen = pen;
            p.brush = brush;
            p.closed = 1;
            wpgtest::addRecord(drawing, VEC_KIND_POLYGON, p);
            break;
        }
        case 2: {
            auto e = wpgtest::kernelRecord<VecEllipse>(VEC_KIND_ELLIPSE);
            e.centre = point(cx, cy);
            e.radiusX = r;
            e.radiusY = r * uniform(0.4, 1.0);
            e.pen = pen;
            e.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_ELLIPSE, e);
            break;
        }
        case 3: {
            auto q = wpgtest::kernelRecord<VecRectangle>(VEC_KIND_RECTANGLE);
            // Height is 0.6 of the width, so r = 30 gives 60 by 36, inside the margin kept around
            // the centre.
            q.cornerA = point(cx - r, cy - r * 0.6);
            q.cornerB = point(cx + r, cy + r * 0.6);
            q.pen = pen;
            q.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_RECTANGLE, q);
            break;
        }
        case 4: {
            // A closed figure of four cubic arcs.
            std::vector<VecPoint> pts;
            std::vector<uint8_t> kinds;
            pts.push_back(point(cx + r, cy));
            kinds.push_back(VEC_PT_MOVE);
            // Each turn adds a quarter of the figure as two control points and an end point. With
            // the starting move that makes 13 points and 13 kinds; pointCount stands for both
            // arrays, so they must grow in step.
            for (int k = 1; k <= 4; ++k) {
                const double a0 = (k - 1) * 3.14159265358979 / 2, a1 = k * 3.14159265358979 / 2;
                const double d = r * uniform(0.7, 1.3);
                // The control points lie 0.5 radians inside the ends of the arc, both at distance
                // d. About 1.14 r would come close to a true circle, so 0.7 flattens the arc and
                // 1.3 makes it bulge.
                pts.push_back(point(cx + d * std::cos(a0 + 0.5), cy + d * std::sin(a0 + 0.5)));
                pts.push_back(point(cx + d * std::cos(a1 - 0.5), cy + d * std::sin(a1 - 0.5)));
                pts.push_back(point(cx + r * std::cos(a1), cy + r * std::sin(a1)));
                kinds.insert(
                    kinds.end(),
                    {VEC_PT_BEZIER, VEC_PT_BEZIER, static_cast<uint8_t>(k == 4 ? VEC_PT_BEZIER_CLOSE : VEC_PT_BEZIER)});
            }
            auto p = wpgtest::kernelRecord<VecPath>(VEC_KIND_PATH);
            p.points = pts.data();
            p.pointKinds = kinds.data();
            p.pointCount = static_cast<int32_t>(pts.size());
            p.pen = pen;
            p.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_PATH, p);
            break;
        }
        default: {
            // Only indexes with remainder 5 of 6 get here, so this takes 5, 65, 125 and so on: one
            // shape in sixty is text and the other nine of ten in this branch are lines.
            if (index % 60 == 5) {
                std::vector<uint16_t> chars;
                for (char c : std::string("Clipart")) chars.push_back(static_cast<uint16_t>(c));
                // The record is given no length, so this zero has to mark the end of the text.
                chars.push_back(0);
                auto t = wpgtest::kernelRecord<VecText>(VEC_KIND_TEXT);
                t.position = point(cx - r, cy);
                t.text = chars.data();
                t.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
                t.height = r * 0.8;
                t.pen = pen;
                const char* face = "Liberation Sans";
                for (int i = 0; face[i]; ++i) t.font.lfFaceName[i] = static_cast<uint16_t>(face[i]);
                wpgtest::addRecord(drawing, VEC_KIND_TEXT, t);
                break;
            }
            auto l = wpgtest::kernelRecord<VecLine>(VEC_KIND_LINE);
            l.from = point(cx - r, cy - r * uniform(-1, 1));
            l.to = point(cx + r, cy + r * uniform(-1, 1));
            // Lines get a pen of their own, never 0 wide and up to twice the outline range: 1 to 7
            // for a maxSize of 45.
            l.pen = wpgtest::solidPen(colour(), static_cast<int32_t>(uniform(1, maxSize / 6)));
            wpgtest::addRecord(drawing, VEC_KIND_LINE, l);
            break;
        }
        }
    }
};

// Gives a drawing its view for a target of width by height. paintThumbnail calls it again on a
// loaded drawing, to aim it at the size of its bitmap.
void finishDrawing(VectorHandle* drawing, int32_t width, int32_t height) {
    vecResetTransform(drawing, 0, 0);
    vecResetCamera(drawing, 0);
    vecResetView(drawing, 0);
    drawing->viewport = VecRect{0, 0, width, height};
    vecSetPan(drawing, VecIntPoint{0, 0});
}

// N shapes over a 2000 x 2000 picture.
struct ShapeScene {
    // Freed in the destructor, so the scene must remain its single owner: hand out pointers to the
    // drawing, not copies of the scene.
    VectorHandle drawing;
    explicit ShapeScene(int shapes) {
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        // The count is part of the seed (20000 gives 24242), so the larger scene is a different
        // picture and not the smaller one extended.
        ShapeMaker maker(4242u + static_cast<uint32_t>(shapes), kSize, kSize, 6.0, 45.0);
        for (int i = 0; i < shapes; ++i) maker.add(&drawing, i);
        finishDrawing(&drawing, kSize, kSize);
    }
    ~ShapeScene() { vecFreeDrawing(&drawing); }
};

// The drawing onto a white RGB24 surface: vecPaint in bands on `threads`, or
// (threads 0) one replay onto the surface's own context.
double paintOnce(VectorHandle* drawing, cairo_surface_t* surface, int32_t threads) {
    // The white fill covers the previous paint and comes before the clock starts, so repeated
    // calls begin from the same surface at no cost to the result.
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double t = timed([&] {
        // Here 0 is a switch for the single replay; it is not passed on as a thread count.
        if (threads == 0) {
            wpg::vec::paintDrawing(cr, drawing, wpg::vec::drawingView(drawing));
        } else {
            vecSetPaintThreads(threads);
            ImgPaintContext* context = imgCreateCairoPaintContext(cr, kSize, kSize);
            vecPaint(context, drawing, 1);
            imgDeletePaintContext(context);
            vecSetPaintThreads(0);
        }
        // Flushed inside the clock, so that drawing cairo may still hold back is counted too.
        cairo_surface_flush(surface);
    });
    cairo_destroy(cr);
    return t;
}

// Setting 0 selects the default and reading it back gives the actual number. As a side effect, an
// earlier explicit count is lost.
int32_t allCores() {
    vecSetPaintThreads(0);
    return vecGetPaintThreads();
}

void BM_PaintShapes(benchmark::State& state) {
    const int shapes = static_cast<int>(state.range(0));
    const bool full = shapes <= 20000; // the larger scene: 1 and all threads only
    const int repeats = full ? 2 : 1;
    ShapeScene scene(shapes);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    const int32_t cores = allCores();
    // Starting values in seconds, far above a real run, so that the first measurement replaces
    // them.
    double one = 1e9, two = 1e9, all = 1e9, unbanded = 1e9;
    for (auto _ : state) {
        for (int r = 0; r < repeats; ++r) {
            one = std::min(one, paintOnce(&scene.drawing, surface, 1));
            all = std::min(all, paintOnce(&scene.drawing, surface, cores));
            if (full) {
                two = std::min(two, paintOnce(&scene.drawing, surface, 2));
                unbanded = std::min(unbanded, paintOnce(&scene.drawing, surface, 0));
            }
        }
    }
    cairo_surface_destroy(surface);
    state.counters["threads"] = cores;
    state.counters["one_thread_ms"] = one * 1e3;
    state.counters["all_threads_ms"] = all * 1e3;
    state.counters["speedup"] = one / all;
    if (full) {
        state.counters["two_threads_ms"] = two * 1e3;
        state.counters["speedup_two"] = one / two;
        state.counters["one_replay_ms"] = unbanded * 1e3;
        // Above 1 when cutting into bands costs time by itself: 330 ms against 300 ms gives 1.1.
        state.counters["replay_overhead"] = one / unbanded;
    }
}

// A 2000 x 2000 render of 20,000 shapes, as written to a PNG file.
void BM_PngWrite(benchmark::State& state) {
    ShapeScene scene(20000);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    // Painted once only to have pixels to encode; the returned time is dropped.
    paintOnce(&scene.drawing, surface, allCores());
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/wpg-bench-png-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/render.png";
    // Cairo asks for a flush before the pixels of a surface are read directly, as the tool's
    // writer does through image.
    cairo_surface_flush(surface);
    wpgtool::PngImage image;
    // Points into the surface, which therefore has to live until the last write is done.
    image.pixels = cairo_image_surface_get_data(surface);
    image.width = kSize;
    image.height = kSize;
    image.stride = cairo_image_surface_get_stride(surface);
    std::vector<double> cairoTimes, toolTimes;
    size_t cairoBytes = 0, toolBytes = 0;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r) {
            cairoTimes.push_back(timed([&] { cairo_surface_write_to_png(surface, path.c_str()); }));
            // Both writers use the same path, so the size has to be read before the other one
            // overwrites the file.
            cairoBytes = std::filesystem::file_size(path);
            toolTimes.push_back(timed([&] {
                FILE* out = std::fopen(path.c_str(), "wb");
                std::string error;
                wpgtool::writePng(
                    image, [out](const uint8_t* data, size_t n) { return std::fwrite(data, 1, n, out) == n; }, &error);
                // Closing is part of the measured time because it writes out what stdio still
                // buffers; cairo's writer opens and closes its file within its own measurement
                // too.
                std::fclose(out);
            }));
            toolBytes = std::filesystem::file_size(path);
        }
    }
    state.counters["cairo_ms"] = median(cairoTimes) * 1e3;
    state.counters["cairo_file_MB"] = static_cast<double>(cairoBytes) / 1e6;
    state.counters["libpng_ms"] = median(toolTimes) * 1e3;
    state.counters["libpng_file_MB"] = static_cast<double>(toolBytes) / 1e6;
    state.counters["speedup"] = median(cairoTimes) / median(toolTimes);
    cairo_surface_destroy(surface);
    std::filesystem::remove_all(dir);
}

// Clipart-sized pictures written as WPG2 files by fltSave.
struct ClipartFolder {
    std::string dir;
    // Holds only the pictures that were saved, so callers compare its size with the count they
    // asked for to notice a failure. It stays empty when no folder could be made.
    std::vector<std::string> files;

    explicit ClipartFolder(int count) {
        char name[] = "/tmp/wpg-bench-clipart-XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        dir = name;
        for (int i = 0; i < count; ++i) {
            VectorHandle drawing;
            std::memset(&drawing, 0, sizeof drawing);
            vecInitDrawing(&drawing);
            // 4 x 3 inches at 1200 units per inch, 40 to 240 shapes.
            ShapeMaker maker(1000u + static_cast<uint32_t>(i), 4800, 3600, 60, 600);
            // Runs from 40 to 239: picture 0 has 40 shapes, picture 1 has 77, picture 6 has 62. As
            // 37 and 200 share no factor, 200 successive pictures take each count once.
            const int shapes = 40 + (i * 37) % 200;
            for (int k = 0; k < shapes; ++k) maker.add(&drawing, k);
            finishDrawing(&drawing, 480, 360);
            const std::string path = dir + "/clip" + std::to_string(i) + ".wpg";
            if (wpgtest::saveDrawing(&drawing, path) == FLT_SUCCESS) files.push_back(path);
            vecFreeDrawing(&drawing);
        }
    }
    ~ClipartFolder() {
        // An empty dir means mkdtemp failed and there is nothing to delete.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// Looks for the tool in the folder of the running benchmark, found through the /proc link, so the
// current directory does not matter. A link that cannot be read sets error instead of throwing and
// leaves the bare name.
std::string toolPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / "wpg").string();
}

// Waits for the command to end and returns its status, 0 for success. The words reach the shell
// unquoted, so paths in them must hold no spaces or shell characters.
int runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void BM_Batch(benchmark::State& state) {
    ClipartFolder folder(500);
    if (folder.files.size() != 500 || access(toolPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no pictures or no wpg tool");
        return;
    }
    std::string command = toolPath() + " render --width 480 --out-dir " + folder.dir + "/png";
    // All pictures go into one command, so a single process start is spread over 500 files.
    for (const std::string& f : folder.files) command += " " + f;
    double best = 1e9;
    for (auto _ : state) {
        for (int r = 0; r < 2; ++r) {
            // Clears the output before the clock starts, so that both repeats create their files
            // anew.
            std::filesystem::remove_all(folder.dir + "/png");
            best = std::min(best, timed([&] {
                                if (runQuietly(command) != 0) state.SkipWithError("wpg render failed");
                            }));
        }
    }
    state.counters["files"] = static_cast<double>(folder.files.size());
    state.counters["files_per_s"] = static_cast<double>(folder.files.size()) / best;
    state.counters["cores"] = allCores();
}

// fltLoad in load mode 0 at 256 x 192, as a host calls it (the rows kept).
void renderAsHost(const std::string& path) { wpgtest::render(path, 256, 192, 0); }

// Painting a loaded drawing into a 256 x 192 bitmap: vecPaint (bands), or
// one replay onto the bitmap context's cairo_t.
double paintThumbnail(VectorHandle* drawing, bool inBands) {
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    imgCreateBitmap(&bitmap, sizeof bitmap, 1, 256, 192, 24, 1, 0, 1, 0, 0);
    // Set before the clock starts, so only the paint and the handling of its context are measured.
    finishDrawing(drawing, 256, 192);
    const double t = timed([&] {
        ImgPaintContext* context = imgCreatePaintContext(&bitmap);
        if (inBands) {
            vecPaint(context, drawing, 1);
        } else {
            // The cairo_t belongs to the span between imgBeginPaint and imgEndPaint, and the
            // context may go only after that.
            cairo_t* cr = imgBeginPaint(context);
            wpg::vec::paintDrawing(cr, drawing, wpg::vec::drawingView(drawing));
            imgEndPaint(context);
        }
        imgDeletePaintContext(context);
    });
    imgFreeBitmap(&bitmap);
    return t;
}

void BM_Thumbnail(benchmark::State& state) {
    ClipartFolder folder(1);
    if (folder.files.size() != 1) {
        state.SkipWithError("no picture");
        return;
    }
    const std::string& picture = folder.files[0];
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    vecInitDrawing(&drawing);
    // Loaded once, outside the loop: the paint figures leave out reading the file, while
    // renderAsHost reads it each time.
    wpgtest::loadDrawing(picture, &drawing);
    const int32_t cores = allCores();
    std::vector<double> host, hostOne, banded, bandedOne, once, tool;
    const std::string command =
        toolPath() + " render -q --format png --width 256 -o " + folder.dir + "/t.png " + picture;
    const bool haveTool = access(toolPath().c_str(), X_OK) == 0;
    for (auto _ : state) {
        for (int r = 0; r < 100; ++r) {
            // The setting holds for both measurements after it, the full load and the bare paint,
            // until it is changed to 1 and then back to 0.
            vecSetPaintThreads(cores);
            host.push_back(timed([&] { renderAsHost(picture); }));
            banded.push_back(paintThumbnail(&drawing, true));
            vecSetPaintThreads(1);
            hostOne.push_back(timed([&] { renderAsHost(picture); }));
            bandedOne.push_back(paintThumbnail(&drawing, true));
            vecSetPaintThreads(0);
            once.push_back(paintThumbnail(&drawing, false));
        }
        // Apart: a process start disturbs what is measured right after it.
        for (int r = 0; haveTool && r < 100; ++r) tool.push_back(timed([&] { runQuietly(command); }));
    }
    vecFreeDrawing(&drawing);
    state.counters["load_mode0_ms"] = median(host) * 1e3;
    state.counters["load_mode0_one_thread_ms"] = median(hostOne) * 1e3;
    state.counters["paint_bands_ms"] = median(banded) * 1e3;
    state.counters["paint_bands_one_thread_ms"] = median(bandedOne) * 1e3;
    state.counters["paint_one_replay_ms"] = median(once) * 1e3;
    if (haveTool) state.counters["wpg_render_ms"] = median(tool) * 1e3;
}

// The functions repeat their measurements themselves, so one iteration is enough. Argument 20000
// runs all four variants, 100000 only two of them.
BENCHMARK(BM_PaintShapes)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
