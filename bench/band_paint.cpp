// Painting on every core. Each benchmark runs its variants alternately in one
// run and reports the best of its repeats (medians for latencies), so that
// the load of a shared machine hits them alike; the counters carry the
// figures, the real time is the whole run.
//
//   BM_PaintShapes/N     N mixed shapes at 2000 x 2000: bands on 1, 2 and
//                        all threads (speedup = 1 thread / all threads), and
//                        one replay onto one context (replay_overhead =
//                        bands on 1 thread / one replay; _cpu: the same
//                        from the painting thread's CPU time)
//   BM_PngWrite          encoding a 2000 x 2000 render of 20,000 shapes to a
//                        file: cairo's writer and the tool's (libdeflate at
//                        level 1, no row filter), medians of 5
//   BM_PngDeflaters/N    PNG image data (RGB rows, no row filter) of the
//                        same render (0) or of 200 generated clipart
//                        pictures at 480 x 360 (1) compressed whole by zlib
//                        at levels 1-3 and by libdeflate at 1, 2, 3, 4 and
//                        6: CPU time (fastest of 5) and size of each, and
//                        both against zlib at level 1
//   BM_BandsAgainstOnePass/W  the 500 generated clipart pictures at W x
//                        3W/4 in bands on one thread and as one replay:
//                        pictures and bytes that differ, the largest
//                        difference, the bytes within 4 rows of a band edge
//   BM_Batch             wpg render of 500 generated clipart pictures at
//                        480 px into a folder (files/s), cores shared out
//   BM_Thumbnail         a 256-pixel render of a clipart picture, median of
//                        100: load mode 0 as a host calls it, the paint step
//                        alone in bands and as one replay, and the wpg tool
//                        as a thumbnailer runs it (a process per picture)
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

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

#include "generated_pictures.h"
#include "hardening/load_helpers.h"
#include "kernel/vector/band_paint.h"
#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "png_writer.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "support/white_paint.h"
#include "wpg/cairo_paint.h"
#include "wpg/filter.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using namespace benchpictures;

// Builds drawings of pseudo-random shapes from fixed seeds and measures how long they take to
// paint, encode and render. ShapeMaker appends records to a VectorHandle, finishDrawing sets up
// its view, and ShapeScene keeps the result in memory while ClipartFolder saves it as files.
// paintOnce and paintThumbnail return the seconds of one paint; the benchmark functions gather
// such times into minima or medians and publish them as counters. The paint thread count belongs
// to no drawing: it is set through vecSetPaintThreads and shared by whatever paints next, so code
// that changes it puts it back to 0.
constexpr int kSize = 2000;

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
// (threads 0) one replay onto the surface's own context. The wall time, or
// with `cpu` the calling thread's CPU time (for one thread: what the paint
// costs however busy the machine is).
double paintOnce(VectorHandle* drawing, cairo_surface_t* surface, int32_t threads, bool cpu = false) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const auto paint = [&] {
        if (threads == 0) {
            wpg::vec::paintDrawing(cr, drawing, wpg::vec::drawingView(drawing));
        } else {
            vecSetPaintThreads(threads);
            ImgPaintContext* context = imgCreateCairoPaintContext(cr, kSize, kSize);
            vecPaint(context, drawing, 1);
            imgDeletePaintContext(context);
            vecSetPaintThreads(0);
        }
        cairo_surface_flush(surface);
    };
    const double t = cpu ? threadCpuTimed(paint) : timed(paint);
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
    const int repeats = full ? 3 : 1;
    ShapeScene scene(shapes);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    const int32_t cores = allCores();
    double one = 1e9, two = 1e9, all = 1e9, unbanded = 1e9, oneCpu = 1e9, unbandedCpu = 1e9;
    for (auto _ : state) {
        for (int r = 0; r < repeats; ++r) {
            one = std::min(one, paintOnce(&scene.drawing, surface, 1));
            all = std::min(all, paintOnce(&scene.drawing, surface, cores));
            if (full) {
                two = std::min(two, paintOnce(&scene.drawing, surface, 2));
                unbanded = std::min(unbanded, paintOnce(&scene.drawing, surface, 0));
                oneCpu = std::min(oneCpu, paintOnce(&scene.drawing, surface, 1, true));
                unbandedCpu = std::min(unbandedCpu, paintOnce(&scene.drawing, surface, 0, true));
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
        state.counters["replay_overhead"] = one / unbanded;
        state.counters["one_thread_cpu_ms"] = oneCpu * 1e3;
        state.counters["one_replay_cpu_ms"] = unbandedCpu * 1e3;
        state.counters["replay_overhead_cpu"] = oneCpu / unbandedCpu;
    }
}

// A 2000 x 2000 render of 20,000 shapes, as written to a PNG file.
void BM_PngWrite(benchmark::State& state) {
    ShapeScene scene(20000);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    paintOnce(&scene.drawing, surface, allCores());
    char dir[] = "/tmp/wpg-bench-png-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/render.png";
    cairo_surface_flush(surface);
    wpgtool::PngImage image;
    image.pixels = cairo_image_surface_get_data(surface);
    image.width = kSize;
    image.height = kSize;
    image.stride = cairo_image_surface_get_stride(surface);
    std::vector<double> cairoTimes, toolTimes;
    size_t cairoBytes = 0, toolBytes = 0;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r) {
            cairoTimes.push_back(timed([&] { cairo_surface_write_to_png(surface, path.c_str()); }));
            cairoBytes = std::filesystem::file_size(path);
            toolTimes.push_back(timed([&] {
                FILE* out = std::fopen(path.c_str(), "wb");
                std::string error;
                wpgtool::writePng(
                    image, [out](const uint8_t* data, size_t n) { return std::fwrite(data, 1, n, out) == n; }, &error);
                std::fclose(out);
            }));
            toolBytes = std::filesystem::file_size(path);
        }
    }
    state.counters["cairo_ms"] = median(cairoTimes) * 1e3;
    state.counters["cairo_file_MB"] = static_cast<double>(cairoBytes) / 1e6;
    state.counters["tool_ms"] = median(toolTimes) * 1e3;
    state.counters["tool_file_MB"] = static_cast<double>(toolBytes) / 1e6;
    state.counters["speedup"] = median(cairoTimes) / median(toolTimes);
    cairo_surface_destroy(surface);
    std::filesystem::remove_all(dir);
}

// PNG image data of an RGB24 surface: each row a filter byte (none) and
// its RGB bytes, what the encoder compresses.
std::vector<uint8_t> pngImageData(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        out.push_back(0);
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            out.insert(
                out.end(),
                {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8), static_cast<uint8_t>(row[x])});
    }
    return out;
}

// PNG image data to compress: the 2000-pixel render of 20,000 shapes
// (range 0), or 200 of the generated clipart pictures at 480 x 360, what a
// batch encodes (range 1).
std::vector<std::vector<uint8_t>> deflaterInputs(bool clipart) {
    std::vector<std::vector<uint8_t>> inputs;
    if (!clipart) {
        ShapeScene scene(20000);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
        paintOnce(&scene.drawing, surface, allCores());
        inputs.push_back(pngImageData(surface));
        cairo_surface_destroy(surface);
        return inputs;
    }
    ClipartFolder folder(200);
    for (const std::string& path : folder.files) {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        if (wpgtest::loadDrawing(path, &drawing) == FLT_SUCCESS) {
            finishDrawing(&drawing, 480, 360);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 480, 360);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            wpg::vec::paintDrawing(cr, &drawing, wpg::vec::drawingView(&drawing));
            cairo_destroy(cr);
            inputs.push_back(pngImageData(surface));
            cairo_surface_destroy(surface);
        }
        vecFreeDrawing(&drawing);
    }
    return inputs;
}

void BM_PngDeflaters(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> inputs = deflaterInputs(state.range(0) == 1);
    size_t largest = 0;
    for (const auto& input : inputs) largest = std::max(largest, input.size());
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(largest)) + 1024);
    struct Variant {
        std::string name;
        std::function<size_t(const std::vector<uint8_t>&)> run;
    };
    std::vector<Variant> variants;
    for (int level : {1, 2, 3})
        variants.push_back({"zlib" + std::to_string(level), [&, level](const std::vector<uint8_t>& input) {
                                uLongf n = static_cast<uLongf>(out.size());
                                compress2(out.data(), &n, input.data(), static_cast<uLong>(input.size()), level);
                                return static_cast<size_t>(n);
                            }});
    for (int level : {1, 2, 3, 4, 6})
        variants.push_back({"libdeflate" + std::to_string(level), [&, level](const std::vector<uint8_t>& input) {
                                libdeflate_compressor* c = libdeflate_alloc_compressor(level);
                                const size_t n =
                                    libdeflate_zlib_compress(c, input.data(), input.size(), out.data(), out.size());
                                libdeflate_free_compressor(c);
                                return n;
                            }});
    // The same rows through the Sub filter (each byte less the one a pixel
    // to its left), which turns flat colour into runs of zeros, and zlib's
    // run-length strategy, made for such runs.
    std::vector<std::vector<uint8_t>> sub(inputs);
    for (auto& data : sub) {
        const size_t rowBytes = 1 + 3 * static_cast<size_t>(state.range(0) == 1 ? 480 : kSize);
        for (size_t row = 0; row + rowBytes <= data.size(); row += rowBytes) {
            data[row] = 1;
            for (size_t i = rowBytes - 1; i > 3; --i)
                data[row + i] = static_cast<uint8_t>(data[row + i] - data[row + i - 3]);
        }
    }
    const auto zlibStrategy = [&](const std::vector<uint8_t>& input, int level, int strategy) {
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
        z.next_in = const_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        const size_t n = z.total_out;
        deflateEnd(&z);
        return n;
    };
    const size_t plainVariants = variants.size();
    variants.push_back(
        {"sub_zlib1", [&](const std::vector<uint8_t>& input) { return zlibStrategy(input, 1, Z_DEFAULT_STRATEGY); }});
    variants.push_back(
        {"sub_zlib_rle", [&](const std::vector<uint8_t>& input) { return zlibStrategy(input, 1, Z_RLE); }});
    for (int level : {1})
        variants.push_back({"sub_libdeflate" + std::to_string(level), [&, level](const std::vector<uint8_t>& input) {
                                libdeflate_compressor* c = libdeflate_alloc_compressor(level);
                                const size_t n =
                                    libdeflate_zlib_compress(c, input.data(), input.size(), out.data(), out.size());
                                libdeflate_free_compressor(c);
                                return n;
                            }});
    // The thread's CPU time, fastest of 5 over the whole set, variants
    // alternating.
    std::vector<double> times(variants.size(), 1e9);
    std::vector<size_t> sizes(variants.size());
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r)
            for (size_t v = 0; v < variants.size(); ++v) {
                size_t bytes = 0;
                times[v] = std::min(times[v], threadCpuTimed([&] {
                                        const bool filtered =
                                            v >= plainVariants && variants[v].name.rfind("sub_", 0) == 0;
                                        for (const auto& input : filtered ? sub : inputs)
                                            bytes += variants[v].run(input);
                                    }));
                sizes[v] = bytes;
            }
    }
    size_t raw = 0;
    for (const auto& input : inputs) raw += input.size();
    state.counters["pictures"] = static_cast<double>(inputs.size());
    state.counters["raw_MB"] = static_cast<double>(raw) / 1e6;
    for (size_t v = 0; v < variants.size(); ++v) {
        state.counters[variants[v].name + "_ms"] = times[v] * 1e3;
        state.counters[variants[v].name + "_MB"] = static_cast<double>(sizes[v]) / 1e6;
        // Against zlib at level 1, the encoder of the tool before.
        state.counters[variants[v].name + "_size"] = static_cast<double>(sizes[v]) / static_cast<double>(sizes[0]);
        state.counters[variants[v].name + "_speed"] = times[0] / times[v];
    }
}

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

// The 500 generated clipart pictures at W x 3W/4, in bands and as one
// replay: how many pictures differ, in how many bytes, by how much at
// most, and how many of those bytes lie within 4 rows of a band's edge.
// Not a time: the count docs/vector.md gives.
void BM_BandsAgainstOnePass(benchmark::State& state) {
    ClipartFolder folder(500);
    if (folder.files.size() != 500) {
        state.SkipWithError("no pictures");
        return;
    }
    const int32_t w = static_cast<int32_t>(state.range(0)), h = w * 3 / 4;
    const int32_t bandRows = wpg::vec::bandRowsFor(w, h);
    int pictures = 0;
    size_t bytes = 0, nearEdges = 0;
    int largest = 0;
    for (auto _ : state) {
        for (const std::string& path : folder.files) {
            VectorHandle drawing;
            std::memset(&drawing, 0, sizeof drawing);
            vecInitDrawing(&drawing);
            if (wpgtest::loadDrawing(path, &drawing) == FLT_SUCCESS) {
                finishDrawing(&drawing, w, h);
                const std::vector<uint8_t> banded = wpgtest::paintOntoWhite(&drawing, w, h, true, 1);
                const std::vector<uint8_t> once = wpgtest::paintOntoWhite(&drawing, w, h, false);
                const size_t stride = banded.size() / static_cast<size_t>(h);
                size_t differ = 0;
                for (size_t i = 0; i < banded.size(); ++i) {
                    const int d = std::abs(static_cast<int>(banded[i]) - static_cast<int>(once[i]));
                    if (d == 0) continue;
                    ++differ;
                    largest = std::max(largest, d);
                    const int32_t inBand = static_cast<int32_t>(i / stride) % bandRows;
                    nearEdges += inBand < 4 || inBand >= bandRows - 4;
                }
                pictures += differ > 0;
                bytes += differ;
            }
            vecFreeDrawing(&drawing);
        }
    }
    state.counters["pictures"] = static_cast<double>(folder.files.size());
    state.counters["pictures_differing"] = pictures;
    state.counters["bytes_differing"] = static_cast<double>(bytes);
    state.counters["bytes_near_band_edges"] = static_cast<double>(nearEdges);
    state.counters["largest_difference"] = largest;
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

BENCHMARK(BM_PaintShapes)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PngDeflaters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BandsAgainstOnePass)->Arg(1024)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
