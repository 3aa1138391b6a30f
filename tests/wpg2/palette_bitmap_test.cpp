// Color Palette and Bitmap Data records: indexed formats, 24-bit pixels,
// and the run-length code WordPerfect's bitmaps use.
#include <gtest/gtest.h>

#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "support/load_sweep.h"
#include "wpg2/real_files_fixtures.h"

namespace wpgtest {
namespace {

// A Bitmap record over (0, 0)-(w, h), an optional Color Palette, and the
// Bitmap Data.
Bytes bitmapFile(int16_t w, int16_t h, uint8_t format, uint8_t compression, const Bytes& stream,
                 const Bytes& palette = {}) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    // The last argument counts the records that belong to the Bitmap record: the Bitmap Data
    // alone, or the palette and the data. It must match the records written next, and the palette
    // goes ahead of the pixels that index it.
    b.record(0x1B, bitmapPlacement(0, 0, w, h), 0x04, palette.empty() ? 1 : 2);
    if (!palette.empty()) b.record(0x0C, palette);
    b.record(0x0E, pixelData(w, h, format, compression, stream));
    b.endWpg();
    return b.finish();
}

// The stored picture as colours 0x00BBGGRR, row 0 at the top.
std::vector<std::vector<uint32_t>> pixelsOf(const LoadedDrawing& d) {
    const ImgBitmap& b = d.as<VecRaster>(0, VEC_KIND_RASTER).bitmap;
    // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(b.bitsPerPixel, 24);
    std::vector<std::vector<uint32_t>> rows;
    for (int32_t y = 0; y < b.height; ++y) {
        rows.emplace_back();
        for (int32_t x = 0; x < b.width; ++x) rows.back().push_back(imgGetPixel(&b, x, y) & 0xFFFFFF);
    }
    return rows;
}

// An 8-bit grey palette: index i is (i, i, i), so a pixel's colour shows
// its decoded byte.
Bytes greys() {
    std::vector<uint32_t> rgb;
    // The factor copies i into all three colour bytes, 200 giving 0xC8C8C8, so the order of red
    // and blue does not matter.
    for (uint32_t i = 0; i < 256; ++i) rgb.push_back(i * 0x010101u);
    return paletteData(0, rgb);
}

// All rows joined, as the decoded bytes they show.
std::vector<uint8_t> decodedBytes(const LoadedDrawing& d) {
    std::vector<uint8_t> out;
    for (const auto& row : pixelsOf(d))
        for (uint32_t c : row) out.push_back(static_cast<uint8_t>(c & 0xFF));
    // The low byte is red; it equals the decoded byte only with the greys() palette.
    return out;
}

std::vector<uint8_t> repeat(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// As the streams use them, a code n below 0x7D brings n + 1 literal units and 0x80 + n repeats the
// next unit n + 1 times. The codes from 0x7D up take a byte m: 0x7D sets the unit to m bytes, 0x7F
// gives m + 1 zeros, 0xFD m + 1 more of the latest run, 0xFE repeats the row above m + 1 times and
// 0xFF gives m + 1 bytes of 0xFF. 0x7E stands alone and makes the next row an XOR row.
TEST(RunLength, Codes) {
    struct Case {
        const char* name;
        int16_t w, h;
        Bytes stream;
        std::vector<uint8_t> bytes; // every decoded byte, row after row
    };
    // In the second case 0xFB gives 124 bytes of 0x06, 0xFD 0xFF 256 more and 0xFD 0x20 another
    // 33: 413 of the 500, the rest staying 0. In the XOR case the second row's 00 01 0D 01 over AB
    // AB A6 AB gives AB AA AB AA. A literal does not replace the latest run, so 0xFD after 0x7F
    // and a literal still gives zeros.
    const Case cases[] = {
        {"runs and literals across row ends",
         9,
         3,
         {0x7d, 0x01, 0x81, 0xad, 0x01, 0x8f, 0xad, 0x82, 0x8f, 0x02, 0xad, 0x8f, 0xad, 0x90, 0x8f},
         {0xAD, 0xAD, 0x8F, 0xAD, 0x8F, 0x8F, 0x8F, 0xAD, 0x8F, 0xAD, 0x8F, 0x8F, 0x8F, 0x8F,
          0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F, 0x8F}},
        {"more of the latest run; a short stream leaves black rows",
         100,
         5,
         {0xfb, 0x06, 0xfd, 0xff, 0xfd, 0x20},
         repeat(413, 0x06) + repeat(87, 0x00)},
        {"0xFF runs and a row repeat", 230, 3, {0xff, 0xe5, 0xfe, 0x00}, repeat(460, 0xFF) + repeat(230, 0x00)},
        {"XOR row: each byte with the one above",
         4,
         2,
         {0x03, 0xab, 0xab, 0xa6, 0xab, 0x7e, 0x03, 0x00, 0x01, 0x0d, 0x01},
         {0xAB, 0xAB, 0xA6, 0xAB, 0xAB, 0xAA, 0xAB, 0xAA}},
        {"0x7F in an XOR row keeps the row above; the XOR lasts one row",
         3,
         3,
         {0x02, 0x10, 0x20, 0x30, 0x7e, 0x7f, 0x01, 0x00, 0x01, 0x7f, 0x02},
         {0x10, 0x20, 0x30, 0x10, 0x20, 0x31, 0x00, 0x00, 0x00}},
        {"0x7F zeros, then more of them after a literal",
         4,
         2,
         {0x81, 0x05, 0x7f, 0x00, 0x00, 0x09, 0xfd, 0x03},
         {0x05, 0x05, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00}},
        {"0xFD before any run gives zeros", 2, 1, {0xfd, 0x01}, {0x00, 0x00}},
        {"row repeat of several rows", 2, 4, {0x01, 0x04, 0x05, 0xfe, 0x02}, {4, 5, 4, 5, 4, 5, 4, 5}},
        {"a repeat before any row gives black rows", 2, 2, {0xfe, 0x00, 0x81, 0x07}, {0, 0, 7, 7}},
        {"a run past the picture is cut", 2, 1, {0xff, 0x09, 0x81, 0x01}, {0xFF, 0xFF}},
        {"a literal cut by the record keeps what is there", 4, 1, {0x03, 0x01, 0x02}, {1, 2, 0, 0}},
        {"a unit of two bytes", 4, 1, {0x7d, 0x02, 0x81, 0x01, 0x02}, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the drawing, the guard is destroyed after it, so the drawing has let go
        // of its memory by then.
        LiveBlockGuard guard;
        LoadedDrawing d(bitmapFile(c.w, c.h, 4, 1, c.stream, greys()));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(decodedBytes(d), c.bytes);
    }
}

TEST(RunLength, TwentyFourBitUnits) {
    LoadedDrawing d(bitmapFile(2, 1, 8, 1, {0x7d, 0x03, 0x81, 0x11, 0x22, 0x33}));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(pixelsOf(d), (std::vector<std::vector<uint32_t>>{{0x332211, 0x332211}}));
    // Without a unit code the unit of 24-bit pixels is three bytes.
    LoadedDrawing plain(bitmapFile(3, 1, 8, 1, {0x82, 0x01, 0x02, 0x03}));
    ASSERT_EQ(plain.result(), FLT_SUCCESS);
    // One-byte units would read 0x82 0x01 as three bytes of 0x01 and take 0x02 for the next code.
    EXPECT_EQ(pixelsOf(plain), (std::vector<std::vector<uint32_t>>{{0x030201, 0x030201, 0x030201}}));
}

TEST(IndexedPixels, PackingOfEachDepth) {
    const uint32_t k = 0x000000, wh = 0xFFFFFF;
    struct Case {
        const char* name;
        int16_t w, h;
        uint8_t format;
        Bytes pixels;
        Bytes palette;
        // Palettes are written as 0xRRGGBB but rows are compared as 0x00BBGGRR, so 0x112233 is
        // expected as 0x332211.
        std::vector<std::vector<uint32_t>> rows;
    };
    // The highest bits hold the leftmost pixel: at 2 bits 0x1B is 0, 1, 2, 3. Ten 1-bit pixels
    // take two bytes, and the six bits left over are skipped. The first argument of paletteData is
    // the index of its first colour, so with 1 the 4-bit pixels 1, 2, 3 take all three colours. An
    // entry past 255 does not wrap round: pixel 0 stays black.
    const Case cases[] = {
        {"1 bit without a palette: black and white, rows on fresh bytes",
         10,
         2,
         1,
         {0xB0, 0x40, 0xFF, 0xC0},
         {},
         {{wh, k, wh, wh, k, k, k, k, k, wh}, {wh, wh, wh, wh, wh, wh, wh, wh, wh, wh}}},
        {"2 bits",
         5,
         1,
         2,
         {0x1B, 0xC0},
         paletteData(0, {0x100000, 0x200000, 0x300000, 0x400000}),
         {{0x000010, 0x000020, 0x000030, 0x000040, 0x000040}}},
        {"4 bits",
         3,
         1,
         3,
         {0x12, 0x30},
         paletteData(1, {0x0000AA, 0x0000BB, 0x0000CC}),
         {{0xAA0000, 0xBB0000, 0xCC0000}}},
        {"8 bits, a palette from index 200; unset entries are black",
         3,
         1,
         4,
         {200, 201, 5},
         paletteData(200, {0x112233, 0x445566}),
         {{0x332211, 0x665544, 0x000000}}},
        {"palette entries past 255 are dropped",
         2,
         1,
         4,
         {255, 0},
         paletteData(255, {0x0A0B0C, 0x0D0E0F}),
         {{0x0C0B0A, 0x000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(bitmapFile(c.w, c.h, c.format, 0, c.pixels, c.palette));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(pixelsOf(d), c.rows);
    }
    // The same packing through the run-length code.
    LoadedDrawing rle(bitmapFile(10, 2, 1, 1, {0x01, 0xB0, 0x40, 0xfe, 0x00}));
    ASSERT_EQ(rle.result(), FLT_SUCCESS);
    // The literal fills the two packed bytes of row 0 and 0xFE 0x00 repeats them, so row 1 must
    // unpack to the same pixels.
    EXPECT_EQ(pixelsOf(rle)[1], (std::vector<uint32_t>{wh, k, wh, wh, k, k, k, k, k, wh}));
}

TEST(IndexedPixels, RefusedAndLimitedRecords) {
    {
        // The palette announces two entries from index 0 but brings four bytes, too few even at
        // three bytes a colour.
        LoadedDrawing d(bitmapFile(2, 1, 4, 0, {0, 0}, Bytes{0x00, 0x00, 0x02, 0x00, 1, 2, 3, 4}));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT) << "a palette shorter than its entries";
    }
    // The budget outlives this test, so the old value is put back at the end. The checks in
    // between are EXPECTs: a failed ASSERT would return early and leave 1000 in force for later
    // tests.
    const int64_t budget = imgGetPixelBudget();
    imgSetPixelBudget(1000);
    {
        LiveBlockGuard guard;
        // 100 x 100 is 10000 pixels against a budget of 1000. The short stream is no error in
        // itself, as RunLength.Codes shows.
        LoadedDrawing d(bitmapFile(100, 100, 4, 1, {0xff, 0x00}));
        EXPECT_EQ(d.result(), FLT_ERR_PIXEL_BUDGET) << "over the pixel budget";
        EXPECT_EQ(d.count(), 0u);
    }
    imgSetPixelBudget(budget);
}

TEST(IndexedPixels, EveryAllocationFailureIsReportedAndFreed) {
    // A palette, runs, an XOR code and a row repeat in one file take the sweep through palette
    // reading and run-length decoding together.
    const TempFile temp(bitmapFile(40, 30, 4, 1, {0xff, 0x10, 0x7e, 0x81, 0x05, 0xfe, 0x03}, greys()));
    wpgtest::sweepDrawingLoad(temp.path());
}

} // namespace
} // namespace wpgtest
