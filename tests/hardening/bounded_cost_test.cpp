// Bounded cost: small files that once took gigabytes or minutes render or
// fail at the default budgets, with the peak memory of each measured in a
// child process (its own getrusage, less what it held before the load); a
// budget per load, not per bitmap, on every thread of its own; and the
// painting estimate clamped to what the output can show.
#include <cairo-pdf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "kernel/vector/band_paint.h"
#include "kernel/vector/paint_budget.h"
#include "kernel/vector/view.h"
#include "support/alloc_sweep.h"
#include "support/costly_files.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "wpg/cairo_paint.h"
#include "wpg/vector.h"

namespace wpgtest {
namespace {

constexpr long kPeakBoundKb = 256 * 1024;
constexpr double kCpuBoundSeconds = 12.0;

long residentKb() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// CPU seconds of the whole process, every thread.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct ChildRun {
    int32_t result = 0;
    long peakGrowthKb = -1;
    double cpuSeconds = -1.0;
};

// Runs `work` in a forked child: its answer and how far its peak resident
// size rose above what it held when it began.
ChildRun inChild(const std::function<int32_t()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long before = residentKb();
        const double cpuBefore = processCpuSeconds();
        ChildRun run;
        run.result = work();
        run.cpuSeconds = processCpuSeconds() - cpuBefore;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        run.peakGrowthKb = usage.ru_maxrss - before;
        const ssize_t wrote = write(fds[1], &run, sizeof run);
        _exit(wrote == static_cast<ssize_t>(sizeof run) ? 0 : 1);
    }
    close(fds[1]);
    ChildRun run;
    if (read(fds[0], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) run = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

// What each costly file must come to at 1024 x 768; -100 accepts a render
// or the work limit (near the limit, which one depends on the estimate).
constexpr int32_t kRendersOrWorkLimit = -100;
int32_t expectedAt1024(const std::string& name) {
    if (name.find("bitmap") != std::string::npos) return FLT_ERR_PIXEL_BUDGET;
    if (name.find("raster") != std::string::npos) return FLT_SUCCESS; // converted once, reduced to the output
    if (name.find("rectangles") != std::string::npos) return FLT_ERR_WORK_LIMIT;
    if (name.find("empty records") != std::string::npos) return FLT_SUCCESS;
    return kRendersOrWorkLimit;
}

// A render of the file in a child, held to the memory and CPU bounds.
ChildRun renderWithinBounds(const CostlyFile& file, int32_t width, int32_t height) {
    TempFile on(file.bytes);
    const ChildRun run = inChild([&] { return render(on.path(), width, height).result; });
    EXPECT_GE(run.peakGrowthKb, 0) << "the child did not report";
    EXPECT_LT(run.peakGrowthKb, kPeakBoundKb);
    // Painting stops at twice the default limit, whatever the estimate said.
    EXPECT_LT(run.cpuSeconds, kCpuBoundSeconds);
    return run;
}

TEST(BoundedCost, EveryCostlyFileRendersOrFailsWithinItsMemoryBound) {
    for (const CostlyFile& file : costlyFiles()) {
        SCOPED_TRACE(file.name);
        const ChildRun run = renderWithinBounds(file, 1024, 768);
        const int32_t expected = expectedAt1024(file.name);
        if (expected == kRendersOrWorkLimit) {
            EXPECT_TRUE(run.result == FLT_SUCCESS || run.result == FLT_ERR_WORK_LIMIT) << run.result;
        } else {
            EXPECT_EQ(run.result, expected);
        }
    }
}

// A thumbnail pays a picture's fixed costs (text laid out, outlines
// walked) whatever its size, so its limit keeps a floor; but that floor
// must leave the backstop within a second of one core, or a 256-pixel
// thumbnail of a long text or a page-wide pen runs for seconds. The work
// unit is about a nanosecond of one core.
TEST(BoundedCost, AThumbnailIsStoppedWithinASecond) {
    const double backstop = 2.0 * static_cast<double>(vecPaintWorkLimitFor(256, 256));
    EXPECT_LT(backstop, 1e9);
    EXPECT_GT(static_cast<double>(vecPaintWorkLimitFor(256, 256)), 0.0);
    EXPECT_LE(vecPaintWorkLimitFor(256, 256), vecPaintWorkLimitFor(1024, 768));
    for (const CostlyFile& file : costlyFiles()) {
        SCOPED_TRACE(file.name);
        renderWithinBounds(file, 256, 256);
    }
}

// Three rasters of 30 x 30 under a budget of 2000 pixels: each is well
// within it, together (with the drawing's copies) they are not. The same
// file loads on eight threads at once under a budget that holds one load,
// so no thread charges another's account.
TEST(BoundedCost, TheBudgetHoldsPerLoadAndPerThread) {
    auto rasters = [](int count) {
        Wpg2Builder b;
        b.startWpg().formSettings();
        for (int i = 0; i < count; ++i)
            b.record(0x1B, wpg2Bitmap(0, 0, 0, 10, 10)).record(0x0E, wpg2BitmapData(30, 30));
        return b.endWpg().finish();
    };
    const int64_t previous = imgGetPixelBudget();
    imgSetPixelBudget(2000);
    TempFile one(rasters(1)), three(rasters(3));
    EXPECT_EQ(loadAndFree(one.path()), FLT_SUCCESS);
    EXPECT_EQ(loadAndFree(three.path()), FLT_ERR_PIXEL_BUDGET);
    std::vector<int32_t> results(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = loadAndFree(one.path()); });
    for (std::thread& t : threads) t.join();
    imgSetPixelBudget(previous);
    for (int32_t r : results) EXPECT_EQ(r, FLT_SUCCESS);

    // A caller's account is the one the load charges.
    ImgPixelAccount account{1799, 0};
    ImgPixelAccount* before = imgUsePixelAccount(&account);
    EXPECT_EQ(loadAndFree(one.path()), FLT_ERR_PIXEL_BUDGET);
    account = ImgPixelAccount{1800, 0};
    EXPECT_EQ(loadAndFree(one.path()), FLT_SUCCESS);
    EXPECT_EQ(account.used, 900) << "the decoded raster alone: the drawing keeps it, no copy";
    imgUsePixelAccount(before);
}

// The rasters of one load hold at most half a byte for each pixel of the
// budget (128 MiB by default): twenty 3000 x 3000 24-bit bitmaps (27 MB
// each) are refused at the fifth, however many pixels the account has
// left, and four load.
TEST(BoundedCost, DecodedRastersAreHeldToTheirBytes) {
    ImgPixelAccount roomy{INT64_MAX / 4, 0};
    ImgPixelAccount* before = imgUsePixelAccount(&roomy);
    TempFile twenty(squareRunLengthBitmaps(20, 3000)), four(squareRunLengthBitmaps(4, 3000));
    EXPECT_EQ(loadAndFree(twenty.path()), FLT_ERR_PIXEL_BUDGET);
    EXPECT_LT(roomy.used, int64_t{5} * 3000 * 3000) << "refused before the fifth is decoded";
    EXPECT_EQ(loadAndFree(four.path()), FLT_SUCCESS);
    imgUsePixelAccount(before);
}

// A drawing loaded to be described holds every raster of both versions'
// readers at its size, with none of its pixels: twenty 3000 x 3000 bitmaps
// load under an account of a thousand pixels, and the drawing is neither
// painted nor saved.
TEST(BoundedCost, ADescribedLoadDecodesNoRaster) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t rasters;
        int32_t side;
    };
    const Case cases[] = {
        {"WPG2", squareRunLengthBitmaps(20, 3000), 20, 3000},
        {"WPG1", wpg1RunLengthBitmap(6000), 1, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile on(c.bytes);
        LiveBlockGuard guard;
        VectorHandle drawing{};
        ASSERT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
        ASSERT_EQ(vecKeepRasterSizesOnly(&drawing), FLT_SUCCESS);
        ImgPixelAccount account{1000, 0};
        ImgPixelAccount* before = imgUsePixelAccount(&account);
        EXPECT_EQ(loadDrawing(on.path(), &drawing), FLT_SUCCESS);
        imgUsePixelAccount(before);
        EXPECT_EQ(account.used, 0);
        struct Count {
            int32_t rasters = 0;
            int32_t side = 0;
        } count;
        vecEnumObjects(
            &drawing,
            [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
                auto* found = static_cast<Count*>(user);
                if (object->kind != VEC_KIND_RASTER) return FLT_SUCCESS;
                ++found->rasters;
                found->side = reinterpret_cast<const VecRaster*>(object)->bitmap.width;
                return FLT_SUCCESS;
            },
            &count, 0);
        EXPECT_EQ(count.rasters, c.rasters);
        EXPECT_EQ(count.side, c.side);
        TempFile saved(Bytes{});
        EXPECT_EQ(saveDrawing(&drawing, saved.path()), FLT_ERR_INVALID_PARAMETER);
        vecFreeDrawing(&drawing);
    }
}

// The estimate for one object on a 512-pixel picture of 10000 world units,
// under a fixed view (the drawing's own extent grows with its pen).
int64_t workOf(const VecObjectHeader* object, int32_t kind, int32_t size) {
    VectorHandle drawing{};
    vecInitDrawing(&drawing);
    EXPECT_EQ(vecAddObject(&drawing, 0, kind, object, nullptr), FLT_SUCCESS);
    wpg::vec::ViewTransform view;
    view.scale = size / 10000.0;
    view.offsetX = 0.0;
    view.offsetY = size;
    const wpg::vec::PictureBox picture{0.0, 0.0, static_cast<double>(size), static_cast<double>(size)};
    const double work = wpg::vec::estimatePaintWork(&drawing, view, picture);
    vecFreeDrawing(&drawing);
    return static_cast<int64_t>(work);
}

VecRectangle hatchedSquare(int32_t spacing) {
    VecRectangle r = kernelRecord<VecRectangle>(VEC_KIND_RECTANGLE);
    r.cornerA = point(0, 0);
    r.cornerB = point(10000, 10000);
    r.pen = noPen();
    r.brush = makeBrush(VEC_BRUSH_HATCHED, 0);
    r.brush.brushType = VEC_BRUSH_TYPE_HATCHED;
    r.brush.lineSpacing = spacing;
    r.brush.lineAngle = 45.0;
    return r;
}

TEST(BoundedCost, EstimateIsClampedToWhatTheOutputShows) {
    // Hatch lines no further apart than a pixel are painted as one fill,
    // and cost what it does however fine they are; lines two pixels apart
    // are drawn, and cost many times what lines a hundred pixels apart do.
    const VecRectangle fine = hatchedSquare(1), finer = hatchedSquare(0);
    const int64_t asFill = workOf(&fine.header, VEC_KIND_RECTANGLE, 512);
    EXPECT_EQ(asFill, workOf(&finer.header, VEC_KIND_RECTANGLE, 512));
    const VecRectangle close = hatchedSquare(40), coarse = hatchedSquare(2000);
    const int64_t lines = workOf(&close.header, VEC_KIND_RECTANGLE, 512);
    EXPECT_LT(workOf(&coarse.header, VEC_KIND_RECTANGLE, 512), lines / 10);
    EXPECT_LT(asFill, lines / 10);
    // A pen far wider than the picture costs no more than one a little wider.
    VecPolyline line = kernelRecord<VecPolyline>(VEC_KIND_POLYLINE);
    VecPoint points[3] = {point(0, 0), point(10000, 10000), point(10000, 0)};
    line.points = points;
    line.pointCount = 3;
    line.pen = solidPen(0, 40000);
    const int64_t wide = workOf(&line.header, VEC_KIND_POLYLINE, 512);
    line.pen = solidPen(0, 30000000);
    EXPECT_EQ(workOf(&line.header, VEC_KIND_POLYLINE, 512), wide);
    // Measured, a pen wider than the picture costs about what a thin one
    // does (cairo clips its sides away); only its pixels come on top.
    line.pen = solidPen(0, 10);
    EXPECT_LT(workOf(&line.header, VEC_KIND_POLYLINE, 512), wide);
}

// The painting estimate of a picture drawn at 1024 x 768.
double estimatedWorkAt1024(const Bytes& picture) {
    TempFile file(picture);
    VectorHandle drawing{};
    vecInitDrawing(&drawing);
    EXPECT_EQ(loadDrawing(file.path(), &drawing), FLT_SUCCESS);
    drawing.viewport = VecRect{0, 0, 1024, 768};
    vecResetView(&drawing, 0);
    const int64_t w = vecEstimatePaintWork(&drawing, 1024, 768);
    vecFreeDrawing(&drawing);
    return static_cast<double>(w);
}

// A long outline crossing itself everywhere costs with the square of its
// length; the estimate follows it.
TEST(BoundedCost, EstimateGrowsWithTheCrossingsOfLongOutlines) {
    auto work = [](int points) { return estimatedWorkAt1024(randomOutlines(1, points, false, 3)); };
    const double small = work(2000), large = work(32000);
    EXPECT_GT(large, 20.0 * small) << "sixteen times the points, more than sixteen times the work";
    EXPECT_GT(large, 1.5 * static_cast<double>(vecPaintWorkLimitFor(1024, 768))) << "refused before painting";
}

// A text line is filled as one path whose glyphs beside the output stay in
// every row it crosses: a long line costs far more per glyph than a short
// one, and sixteen lines of 65,000 characters (a minute of painting) are
// refused before painting.
TEST(BoundedCost, EstimateGrowsFasterThanALongTextLine) {
    auto work = [](int count, int characters) { return estimatedWorkAt1024(longTexts(count, characters)); };
    const double shorter = work(1, 6000), longer = work(1, 60000);
    EXPECT_GT(longer, 20.0 * shorter) << "ten times the characters, more than ten times the work";
    EXPECT_GT(work(16, 65000), 1.5 * static_cast<double>(vecPaintWorkLimitFor(1024, 768))) << "refused before painting";
}

struct LoadedDrawing {
    VectorHandle handle{};
    explicit LoadedDrawing(const Bytes& bytes) {
        vecInitDrawing(&handle);
        TempFile file(bytes);
        loaded = loadDrawing(file.path(), &handle);
    }
    ~LoadedDrawing() { vecFreeDrawing(&handle); }
    int32_t loaded = 0;
};

// Whatever the estimate said, painting stops once the CPU time really spent
// on it passes the meter's bound: on one thread and on several (each band
// sees the others' work), on an image and on a PDF surface. Long outlines
// are painted in strips, so the one object does not run on past the bound.
TEST(BoundedCost, PaintingStopsOnceTheWorkSpentPassesTheBound) {
    struct Case {
        const char* name;
        Bytes file;
        bool pdf;
        int32_t threads;
    };
    // Each would take seconds to paint in full.
    const Case cases[] = {
        {"16000 random points, one thread", randomOutlines(1, 16000, false, 3), false, 1},
        {"16000 random points, four threads", randomOutlines(1, 16000, false, 3), false, 4},
        {"1000 hatched pages as PDF", hatchedRectangles(1000), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveBlockGuard blocks;
        LoadedDrawing drawing(c.file);
        ASSERT_EQ(drawing.loaded, FLT_SUCCESS);
        drawing.handle.viewport = VecRect{0, 0, 1024, 768};
        vecResetView(&drawing.handle, 0);
        cairo_surface_t* surface = c.pdf ? cairo_pdf_surface_create(nullptr, 1024, 768)
                                         : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
        cairo_t* cr = cairo_create(surface);
        vecSetPaintThreads(c.threads);
        wpg::vec::WorkMeter meter(1.0e7); // 10 ms
        const double before = processCpuSeconds();
        const int32_t result = wpg::vec::paintOnto(cr, &drawing.handle, wpg::vec::drawingView(&drawing.handle), &meter);
        const double spent = processCpuSeconds() - before;
        vecSetPaintThreads(0);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        EXPECT_EQ(result, FLT_ERR_WORK_LIMIT);
        EXPECT_GE(meter.spent(), 1.0e7);
        EXPECT_LT(spent, 1.0) << "stopped within a wide margin of 10 ms";
    }
}

// A limit the refusal suggests lets the same picture through.
TEST(BoundedCost, TheWorkARefusalSuggestsIsEnough) {
    TempFile hatched(hatchedRectangles(20));
    const int64_t previous = vecSetPaintWorkLimit(1000);
    EXPECT_EQ(render(hatched.path(), 256, 256).result, FLT_ERR_WORK_LIMIT);
    const int64_t needed = vecPaintWorkNeeded();
    EXPECT_GT(needed, 1000);
    vecSetPaintWorkLimit(needed);
    EXPECT_EQ(render(hatched.path(), 256, 256).result, FLT_SUCCESS);
    EXPECT_EQ(vecPaintWorkNeeded(), 0) << "not refused";
    vecSetPaintWorkLimit(previous);
}

// Pictures like the two real clipart ones with pens 18 inches wide are
// cheap to paint and are painted at the default size and limit.
TEST(BoundedCost, WidePenClipartPaintsAtTheDefaultSize) {
    TempFile file(widePenClipart());
    const Rendering r = render(file.path(), 1024, 768);
    EXPECT_EQ(r.result, FLT_SUCCESS);
    EXPECT_EQ(r.calls, 768);
}

// A raster much larger than it shows is converted once, reduced to about
// twice its device size, for every band and thread: it is charged once, the
// same whatever the threads, and it still shows where and in the colours it
// should.
TEST(BoundedCost, RastersAreConvertedOnceAndReducedToTheOutput) {
    constexpr int32_t kSide = 2000, kOut = 256;
    VectorHandle drawing{};
    vecInitDrawing(&drawing);
    ImgBitmap bitmap;
    ASSERT_EQ(imgInitBitmap(&bitmap, sizeof bitmap, kSide, kSide, 24), FLT_SUCCESS);
    ASSERT_EQ(imgAllocBitmapData(&bitmap, 1), FLT_SUCCESS);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = bitmap.pixels + static_cast<size_t>(y) * bitmap.bytesPerRow + 3 * x;
            // Stored blue, green, red: the left half red, the right half grey.
            const bool left = x < kSide / 2;
            p[0] = left ? 0 : 77;
            p[1] = left ? 0 : 150;
            p[2] = left ? 255 : 200;
        }
    auto raster = kernelRecord<VecRaster>(VEC_KIND_RASTER);
    raster.cornerA = point(0, 0);
    raster.cornerB = point(1000, 1000);
    raster.bitmap = bitmap;
    ASSERT_EQ(vecAddObject(&drawing, 0, VEC_KIND_RASTER, &raster.header, nullptr), FLT_SUCCESS);
    imgFreeBitmap(&bitmap);
    drawing.viewport = VecRect{0, 0, kOut, kOut};
    vecResetView(&drawing, 0);
    std::vector<int64_t> charged;
    for (int32_t threads : {1, 8}) {
        SCOPED_TRACE(threads);
        LiveBlockGuard blocks;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kOut, kOut);
        cairo_t* cr = cairo_create(surface);
        ImgPixelAccount account{INT64_MAX, 0};
        ImgPixelAccount* previous = imgUsePixelAccount(&account);
        vecSetPaintThreads(threads);
        // Bands of 16 rows: sixteen of them, each meeting the raster.
        const int32_t painted = wpg::vec::paintInBands(cr, &drawing, wpg::vec::drawingView(&drawing), threads, 16);
        vecSetPaintThreads(0);
        imgUsePixelAccount(previous);
        EXPECT_EQ(painted, FLT_SUCCESS);
        charged.push_back(account.used);
        EXPECT_LT(account.used, int64_t{kSide} * kSide / 8) << "reduced before it is converted";
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto pixel = [&](int x, int y) {
            const uint8_t* p = data + y * stride + 4 * x;
            return std::vector<int>{p[2], p[1], p[0]};
        };
        EXPECT_EQ(pixel(kOut / 4, kOut / 2), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(pixel(3 * kOut / 4, kOut / 2), (std::vector<int>{200, 150, 77}));
        // The edge between the halves stays in the middle.
        EXPECT_EQ(pixel(kOut / 2 - 3, kOut / 2), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(pixel(kOut / 2 + 2, kOut / 2), (std::vector<int>{200, 150, 77}));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    EXPECT_EQ(charged[0], charged[1]) << "one conversion, whatever the threads";
    EXPECT_GT(charged[0], 0);
    vecFreeDrawing(&drawing);
}

// Dashes finer than a pixel are painted as their tone, within 2/255 of
// cairo painting every dash, and cost what a solid line costs.
TEST(BoundedCost, DashesFinerThanAPixelPaintAsTheirTone) {
    constexpr int kSide = 200;
    const wpg::vec::ViewTransform view{kSide / 10000.0, 0.0, static_cast<double>(kSide)};
    // 200 units wide (4 pixels), dashes of 12.5 units on and off: 0.5 pixels.
    VecPolyline line = kernelRecord<VecPolyline>(VEC_KIND_POLYLINE);
    VecPoint points[2] = {point(0, 5000), point(10000, 5000)};
    line.points = points;
    line.pointCount = 2;
    line.pen = solidPen(0, 200);
    line.pen.dashCount = 2;
    line.pen.dash[0] = line.pen.dash[1] = 12.5f;
    VectorHandle drawing{};
    vecInitDrawing(&drawing);
    ASSERT_EQ(vecAddObject(&drawing, 0, VEC_KIND_POLYLINE, &line.header, nullptr), FLT_SUCCESS);
    auto whiteSurface = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        return surface;
    };
    cairo_surface_t* ours = whiteSurface();
    cairo_t* cr = cairo_create(ours);
    EXPECT_EQ(wpg::vec::paintDrawing(cr, &drawing, view), FLT_SUCCESS);
    cairo_destroy(cr);
    // Every dash, as cairo paints it.
    cairo_surface_t* exact = whiteSurface();
    cr = cairo_create(exact);
    const double dashes[2] = {0.25, 0.25};
    cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_set_line_width(cr, 4.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 0, kSide / 2.0);
    cairo_line_to(cr, kSide, kSide / 2.0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(ours);
    cairo_surface_flush(exact);
    int worst = 0, inked = 0;
    const uint8_t* a = cairo_image_surface_get_data(ours);
    const uint8_t* b = cairo_image_surface_get_data(exact);
    for (int i = 0; i < cairo_image_surface_get_stride(ours) * kSide; ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        inked += b[i] < 200;
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(inked, 3 * kSide) << "the reference shows the line";
    cairo_surface_destroy(ours);
    cairo_surface_destroy(exact);
    // The estimate counts no dash pieces: about what the solid line costs.
    const int64_t toned = workOf(&line.header, VEC_KIND_POLYLINE, kSide);
    line.pen.dashCount = 0;
    EXPECT_LT(toned, 2 * workOf(&line.header, VEC_KIND_POLYLINE, kSide));
    vecFreeDrawing(&drawing);
}

// An output within the pixel budget but longer than any surface painted
// into can be is refused as such before anything is held (over the budget
// it is refused for its pixels); the longest one is painted.
TEST(BoundedCost, AnOutputLongerThanASurfaceIsRefusedAsTooLarge) {
    TempFile file(solidRectangles(1));
    struct Case {
        int32_t width, height;
        int32_t result;
    };
    const Case cases[] = {
        {IMG_MAX_PAINT_SIDE + 1, 8, FLT_ERR_PAGE_TOO_LARGE},
        {8, 40000, FLT_ERR_PAGE_TOO_LARGE},
        {IMG_MAX_PAINT_SIDE, 8, FLT_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LiveBlockGuard blocks;
        const Rendering r = render(file.path(), c.width, c.height);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.calls, c.result == FLT_SUCCESS ? c.height : 0);
    }
    EXPECT_STREQ(wpg::describeResult(FLT_ERR_PAGE_TOO_LARGE).name, "FLT_ERR_PAGE_TOO_LARGE");
}

TEST(BoundedCost, OverTheWorkLimitNothingIsPaintedAndTheLoadSaysSo) {
    TempFile hatched(hatchedRectangles(20));
    EXPECT_EQ(render(hatched.path(), 256, 256).result, FLT_SUCCESS);
    const int64_t previous = vecSetPaintWorkLimit(1000);
    const Rendering refused = render(hatched.path(), 256, 256);
    vecSetPaintWorkLimit(previous);
    EXPECT_EQ(refused.result, FLT_ERR_WORK_LIMIT);
    EXPECT_EQ(refused.calls, 0);
    // Every sample picture stays far below the default.
    for (const SampleFile& sample : sampleFiles()) {
        SCOPED_TRACE(sample.name);
        TempFile file(sample.bytes);
        EXPECT_EQ(render(file.path(), 1024, 768).result, FLT_SUCCESS);
    }
    EXPECT_STREQ(wpg::describeResult(FLT_ERR_WORK_LIMIT).name, "FLT_ERR_WORK_LIMIT");
}

} // namespace
} // namespace wpgtest
