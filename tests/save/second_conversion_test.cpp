// convert(convert(x)) is convert(x): every drawing the save tests save, and
// every picture of the gallery, read back from its saved file and saved
// again gives the same bytes, as WPG2 and as WPG1 of both colour depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "save/save_fixtures.h"
#include "save/save_support.h"

using namespace savetest;
using wpgtest::Bytes;

namespace {

// A WPG1 file's records after its 16-byte header: a type byte, then the
// length in one byte, or 0xFF and a word, whose top bit adds a second word.
std::vector<Record> parseWpg1Records(const Bytes& file) {
    std::vector<Record> records;
    size_t at = 16;
    while (at + 2 <= file.size()) {
        Record r;
        r.type = file[at];
        size_t length = file[at + 1];
        at += 2;
        if (length == 0xFF && at + 2 <= file.size()) {
            length = u16At(file, at);
            at += 2;
            if ((length & 0x8000) && at + 2 <= file.size()) {
                length = (length & 0x7FFF) << 16 | u16At(file, at);
                at += 2;
            }
        }
        const size_t end = std::min(file.size(), at + length);
        r.data.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        records.push_back(std::move(r));
        at = end;
    }
    return records;
}

bool isWpg1(const Bytes& file) { return file.size() > 10 && file[10] == 1; }

// Every record of points holds as many as its count says: a Polyline or
// Polygon a word and four bytes a point, a Curved Polyline six bytes more
// before them, a Closed Bezier Figure a start and three points a segment.
void expectPointCountsMatchLengths(const Bytes& file) {
    for (const Record& r : parseWpg1Records(file)) {
        const size_t countAt = r.type == 0x13 ? 4 : 0;
        if (r.type != 0x06 && r.type != 0x08 && r.type != 0x13 && r.type != 0x1F) continue;
        ASSERT_GE(r.data.size(), countAt + 2) << "record " << int{r.type};
        const size_t count = u16At(r.data, countAt);
        EXPECT_EQ(r.data.size(), countAt + 2 + 4 * count) << "record " << int{r.type} << " of " << count << " points";
        if (r.type == 0x1F || r.type == 0x13) {
            EXPECT_EQ(count % 3, 1u) << "whole cubics";
        }
    }
}

// Where two files part: the first record that differs, by index, type and
// length in each.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    const std::vector<Record> ra = isWpg1(a) ? parseWpg1Records(a) : parseRecords(a);
    const std::vector<Record> rb = isWpg1(b) ? parseWpg1Records(b) : parseRecords(b);
    for (size_t i = 0; i < ra.size() || i < rb.size(); ++i) {
        const bool inA = i < ra.size(), inB = i < rb.size();
        if (inA && inB && ra[i].type == rb[i].type && ra[i].data == rb[i].data) continue;
        char words[160];
        std::snprintf(words, sizeof words, "record %zu: %02X of %zu bytes, then %02X of %zu bytes", i,
                      inA ? ra[i].type : 0, inA ? ra[i].data.size() : 0, inB ? rb[i].type : 0,
                      inB ? rb[i].data.size() : 0);
        return words;
    }
    return "the same records";
}

void expectSecondConversionSame(const Bytes& first, int32_t format = FLT_SAVE_FORMAT_WPG2) {
    ASSERT_GE(first.size(), format == FLT_SAVE_FORMAT_WPG2 ? 100u : 30u) << "a whole file was written";
    if (isWpg1(first)) expectPointCountsMatchLengths(first);
    const Bytes second = resavedBytes(first, format);
    EXPECT_TRUE(second == first) << "a second conversion changed the bytes at " << firstDifference(first, second);
}

constexpr int32_t kWpg1Formats[] = {FLT_SAVE_FORMAT_WPG1, FLT_SAVE_FORMAT_WPG1_16};

std::vector<std::filesystem::path> galleryPictures() {
    const std::filesystem::path examples = std::filesystem::path(std::getenv("WPG_SOURCE_DIR")) / "examples";
    std::vector<std::filesystem::path> pictures;
    for (const auto& e : std::filesystem::directory_iterator(examples))
        if (e.path().extension() == ".wpg") pictures.push_back(e.path());
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

TEST(SecondConversion, EverySaveFixtureWritesTheSameBytesAgain) {
    ASSERT_GE(saveFixtures().size(), 60u) << "the whole table";
    for (const SaveFixture& f : saveFixtures()) {
        SCOPED_TRACE(f.name);
        Drawing d;
        f.build(d);
        expectSecondConversionSame(savedBytes(d.get()));
    }
}

// Every gallery picture converted to `format`, then that file again.
void expectGalleryConvertsTheSameAgain(int32_t format) {
    int pictures = 0;
    for (const std::filesystem::path& picture : galleryPictures()) {
        SCOPED_TRACE(picture.filename().string());
        ++pictures;
        Drawing original;
        ASSERT_EQ(wpgtest::loadDrawing(picture.string(), original.get()), FLT_SUCCESS);
        expectSecondConversionSame(savedBytes(original.get(), format), format);
    }
    EXPECT_GE(pictures, 9) << "the gallery";
}

TEST(SecondConversion, EveryGalleryPictureWritesTheSameBytesAgain) {
    expectGalleryConvertsTheSameAgain(FLT_SAVE_FORMAT_WPG2);
}

TEST(SecondConversion, EverySaveFixtureWritesTheSameWpg1BytesAgain) {
    for (const int32_t format : kWpg1Formats) {
        SCOPED_TRACE(format == FLT_SAVE_FORMAT_WPG1 ? "256 colours" : "16 colours");
        int accepted = 0;
        for (const SaveFixture& f : saveFixtures()) {
            SCOPED_TRACE(f.name);
            Drawing d;
            f.build(d);
            wpgtest::TempDir dir;
            const std::string path = dir.file("first.wpg");
            if (save(d.get(), path, format) != FLT_SUCCESS) continue;
            ++accepted;
            expectSecondConversionSame(wpgtest::readFileBytes(path), format);
        }
        EXPECT_GE(accepted, 60) << "the WPG1 writer takes nearly every fixture";
    }
}

TEST(SecondConversion, EveryGalleryPictureWritesTheSameWpg1BytesAgain) {
    for (const int32_t format : kWpg1Formats) {
        SCOPED_TRACE(format == FLT_SAVE_FORMAT_WPG1 ? "256 colours" : "16 colours");
        expectGalleryConvertsTheSameAgain(format);
    }
}

} // namespace
