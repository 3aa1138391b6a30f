// Bitmaps of the imaging kernel: record checks, the pixel budget, DIB row
// layout, palettes and row copies at every depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/alloc_sweep.h"
#include "wpg/imaging.h"

namespace {

// Drives the bitmap calls on ImgBitmap records owned by the test, and checks the result codes, the
// record's fields and the bytes that come back. Many tests go through create, then write with
// imgPutBitmapRows or imgFillBitmap and read with imgGetBitmapRows or imgGetPixel. Storage hangs
// off the record, so a successful create has to be followed by imgFreeBitmap, done by ScopedBitmap
// or by hand. The pixel budget belongs to the kernel and not to a record, so the test that lowers
// it must put it back.
constexpr int32_t kRecord = static_cast<int32_t>(sizeof(ImgBitmap));

// Frees the bitmap's storage when the test ends, whatever happened.
struct ScopedBitmap {
    // Zeroed, so the pointers are null until create fills the record in.
    ImgBitmap b{};
    ~ScopedBitmap() { imgFreeBitmap(&b); }
};

// Fixes the arguments most tests don't vary: one plane, storage allocated, fill value 0 and both
// resolutions 0. Tests that vary one of those call imgCreateBitmap directly.
int32_t create(ImgBitmap* b, int32_t w, int32_t h, int32_t bpp, int32_t rowOrder = IMG_ROWS_TOP_DOWN) {
    return imgCreateBitmap(b, kRecord, 1, w, h, bpp, 1, 0, rowOrder, 0, 0);
}

struct InitCase {
    int32_t recordSize;
    int32_t width;
    int32_t height;
    int32_t bpp;
    int32_t result;
    // Compared only when the call succeeds. Rows are padded to a multiple of 4 bytes: 33 pixels at
    // 1 bit need 5 bytes and take 8, 3 pixels at 24 bits need 9 and take 12.
    int32_t bytesPerRow;
};

TEST(ImagingBitmaps, InitChecksAndRowSize) {
    // The widths come in pairs around a padding step, such as 32 and 33 at 1 bit. A zero width or
    // height is accepted, a negative one is not. The last two cases have valid arguments and fail
    // on their pixel count alone, 65535 x 65535 being far above 2^28 even at 1 bit.
    const InitCase cases[] = {
        {kRecord, 1, 1, 1, FLT_SUCCESS, 4},
        {kRecord, 32, 2, 1, FLT_SUCCESS, 4},
        {kRecord, 33, 2, 1, FLT_SUCCESS, 8},
        {kRecord, 8, 1, 4, FLT_SUCCESS, 4},
        {kRecord, 9, 1, 4, FLT_SUCCESS, 8},
        {kRecord, 5, 1, 8, FLT_SUCCESS, 8},
        {kRecord, 3, 1, 24, FLT_SUCCESS, 12},
        {kRecord, 4, 1, 24, FLT_SUCCESS, 12},
        {kRecord, 0, 5, 24, FLT_SUCCESS, 0},
        {kRecord, 5, 0, 8, FLT_SUCCESS, 8},
        {kRecord - 1, 4, 4, 24, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord + 4, 4, 4, 24, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, 4, 4, 2, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, 4, 4, 32, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, 4, 4, 0, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, -1, 4, 8, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, 4, -1, 8, FLT_ERR_INVALID_PARAMETER, 0},
        {kRecord, 65535, 65535, 1, FLT_ERR_PIXEL_BUDGET, 0},
        {kRecord, INT32_MAX, 1, 24, FLT_ERR_PIXEL_BUDGET, 0},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordSize << " " << c.width << "x" << c.height << "x" << c.bpp);
        ImgBitmap b;
        // Garbage first, so the null pointers checked below can only come from imgInitBitmap and
        // not from a record that was zero already.
        std::memset(&b, 0x5A, sizeof b);
        ASSERT_EQ(imgInitBitmap(&b, c.recordSize, c.width, c.height, c.bpp), c.result);
        // With a wrong record size the test expects nothing of the contents: the pointers may
        // still be the 0x5A pattern, so they are neither checked nor freed.
        if (c.recordSize != kRecord) continue;
        EXPECT_EQ(b.pixels, nullptr);
        EXPECT_EQ(b.palette, nullptr);
        // Runs for refused dimensions and depths too: as long as the record size was right, a
        // failed init still leaves a record that can be freed.
        EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS) << "an initialised record holds nothing to free";
        if (c.result != FLT_SUCCESS) continue;
        EXPECT_EQ(b.size, kRecord);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.bitsPerPixel, c.bpp);
        EXPECT_EQ(b.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(b.rowOrder, IMG_ROWS_TOP_DOWN);
    }
}

TEST(ImagingBitmaps, PixelBudgetRefusesBeforeAllocating) {
    wpgtest::LiveBlockGuard guard;
    const int64_t before = imgDebugAllocationCount();
    ImgBitmap b{};
    EXPECT_EQ(create(&b, 65535, 65535, 24), FLT_ERR_PIXEL_BUDGET);
    EXPECT_EQ(imgDebugAllocationCount(), before) << "refused before any allocation";
    EXPECT_EQ(b.pixels, nullptr);
    // A record whose creation was refused has no storage, so a row put into it must answer a code
    // instead of being written.
    const uint8_t row[16] = {};
    EXPECT_EQ(imgPutBitmapRows(&b, row, 0, 16), FLT_ERR_INVALID_PARAMETER);

    // Kept to be put back at the end. The checks in between are EXPECT and not ASSERT, so a
    // failing one cannot leave the test early with the small budget still set.
    const int64_t budget = imgGetPixelBudget();
    EXPECT_EQ(budget, int64_t{1} << 28);
    imgSetPixelBudget(100 * 100);
    // The limit is inclusive: 100 x 100 is exactly the 10000 pixels allowed, and 101 x 100 is 100
    // too many.
    EXPECT_EQ(create(&b, 100, 100, 8), FLT_SUCCESS);
    EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS);
    EXPECT_EQ(create(&b, 101, 100, 8), FLT_ERR_PIXEL_BUDGET);
    // Init applies the budget as well, without allocating. The budget counts pixels and not bytes:
    // at 1 bit these 10100 pixels would take only 16 x 101 = 1616 bytes.
    EXPECT_EQ(imgInitBitmap(&b, kRecord, 100, 101, 1), FLT_ERR_PIXEL_BUDGET);
    imgSetPixelBudget(budget);
    EXPECT_EQ(imgGetPixelBudget(), budget);
}

// Every row gets a distinct pattern in, and the same pattern comes out.
class EveryDepth : public ::testing::TestWithParam<int32_t> {};

// 13 pixels leave unused bits or padding bytes in the row at every depth tested. At 24 bits, for
// example, 39 bytes of pixels sit in a row of 40.
TEST_P(EveryDepth, RowsRoundTrip) {
    const int32_t bpp = GetParam();
    wpgtest::LiveBlockGuard guard;
    ScopedBitmap s;
    ASSERT_EQ(create(&s.b, 13, 7, bpp), FLT_SUCCESS);
    ASSERT_NE(s.b.pixels, nullptr);
    EXPECT_EQ(s.b.palette != nullptr, bpp != 24);
    const int32_t row = s.b.bytesPerRow;
    // The output buffer is 4 bytes longer than a row, which leaves room for marker bytes behind
    // it.
    std::vector<uint8_t> zeros(row, 0), in(row), out(row + 4);
    for (int32_t y = 0; y < 7; ++y) {
        // Refilled before each read, so bytes left from an earlier row cannot pass for copied
        // ones.
        std::fill(out.begin(), out.end(), 0xEE);
        ASSERT_EQ(imgGetBitmapRows(&s.b, out.data(), y, row), FLT_SUCCESS);
        EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), out.begin())) << "storage starts zero-filled";
    }
    // All rows are written before any is read back, so a row landing on its neighbour would show.
    // The first bytes run 1, 32, 63 up to 187, different for each row, and padding bytes carry the
    // pattern too.
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t i = 0; i < row; ++i) in[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
        ASSERT_EQ(imgPutBitmapRows(&s.b, in.data(), y, row), FLT_SUCCESS);
    }
    // Rows stay readable while access is held. One access allows one release, so the second
    // release below is refused.
    ASSERT_EQ(imgAccessBitmap(&s.b), FLT_SUCCESS);
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t i = 0; i < row; ++i) in[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
        std::fill(out.begin(), out.end(), 0xEE);
        // A buffer longer than a row gets one row and no more.
        ASSERT_EQ(imgGetBitmapRows(&s.b, out.data(), y, row + 4), FLT_SUCCESS);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin())) << "row " << y;
        EXPECT_EQ(out[row], 0xEE);
    }
    ASSERT_EQ(imgReleaseBitmap(&s.b), FLT_SUCCESS);
    EXPECT_EQ(imgReleaseBitmap(&s.b), FLT_ERR_INVALID_PARAMETER) << "release without access";

    // Short copies touch only their bytes.
    const uint8_t two[2] = {0x11, 0x22};
    ASSERT_EQ(imgPutBitmapRows(&s.b, two, 0, 2), FLT_SUCCESS);
    ASSERT_EQ(imgGetBitmapRows(&s.b, out.data(), 0, row), FLT_SUCCESS);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0x22);
    // Row 0 was written with i * 7 + 1, so byte 2 still holds 15 if the two-byte copy stopped in
    // time.
    EXPECT_EQ(out[2], static_cast<uint8_t>(2 * 7 + 1));

    // Rows run from 0 to 6, so 7 is the first one past the end. INT32_MAX would overflow a 32-bit
    // row offset if it were multiplied before being checked.
    for (int32_t bad : {-1, 7, INT32_MAX}) {
        EXPECT_EQ(imgPutBitmapRows(&s.b, in.data(), bad, row), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(imgGetBitmapRows(&s.b, out.data(), bad, row), FLT_ERR_INVALID_PARAMETER);
    }
    EXPECT_EQ(imgPutBitmapRows(&s.b, nullptr, 0, row), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgGetBitmapRows(&s.b, nullptr, 0, row), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgPutBitmapRows(&s.b, in.data(), 0, -1), FLT_ERR_INVALID_PARAMETER);
}

// Fails the allocations of one create in turn. Each failure must answer FLT_ERR_NO_MEMORY and
// leave both pointers null, even when the pixels were obtained and the palette was not.
TEST_P(EveryDepth, AllocationFailuresLeaveNoStorage) {
    const int32_t bpp = GetParam();
    ImgBitmap b{};
    const int64_t allocations =
        wpgtest::sweepAllocationFailures([&] { return create(&b, 20, 10, bpp); },
                                         [&](int64_t k, int32_t result) {
                                             // Run 0 is the counting run, in which no allocation
                                             // fails.
                                             if (k == 0) {
                                                 EXPECT_EQ(result, FLT_SUCCESS);
                                                 return;
                                             }
                                             EXPECT_EQ(result, FLT_ERR_NO_MEMORY);
                                             EXPECT_EQ(b.pixels, nullptr);
                                             EXPECT_EQ(b.palette, nullptr);
                                             const uint8_t row[64] = {};
                                             EXPECT_EQ(imgPutBitmapRows(&b, row, 0, 64), FLT_ERR_INVALID_PARAMETER);
                                             EXPECT_EQ(imgFillBitmap(&b, 0), FLT_ERR_INVALID_PARAMETER);
                                         },
                                         [&] {
                                             // The counting run's bitmap is freed before the live count.
                                             if (b.pixels) imgFreeBitmap(&b);
                                         });
    // Indexed depths take one block for the pixels and one for the palette; 24 bits has no
    // palette. Another allocation in imgCreateBitmap changes these counts.
    EXPECT_EQ(allocations, bpp == 24 ? 1 : 2);
}

// The four depths imgInitBitmap accepts; 2 and 32 are among those refused in the table above. The
// lambda names the runs Bpp1 to Bpp24.
INSTANTIATE_TEST_SUITE_P(Imaging, EveryDepth, ::testing::Values(1, 4, 8, 24),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param); });

TEST(ImagingBitmaps, FillStoresBlueGreenRed) {
    ScopedBitmap s;
    ASSERT_EQ(create(&s.b, 3, 2, 24), FLT_SUCCESS);
    // At 24 bits the fill value is a colour with red in its low byte, while the stored order is
    // blue, green, red. So 0x123456 below is stored as 0x12, 0x34, 0x56.
    ASSERT_EQ(imgFillBitmap(&s.b, 0x0000FF), FLT_SUCCESS);
    uint8_t row[12];
    ASSERT_EQ(imgGetBitmapRows(&s.b, row, 1, 12), FLT_SUCCESS);
    const uint8_t expected[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(std::memcmp(row, expected, 12), 0) << "red is the third byte; padding stays zero";
    EXPECT_EQ(imgGetPixel(&s.b, 2, 1), 0x0000FFu);
    ASSERT_EQ(imgFillBitmap(&s.b, 0x123456), FLT_SUCCESS);
    ASSERT_EQ(imgGetBitmapRows(&s.b, row, 0, 12), FLT_SUCCESS);
    EXPECT_EQ(row[0], 0x12);
    EXPECT_EQ(row[1], 0x34);
    EXPECT_EQ(row[2], 0x56);
    EXPECT_EQ(imgGetPixel(&s.b, 0, 0), 0x123456u);

    // imgCreateBitmap's fill value is the same colour.
    ScopedBitmap t;
    // A call with its own fill colour, row order and resolutions, to show that each reaches the
    // record or its pixels.
    ASSERT_EQ(imgCreateBitmap(&t.b, kRecord, 1, 2, 2, 24, 1, 0x00FF00, IMG_ROWS_BOTTOM_UP, 300, 200), FLT_SUCCESS);
    EXPECT_EQ(imgGetPixel(&t.b, 1, 1), 0x00FF00u);
    EXPECT_EQ(t.b.rowOrder, IMG_ROWS_BOTTOM_UP);
    EXPECT_EQ(t.b.resolutionX, 300);
    EXPECT_EQ(t.b.resolutionY, 200);
}

// firstByte is the only byte written to the row; pixel0 and pixel1 are the colours then expected
// at x 0 and 1.
struct PackCase {
    int32_t bpp;
    uint8_t firstByte;
    uint32_t pixel0;
    uint32_t pixel1;
};

TEST(ImagingBitmaps, IndexedPixelsPackFromTheHighBitsThroughThePalette) {
    // Palette entry i: blue i, green 0x10 + i, red 0x20 + i.
    uint8_t table[256 * 4];
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = static_cast<uint8_t>(i);
        table[4 * i + 1] = static_cast<uint8_t>(0x10 + i);
        table[4 * i + 2] = static_cast<uint8_t>(0x20 + i);
        table[4 * i + 3] = 0;
    }
    // Builds the value imgGetPixel answers, red lowest: colour(1) is 0x011121. Nothing is cut to a
    // byte here, so the index must stay below 224 or red would spill into green; the largest used
    // is 200.
    auto colour = [](uint32_t i) { return (0x20 + i) | (0x10 + i) << 8 | i << 16; };
    // The leftmost pixel sits in the highest bits: 0x80 sets pixel 0 at 1 bit, and 0x1E at 4 bits
    // is index 1 followed by index 14. At 8 bits the one byte is all of pixel 0, so pixel 1 keeps
    // index 0.
    const PackCase cases[] = {
        {1, 0x80, colour(1), colour(0)},
        {1, 0x40, colour(0), colour(1)},
        {4, 0x1E, colour(1), colour(14)},
        {8, 0xC8, colour(0xC8), colour(0)},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.bpp);
        ScopedBitmap s;
        ASSERT_EQ(create(&s.b, 16, 2, c.bpp), FLT_SUCCESS);
        ASSERT_EQ(imgSetBitmapPalette(&s.b, table, 1 << c.bpp), FLT_SUCCESS);
        EXPECT_EQ(s.b.paletteCount, 1 << c.bpp);
        // Writes row 1 only, so row 0 must still show palette entry 0.
        ASSERT_EQ(imgPutBitmapRows(&s.b, &c.firstByte, 1, 1), FLT_SUCCESS);
        EXPECT_EQ(imgGetPixel(&s.b, 0, 1), c.pixel0);
        EXPECT_EQ(imgGetPixel(&s.b, 1, 1), c.pixel1);
        EXPECT_EQ(imgGetPixel(&s.b, 0, 0), colour(0));
        // x runs from 0 to 15. The answer 0 is also the value of black, so a caller cannot tell
        // the two apart by it.
        EXPECT_EQ(imgGetPixel(&s.b, 16, 0), 0u) << "outside the bitmap";
        EXPECT_EQ(imgGetPixel(&s.b, 0, -1), 0u);
    }
}

TEST(ImagingBitmaps, PaletteDefaultsAndCounts) {
    ScopedBitmap s;
    ASSERT_EQ(create(&s.b, 8, 1, 1), FLT_SUCCESS);
    EXPECT_EQ(s.b.paletteCount, 2);
    // At indexed depths the fill value is a palette index and not a colour, so an index the depth
    // cannot hold is refused.
    ASSERT_EQ(imgFillBitmap(&s.b, 1), FLT_SUCCESS);
    EXPECT_EQ(imgGetPixel(&s.b, 7, 0), 0xFFFFFFu) << "the default 1-bit palette is black, white";
    EXPECT_EQ(imgFillBitmap(&s.b, 2), FLT_ERR_INVALID_PARAMETER) << "no index 2 at 1 bit";

    ScopedBitmap g;
    ASSERT_EQ(create(&g.b, 2, 1, 8), FLT_SUCCESS);
    ASSERT_EQ(imgFillBitmap(&g.b, 0x80), FLT_SUCCESS);
    EXPECT_EQ(imgGetPixel(&g.b, 0, 0), 0x808080u) << "the default 8-bit palette is a grey ramp";

    std::vector<uint8_t> table(300 * 4, 0x33);
    // More entries than 8 bits can index are cut to 256 and the call still succeeds. A negative
    // count is likewise taken as 0, not refused.
    EXPECT_EQ(imgSetBitmapPalette(&g.b, table.data(), 300), FLT_SUCCESS);
    EXPECT_EQ(g.b.paletteCount, 256);
    EXPECT_EQ(imgGetPixel(&g.b, 0, 0), 0x333333u);
    EXPECT_EQ(imgSetBitmapPalette(&g.b, table.data(), 16), FLT_SUCCESS);
    EXPECT_EQ(g.b.paletteCount, 16);
    // The pixel still holds index 0x80, which is 128 and so beyond the 16 entries left.
    EXPECT_EQ(imgGetPixel(&g.b, 0, 0), 0u) << "an index past the palette is black";
    EXPECT_EQ(imgSetBitmapPalette(&g.b, table.data(), -5), FLT_SUCCESS);
    EXPECT_EQ(g.b.paletteCount, 0);
    EXPECT_EQ(imgSetBitmapPalette(&g.b, nullptr, 4), FLT_ERR_INVALID_PARAMETER);
}

TEST(ImagingBitmaps, FreeIsSafeTwiceAndRecordStaysInitialised) {
    wpgtest::LiveBlockGuard guard;
    ImgBitmap b{};
    ASSERT_EQ(create(&b, 10, 10, 8), FLT_SUCCESS);
    EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.palette, nullptr);
    EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS);
    // Freeing drops the storage but keeps the dimensions, which is what lets imgAllocBitmapData
    // make storage again without another init.
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(imgAllocBitmapData(&b, 1), FLT_SUCCESS) << "storage again for the same record";
    EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS);
    ImgBitmap init{};
    ASSERT_EQ(imgCreateBitmap(&init, kRecord, 1, 4, 4, 24, 0, 0, IMG_ROWS_TOP_DOWN, 0, 0), FLT_SUCCESS);
    EXPECT_EQ(init.pixels, nullptr) << "allocate 0 gives no storage";
    EXPECT_EQ(imgFreeBitmap(&init), FLT_SUCCESS);
}

TEST(ImagingBitmaps, RecordsTheKernelCannotTrust) {
    wpgtest::LiveBlockGuard guard;
    const uint8_t row[64] = {};
    uint8_t out[64];
    // Null records and calls with wrong arguments answer codes.
    EXPECT_EQ(imgInitBitmap(nullptr, kRecord, 1, 1, 8), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgAllocBitmapData(nullptr, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgCreateBitmap(nullptr, kRecord, 1, 1, 1, 8, 1, 0, 1, 0, 0), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgFreeBitmap(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgFillBitmap(nullptr, 0), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgSetBitmapPalette(nullptr, row, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgAccessBitmap(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgReleaseBitmap(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgGetBitmapRows(nullptr, out, 0, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgPutBitmapRows(nullptr, row, 0, 1), FLT_ERR_INVALID_PARAMETER);
    // imgGetPixel has no result code to answer, so a null record gives 0 like a point outside the
    // bitmap.
    EXPECT_EQ(imgGetPixel(nullptr, 0, 0), 0u);

    ImgBitmap b{};
    EXPECT_EQ(imgCreateBitmap(&b, kRecord, 2, 4, 4, 24, 1, 0, 1, 0, 0), FLT_ERR_INVALID_PARAMETER) << "planes";
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(imgCreateBitmap(&b, kRecord, 1, 4, 4, 24, 1, 0, 7, 0, 0), FLT_ERR_INVALID_PARAMETER) << "row order";
    EXPECT_EQ(b.pixels, nullptr);

    // A host that enlarges the record after the storage was made cannot
    // make the kernel write past the storage.
    ASSERT_EQ(create(&b, 4, 4, 8), FLT_SUCCESS);
    // The storage holds 4 rows of 4 bytes. Row 999 lies within the height the record now claims,
    // so checking the row against that height alone would let the write through.
    b.height = 1000;
    EXPECT_EQ(imgPutBitmapRows(&b, row, 999, 4), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgFillBitmap(&b, 1), FLT_ERR_INVALID_PARAMETER);
    b.height = 4;
    // 4 pixels at 8 bits need 4 bytes. The height was put back first, so that this field is the
    // only one wrong.
    b.bytesPerRow = 2; // less than the width needs
    EXPECT_EQ(imgGetBitmapRows(&b, out, 0, 4), FLT_ERR_INVALID_PARAMETER);
    b.bytesPerRow = 4;
    b.size = 12;
    EXPECT_EQ(imgFreeBitmap(&b), FLT_ERR_INVALID_PARAMETER) << "a record of another size is left alone";
    // The refused free kept the storage, so the true size has to be restored before the record can
    // be freed.
    b.size = kRecord;
    EXPECT_EQ(imgFreeBitmap(&b), FLT_SUCCESS);
}

} // namespace
