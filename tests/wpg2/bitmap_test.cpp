// Bitmap and Bitmap Data records.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "wpg2/real_files_fixtures.h"
#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

Bytes bitmapRecord(std::initializer_list<int32_t> corners, uint16_t flags = 0, const Bytes& blocks = {},
                   int bytes = 2) {
    ByteWriter w;
    w.raw(values(corners, bytes)).raw(values({300, 300}, bytes));
    return prefixed(flags, w.bytes, blocks);
}

Bytes bitmapData(int16_t width, int16_t height, const Bytes& pixels, uint8_t format = 8, uint8_t compression = 0) {
    ByteWriter w;
    w.i16(width).i16(height).u8(format).u8(compression).raw(pixels);
    return w.bytes;
}

Bytes fileWith(const Bytes& placement, const Bytes& data) {
    return wpg2File([&](Wpg2Builder& b) {
        if (!placement.empty()) b.record(0x1B, placement);
        b.record(0x0E, data);
    });
}

std::vector<uint8_t> storedRow(const VecRaster& r, int32_t row) {
    const ImgBitmap& b = r.bitmap;
    const uint8_t* p = b.pixels + static_cast<ptrdiff_t>(row) * b.bytesPerRow;
    return std::vector<uint8_t>(p, p + 3 * b.width);
}

TEST(Bitmap, CornersCrossTheirYValues) {
    LoadedDrawing d(fileWith(bitmapRecord({10, 20, 110, 220}), bitmapData(1, 1, {1, 2, 3})));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& r = d.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_EQ(r.cornerA.x, 10);
    EXPECT_EQ(r.cornerA.y, 220);
    EXPECT_EQ(r.cornerB.x, 110);
    EXPECT_EQ(r.cornerB.y, 20);
    EXPECT_EQ(r.bitmapRecordSize, static_cast<int32_t>(sizeof(int32_t) + sizeof(ImgBitmap)));

    // Without a Bitmap record: both corners at the origin.
    LoadedDrawing bare(fileWith({}, bitmapData(1, 1, {1, 2, 3})));
    ASSERT_EQ(bare.result(), FLT_SUCCESS);
    const auto& b = bare.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_EQ(b.cornerA.x, 0);
    EXPECT_EQ(b.cornerB.y, 0);
}

TEST(Bitmap, PixelBytesAreExchangedAndRowsKeepTheirOrder) {
    LoadedDrawing one(fileWith(bitmapRecord({0, 0, 2, 1}), bitmapData(2, 1, {1, 2, 3, 4, 5, 6})));
    ASSERT_EQ(one.result(), FLT_SUCCESS);
    const auto& r = one.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_EQ(r.bitmap.width, 2);
    EXPECT_EQ(r.bitmap.height, 1);
    EXPECT_EQ(r.bitmap.bitsPerPixel, 24);
    EXPECT_EQ(storedRow(r, 0), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));

    LoadedDrawing tall(fileWith(bitmapRecord({0, 0, 1, 3}), bitmapData(1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})));
    ASSERT_EQ(tall.result(), FLT_SUCCESS);
    const auto& t = tall.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_EQ(t.bitmap.rowOrder, IMG_ROWS_TOP_DOWN);
    EXPECT_EQ(storedRow(t, 0), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(storedRow(t, 1), (std::vector<uint8_t>{6, 5, 4}));
    EXPECT_EQ(storedRow(t, 2), (std::vector<uint8_t>{9, 8, 7}));
}

// The Bitmap record's transform places its corners, in file units.
TEST(Bitmap, TransformPlacesTheCorners) {
    ByteWriter scale;
    scale.u32(0x00020000u).u32(0x00008000u); // x 2, y 0.5
    const Bytes blocks = scale.bytes + translation(1000, -7);
    LoadedDrawing d(fileWith(bitmapRecord({10, 20, 110, 220}, 0x000A, blocks), bitmapData(1, 1, {1, 2, 3})));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& r = d.as<VecRaster>(0, VEC_KIND_RASTER);
    EXPECT_DOUBLE_EQ(r.cornerA.x, 1020.0);
    EXPECT_DOUBLE_EQ(r.cornerA.y, 103.0);
    EXPECT_DOUBLE_EQ(r.cornerB.x, 1220.0);
    EXPECT_DOUBLE_EQ(r.cornerB.y, 3.0);

    // A quarter turn: the raster fills the box of its turned corners.
    ByteWriter turn;
    turn.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    LoadedDrawing t(fileWith(bitmapRecord({10, 20, 110, 220}, 0x0010, turn.bytes), bitmapData(1, 1, {1, 2, 3})));
    ASSERT_EQ(t.result(), FLT_SUCCESS);
    const auto& q = t.as<VecRaster>(0, VEC_KIND_RASTER);
    // (x, y) -> (-y, x): x from -220 to -20, y from 10 to 110.
    EXPECT_DOUBLE_EQ(std::min(q.cornerA.x, q.cornerB.x), -220.0);
    EXPECT_DOUBLE_EQ(std::max(q.cornerA.x, q.cornerB.x), -20.0);
    EXPECT_DOUBLE_EQ(std::min(q.cornerA.y, q.cornerB.y), 10.0);
    EXPECT_DOUBLE_EQ(std::max(q.cornerA.y, q.cornerB.y), 110.0);
}

struct PlacementCase {
    const char* name;
    uint16_t flags;
    Bytes blocks;
    int32_t placed;
    std::vector<double> placement; // u, v axes and the image's top-left corner in world units
};

// A turned, skewed or mirrored raster is mapped through the whole matrix:
// image space (u from the left, v from the top) to world points. The local
// box is (10, 20)-(110, 220), so the image's top-left corner is (10, 220).
TEST(Bitmap, TurnedAndMirroredRastersKeepTheWholeMatrix) {
    ByteWriter turn;
    turn.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u); // (x, y) -> (-y, x)
    ByteWriter mirror;
    mirror.u32(0xFFFF0000u).u32(0x00010000u); // scale (-1, 1)
    ByteWriter skew;
    skew.u32(0x00008000u).u32(0); // m12 0.5
    ByteWriter upright;
    upright.u32(0x00020000u).u32(0x00010000u);
    const PlacementCase cases[] = {
        {"a quarter turn", 0x0010, turn.bytes, 1, {0, 100, 200, 0, -220, 10}},
        {"mirrored in x", 0x0008, mirror.bytes, 1, {-100, 0, 0, -200, -10, 220}},
        {"skewed and moved", 0x0006, skew.bytes + translation(5, 6), 1, {100, 0, -100, -200, 125, 226}},
        {"scaled upright", 0x0008, upright.bytes, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(fileWith(bitmapRecord({10, 20, 110, 220}, c.flags, c.blocks), bitmapData(1, 1, {1, 2, 3})));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& r = d.as<VecRaster>(0, VEC_KIND_RASTER);
        EXPECT_EQ(r.bitmap.placed, c.placed);
        EXPECT_EQ(std::vector<double>(r.bitmap.placement, r.bitmap.placement + 6), c.placement);
    }
}

// Painted: a quarter turn (x, y) -> (-y, x) takes the image's top-left
// pixel to the bottom-left of the picture, its top-right to the top-left,
// and so on round.
TEST(Bitmap, TurnedRasterIsPaintedThroughItsMatrix) {
    ByteWriter turn;
    turn.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    // Rows top first: red, green / blue, white (file bytes red, green, blue).
    const Bytes pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    LoadedDrawing d(fileWith(bitmapRecord({0, 0, 100, 100}, 0x0010, turn.bytes), bitmapData(2, 2, pixels)));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    // The extent is x -100..0, y 0..100: world x + 100 is the pixel column.
    EXPECT_EQ(r.at(10, 10), 0x0000FFu) << "top-left pixel (red) at the bottom left";
    EXPECT_EQ(r.at(10, 90), 0x00FF00u) << "top-right pixel (green) at the top left";
    EXPECT_EQ(r.at(90, 10), 0xFF0000u) << "bottom-left pixel (blue) at the bottom right";
    EXPECT_EQ(r.at(90, 90), 0xFFFFFFu) << "bottom-right pixel (white) at the top right";
}

TEST(Bitmap, RefusedRecords) {
    struct Case {
        const char* name;
        Bytes placement;
        Bytes data;
        int32_t result;
    };
    const Case cases[] = {
        {"colour format 5", {}, bitmapData(1, 1, {1, 2, 3}, 5), FLT_ERR_UNSUPPORTED_BITMAP},
        {"colour format 6", {}, bitmapData(1, 1, {1, 2, 3}, 6), FLT_ERR_UNSUPPORTED_BITMAP},
        {"colour format 7", {}, bitmapData(1, 1, {1, 2, 3}, 7), FLT_ERR_UNSUPPORTED_BITMAP},
        {"colour format 0", {}, bitmapData(1, 1, {1, 2, 3}, 0), FLT_ERR_UNSUPPORTED_BITMAP},
        {"compression 2", {}, bitmapData(1, 1, {1, 2, 3}, 8, 2), FLT_ERR_UNSUPPORTED_BITMAP},
        {"indexed compression 2", {}, bitmapData(1, 1, {1}, 4, 2), FLT_ERR_UNSUPPORTED_BITMAP},
        {"8-bit pixels shorter than w x h", {}, bitmapData(3, 2, Bytes(5, 0), 4), FLT_ERR_FILE_FORMAT},
        {"width 0", {}, bitmapData(0, 1, {}), FLT_ERR_FILE_FORMAT},
        {"height 0", {}, bitmapData(1, 0, {}), FLT_ERR_FILE_FORMAT},
        {"negative width", {}, bitmapData(-2, 1, {1, 2, 3}), FLT_ERR_FILE_FORMAT},
        {"negative height", {}, bitmapData(1, -1, {1, 2, 3}), FLT_ERR_FILE_FORMAT},
        {"pixels shorter than 6 + 3wh", {}, bitmapData(2, 2, Bytes(11, 0)), FLT_ERR_FILE_FORMAT},
        {"bitmap data of 5 bytes", {}, {1, 0, 1, 0, 8}, FLT_ERR_FILE_FORMAT},
        {"bitmap record without resolutions", prefixed(0, values({0, 0, 1, 1, 300})), bitmapData(1, 1, {1, 2, 3}),
         FLT_ERR_FILE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveBlockGuard guard;
        LoadedDrawing d(fileWith(c.placement, c.data));
        EXPECT_EQ(d.result(), c.result);
        EXPECT_EQ(d.count(), 0u);
    }
}

// The kernel copies the pixels: the reader's own bitmap is gone after the
// load, whether or not an allocation failed on the way.
TEST(Bitmap, ReaderReleasesItsBitmapOnEveryPath) {
    const TempFile file(fileWith(bitmapRecord({0, 0, 4, 4}), bitmapData(4, 4, Bytes(48, 0x7F))));
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    int successes = 0;
    sweepAllocationFailures(
        [&] {
            vecInitDrawing(&drawing);
            return wpgtest::loadDrawing(file.c_str(), &drawing);
        },
        [&](int64_t k, int32_t result) {
            if (k == 0) {
                EXPECT_EQ(result, FLT_SUCCESS);
            }
            if (result == FLT_SUCCESS) {
                ++successes;
            } else {
                EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << "allocation " << k;
            }
        },
        [&] { vecFreeDrawing(&drawing); });
    EXPECT_GE(successes, 1);
}

} // namespace
} // namespace wpgtest
