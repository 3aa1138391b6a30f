// Pictures held in memory through the easy interface: the same answers as
// from a file, bitmap-only WPG1 pictures read too, and the byte and pixel
// budgets the tool applies.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/costly_files.h"
#include "support/wpg_builder.h"
#include "wpg/easy.h"
#include "wpg/imaging.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ByteWriter;

Bytes greenSquare() {
    wpgtest::Wpg2Builder b;
    b.startWpg().formSettings();
    b.brushForeColor(0, 255, 0).brushPattern();
    b.record(0x18, ByteWriter().u16(0x2000).i16(0).i16(0).i16(1000).i16(1000).bytes);
    b.endWpg();
    return b.finish();
}

WpgProblem lastProblem() {
    WpgProblem p;
    EXPECT_EQ(wpgLastProblem(&p), FLT_SUCCESS);
    return p;
}

TEST(EasyMemory, InfoAndRenderMatchTheFile) {
    const struct {
        const char* name;
        Bytes picture;
        int32_t version, width, height;
        uint8_t r, g, b; // the pixel at (1, 0) of a render at the default size
    } cases[] = {
        {"WPG2 vector", greenSquare(), 2, 1024, 1024, 0, 255, 0},
        {"WPG1 of one bitmap alone", wpgtest::wpg1BitmapOnly(), 1, 4, 1, 255, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wpgtest::TempFile file(c.picture);
        WpgPictureInfo fromFile, fromMemory;
        ASSERT_EQ(wpgPictureInfo(file.c_str(), &fromFile), FLT_SUCCESS);
        ASSERT_EQ(wpgPictureInfoMemory(c.picture.data(), c.picture.size(), &fromMemory), FLT_SUCCESS);
        EXPECT_EQ(lastProblem().kind, WPG_PROBLEM_NONE);
        EXPECT_EQ(fromMemory.version, c.version);
        EXPECT_EQ(fromMemory.width, c.width);
        EXPECT_EQ(fromMemory.height, c.height);
        EXPECT_EQ(fromMemory.objects, fromFile.objects);
        EXPECT_EQ(fromMemory.width, fromFile.width);

        const int32_t stride = 4 * c.width;
        std::vector<uint8_t> a(static_cast<size_t>(stride) * c.height), b(a.size());
        ASSERT_EQ(wpgRenderRgba(file.c_str(), c.width, c.height, a.data(), stride), FLT_SUCCESS);
        ASSERT_EQ(wpgRenderRgbaMemory(c.picture.data(), c.picture.size(), c.width, c.height, b.data(), stride),
                  FLT_SUCCESS);
        EXPECT_EQ(a, b);
        EXPECT_EQ(b[4], c.r);
        EXPECT_EQ(b[5], c.g);
        EXPECT_EQ(b[6], c.b);
        EXPECT_EQ(b[7], 255);
    }
}

TEST(EasyMemory, RefusalsSayWhy) {
    const std::string words = "a text file, long enough for a whole WPG header\n";
    const Bytes text(words.begin(), words.end());
    const Bytes picture = greenSquare();
    WpgPictureInfo info;
    struct Case {
        const char* name;
        const void* bytes;
        size_t size;
        int32_t code, kind;
    };
    const Case cases[] = {
        {"not a picture", text.data(), text.size(), FLT_ERR_FILE_FORMAT, WPG_PROBLEM_NOT_A_PICTURE},
        {"empty", picture.data(), 0, FLT_ERR_FILE_READ, WPG_PROBLEM_FAILED},
        {"cut short", picture.data(), 20, FLT_ERR_FILE_READ, WPG_PROBLEM_FAILED},
        // Refused by its size before a byte is read.
        {"over the byte limit", picture.data(), static_cast<size_t>(WPG_PICTURE_BYTE_LIMIT) + 1, FLT_ERR_NO_MEMORY,
         WPG_PROBLEM_INPUT_TOO_LARGE},
        {"no bytes", nullptr, 10, FLT_ERR_INVALID_PARAMETER, WPG_PROBLEM_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wpgPictureInfoMemory(c.bytes, c.size, &info), c.code);
        const WpgProblem p = lastProblem();
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.code, c.code);
        EXPECT_NE(std::string(p.text), "");
    }
}

// A render counts its own pixels and the picture's against the kernel's
// pixel budget, as the tool's do.
TEST(EasyMemory, RendersStayWithinThePixelBudget) {
    const Bytes square = greenSquare();
    const Bytes bitmap = wpgtest::wpg1BitmapOnly();
    const int64_t saved = imgGetPixelBudget();
    struct Case {
        const char* name;
        const Bytes* picture;
        int64_t budget;
        int32_t size;
        int32_t code;
    };
    const Case cases[] = {
        {"output over the budget", &square, 100, 20, FLT_ERR_PIXEL_BUDGET},
        {"output within it", &square, 100, 10, FLT_SUCCESS},
        // 8 x 8 = 64 pixels of output leave no room for the bitmap's 4.
        {"output and bitmap over it", &bitmap, 64, 8, FLT_ERR_PIXEL_BUDGET},
        {"output and bitmap within it", &bitmap, 64 + 1000, 8, FLT_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imgSetPixelBudget(c.budget);
        std::vector<uint8_t> pixels(static_cast<size_t>(4) * c.size * c.size);
        EXPECT_EQ(wpgRenderRgbaMemory(c.picture->data(), c.picture->size(), c.size, c.size, pixels.data(), 4 * c.size),
                  c.code);
        if (c.code != FLT_SUCCESS) {
            EXPECT_EQ(lastProblem().kind, WPG_PROBLEM_OVER_BUDGET);
        }
    }
    imgSetPixelBudget(saved);
}

TEST(EasyMemory, ConvertsToBytesAndToAFile) {
    const Bytes bitmap = wpgtest::wpg1BitmapOnly();
    wpgtest::TempFile source(bitmap, "scan.wpg");
    uint8_t* fromPath = nullptr;
    uint8_t* fromMemory = nullptr;
    size_t pathSize = 0, memorySize = 0;
    ASSERT_EQ(wpgConvertToBuffer(source.c_str(), nullptr, 0, &fromPath, &pathSize), FLT_SUCCESS);
    ASSERT_EQ(wpgConvertToBuffer(nullptr, bitmap.data(), bitmap.size(), &fromMemory, &memorySize), FLT_SUCCESS);
    ASSERT_GT(pathSize, 26u);
    EXPECT_EQ(Bytes(fromPath, fromPath + pathSize), Bytes(fromMemory, fromMemory + memorySize));
    EXPECT_EQ(fromMemory[10], 2) << "a WPG2 file";
    // The converted bytes read back as the same 4 x 1 bitmap.
    WpgPictureInfo info;
    ASSERT_EQ(wpgPictureInfoMemory(fromMemory, memorySize, &info), FLT_SUCCESS);
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 1);

    const std::string target = source.dir() + "/converted.wpg";
    ASSERT_EQ(wpgConvertMemory(bitmap.data(), bitmap.size(), target.c_str(), 0), FLT_SUCCESS);
    EXPECT_EQ(wpgtest::readFileBytes(target), Bytes(fromMemory, fromMemory + memorySize));
    wpgFreeBuffer(fromPath);
    wpgFreeBuffer(fromMemory);

    uint8_t* none = reinterpret_cast<uint8_t*>(&info);
    size_t noneSize = 7;
    EXPECT_EQ(wpgConvertToBuffer("/nonexistent/x.wpg", nullptr, 0, &none, &noneSize), FLT_ERR_FILE_OPEN);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(noneSize, 0u);
    EXPECT_EQ(lastProblem().kind, WPG_PROBLEM_INPUT_MISSING);
}

// A conversion is held to the calling thread's output byte limit, from
// paths, memory and to bytes alike: refused over it with its own code and
// words, done once it is raised; other threads keep the default.
TEST(EasyMemory, ConversionsKeepToTheOutputByteLimit) {
    const Bytes bitmaps = wpgtest::squareRunLengthBitmaps(2, 300); // 540000 bytes of pixels
    const Bytes hatches = wpgtest::hatchedRectangles(20);
    const int64_t previous = wpgSetOutputByteLimit(400000);
    EXPECT_EQ(previous, WPG_OUTPUT_BYTE_LIMIT);
    for (const Bytes* picture : {&bitmaps, &hatches}) {
        wpgSetOutputByteLimit(picture == &bitmaps ? 400000 : 10000);
        uint8_t* out = nullptr;
        size_t size = 0;
        // The bitmaps are refused as they are read, the hatches as they are
        // written.
        const int32_t refused = picture == &bitmaps ? FLT_ERR_PIXEL_BUDGET : FLT_ERR_OUTPUT_LIMIT;
        EXPECT_EQ(wpgConvertToBuffer(nullptr, picture->data(), picture->size(), &out, &size), refused);
        EXPECT_EQ(out, nullptr);
        const WpgProblem problem = lastProblem();
        EXPECT_EQ(problem.kind, WPG_PROBLEM_OVER_BUDGET);
        EXPECT_EQ(problem.code, refused);
        EXPECT_NE(std::string(problem.text).find("output byte limit"), std::string::npos) << problem.text;
        wpgtest::TempFile source(*picture, "costly.wpg");
        const std::string target = source.dir() + "/converted.wpg";
        EXPECT_EQ(wpgConvertFile(source.c_str(), target.c_str(), 0), refused);
        // A WPG1 file keeps hatches as its own fill styles, so only the
        // bitmaps pass its limit.
        if (picture == &bitmaps) {
            EXPECT_EQ(wpgConvertFile(source.c_str(), target.c_str(), WPG_CONVERT_WPG1), refused);
        }
        EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing is written";
        wpgSetOutputByteLimit(0);
        EXPECT_EQ(wpgConvertToBuffer(nullptr, picture->data(), picture->size(), &out, &size), FLT_SUCCESS);
        EXPECT_GT(size, picture == &bitmaps ? 400000u : 10000u);
        wpgFreeBuffer(out);
    }
    int64_t elsewhere = 0;
    std::thread([&] { elsewhere = wpgSetOutputByteLimit(-1); }).join();
    EXPECT_EQ(elsewhere, WPG_OUTPUT_BYTE_LIMIT);
    EXPECT_EQ(wpgSetOutputByteLimit(previous), 0);
}

// The CPU seconds of a child process that renders `path` at width x height
// through the easy interface, and its answer (-1000 when it did not say).
struct TimedRender {
    int32_t result = -1000;
    double cpuSeconds = -1.0;
};
TimedRender renderInChild(const std::string& path, int32_t width, int32_t height) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        std::vector<uint8_t> pixels(size_t{4} * width * height);
        const int32_t result = wpgRenderRgba(path.c_str(), width, height, pixels.data(), 4 * width);
        _exit(write(ends[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    close(ends[1]);
    TimedRender run;
    int32_t result = 0;
    if (read(ends[0], &result, sizeof result) == sizeof result) run.result = result;
    close(ends[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid)
        run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return run;
}

// Long texts, each one object whose line is filled as one path, are
// refused before painting, or painted or stopped within about the backstop
// (twice the default limit, 2^31 units a megapixel and a fifth of a
// megapixel at least, a unit about a nanosecond of one core), at 1024 x 768
// and as a 256-pixel thumbnail, as in the tool.
TEST(EasyMemory, LongTextsAreStoppedWithinTheBackstop) {
    struct Text {
        int count, characters;
    };
    const Text texts[] = {{1, 55000}, {1, 60000}, {16, 65000}};
    const struct Size {
        int32_t width, height;
        double backstopSeconds;
    } sizes[] = {{1024, 768, 2 * 0.75 * 2.147483648}, {256, 256, 2 * 0.2 * 2.147483648}};
    for (const Text& text : texts) {
        wpgtest::TempFile file(wpgtest::longTexts(text.count, text.characters));
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::to_string(text.count) + " x " + std::to_string(text.characters) + " at " +
                         std::to_string(size.width));
            const TimedRender run = renderInChild(file.path(), size.width, size.height);
            EXPECT_TRUE(run.result == FLT_SUCCESS || run.result == FLT_ERR_WORK_LIMIT) << run.result;
            EXPECT_GE(run.cpuSeconds, 0.0);
            EXPECT_LT(run.cpuSeconds, 1.5 * size.backstopSeconds + 0.5 * wpgtest::kBuildSlowdown);
        }
    }
}

} // namespace
