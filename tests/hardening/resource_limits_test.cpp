// A small file must not make the filter take gigabytes or run away: the
// imaging kernel's pixel budget refuses huge bitmaps, whether a file asks
// for them or the host's render size does, and the work of a load grows
// with its records, never faster.
#include <gtest/gtest.h>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "support/alloc_sweep.h"

namespace wpgtest {
namespace {

// Sets the pixel budget for one test and puts the old one back.
class PixelBudget {
public:
    explicit PixelBudget(int64_t pixels) : previous_(imgGetPixelBudget()) { imgSetPixelBudget(pixels); }
    ~PixelBudget() { imgSetPixelBudget(previous_); }

private:
    int64_t previous_;
};

struct Counted {
    int32_t result;
    int64_t allocations;
};

Counted countedLoad(const std::string& path) {
    LiveBlockGuard blocks;
    const int64_t before = imgDebugAllocationCount();
    bool flagsKept = false;
    const int32_t r = loadAndFree(path, &flagsKept);
    EXPECT_TRUE(flagsKept);
    return {r, imgDebugAllocationCount() - before};
}

Counted countedRender(const std::string& path, int32_t width, int32_t height, int32_t* calls = nullptr) {
    LiveBlockGuard blocks;
    const int64_t before = imgDebugAllocationCount();
    const Rendering r = render(path, width, height);
    if (calls) *calls = r.calls;
    return {r.result, imgDebugAllocationCount() - before};
}

Bytes wpg1WithBitmap(const Bytes& bitmapRecordData, uint8_t type = 0x0B) {
    Wpg1Builder b;
    b.start();
    b.record(0x05, ByteWriter().u16(0).u16(0).u16(100).u16(100).bytes);
    b.record(type, bitmapRecordData);
    b.end();
    return b.finish();
}

TEST(ResourceLimits, DefaultPixelBudgetIs2To28) { EXPECT_EQ(imgGetPixelBudget(), int64_t{1} << 28); }

TEST(ResourceLimits, HugeWpg1BitmapFromAFewBytesOfRleFailsCleanly) {
    // 65535 x 65535 pixels announced by a record of 14 bytes.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"type 1, 8 bits", wpg1WithBitmap(wpg1Bitmap1(65535, 65535, 8, {0x00, 0xFF}))},
        {"type 1, 1 bit", wpg1WithBitmap(wpg1Bitmap1(65535, 65535, 1, {0x80, 0xFF, 0x00, 0xFF}))},
        {"type 2, 4 bits", wpg1WithBitmap(wpg1Bitmap2(0, 0, 10, 10, 65535, 65535, 4, {0xFF, 0x11}), 0x14)},
        {"just over the budget", wpg1WithBitmap(wpg1Bitmap1(16385, 16384, 8, {0x00, 0xFF}))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        TempFile file(bytes);
        const Counted load = countedLoad(file.path());
        EXPECT_EQ(load.result, FLT_ERR_PIXEL_BUDGET);
        // Refused before its storage, its row buffer or its reader buffer is
        // asked for: no more allocations than a handful of record blocks.
        EXPECT_LT(load.allocations, 20);
        int32_t calls = -1;
        EXPECT_EQ(countedRender(file.path(), 32, 32, &calls).result, FLT_ERR_PIXEL_BUDGET);
        EXPECT_EQ(calls, 0);
    }
}

// The budget covers every pixel a load creates: a raster of 1000 pixels is
// read only with room for its decoded pixels and the image painting makes
// of them.
TEST(ResourceLimits, TheBudgetIsTheKernelsSettingNotTheFiles) {
    PixelBudget budget(2000);
    const Bytes within = wpg1WithBitmap(wpg1Bitmap1(40, 25, 8, {0x00, 0xFF}));
    const Bytes beyond = wpg1WithBitmap(wpg1Bitmap1(40, 26, 8, {0x00, 0xFF}));
    EXPECT_EQ(countedLoad(TempFile(within).path()).result, FLT_SUCCESS);
    EXPECT_EQ(countedLoad(TempFile(beyond).path()).result, FLT_ERR_PIXEL_BUDGET);

    Wpg2Builder ok, big;
    ok.startWpg().formSettings().record(0x0E, wpg2BitmapData(40, 25)).endWpg();
    big.startWpg().formSettings().record(0x0E, wpg2BitmapData(40, 26)).endWpg();
    EXPECT_EQ(countedLoad(TempFile(ok.finish()).path()).result, FLT_SUCCESS);
    EXPECT_EQ(countedLoad(TempFile(big.finish()).path()).result, FLT_ERR_PIXEL_BUDGET);
}

TEST(ResourceLimits, RenderBeyondTheBudgetIsRefusedBeforeItsPixels) {
    TempFile file(sampleFiles().front().bytes);
    const Counted drawingOnly = countedLoad(file.path());
    ASSERT_EQ(drawingOnly.result, FLT_SUCCESS);

    // A render within the budget allocates the pixels and a row buffer on
    // top of the load; the counter sees them.
    const Counted small = countedRender(file.path(), 8, 8);
    ASSERT_EQ(small.result, FLT_SUCCESS);
    EXPECT_GT(small.allocations, drawingOnly.allocations + 1);

    const struct {
        int32_t width, height;
    } sizes[] = {{65536, 65536}, {16385, 16384}, {1 << 30, 4}, {46341, 46341}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        int32_t calls = -1;
        const Counted huge = countedRender(file.path(), size.width, size.height, &calls);
        EXPECT_EQ(huge.result, FLT_ERR_PIXEL_BUDGET);
        EXPECT_EQ(calls, 0);
        // The load's own blocks and the bitmap record, nothing for pixels.
        EXPECT_LE(huge.allocations, drawingOnly.allocations + 1);
    }
    {
        // A render holds two images of its size: the rendering bitmap and
        // the surface painted into it.
        PixelBudget budget(128);
        EXPECT_EQ(countedRender(file.path(), 8, 8).result, FLT_SUCCESS);
        EXPECT_EQ(countedRender(file.path(), 8, 9).result, FLT_ERR_PIXEL_BUDGET);
    }
    EXPECT_EQ(countedRender(file.path(), -5, 10).result, FLT_ERR_INVALID_PARAMETER);
}

// Many records cost in proportion to their number: at most one block per
// record for records the loop handles, none for WPG1 records it seeks past.
TEST(ResourceLimits, AllocationsGrowWithTheRecordsOnly) {
    auto wpg2Empty = [](int records) {
        Wpg2Builder b;
        b.startWpg().formSettings();
        for (int i = 0; i < records; ++i) b.compactRecord(0x40, {});
        b.endWpg();
        return b.finish();
    };
    const int n = 250000; // a megabyte of 4-byte records
    const Counted none = countedLoad(TempFile(wpg2Empty(0)).path());
    const Counted many = countedLoad(TempFile(wpg2Empty(n)).path());
    ASSERT_EQ(none.result, FLT_SUCCESS);
    ASSERT_EQ(many.result, FLT_SUCCESS);
    EXPECT_LE(many.allocations - none.allocations, n);

    auto wpg1Skipped = [](int records) {
        Wpg1Builder b;
        b.start();
        b.record(0x05, ByteWriter().u16(0).u16(0).u16(5).u16(5).bytes);
        for (int i = 0; i < records; ++i) b.record(0x03, {});
        b.end();
        return b.finish();
    };
    const Counted wpg1None = countedLoad(TempFile(wpg1Skipped(0)).path());
    const Counted wpg1Many = countedLoad(TempFile(wpg1Skipped(500000)).path());
    ASSERT_EQ(wpg1Many.result, FLT_SUCCESS);
    EXPECT_EQ(wpg1Many.allocations, wpg1None.allocations) << "skipped records are passed over unread";

    // Shapes: the same cost for every record, so the count is linear.
    auto wpg2Lines = [](int records) {
        Wpg2Builder b;
        b.startWpg().formSettings();
        for (int i = 0; i < records; ++i) b.record(0x15, wpg2Polyline(0x8000, {0, 0, i % 1000, 5}));
        b.endWpg();
        return b.finish();
    };
    auto wpg1Lines = [](int records) {
        Wpg1Builder b;
        b.start();
        for (int i = 0; i < records; ++i) b.record(0x06, wpg1Points({0, 0, static_cast<uint16_t>(i % 1000), 5}));
        b.end();
        return b.finish();
    };
    for (auto make : {+wpg2Lines, +wpg1Lines}) {
        const int64_t a0 = countedLoad(TempFile(make(0)).path()).allocations;
        const int64_t a1 = countedLoad(TempFile(make(2000)).path()).allocations;
        const int64_t a2 = countedLoad(TempFile(make(4000)).path()).allocations;
        EXPECT_EQ(a2 - a1, a1 - a0);
        EXPECT_LE(a1 - a0, 2000 * 4);
    }
}

} // namespace
} // namespace wpgtest
