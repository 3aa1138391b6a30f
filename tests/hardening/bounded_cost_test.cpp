// Bounded cost: small files that once took gigabytes or minutes render or
// fail at the default budgets, with the peak memory of each measured in a
// child process (its own getrusage, less what it held before the load); a
// budget per load, not per bitmap, on every thread of its own; and the
// painting estimate clamped to what the output can show.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "kernel/vector/paint_budget.h"
#include "support/costly_files.h"
#include "support/kernel_records.h"
#include "wpg/vector.h"

namespace wpgtest {
namespace {

constexpr long kPeakBoundKb = 256 * 1024;

long residentKb() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct ChildRun {
    int32_t result = 0;
    long peakGrowthKb = -1;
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
        ChildRun run;
        run.result = work();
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
    if (name.find("bitmap") != std::string::npos) return FLT_ERR_NO_MEMORY;
    if (name.find("rectangles") != std::string::npos) return FLT_ERR_WORK_LIMIT;
    if (name.find("empty records") != std::string::npos) return FLT_SUCCESS;
    return kRendersOrWorkLimit;
}

TEST(BoundedCost, EveryCostlyFileRendersOrFailsWithinItsMemoryBound) {
    for (const CostlyFile& file : costlyFiles()) {
        SCOPED_TRACE(file.name);
        TempFile on(file.bytes);
        const ChildRun run = inChild([&] { return render(on.path(), 1024, 768).result; });
        ASSERT_GE(run.peakGrowthKb, 0) << "the child did not report";
        EXPECT_LT(run.peakGrowthKb, kPeakBoundKb);
        const int32_t expected = expectedAt1024(file.name);
        if (expected == kRendersOrWorkLimit) {
            EXPECT_TRUE(run.result == FLT_SUCCESS || run.result == FLT_ERR_WORK_LIMIT) << run.result;
        } else {
            EXPECT_EQ(run.result, expected);
        }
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
    EXPECT_EQ(loadAndFree(three.path()), FLT_ERR_NO_MEMORY);
    std::vector<int32_t> results(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = loadAndFree(one.path()); });
    for (std::thread& t : threads) t.join();
    imgSetPixelBudget(previous);
    for (int32_t r : results) EXPECT_EQ(r, FLT_SUCCESS);

    // A caller's account is the one the load charges.
    ImgPixelAccount account{1799, 0};
    ImgPixelAccount* before = imgUsePixelAccount(&account);
    EXPECT_EQ(loadAndFree(one.path()), FLT_ERR_NO_MEMORY);
    account = ImgPixelAccount{1800, 0};
    EXPECT_EQ(loadAndFree(one.path()), FLT_SUCCESS);
    EXPECT_EQ(account.used, 900) << "the decoded raster alone: the drawing keeps it, no copy";
    imgUsePixelAccount(before);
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
    const double work = wpg::vec::estimatePaintWork(&drawing, view, picture, 1e18);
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
    // Hatch lines finer than the device draws cost what the finest drawn do.
    const VecRectangle fine = hatchedSquare(1), finer = hatchedSquare(0);
    EXPECT_EQ(workOf(&fine.header, VEC_KIND_RECTANGLE, 512), workOf(&finer.header, VEC_KIND_RECTANGLE, 512));
    const VecRectangle coarse = hatchedSquare(2000);
    EXPECT_LT(workOf(&coarse.header, VEC_KIND_RECTANGLE, 512), workOf(&fine.header, VEC_KIND_RECTANGLE, 512) / 10);
    // A pen far wider than the picture costs no more than one a little wider.
    VecPolyline line = kernelRecord<VecPolyline>(VEC_KIND_POLYLINE);
    VecPoint points[3] = {point(0, 0), point(10000, 10000), point(10000, 0)};
    line.points = points;
    line.pointCount = 3;
    line.pen = solidPen(0, 40000);
    const int64_t wide = workOf(&line.header, VEC_KIND_POLYLINE, 512);
    line.pen = solidPen(0, 30000000);
    EXPECT_EQ(workOf(&line.header, VEC_KIND_POLYLINE, 512), wide);
    line.pen = solidPen(0, 10);
    EXPECT_LT(workOf(&line.header, VEC_KIND_POLYLINE, 512), wide / 4);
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
