// PNG, JPEG and SVG pictures made into a drawing of one raster: pixels,
// placement at the picture's real size, transparency over the background,
// refusals in words, and what the budgets hold back.
#include "import/image_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "image_fixtures.h"
#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "support/wpg_builder.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using namespace wpgtest;
using wpg::import::ImageKind;
using wpg::import::importImage;
using wpg::import::ImportOptions;
using wpg::import::sniffImage;

// Owns one drawing for the length of a test. Copying is off because two holders would both free
// the same handle.
class Drawing {
public:
    Drawing() { vecInitDrawing(&handle_); }
    ~Drawing() { vecFreeDrawing(&handle_); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    VectorHandle* get() { return &handle_; }
    // The one raster an import adds; null when there is not exactly one.
    const VecRaster* raster() {
        // Also null when that single object is of another kind; the cast below rests on this
        // check. The pointer must not be used after this holder is gone.
        const auto objects = objectsOf(&handle_);
        if (objects.size() != 1 || objects[0]->kind != VEC_KIND_RASTER) return nullptr;
        return reinterpret_cast<const VecRaster*>(objects[0]);
    }

private:
    VectorHandle handle_{};
};

struct Rgb {
    int r, g, b;
};

// Pixel (x, y) counted from the top row, as the picture shows it.
Rgb pixelAt(const VecRaster& raster, int32_t x, int32_t y) {
    const ImgBitmap& b = raster.bitmap;
    // A bottom-up bitmap keeps the top row last: with height 4, y 0 is row 3.
    const int32_t row = b.rowOrder == IMG_ROWS_TOP_DOWN ? y : b.height - 1 - y;
    // Red sits in the low byte, so 0x0000FF is pure red.
    const uint32_t c = imgGetPixel(&b, x, row);
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

// A test that does not check the refusal text leaves problem null; one without special settings
// takes the default options.
int32_t import(const Bytes& bytes, Drawing& drawing, std::string* problem = nullptr,
               const ImportOptions& options = {}) {
    return importImage(bytes.data(), bytes.size(), options, drawing.get(), problem);
}

// Four colour quadrants, so a mirrored or shifted raster shows.
Rgba quadrant(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Integer halves: in a 9 x 7 picture the right side starts at x 4 and the bottom at y 3.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!right && !bottom) return {255, 0, 0, 255};
    if (right && !bottom) return {0, 255, 0, 255};
    if (!right) return {0, 0, 255, 255};
    return {250, 250, 0, 255};
}

// A whole picture is not needed: six bytes are enough to name a JPEG. An svg tag after other words
// stays Unknown, and the empty case passes size 0 with a data pointer that may be null.
TEST(ImageSniff, KnowsEachFormatByItsContent) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageKind kind;
    } cases[] = {
        {"PNG signature",
         makePng(PngKind::Rgb, 1, 1,
                 [](int32_t, int32_t) {
                     return Rgba{0, 0, 0, 255};
                 }),
         ImageKind::Png},
        {"JPEG SOI", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, ImageKind::Jpeg},
        {"SVG with XML declaration", bytesOf("<?xml version=\"1.0\"?>\n<svg xmlns=\"x\"/>"), ImageKind::Svg},
        {"SVG after a byte order mark", bytesOf("\xEF\xBB\xBF<svg/>"), ImageKind::Svg},
        {"text that mentions <svg", bytesOf("notes about <svg> elements"), ImageKind::Unknown},
        {"a WPG header", Bytes{0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 2, 0}, ImageKind::Unknown},
        {"empty", Bytes{}, ImageKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(sniffImage(c.bytes.data(), c.bytes.size()), c.kind) << c.what;
}

// PNG is lossless, so each pixel is compared exactly with the callback that made it. At a height
// of 4 the interlaced picture leaves Adam7's third pass, which starts at row 4, without pixels.
TEST(PngImport, EveryColourTypeGivesTheSamePixels) {
    constexpr int32_t w = 6, h = 4;
    const auto colours = [](int32_t x, int32_t y) { return quadrant(x, y, w, h); };
    const auto greys = [](int32_t x, int32_t y) {
        // Distinct for each pixel, since y adds at most 15 while a step in x adds 40; the largest
        // value, 5 * 40 + 3 * 5 = 215, fits a byte.
        const uint8_t v = static_cast<uint8_t>(x * 40 + y * 5);
        return Rgba{v, v, v, 255};
    };
    struct Case {
        PngKind kind;
        PixelAt pixel;
    } cases[] = {
        {PngKind::Rgb, colours},           {PngKind::Rgba, colours}, {PngKind::Palette, colours},
        {PngKind::InterlacedRgb, colours}, {PngKind::Grey, greys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Drawing drawing;
        std::string problem;
        ASSERT_EQ(import(makePng(c.kind, w, h, c.pixel), drawing, &problem), FLT_SUCCESS) << problem;
        const VecRaster* raster = drawing.raster();
        ASSERT_NE(raster, nullptr);
        ASSERT_EQ(raster->bitmap.width, w);
        ASSERT_EQ(raster->bitmap.height, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const Rgba want = c.pixel(x, y);
                const Rgb got = pixelAt(*raster, x, y);
                EXPECT_EQ(got.r, want.r) << x << "," << y;
                EXPECT_EQ(got.g, want.g) << x << "," << y;
                EXPECT_EQ(got.b, want.b) << x << "," << y;
            }
    }
}

TEST(PngImport, TransparencyIsFlattenedOverTheBackground) {
    const auto pixels = [](int32_t x, int32_t) {
        // Fully clear, yet with a colour of its own, which would show up if alpha were ignored.
        if (x == 0) return Rgba{10, 20, 30, 0};
        if (x == 1) return Rgba{10, 20, 30, 255};
        return Rgba{0, 0, 0, 128};
    };
    const Bytes png = makePng(PngKind::Rgba, 3, 1, pixels);
    struct Case {
        uint8_t r, g, b;
    } backgrounds[] = {{255, 255, 255}, {0, 0, 128}};
    // Two different backgrounds, so a fixed white fill cannot pass.
    for (const Case& back : backgrounds) {
        ImportOptions options;
        options.backgroundRed = back.r;
        options.backgroundGreen = back.g;
        options.backgroundBlue = back.b;
        Drawing drawing;
        ASSERT_EQ(import(png, drawing, nullptr, options), FLT_SUCCESS);
        const VecRaster* raster = drawing.raster();
        ASSERT_NE(raster, nullptr);
        // Alpha 0 must give the background exactly and alpha 255 the pixel exactly. At alpha 128
        // over white, 255 * 127 / 255 = 127 against an expected 127.5, so a tolerance of 1 absorbs
        // the rounding.
        const Rgb clear = pixelAt(*raster, 0, 0), solid = pixelAt(*raster, 1, 0), half = pixelAt(*raster, 2, 0);
        EXPECT_EQ(clear.r, back.r);
        EXPECT_EQ(clear.g, back.g);
        EXPECT_EQ(clear.b, back.b);
        EXPECT_EQ(solid.r, 10);
        EXPECT_EQ(solid.g, 20);
        EXPECT_EQ(solid.b, 30);
        // Black at half coverage: half the background's level.
        EXPECT_NEAR(half.r, back.r / 2.0, 1.0);
        EXPECT_NEAR(half.b, back.b / 2.0, 1.0);
    }
}

// Physical size comes from pixels and density together: 600 pixels at 300 per inch and 192 at the
// assumed 96 both make 2 inches. An SVG drawn 600 pixels wide gets a larger bitmap but stays 2 x 1
// inches.
TEST(ImageImport, TheRasterHasThePicturesRealSize) {
    const auto white = [](int32_t, int32_t) { return Rgba{255, 255, 255, 255}; };
    struct Case {
        const char* what;
        Bytes bytes;
        double inchesWide, inchesHigh;
        int32_t svgWidth = 0;
    } cases[] = {
        // 11811 pixels a metre is 300 to the inch.
        {"PNG at 300 per inch", makePng(PngKind::Rgb, 600, 300, white, 11811), 2.0, 1.0},
        {"PNG without pHYs at 96", makePng(PngKind::Rgb, 96, 48, white), 1.0, 0.5},
        {"JPEG at 72 per inch", makeJpeg(144, 72, white, 72), 2.0, 1.0},
        {"JPEG without density at 96", makeJpeg(192, 96, white), 2.0, 1.0},
        {"SVG of 2 x 1 inches", bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='2in' height='1in'/>"), 2.0,
         1.0},
        {"SVG of 2 x 1 inches drawn 600 pixels wide",
         bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='2in' height='1in'/>"), 2.0, 1.0, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing drawing;
        std::string problem;
        ImportOptions options;
        options.svgWidth = c.svgWidth;
        ASSERT_EQ(import(c.bytes, drawing, &problem, options), FLT_SUCCESS) << problem;
        const VecRaster* raster = drawing.raster();
        ASSERT_NE(raster, nullptr);
        if (c.svgWidth) {
            EXPECT_EQ(raster->bitmap.width, c.svgWidth);
        }
        // Drawing units are 1200 to the inch, so 2 inches span 2400. The absolute value leaves
        // open which corner has the larger coordinate.
        EXPECT_NEAR(std::fabs(raster->cornerB.x - raster->cornerA.x), c.inchesWide * 1200, 1.0);
        EXPECT_NEAR(std::fabs(raster->cornerB.y - raster->cornerA.y), c.inchesHigh * 1200, 1.0);
    }
}

TEST(JpegImport, ColoursSurviveWithinTheCodingError) {
    constexpr int32_t w = 32, h = 16;
    Drawing drawing;
    std::string problem;
    ASSERT_EQ(import(makeJpeg(w, h, [](int32_t x, int32_t y) { return quadrant(x, y, w, h); }), drawing, &problem),
              FLT_SUCCESS)
        << problem;
    const VecRaster* raster = drawing.raster();
    ASSERT_NE(raster, nullptr);
    // The middle of each quadrant, away from the edges where JPEG rings.
    const int32_t xs[] = {w / 4, 3 * w / 4};
    const int32_t ys[] = {h / 4, 3 * h / 4};
    for (int32_t y : ys)
        for (int32_t x : xs) {
            const Rgba want = quadrant(x, y, w, h);
            const Rgb got = pixelAt(*raster, x, y);
            EXPECT_NEAR(got.r, want.r, 8) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 8) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 8) << x << "," << y;
        }
}

TEST(SvgImport, DrawnAtItsOwnSizeOrTheOneAskedFor) {
    const Bytes svg = bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                              "<rect width='20' height='20' fill='#ff0000'/></svg>");
    struct Case {
        int32_t askWidth, askHeight, width, height;
    } cases[] = {{0, 0, 40, 20}, {80, 0, 80, 40}, {0, 10, 20, 10}, {100, 100, 100, 50}};
    // A zero side was not asked for and follows from the 2:1 shape: width 80 gives height 40,
    // height 10 gives width 20. When both are given the picture fits inside them, so 100 x 100
    // gives 100 x 50, not a stretched square.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.askWidth) + "x" + std::to_string(c.askHeight));
        ImportOptions options;
        options.svgWidth = c.askWidth;
        options.svgHeight = c.askHeight;
        options.backgroundRed = 0;
        options.backgroundGreen = 0;
        options.backgroundBlue = 255;
        Drawing drawing;
        std::string problem;
        ASSERT_EQ(import(svg, drawing, &problem, options), FLT_SUCCESS) << problem;
        const VecRaster* raster = drawing.raster();
        ASSERT_NE(raster, nullptr);
        ASSERT_EQ(raster->bitmap.width, c.width);
        ASSERT_EQ(raster->bitmap.height, c.height);
        // The rectangle is red where drawn; the rest shows the background.
        const Rgb inside = pixelAt(*raster, 1, 1);
        EXPECT_EQ(inside.r, 255);
        EXPECT_EQ(inside.b, 0);
        // The rectangle covers the left half at every scale, so the last column lies outside it.
        const Rgb outside = pixelAt(*raster, c.width - 1, 1);
        EXPECT_EQ(outside.r, 0);
        EXPECT_EQ(outside.b, 255);
    }
}

// With no width or height the viewBox supplies only the shape: the longer side becomes 1024 and
// 200:100 makes the other 512.
TEST(SvgImport, AViewBoxAloneGivesAThousandPixelsOnTheLongerSide) {
    Drawing drawing;
    std::string problem;
    ASSERT_EQ(import(bytesOf("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100'/>"), drawing, &problem),
              FLT_SUCCESS)
        << problem;
    const VecRaster* raster = drawing.raster();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->bitmap.width, 1024);
    EXPECT_EQ(raster->bitmap.height, 512);
}

Bytes firstBytes(const Bytes& bytes, size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

// The process's peak resident size so far, in kilobytes.
long peakKilobytes() {
    rusage usage{};
    // ru_maxrss is a high-water mark that does not fall when memory is freed, so a reading after
    // the import still shows a large buffer filled and dropped during it.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each refusal must carry the right code and telling words, add nothing to the drawing and keep
// memory low, whether the input is oversized, cut short or built of runaway references.
TEST(ImageImport, HostilePicturesAreRefusedInWordsAndSmall) {
    const Bytes photo = makeJpeg(64, 64, [](int32_t x, int32_t y) {
        return Rgba{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 90, 255};
    });
    // The oversized PNG sits inside a 10 x 10 SVG as a data URI, so checking the outer size alone
    // would let it through; its header declares 10^10 pixels.
    const Bytes hugeSvgImage = bytesOf("<svg xmlns='http://www.w3.org/2000/svg' "
                                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>"
                                       "<image width='10' height='10' xlink:href='data:image/png;base64," +
                                       base64(pngHeaderOnly(100000, 100000)) + "'/></svg>");
    // a uses b and b uses a, so following the references would never end.
    const Bytes loopingSvg =
        bytesOf("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' "
                "height='10'><g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></svg>");
    // Thirty groups of ten uses of the one before: 10^30 rectangles.
    std::string laughs = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                         "width='10' height='10'><defs><rect id='g0' width='1' height='1'/>";
    // Each group multiplies the one before by ten: g1 stands for 10 rectangles, g2 for 100. The
    // text itself stays at about 300 use elements, so input length gives no hint of the cost.
    for (int i = 1; i <= 30; ++i) {
        laughs += "<g id='g" + std::to_string(i) + "'>";
        for (int k = 0; k < 10; ++k) laughs += "<use xlink:href='#g" + std::to_string(i - 1) + "'/>";
        laughs += "</g>";
    }
    laughs += "</defs><use xlink:href='#g30'/></svg>";
    // The words tell two limits apart: 20000 x 20000 passes the limit on a side, but its 400
    // million pixels exceed the budget. 3911516160 x 3674537984 is about 1.44 * 10^19, past the
    // signed 64-bit maximum of about 9.22 * 10^18. The PNG cut at 20 bytes ends right after its
    // width field (8 + 4 + 4 + 4).
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t result;
        const char* words; // part of the refusal
    } cases[] = {
        {"PNG declaring 100000 x 100000", pngHeaderOnly(100000, 100000), FLT_ERR_PIXEL_BUDGET, "100000 x 100000"},
        // Sides whose product overflows 64 bits.
        {"PNG declaring 3911516160 x 3674537984", pngHeaderOnly(3911516160u, 3674537984u), FLT_ERR_PIXEL_BUDGET,
         "pixels a side"},
        {"PNG declaring 20000 x 20000 (within a side, past the budget)", pngHeaderOnly(20000, 20000),
         FLT_ERR_PIXEL_BUDGET, "pixel budget"},
        {"PNG cut inside its header", firstBytes(pngHeaderOnly(10, 10), 20), FLT_ERR_FILE_FORMAT, "PNG"},
        {"PNG without image data", pngHeaderOnly(10, 10), FLT_ERR_FILE_FORMAT, "PNG"},
        {"JPEG cut in half", firstBytes(photo, photo.size() / 2), FLT_ERR_FILE_FORMAT, "JPEG"},
        {"SVG embedding a 100000 x 100000 image", hugeSvgImage, FLT_ERR_PIXEL_BUDGET, "100000 x 100000"},
        {"SVG whose uses loop", loopingSvg, FLT_ERR_FILE_FORMAT, "loop"},
        {"SVG of nested uses asking for 10^30 elements", bytesOf(laughs), FLT_ERR_FILE_FORMAT, "references"},
        {"SVG of 40000 x 40000", bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='40000' height='40000'/>"),
         FLT_ERR_PIXEL_BUDGET, "40000"},
        {"not XML at all", bytesOf("<svg width='10'"), FLT_ERR_FILE_FORMAT, "SVG"},
        {"neither PNG, JPEG nor SVG", bytesOf("GIF89a"), FLT_ERR_FILE_FORMAT, "not a PNG, JPEG or SVG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared first so that it is destroyed last, after drawing and problem have given back
        // their memory.
        LiveBlockGuard noLeak;
        Drawing drawing;
        std::string problem;
        EXPECT_EQ(import(c.bytes, drawing, &problem), c.result);
        EXPECT_NE(problem.find(c.words), std::string::npos) << problem;
        EXPECT_TRUE(objectsOf(drawing.get()).empty());
        // Nothing the size of what the picture declares was ever held: the
        // test program's peak stays far below it.
        EXPECT_LT(peakKilobytes(), 256 * 1024);
    }
}

TEST(ImageImport, EveryAllocationFailureFreesWhatItHolds) {
    // Built before the sweep starts, so the fixtures' own allocations are not part of it.
    const Bytes pictures[] = {
        makePng(PngKind::Rgba, 9, 7, [](int32_t x, int32_t y) { return quadrant(x, y, 9, 7); }),
        makePng(PngKind::InterlacedRgb, 9, 7, [](int32_t x, int32_t y) { return quadrant(x, y, 9, 7); }),
        makeJpeg(9, 7, [](int32_t x, int32_t y) { return quadrant(x, y, 9, 7); }),
        bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='7'><circle r='3' cx='4' cy='3'/></svg>"),
    };
    for (const Bytes& picture : pictures) {
        // Held by pointer because one callback creates the drawing and another deletes it;
        // creating it inside the first puts its setup under the sweep along with the import.
        Drawing* drawing = nullptr;
        sweepAllocationFailures(
            [&] {
                drawing = new Drawing();
                return import(picture, *drawing);
            },
            [](int64_t k, int32_t result) {
                // The run with k 0 must succeed. For other values of k a negative code is
                // expected, but success is accepted too.
                if (k == 0) EXPECT_EQ(result, FLT_SUCCESS);
                else EXPECT_TRUE(result == FLT_SUCCESS || result < 0);
            },
            [&] {
                delete drawing;
                drawing = nullptr;
            });
    }
}

// Writes the imported raster to a file and loads it into a second Drawing, so what is compared can
// have come from the file alone. Pixels must match exactly, hence a lossy encoding on save would
// fail here.
TEST(ImageImport, AnImportedPictureSavesAsWpg2AndReadsBack) {
    constexpr int32_t w = 12, h = 8;
    Drawing drawing;
    ASSERT_EQ(import(makePng(
                         PngKind::Rgb, w, h, [](int32_t x, int32_t y) { return quadrant(x, y, w, h); }, 11811),
                     drawing),
              FLT_SUCCESS);
    TempDir dir;
    ASSERT_EQ(saveDrawing(drawing.get(), dir.file("logo.wpg")), FLT_SUCCESS);
    Drawing back;
    ASSERT_EQ(loadDrawing(dir.file("logo.wpg"), back.get()), FLT_SUCCESS);
    const VecRaster* raster = back.raster();
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(raster->bitmap.width, w);
    ASSERT_EQ(raster->bitmap.height, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Rgba want = quadrant(x, y, w, h);
            const Rgb got = pixelAt(*raster, x, y);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
        }
    // 12 pixels at 300 per inch are 0.04 inch, or 48 units, so the physical size must survive the
    // file along with the pixels.
    EXPECT_NEAR(std::fabs(raster->cornerB.x - raster->cornerA.x), w * 1200.0 / 300.0, 1.0);
}

} // namespace
