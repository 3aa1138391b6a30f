// The easy interface through its shared library, as a binding calls it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "wpg/easy.h"
#include "wpg2/wpg2_test_util.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ByteWriter;

constexpr uint8_t kRectangle = 0x18;
// Goes into the word that precedes a rectangle's coordinates; a rectangle with 0 there is left
// empty.
constexpr uint16_t kFilled = 0x2000;

// A green rectangle over a little more than the left half of a 2000 x 1000
// extent, drawn with no outline; an empty rectangle pins the extent's right
// side. `pageWidth` above 0: on a page of that width declared by Start
// WPG's viewport, (0, 0) - (pageWidth, 1000).
Bytes leftHalfGreen(int16_t pageWidth = 0) {
    wpgtest::Wpg2Builder b;
    if (pageWidth > 0) b.startWpgWithViewport(0, 0, pageWidth, 1000);
    else b.startWpg();
    b.formSettings();
    b.brushForeColor(0, 255, 0).brushPattern();
    b.record(kRectangle, ByteWriter().u16(kFilled).i16(0).i16(0).i16(1025).i16(1000).bytes);
    b.record(kRectangle, ByteWriter().u16(0).i16(1999).i16(0).i16(2000).i16(1000).bytes);
    b.endWpg();
    return b.finish();
}

struct Rgba {
    int r, g, b, a;
};

// Rows are stride bytes apart and each pixel takes four bytes in the order r, g, b, a. With a
// stride of 168, pixel (10, 10) starts at byte 1680 + 40 = 1720. The coordinates are not checked
// against the buffer.
Rgba pixelAt(const std::vector<uint8_t>& pixels, int stride, int x, int y) {
    const uint8_t* p = pixels.data() + y * stride + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Only the two rectangles count as objects; the brush records before them do not. The default size
// puts the longer side at 1024, so 2000 x 1000 gives 1024 x 512.
TEST(EasyInfo, ReportsVersionObjectsExtentAndDefaultSize) {
    wpgtest::TempFile file(leftHalfGreen());
    WpgPictureInfo info;
    ASSERT_EQ(wpgPictureInfo(file.c_str(), &info), FLT_SUCCESS);
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.layers, 1);
    EXPECT_EQ(info.objects, 2);
    EXPECT_DOUBLE_EQ(info.extentLeft, 0);
    EXPECT_DOUBLE_EQ(info.extentRight, 2000);
    EXPECT_DOUBLE_EQ(info.extentTop, 1000);
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, 512);
}

// A picture that is one bitmap of 3 x 2 pixels and nothing else defaults to
// its own pixel size; beside another object, to the fitted size.
TEST(EasyInfo, ASingleBitmapDefaultsToItsPixelSize) {
    const Bytes placement =
        wpgtest::prefixed(0, ByteWriter().i16(0).i16(0).i16(3000).i16(2000).i16(300).i16(300).bytes);
    // The 18 filler bytes are the 3 x 2 pixels at three bytes each.
    const Bytes data = ByteWriter().i16(3).i16(2).u8(8).u8(0).fill(18, 0x80).bytes;
    const Bytes bitmapOnly = wpgtest::wpg2File([&](wpgtest::Wpg2Builder& b) {
        b.record(0x1B, placement);
        b.record(0x0E, data);
    });
    const Bytes withRectangle = wpgtest::wpg2File([&](wpgtest::Wpg2Builder& b) {
        b.record(0x1B, placement);
        b.record(0x0E, data);
        // This rectangle lies within the bitmap's 3000 x 2000 area, so it leaves the extent alone
        // and only raises the object count to 2. That is enough to switch the default size.
        b.record(kRectangle, ByteWriter().u16(kFilled).i16(0).i16(0).i16(10).i16(10).bytes);
    });
    // The second case fits 3000 x 2000 to a width of 1024: 1024 * 2 / 3 = 682.67, rounded to 683.
    const struct {
        const Bytes* file;
        int64_t objects;
        int32_t width, height;
    } cases[] = {{&bitmapOnly, 1, 3, 2}, {&withRectangle, 2, 1024, 683}};
    for (const auto& c : cases) {
        wpgtest::TempFile file(*c.file);
        WpgPictureInfo info;
        ASSERT_EQ(wpgPictureInfo(file.c_str(), &info), FLT_SUCCESS);
        EXPECT_EQ(info.objects, c.objects);
        EXPECT_EQ(info.width, c.width) << c.objects << " objects";
        EXPECT_EQ(info.height, c.height) << c.objects << " objects";
        int32_t width = 0, height = 0;
        // A box of 0 x 0 asks for the default size, so the answer must agree with the info's own
        // width and height, also for the lone bitmap, which is not enlarged to 1024.
        ASSERT_EQ(wpgFitSize(&info, 0, 0, &width, &height), FLT_SUCCESS);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The size in inches follows the units per inch the picture declares:
// the same 2 x 1 inch page at 118 and at 1200 units to the inch, and a WPG1
// page (always 1200ths) of 3 x 1.5 inches.
TEST(EasyInfo, InchesFollowThePicturesUnits) {
    const auto page = [](uint16_t units, int16_t width, int16_t height) {
        wpgtest::Wpg2Builder b;
        b.startWpgWithViewport(0, 0, width, height, 0, units).formSettings();
        b.record(kRectangle, ByteWriter().u16(kFilled).i16(width / 4).i16(0).i16(width / 2).i16(height / 2).bytes);
        return b.endWpg().finish();
    };
    const Bytes wpg1 = wpgtest::Wpg1Builder().start(3600, 1800).record(0x05, {0, 0, 0, 0, 10, 0, 10, 0}).end().finish();
    const struct {
        const char* name;
        Bytes file;
        double unitsPerInch, widthInches, heightInches;
    } cases[] = {{"118", page(118, 236, 118), 118, 2, 1},
                 {"1200", page(1200, 2400, 1200), 1200, 2, 1},
                 {"WPG1", wpg1, 1200, 3, 1.5}};
    for (const auto& c : cases) {
        WpgPictureInfo info;
        ASSERT_EQ(wpgPictureInfoMemory(c.file.data(), c.file.size(), &info), FLT_SUCCESS) << c.name;
        EXPECT_EQ(info.unitsPerInch, c.unitsPerInch) << c.name;
        EXPECT_DOUBLE_EQ(info.widthInches, c.widthInches) << c.name;
        EXPECT_DOUBLE_EQ(info.heightInches, c.heightInches) << c.name;
    }
}

TEST(EasyInfo, FailuresAnswerTheFiltersCodes) {
    WpgPictureInfo info;
    EXPECT_EQ(wpgPictureInfo("/nonexistent/picture.wpg", &info), FLT_ERR_FILE_OPEN);
    // The text is longer than a header, so the refusal comes from what the bytes say and not from
    // a short read.
    const std::string words = "a text file, long enough for a whole WPG header\n";
    wpgtest::TempFile text(Bytes(words.begin(), words.end()));
    EXPECT_EQ(wpgPictureInfo(text.c_str(), &info), FLT_ERR_FILE_FORMAT);
    EXPECT_EQ(wpgPictureInfo(nullptr, &info), FLT_ERR_INVALID_PARAMETER);
}

TEST(EasyFitSize, FitsTheExtentIntoTheBox) {
    WpgPictureInfo wide{};
    wide.extentRight = 2000;
    wide.extentTop = 1000;
    WpgPictureInfo line{}; // a horizontal line: no height at all
    line.extentRight = 500;
    const struct {
        const WpgPictureInfo* info;
        int32_t boxWidth, boxHeight, width, height;
    } cases[] = {
        {&wide, 0, 0, 1024, 512},     {&wide, 300, 0, 300, 150}, {&wide, 0, 300, 600, 300}, {&wide, 400, 400, 400, 200},
        {&wide, 1000, 100, 200, 100}, {&wide, 1, 1, 1, 1},       {&line, 0, 0, 1024, 1},    {&line, 100, 100, 100, 1},
    };
    for (const auto& c : cases) {
        int32_t width = 0, height = 0;
        ASSERT_EQ(wpgFitSize(c.info, c.boxWidth, c.boxHeight, &width, &height), FLT_SUCCESS);
        EXPECT_EQ(width, c.width) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(height, c.height) << c.boxWidth << "x" << c.boxHeight;
    }
    int32_t width = 0, height = 0;
    WpgProblem problem;
    for (const int32_t boxHeight : {20000, -1}) { // 40000 wide; a negative side
        EXPECT_EQ(wpgFitSize(&wide, 0, boxHeight, &width, &height), FLT_ERR_INVALID_PARAMETER);
        ASSERT_EQ(wpgLastProblem(&problem), FLT_SUCCESS);
        EXPECT_EQ(problem.code, FLT_ERR_INVALID_PARAMETER) << "the problem is this call's";
        EXPECT_NE(problem.text[0], '\0');
    }
    // A success after a failure leaves no problem behind.
    EXPECT_EQ(wpgPictureInfo("/nonexistent/picture.wpg", &wide), FLT_ERR_FILE_OPEN);
    ASSERT_EQ(wpgFitSize(&wide, 300, 0, &width, &height), FLT_SUCCESS);
    ASSERT_EQ(wpgLastProblem(&problem), FLT_SUCCESS);
    EXPECT_EQ(problem.kind, WPG_PROBLEM_NONE) << problem.text;
}

TEST(EasyRender, StraightRgbaWithTransparentPaper) {
    wpgtest::TempFile file(leftHalfGreen());
    const int width = 40, height = 20, stride = 4 * width + 8; // rows longer than the pixels
    // The buffer starts out as 0xAB so that bytes the renderer wrote can be told from those it
    // left alone. An alpha of 0 on the paper therefore has to be written, not just left over.
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0xAB);
    ASSERT_EQ(wpgRenderRgba(file.c_str(), width, height, pixels.data(), stride), FLT_SUCCESS);
    // Each pixel covers 50 units, so pixel 10 spans x 500 to 550, well inside the green, while
    // pixel 30 starts at 1500, beyond its edge at 1025.
    const Rgba inside = pixelAt(pixels, stride, 10, 10);
    EXPECT_EQ(inside.r, 0);
    EXPECT_EQ(inside.g, 255);
    EXPECT_EQ(inside.b, 0);
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(pixelAt(pixels, stride, 30, 10).a, 0);
    // The rectangle ends in the middle of pixel 20 (x = 20.5): that pixel is
    // half covered and keeps its colour at full strength.
    const Rgba edge = pixelAt(pixels, stride, 20, 10);
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, 255);
    // Full green beside a partial alpha is what makes the result straight RGBA; with premultiplied
    // colour the green would have been scaled down along with the alpha.
    EXPECT_EQ(edge.g, 255);
    // The padding past each row's pixels is the caller's and stays untouched.
    EXPECT_EQ(pixels[4 * width], 0xAB);
}

// Each call spoils one argument and keeps the others valid, so the code it answers can be put down
// to that argument alone.
TEST(EasyRender, RefusesSizesAndStridesThatDoNotFit) {
    wpgtest::TempFile file(leftHalfGreen());
    std::vector<uint8_t> pixels(64 * 4 * 64);
    EXPECT_EQ(wpgRenderRgba(file.c_str(), 0, 10, pixels.data(), 64 * 4), FLT_ERR_INVALID_PARAMETER);
    // A row of 64 pixels needs 256 bytes; this stride gives 252, one pixel short.
    EXPECT_EQ(wpgRenderRgba(file.c_str(), 64, 10, pixels.data(), 63 * 4), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(wpgRenderRgba(file.c_str(), 64, 10, nullptr, 64 * 4), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(wpgRenderRgba("/nonexistent.wpg", 64, 10, pixels.data(), 64 * 4), FLT_ERR_FILE_OPEN);
}

TEST(EasyConvert, WritesAWpg2FileThatLoadsBack) {
    wpgtest::Wpg1Builder b;
    b.start(1000, 500);
    b.record(0x07, ByteWriter().i16(0).i16(0).i16(1000).i16(500).bytes); // Rectangle
    b.end();
    wpgtest::TempFile source(b.finish(), "old.wpg");
    const std::string target = source.dir() + "/new.wpg";
    ASSERT_EQ(wpgConvert(source.c_str(), target.c_str()), FLT_SUCCESS);
    WpgPictureInfo info;
    ASSERT_EQ(wpgPictureInfo(target.c_str(), &info), FLT_SUCCESS);
    // The source is a version 1 file, so version 2 here shows that the picture was converted and
    // not merely copied.
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.objects, 1);
    EXPECT_EQ(wpgConvert("/nonexistent.wpg", target.c_str()), FLT_ERR_FILE_OPEN);
}

TEST(EasyResults, NameAndMeaningOfEveryCode) {
    EXPECT_STREQ(wpgResultName(FLT_ERR_FILE_FORMAT), "FLT_ERR_FILE_FORMAT");
    EXPECT_STREQ(wpgResultName(FLT_SUCCESS), "FLT_SUCCESS");
    EXPECT_STREQ(wpgResultMeaning(FLT_ERR_FILE_OPEN), "the file cannot be opened");
    // An unknown code still answers a string and not null. Callers rely on that: the pixbuf loader
    // puts the name straight into a %s.
    EXPECT_STREQ(wpgResultName(-12345), "unknown");
}

} // namespace

namespace {

TEST(EasyFrame, InfoGivesBothBoxesAndRenderingsFitTheChosenOne) {
    wpgtest::TempFile file(leftHalfGreen(4000));
    WpgPictureInfo info;
    ASSERT_EQ(wpgPictureInfo(file.c_str(), &info), FLT_SUCCESS);
    EXPECT_DOUBLE_EQ(info.extentRight, 2000);
    EXPECT_EQ(info.frameDeclared, 1);
    EXPECT_DOUBLE_EQ(info.frameLeft, 0);
    EXPECT_DOUBLE_EQ(info.frameRight, 4000);
    EXPECT_DOUBLE_EQ(info.frameTop, 1000);
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, 256) << "the default size follows the frame";

    const struct {
        const char* name;
        int32_t frame;
        int32_t greenUpTo; // the last wholly green column at mid height
    } cases[] = {
        // 4000 units over 200 pixels: green to x 51.25.
        {"declared page", WPG_FRAME_DECLARED, 50},
        // 2000 units over 100 pixels, centred from x 50: green to x 101.25.
        {"drawn extent", WPG_FRAME_DRAWING, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 200, h = 50, stride = 4 * w;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h);
        ASSERT_EQ(wpgRenderRgbaFramed(file.c_str(), nullptr, 0, c.frame, w, h, pixels.data(), stride), FLT_SUCCESS);
        int lastGreen = -1;
        for (int x = 0; x < w; ++x)
            if (pixelAt(pixels, stride, x, h / 2).g == 255 && pixelAt(pixels, stride, x, h / 2).a == 255) lastGreen = x;
        EXPECT_NEAR(lastGreen, c.greenUpTo, 1);
    }
    // From memory alike; the default rendering is the declared page's.
    const Bytes bytes = leftHalfGreen(4000);
    const int w = 200, h = 50, stride = 4 * w;
    std::vector<uint8_t> framed(static_cast<size_t>(stride) * h), plain(framed.size());
    ASSERT_EQ(wpgRenderRgbaFramed(nullptr, bytes.data(), bytes.size(), WPG_FRAME_DECLARED, w, h, framed.data(), stride),
              FLT_SUCCESS);
    ASSERT_EQ(wpgRenderRgba(file.c_str(), w, h, plain.data(), stride), FLT_SUCCESS);
    EXPECT_EQ(framed, plain);
    EXPECT_EQ(wpgRenderRgbaFramed(file.c_str(), nullptr, 0, 7, w, h, plain.data(), stride), FLT_ERR_INVALID_PARAMETER);
}

// One upright bitmap and nothing else is framed by itself, not by the page
// it lies on, at both doors: the answer of wpgPictureInfo and the box a
// default rendering fits. Beside another object, or with a second bitmap,
// the page frames it.
TEST(EasyFrame, ALoneBitmapIsFramedByItselfInInfoAndRendering) {
    const auto onPage = [](int bitmaps, bool rectangle) {
        wpgtest::Wpg2Builder b;
        b.startWpgWithViewport(0, 0, 6000, 4000).formSettings();
        for (int i = 0; i < bitmaps; ++i) {
            b.record(0x1B,
                     wpgtest::prefixed(0, ByteWriter().i16(0).i16(0).i16(3000).i16(2000).i16(300).i16(300).bytes));
            b.record(0x0E, ByteWriter().i16(3).i16(2).u8(8).u8(0).fill(18, 0x80).bytes);
        }
        if (rectangle) b.record(kRectangle, ByteWriter().u16(kFilled).i16(4000).i16(100).i16(4010).i16(110).bytes);
        b.endWpg();
        return b.finish();
    };
    const struct {
        const char* name;
        Bytes picture;
        int32_t frameDeclared;
        double frameRight, frameTop;
        int32_t width, height; // the default size
    } cases[] = {
        {"a bitmap alone", onPage(1, false), 0, 3000, 2000, 3, 2},
        {"a bitmap and a rectangle", onPage(1, true), 1, 6000, 4000, 1024, 683},
        {"two bitmaps", onPage(2, false), 1, 6000, 4000, 1024, 683},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WpgPictureInfo info;
        ASSERT_EQ(wpgPictureInfoMemory(c.picture.data(), c.picture.size(), &info), FLT_SUCCESS);
        EXPECT_EQ(info.frameDeclared, c.frameDeclared);
        EXPECT_DOUBLE_EQ(info.frameRight, c.frameRight);
        EXPECT_DOUBLE_EQ(info.frameTop, c.frameTop);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        // The bitmap fills the lower left quarter of the page: a rendering
        // framed by the bitmap is grey to its top right corner, one framed
        // by the page is clear there.
        const int w = 30, h = 20, stride = 4 * w;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h);
        ASSERT_EQ(wpgRenderRgbaMemory(c.picture.data(), c.picture.size(), w, h, pixels.data(), stride), FLT_SUCCESS);
        EXPECT_EQ(pixelAt(pixels, stride, 0, h - 1).a, 255) << "the bitmap's lower left corner";
        EXPECT_EQ(pixelAt(pixels, stride, w - 1, 0).a, c.frameDeclared ? 0 : 255) << "the frame's upper right corner";
    }
}

} // namespace
