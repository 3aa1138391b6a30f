// WPG1 bitmap records: the run-length coded rows, placement, palette, and
// coded data that is short, long or corrupt.
#include <gtest/gtest.h>

#include <vector>

#include "filter/wpg1/wpg1_state.h"
#include "support/alloc_sweep.h"
#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

using Rows = std::vector<Bytes>;

// The stored rows of a raster, rowBytes bytes each, in stored order.
Rows rowsOf(const VecRaster& raster, size_t rowBytes) {
    ImgBitmap view = raster.bitmap; // shares the kernel's storage
    Rows rows;
    for (int32_t r = 0; r < view.height; ++r) {
        // The buffer is one byte longer than a stored row and filled with 0xEE, so a byte that the
        // call does not write shows as 0xEE and not as a plausible zero pixel.
        Bytes row(static_cast<size_t>(view.bytesPerRow) + 1, 0xEE);
        EXPECT_EQ(imgGetBitmapRows(&view, row.data(), r, view.bytesPerRow), FLT_SUCCESS);
        // Only the pixel bytes are compared; whatever a stored row holds beyond rowBytes is cut
        // off here.
        row.resize(rowBytes);
        rows.push_back(row);
    }
    return rows;
}

// A line record follows the bitmap in each file built here, so a full load gives two objects, the
// raster at 0 and the line at 1. A missing line means that the record loop stopped or lost its
// place. The bytes in before go in raw and must bring their own type and length.
Loaded loadBitmap(const Bytes& record, uint8_t type = 0x0B, const Bytes& before = {}) {
    Wpg1Builder b;
    b.start().raw(before).record(type, record).record(0x05, kLine).end();
    return Loaded(b.finish());
}

TEST(Wpg1Bitmap, TwoRowsWithARepeat) {
    // 16 pixels at 1 bit make a 2-byte row. 0x02 copies AA 55 into row 0, then 0x00 0x00 repeats
    // that row once, since a repeat count n stands for n + 1 rows.
    Loaded loaded = loadBitmap(bitmap1(16, 2, 1, {0x02, 0xAA, 0x55, 0x00, 0x00}, 300, 150));
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 2u);
    const VecRaster& raster = loaded.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_EQ(raster.cornerA.x, 0.0);
    EXPECT_EQ(raster.cornerA.y, 0.0);
    // The far corner comes from the pixel counts; the resolutions 300 and 150 are stored but do
    // not scale it.
    EXPECT_EQ(raster.cornerB.x, 16.0);
    EXPECT_EQ(raster.cornerB.y, 2.0);
    EXPECT_EQ(raster.bitmap.width, 16);
    EXPECT_EQ(raster.bitmap.height, 2);
    EXPECT_EQ(raster.bitmap.bitsPerPixel, 1);
    EXPECT_EQ(raster.bitmap.rowOrder, IMG_ROWS_TOP_DOWN);
    EXPECT_EQ(raster.bitmap.field48, 1);
    EXPECT_EQ(raster.bitmap.resolutionX, 300);
    EXPECT_EQ(raster.bitmap.resolutionY, 150);
    EXPECT_EQ(rowsOf(raster, 2), (Rows{{0xAA, 0x55}, {0xAA, 0x55}}));
}

// The low seven bits of an opcode are a count. With the high bit set the next byte is written that
// often, so 0x83 0x11 gives three 0x11; with it clear, that many literal bytes follow. A zero
// count is special: 0x80 n writes n bytes of 0xFF, and 0x00 n repeats the row n + 1 times.
TEST(Wpg1Bitmap, Opcodes) {
    const struct {
        const char* name;
        uint16_t width, height, bpp;
        Bytes coded;
        Rows rows;
    } cases[] = {
        {"run", 3, 1, 8, {0x83, 0x11}, {{0x11, 0x11, 0x11}}},
        {"0xFF run", 4, 1, 8, {0x80, 0x04}, {{0xFF, 0xFF, 0xFF, 0xFF}}},
        {"empty 0xFF run", 2, 1, 8, {0x80, 0x00, 0x02, 0x01, 0x02}, {{0x01, 0x02}}},
        {"copy then run", 5, 1, 8, {0x02, 0x09, 0x08, 0x83, 0x07}, {{0x09, 0x08, 0x07, 0x07, 0x07}}},
        {"width 10 at 1 bit", 10, 1, 1, {0x02, 0xC3, 0x80}, {{0xC3, 0x80}}},
        {"width 3 at 4 bits", 3, 1, 4, {0x02, 0x12, 0x30}, {{0x12, 0x30}}},
        {"repeat count 2 makes three rows", 2, 4, 8, {0x02, 0x05, 0x06, 0x00, 0x02}, {{5, 6}, {5, 6}, {5, 6}, {5, 6}}},
        {"repeat count 1, then coded again",
         2,
         4,
         8,
         {0x02, 0x05, 0x06, 0x00, 0x01, 0x82, 0x01},
         {{5, 6}, {5, 6}, {5, 6}, {1, 1}}},
        {"repeat after part of a row keeps the old tail",
         3,
         2,
         8,
         {0x03, 1, 2, 3, 0x01, 9, 0x00, 0x00},
         {{1, 2, 3}, {9, 2, 3}}},
        {"repeat before any row gives zeros", 2, 2, 8, {0x00, 0x00, 0x82, 0x04}, {{0, 0}, {4, 4}}},
        {"run past the end of the last row is cut", 2, 2, 8, {0x82, 0x01, 0x85, 0x02}, {{1, 1}, {2, 2}}},
        {"copy past the end of the last row is cut", 2, 1, 8, {0x03, 7, 8, 9}, {{7, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = loadBitmap(bitmap1(c.width, c.height, c.bpp, c.coded));
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        ASSERT_EQ(loaded.objects.size(), 2u);
        // The first expected row supplies the byte width: 10 pixels at 1 bit and 3 pixels at 4
        // bits both need two bytes.
        EXPECT_EQ(rowsOf(loaded.as<VecRaster>(0, VEC_KIND_RASTER), c.rows[0].size()), c.rows);
    }
}

// Rows are 2 bytes wide, so 0x83 carries a third byte past row 0. Such a run is cut only in the
// last row; here the result is 0 and even the line record after the bitmap is not loaded.
TEST(Wpg1Bitmap, OverrunInAnEarlierRowAnswersZero) {
    Loaded loaded = loadBitmap(bitmap1(2, 2, 8, {0x83, 0x01, 0x82, 0x02}));
    EXPECT_EQ(loaded.result, 0);
    EXPECT_TRUE(loaded.objects.empty());
}

TEST(Wpg1Bitmap, ShortCodedDataLeavesTheRemainingRowsAsCreated) {
    // The coded data ends inside row 1; the next record's bytes follow in
    // the file and must not be decoded as rows.
    const Bytes cases[] = {
        {0x03, 1, 2, 3}, // ends between rows
        {0x03, 1, 2, 3, 0x83}, // ends inside an opcode
        {0x03, 1, 2, 3, 0x02, 4}, // ends inside a copy
        {0x03, 1, 2, 3, 0x00}, // ends before a repeat count
    };
    for (const Bytes& coded : cases) {
        SCOPED_TRACE(coded.size());
        Loaded loaded = loadBitmap(bitmap1(3, 3, 8, coded));
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        ASSERT_EQ(loaded.objects.size(), 2u) << "the load goes on after the bitmap";
        // Row 1 is stored only once it is complete: the byte 4 that the third case copies before
        // its data runs out does not appear in the raster.
        EXPECT_EQ(rowsOf(loaded.as<VecRaster>(0, VEC_KIND_RASTER), 3), (Rows{{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}));
        EXPECT_EQ(loaded.objects[1]->kind, VEC_KIND_LINE);
    }
}

TEST(Wpg1Bitmap, NextRecordStartsAfterTheWholeRecord) {
    // Coded rows end early; the rest of the record holds bytes that would
    // break the loop if read as records.
    Loaded loaded = loadBitmap(bitmap1(2, 1, 8, {0x02, 1, 2, 0x00, 0x00, 0x00, 0xFF}));
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    // The single row is full after three coded bytes. Reading on from there would meet type 0,
    // which the record loop refuses before End WPG, so the second object shows that the loader
    // moves on by the record's length.
    ASSERT_EQ(loaded.objects.size(), 2u);
    EXPECT_EQ(loaded.objects[1]->kind, VEC_KIND_LINE);
}

TEST(Wpg1Bitmap, LargeBitmapAcrossSeveralReaderBlocks) {
    // Rows of literal bytes, so the coded data spans more than one block.
    const uint16_t width = 120, height = 400;
    ByteWriter coded;
    for (int r = 0; r < height; ++r) {
        // A width of at most 127 leaves the high bit clear, so 120 is itself the opcode that
        // copies one row. Each row takes 121 bytes, 48,400 in all.
        coded.u8(width);
        for (int x = 0; x < width; ++x) coded.u8(static_cast<uint8_t>(r * 7 + x));
    }
    // Fails the test if the reader's buffer grows past the coded data, because the decoder would
    // then no longer cross a block boundary.
    ASSERT_GT(coded.bytes.size(), static_cast<size_t>(wpg::kWpg1ReaderBufferSize));
    Loaded loaded = loadBitmap(bitmap1(width, height, 8, coded.bytes));
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    Rows rows = rowsOf(loaded.as<VecRaster>(0, VEC_KIND_RASTER), width);
    ASSERT_EQ(rows.size(), height);
    for (int r = 0; r < height; r += 37)
        for (int x = 0; x < width; x += 13) ASSERT_EQ(rows[r][x], static_cast<uint8_t>(r * 7 + x)) << r << "," << x;
    // The steps of 37 and 13 end at row 370 and column 117, so the last pixel needs its own check.
    // Its sum is 2912, which is 96 as a byte.
    EXPECT_EQ(rows[height - 1][width - 1], static_cast<uint8_t>((height - 1) * 7 + width - 1));
}

TEST(Wpg1Bitmap, TypeTwoIsPlacedAtItsCorners) {
    Loaded loaded = loadBitmap(bitmap2(100, 200, 300, 450, 2, 1, 8, {0x02, 1, 2}), 0x14);
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    const VecRaster& raster = loaded.as<VecRaster>(0, VEC_KIND_RASTER);
    // The corners are those in the record, so 2 by 1 pixels span 200 by 250 units; a type 1 bitmap
    // takes its pixel counts instead.
    EXPECT_EQ(raster.cornerA.x, 100.0);
    EXPECT_EQ(raster.cornerA.y, 200.0);
    EXPECT_EQ(raster.cornerB.x, 300.0);
    EXPECT_EQ(raster.cornerB.y, 450.0);
    EXPECT_EQ(raster.bitmap.width, 2);
    EXPECT_EQ(rowsOf(raster, 2), (Rows{{1, 2}}));

    // The corners are signed: a border a few units left of 0.
    Loaded left = loadBitmap(bitmap2(65531, 65000, 300, 450, 2, 1, 8, {0x02, 1, 2}), 0x14);
    ASSERT_EQ(left.result, FLT_SUCCESS);
    const VecRaster& r = left.as<VecRaster>(0, VEC_KIND_RASTER);
    // 65531 - 65536 is -5, and 65000 - 65536 is -536.
    EXPECT_EQ(r.cornerA.x, -5.0);
    EXPECT_EQ(r.cornerA.y, -536.0);
}

// Entry 1 of the default table is blue, yet a 1-bit bitmap shows it as white until a Color Map has
// been read.
TEST(Wpg1Bitmap, PaletteComesFromTheCurrentColourTable) {
    // A whole record, ready to go in raw: type 0x0E, length 10, start index 0, count 2, then red
    // and blue as RGB triples.
    const Bytes redAndBlue = {0x0E, 10, 0, 0, 2, 0, 0xFF, 0, 0, 0, 0, 0xFF};
    const struct {
        const char* name;
        Bytes bitmap;
        Bytes before;
        std::vector<uint32_t> pixels; // 0x00BBGGRR, left to right
    } cases[] = {
        {"8 bits: display colours and the default palette beyond them",
         bitmap1(4, 1, 8, {0x04, 4, 15, 26, 68}),
         {},
         {0x0000AA, 0xFFFFFF, 0x929292, 0x7DFFFF}},
        {"8 bits after a Color Map: its entries, the default beyond them",
         bitmap1(3, 1, 8, {0x03, 0, 1, 68}),
         redAndBlue,
         {0x0000FF, 0xFF0000, 0x7DFFFF}},
        {"4 bits: the sixteen display colours",
         bitmap1(4, 1, 4, {0x02, 0x01, 0x6F}),
         {},
         {0x000000, 0xAA0000, 0x0055AA, 0xFFFFFF}},
        {"1 bit before any Color Map: black on white", bitmap1(2, 1, 1, {0x01, 0x40}), {}, {0x000000, 0xFFFFFF}},
        {"1 bit after a Color Map: its entries", bitmap1(2, 1, 1, {0x01, 0x40}), redAndBlue, {0x0000FF, 0xFF0000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = loadBitmap(c.bitmap, 0x0B, c.before);
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        const VecRaster& raster = loaded.as<VecRaster>(0, VEC_KIND_RASTER);
        // The left pixel sits in the high bits, so at 4 bits the bytes 0x01 0x6F are indexes 0, 1,
        // 6 and 15.
        for (size_t x = 0; x < c.pixels.size(); ++x)
            EXPECT_EQ(imgGetPixel(&raster.bitmap, static_cast<int32_t>(x), 0), c.pixels[x]) << "pixel " << x;
    }
}

TEST(Wpg1Bitmap, RefusedBitmaps) {
    const struct {
        const char* name;
        uint8_t type;
        Bytes data;
        int32_t result;
    } cases[] = {
        {"2 bits per pixel", 0x0B, bitmap1(4, 1, 2, {0x01, 0}), FLT_ERR_FILE_FORMAT},
        {"24 bits per pixel", 0x0B, bitmap1(1, 1, 24, {0x03, 0, 0, 0}), FLT_ERR_FILE_FORMAT},
        {"type 1 shorter than its header", 0x0B, Bytes(9, 1), FLT_ERR_FILE_FORMAT},
        {"type 2 shorter than its header", 0x14, Bytes(19, 1), FLT_ERR_FILE_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = loadBitmap(c.data, c.type);
        EXPECT_EQ(loaded.result, c.result);
        EXPECT_TRUE(loaded.objects.empty());
    }
}

TEST(Wpg1Bitmap, HeaderRunningPastTheFileFailsToRead) {
    // The length byte claims 32 bytes but three follow, so this is a read error. The 9-byte record
    // in RefusedBitmaps is all there but too small, which is a format error.
    Loaded loaded(Wpg1Builder().start().raw({0x0B, 0x20, 0x10, 0x00, 0x02}).finish());
    EXPECT_EQ(loaded.result, FLT_ERR_FILE_READ);
}

TEST(Wpg1Bitmap, BitmapOverThePixelBudgetIsNoMemory) {
    const int64_t budget = imgGetPixelBudget();
    // 100 by 100 pixels at one byte each come to 10,000, ten times this budget.
    imgSetPixelBudget(1000);
    wpgtest::LiveBlockGuard guard;
    {
        // The inner scope destroys the loaded drawing before the guard goes.
        Loaded loaded = loadBitmap(bitmap1(100, 100, 8, {0x00, 0xFF}));
        EXPECT_EQ(loaded.result, FLT_ERR_PIXEL_BUDGET);
        EXPECT_TRUE(loaded.objects.empty());
    }
    // Later tests would otherwise run with the small budget. The checks above are EXPECT, not
    // ASSERT, so a failed one does not return before this line.
    imgSetPixelBudget(budget);
}

} // namespace
} // namespace wpg1test
