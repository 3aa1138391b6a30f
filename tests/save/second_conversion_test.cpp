// convert(convert(x)) is convert(x): every drawing the save tests save, and
// every picture of the gallery, read back from its saved file and saved
// again gives the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "save/save_fixtures.h"
#include "save/save_support.h"

using namespace savetest;
using wpgtest::Bytes;

namespace {

// Where two files part: the first record that differs, by index, type and
// length in each.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    const std::vector<Record> ra = parseRecords(a), rb = parseRecords(b);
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

void expectSecondConversionSame(const Bytes& first) {
    ASSERT_GE(first.size(), 100u) << "a whole file was written";
    const Bytes second = resavedBytes(first);
    EXPECT_TRUE(second == first) << "a second conversion changed the bytes at " << firstDifference(first, second);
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

TEST(SecondConversion, EveryGalleryPictureWritesTheSameBytesAgain) {
    const std::filesystem::path examples = std::filesystem::path(std::getenv("WPG_SOURCE_DIR")) / "examples";
    int pictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(examples)) {
        if (e.path().extension() != ".wpg") continue;
        SCOPED_TRACE(e.path().filename().string());
        ++pictures;
        Drawing original;
        ASSERT_EQ(wpgtest::loadDrawing(e.path().string(), original.get()), FLT_SUCCESS);
        expectSecondConversionSame(savedBytes(original.get()));
    }
    EXPECT_GE(pictures, 9) << "the gallery";
}

} // namespace
