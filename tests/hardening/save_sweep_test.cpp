// Every picture the project ships or builds, loaded, saved and loaded
// again: the writer never writes what the reader refuses, and what it
// writes paints like the drawing it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hardening/sample_files.h"
#include "save/save_support.h"

namespace {

struct Picture {
    std::string name;
    wpgtest::Bytes bytes;
};

std::vector<Picture> pictures() {
    std::vector<Picture> all;
    for (const auto& s : wpgtest::sampleFiles()) all.push_back({s.name, s.bytes});
    const std::filesystem::path examples = std::filesystem::path(std::getenv("WPG_SOURCE_DIR")) / "examples";
    for (const auto& e : std::filesystem::directory_iterator(examples))
        if (e.path().extension() == ".wpg")
            all.push_back({"examples/" + e.path().filename().string(), wpgtest::readFileBytes(e.path().string())});
    return all;
}

TEST(SaveSweep, EveryLoadablePictureSavesAndReadsBackTheSame) {
    const std::vector<Picture> all = pictures();
    ASSERT_GE(all.size(), 20u) << "the samples and the examples";
    wpgtest::TempDir dir;
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
        wpgtest::writeFileBytes(in, p.bytes);
        savetest::Drawing original;
        ASSERT_EQ(wpgtest::loadDrawing(in, original.get()), FLT_SUCCESS);
        ASSERT_EQ(savetest::save(original.get(), out), FLT_SUCCESS) << fltLastSaveFailure();
        savetest::Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(out, loaded.get()), FLT_SUCCESS);
        // Hatches and Windows dashes included, at every size.
        savetest::expectPaintsAlikeAtEverySize(original.get(), loaded.get());
    }
}

TEST(SaveSweep, SavingWhatWasReadWritesTheSameBytes) {
    // convert(convert(x)) is convert(x) for every picture: hatch lines and
    // dashes read back as the group they went out as, shapes in the form
    // they read back as.
    const std::vector<Picture> all = pictures();
    ASSERT_GE(all.size(), 20u) << "the samples and the examples";
    wpgtest::TempDir dir;
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        const std::string in = dir.file("in.wpg");
        wpgtest::writeFileBytes(in, p.bytes);
        savetest::Drawing original;
        ASSERT_EQ(wpgtest::loadDrawing(in, original.get()), FLT_SUCCESS);
        const wpgtest::Bytes first = savetest::savedBytes(original.get());
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(savetest::resavedBytes(first) == first) << "a second conversion changed the bytes";
    }
}

} // namespace
