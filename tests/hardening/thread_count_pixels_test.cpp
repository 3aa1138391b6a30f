// The gallery and the fuzzers' seed pictures rendered as a host renders them
// (load mode 0) with 1, 2, 7 and all threads: every delivered byte alike,
// rows in order; and painted in bands against one replay of the whole
// drawing, at most 2/255 apart per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "support/white_paint.h"
#include "wpg/vector.h"

namespace wpgtest {
namespace {

// Enough pixels to be painted in bands whatever the drawing; the last
// band a short one.
constexpr int32_t kWidth = 1601;
constexpr int32_t kHeight = 1607;

struct Picture {
    std::string name;
    std::string path;
};

std::filesystem::path sourceDir() {
    if (const char* source = std::getenv("WPG_SOURCE_DIR")) return source;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

// examples/*.wpg and the seed pictures written into `dir`.
std::vector<Picture> pictures(const TempDir& dir) {
    std::vector<Picture> out;
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir() / "examples"))
        if (entry.path().extension() == ".wpg")
            out.push_back({entry.path().filename().string(), entry.path().string()});
    std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
    auto seeds = sampleFiles();
    for (auto& extra : seedOnlyFiles()) seeds.push_back(extra);
    for (const SampleFile& f : seeds) {
        const std::string path = dir.file(f.name + ".wpg");
        writeFileBytes(path, f.bytes);
        out.push_back({f.name, path});
    }
    return out;
}

// A load in mode 0, antialiased, with the threads given.
Rendering renderWithThreads(const std::string& path, int32_t threads) {
    EXPECT_EQ(vecSetPaintThreads(threads), FLT_SUCCESS);
    const Rendering r = render(path, kWidth, kHeight, 0);
    vecSetPaintThreads(0);
    return r;
}

TEST(ThreadCountPixels, GalleryAndSeedsRenderAlikeOnAnyNumberOfThreads) {
    TempDir dir;
    const std::vector<Picture> all = pictures(dir);
    ASSERT_GE(std::count_if(all.begin(), all.end(),
                            [](const Picture& p) { return p.path.find("/examples/") != std::string::npos; }),
              8)
        << "the gallery is missing";
    vecSetPaintThreads(0);
    const int32_t cores = vecGetPaintThreads();
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        const Rendering one = renderWithThreads(p.path, 1);
        if (one.result == FLT_SUCCESS) {
            EXPECT_TRUE(one.orderOk);
            EXPECT_EQ(one.calls, kHeight);
        }
        for (int32_t threads : {2, 7, cores}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Rendering r = renderWithThreads(p.path, threads);
            EXPECT_EQ(r.result, one.result);
            EXPECT_TRUE(r.orderOk);
            EXPECT_TRUE(r.rows == one.rows);
        }
    }
}

TEST(ThreadCountPixels, GalleryInBandsIsWithinTwoLevelsOfOneReplay) {
    TempDir dir;
    size_t painted = 0;
    for (const Picture& p : pictures(dir)) {
        SCOPED_TRACE(p.name);
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        if (loadDrawing(p.path, &drawing) == FLT_SUCCESS) {
            EXPECT_EQ(vecResetView(&drawing, 0), FLT_SUCCESS);
            drawing.viewport = VecRect{0, 0, kWidth, kHeight};
            EXPECT_EQ(vecSetPan(&drawing, VecIntPoint{0, 0}), FLT_SUCCESS);
            const std::vector<uint8_t> banded = paintOntoWhite(&drawing, kWidth, kHeight, true);
            const std::vector<uint8_t> once = paintOntoWhite(&drawing, kWidth, kHeight, false);
            ASSERT_FALSE(banded.empty());
            ASSERT_FALSE(once.empty());
            int largest = 0;
            for (size_t i = 0; i < banded.size(); ++i)
                largest = std::max(largest, std::abs(static_cast<int>(banded[i]) - static_cast<int>(once[i])));
            EXPECT_LE(largest, 2);
            ++painted;
        }
        vecFreeDrawing(&drawing);
    }
    EXPECT_GE(painted, 8u);
}

} // namespace
} // namespace wpgtest
