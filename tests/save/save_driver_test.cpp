// fltSave as a whole: the file of an empty drawing, the Start WPG extent,
// the refusals, and what a failed save leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "save/save_fixtures.h"
#include "save/save_support.h"

using namespace savetest;
using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

TEST(SaveDriver, EmptyDrawingGivesTheHundredByteFile) {
    TempDir dir;
    Drawing d;
    buildFixture(d, "an empty drawing");
    const std::string path = dir.file("empty.wpg");
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    const Bytes expected = {
        // header
        0xFF, 0x57, 0x50, 0x43, 0x1A, 0x00, 0x00, 0x00, 0x01, 0x16, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
        0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00,
        // Start WPG, extension 2: the two settings records after it
        // (data: units per inch, a new drawing's 1200 on both axes, precision, the viewport of the
        // empty frame, the image box: the viewport plus one)
        0x04, 0x01, 0x02, 0xFF, 0x00, 0x80, 0x17, 0x00, 0xB0, 0x04, 0xB0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
        // Brush Pattern
        0x03, 0x35, 0x00, 0xFF, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00,
        // Form Settings
        0x03, 0x03, 0x00, 0xFF, 0x00, 0x80, 0x11, 0x00, 0x34, 0x21, 0xF8, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // End WPG
        0x04, 0x02, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00};
    ASSERT_EQ(expected.size(), 100u);
    EXPECT_EQ(wpgtest::readFileBytes(path), expected);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"empty.wpg"});
}

TEST(SaveDriver, SixteenBitPicturesKeepTheirBytes) {
    // Straight shapes, plain pens and brushes and a raster in 16 bits are
    // written byte for byte as before curves, 32-bit coordinates and pen
    // styles were kept. The extent in Start WPG is left out of the
    // comparison: the vector kernel now counts pen widths in it.
    Drawing d;
    buildFixture(d, "the pinned straight shapes");
    TempDir dir;
    const std::string path = dir.file("pinned.wpg");
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    const std::string source = std::getenv("WPG_SOURCE_DIR");
    Bytes expected = wpgtest::readFileBytes(source + "/tests/save/fixtures/straight_shapes.wpg");
    Bytes written = wpgtest::readFileBytes(path);
    ASSERT_EQ(expected.size(), 927u);
    ASSERT_EQ(written.size(), expected.size());
    constexpr size_t kBoxes = 26 + 8 + 5; // viewport and image box, 16 bytes
    for (size_t i = kBoxes; i < kBoxes + 16; ++i) expected[i] = written[i] = 0;
    // Start WPG's units per inch: the drawing's 1200 now, where the file
    // holds the 100 the writer declared before (read as 1200 all the same).
    constexpr size_t kUnits = 26 + 8;
    EXPECT_EQ(Bytes(written.begin() + kUnits, written.begin() + kUnits + 4), (Bytes{0xB0, 0x04, 0xB0, 0x04}));
    EXPECT_EQ(Bytes(expected.begin() + kUnits, expected.begin() + kUnits + 4), (Bytes{0x64, 0x00, 0x64, 0x00}));
    std::copy(written.begin() + kUnits, written.begin() + kUnits + 4, expected.begin() + kUnits);
    EXPECT_EQ(written, expected);
}

TEST(SaveDriver, StartWpgDeclaresTheDrawingsUnitsPerInch) {
    // Whole units go out as they are, fractions to the nearest; a picture
    // read back keeps its size in inches.
    const struct {
        double units;
        uint16_t written;
    } cases[] = {{118, 118}, {1200, 1200}, {96.4, 96}, {2540, 2540}};
    for (const auto& c : cases) {
        TempDir dir;
        Drawing d;
        buildFixture(d, "units per inch " + std::to_string(c.units));
        const std::string path = dir.file("units.wpg");
        ASSERT_EQ(save(d.get(), path), FLT_SUCCESS) << c.units;
        const Bytes bytes = wpgtest::readFileBytes(path);
        ASSERT_GT(bytes.size(), 38u);
        const uint8_t low = c.written & 0xFF, high = c.written >> 8;
        EXPECT_EQ(Bytes(bytes.begin() + 34, bytes.begin() + 38), (Bytes{low, high, low, high})) << c.units;
        Drawing back;
        ASSERT_EQ(wpgtest::loadDrawing(path, back.get()), FLT_SUCCESS);
        double units = 0;
        ASSERT_EQ(vecGetUnitsPerInch(back.get(), &units), FLT_SUCCESS);
        EXPECT_EQ(units, c.written) << c.units;
    }
}

TEST(SaveDriver, ViewportHoldsTheExtentAndImageBoxIsItPlusOne) {
    // The viewport is the frame renders fit, grown to whole units (min x,
    // min y, max x, max y); the image box is each of its values plus one,
    // so that nothing in Start WPG depends on fractions the file does not
    // keep.
    const struct {
        double value;
        uint16_t viewport[4];
        uint16_t imageBox[4];
    } cases[] = {
        {0.0, {0, 10, 20, 30}, {1, 11, 21, 31}},
        {99.9, {20, 10, 100, 30}, {21, 11, 101, 31}},
        {-0.5, {0xFFFF, 10, 20, 30}, {0, 11, 21, 31}},
        {-3.7, {0xFFFC, 10, 20, 30}, {0xFFFD, 11, 21, 31}},
        {32766.0, {20, 10, 32766, 30}, {21, 11, 32767, 31}},
        // A unit past 16 bits keeps the file in 16 bits.
        {-32769.0, {0x8000, 10, 20, 30}, {0x8001, 11, 21, 31}},
        {32767.5, {20, 10, 32767, 30}, {21, 11, 32767, 31}},
        {-1.0, {0xFFFF, 10, 20, 30}, {0, 11, 21, 31}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Drawing d;
        // Each corner value in turn; the others stay distinct so that the
        // order of the four fields shows.
        d.get()->extentA.x = c.value;
        d.get()->extentA.y = 10.0;
        d.get()->extentB.x = 20.0;
        d.get()->extentB.y = 30.0;
        const std::string path = dir.file("extent.wpg");
        ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
        const std::vector<Record> records = parseRecords(wpgtest::readFileBytes(path));
        ASSERT_FALSE(records.empty());
        const Bytes& start = records[0].data;
        ASSERT_EQ(start.size(), 23u);
        EXPECT_EQ(start[4], 0) << "16-bit precision";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(u16At(start, 5 + 2 * i), c.viewport[i]) << "viewport field " << i;
            EXPECT_EQ(u16At(start, 13 + 2 * i), c.imageBox[i]) << "image box field " << i;
        }
    }
}

TEST(SaveDriver, RefusesBadRequestsWithoutTouchingTheDisk) {
    TempDir dir;
    Drawing d;
    const std::string path = dir.file("picture.wpg");
    const Bytes old = {1, 2, 3, 4, 5};
    wpgtest::writeFileBytes(path, old);
    for (int32_t format : {0, FLT_SAVE_FORMAT_WPG1_16 + 1, -1})
        EXPECT_EQ(save(d.get(), path, format), FLT_ERR_FILE_FORMAT);
    EXPECT_EQ(save(nullptr, path), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(fltSave(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(wpgtest::readFileBytes(path), old);
    EXPECT_EQ(save(d.get(), dir.file("no-such-dir/picture.wpg")), FLT_ERR_FILE_CREATE);
    EXPECT_EQ(save(d.get(), dir.path()), FLT_ERR_FILE_CREATE) << "a directory is not replaced";
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"picture.wpg"});
}

TEST(SaveDriver, ReplacesALongerFileCompletely) {
    TempDir dir;
    Drawing d;
    const std::string path = dir.file("picture.wpg");
    wpgtest::writeFileBytes(path, Bytes(5000, 0xAB));
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    EXPECT_EQ(wpgtest::readFileBytes(path).size(), 100u);
}

TEST(SaveDriver, EveryShortWriteFailsTheSaveAndKeepsTheOldFile) {
    TempDir dir;
    Drawing d;
    buildFixture(d, "a drawing that takes several kernel writes");
    const std::string path = dir.file("picture.wpg");
    const Bytes old = {'o', 'l', 'd'};

    int64_t failures = 0;
    for (int64_t n = 1; n < 1000; ++n) {
        wpgtest::writeFileBytes(path, old);
        imgDebugFailWrite(n);
        const int32_t result = save(d.get(), path);
        imgDebugFailWrite(0);
        if (result == FLT_SUCCESS) break;
        ++failures;
        EXPECT_EQ(result, FLT_ERR_FILE_WRITE) << "write " << n;
        EXPECT_EQ(wpgtest::readFileBytes(path), old) << "write " << n;
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"picture.wpg"}) << "write " << n;
    }
    EXPECT_GE(failures, 3) << "the raster alone takes several writes";
    const Bytes saved = wpgtest::readFileBytes(path);
    ASSERT_GT(saved.size(), 120000u);
    EXPECT_EQ(saved[20] | saved[21] << 8 | saved[22] << 16 | saved[23] << 24, static_cast<int>(saved.size()));

    // Without an earlier file, a failed save leaves nothing at all.
    const std::string fresh = dir.file("fresh.wpg");
    imgDebugFailWrite(1);
    EXPECT_EQ(save(d.get(), fresh), FLT_ERR_FILE_WRITE);
    imgDebugFailWrite(0);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"picture.wpg"});
}

TEST(SaveDriver, AFailureAmongTheObjectsKeepsTheOldFile) {
    TempDir dir;
    Drawing d;
    d.line(pt(0, 0), pt(10, 10), solidPen());
    d.line(pt(0, 0), pt(1e12, 10), solidPen()); // not even a 32-bit coordinate
    const std::string path = dir.file("picture.wpg");
    const Bytes old(300, 0x5A);
    wpgtest::writeFileBytes(path, old);
    EXPECT_EQ(save(d.get(), path), FLT_ERR_NOT_WRITABLE);
    EXPECT_EQ(wpgtest::readFileBytes(path), old);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"picture.wpg"});
}

// A file without its owner's write bit is refused, for root as well (root
// passes access(W_OK) on any file, so the mode bit is what decides there).
TEST(SaveDriver, ReadOnlyTargetIsNotReplaced) {
    for (const mode_t mode : {mode_t{0444}, mode_t{0000}, mode_t{0400}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        Drawing d;
        const std::string path = dir.file("locked.wpg");
        const Bytes old = {9, 9, 9};
        wpgtest::writeFileBytes(path, old);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_EQ(save(d.get(), path), FLT_ERR_FILE_CREATE);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(wpgtest::readFileBytes(path), old);
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"locked.wpg"});
    }
}

} // namespace
