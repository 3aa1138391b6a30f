// How real pictures come out at thumbnail and at print size: the colours a
// WPG1 picture indexes without setting them, the page a picture declares,
// and pens thinner than a pixel. Each fixture is rendered with the longer
// side at 256 and at 2000 pixels, on the tool's white paper and through
// fltLoad as a host receives it (black paper).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "png_file.h"
#include "support/wpg_builder.h"
#include "tool_run.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;
using wpgtooltest::PngFile;
using wpgtooltest::quoted;
using wpgtooltest::runWpg;

constexpr int kSides[] = {256, 2000};

struct Render {
    const char* name;
    const char* options;
};
// The tool paints on its paper itself; black paper takes fltLoad's path.
constexpr Render kPaths[] = {{"white paper", ""}, {"as a host (fltLoad)", "--background black"}};

// Renders `picture` so that its longer side is `side` pixels.
std::string render(const wpgtest::TempDir& dir, const Bytes& picture, int side, const std::string& options) {
    const std::string in = dir.file("picture.wpg"), out = dir.file("picture.png");
    wpgtest::writeFileBytes(in, picture);
    const auto r = runWpg(dir,
                          "render " + quoted(in) + " -o " + quoted(out) + " -w " + std::to_string(side) + " -h " +
                              std::to_string(side) + " " + options);
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
}

// Renders `picture` at every size and on every path, and hands each PNG to
// `check(png, side, blackPaper)`.
template <typename Check>
void forEachRendering(const Bytes& picture, Check&& check) {
    for (int side : kSides)
        for (const Render& path : kPaths) {
            SCOPED_TRACE(testing::Message() << side << " px, " << path.name);
            wpgtest::TempDir dir;
            PngFile png(render(dir, picture, side, path.options));
            ASSERT_TRUE(png.ok());
            check(png, side, path.options[0] != '\0');
        }
}

Bytes u16s(std::initializer_list<uint16_t> values) {
    ByteWriter w;
    for (uint16_t v : values) w.u16(v);
    return w.bytes;
}

TEST(PictureRules, Wpg1FillWithAnIndexItsColorMapDoesNotSet) {
    // The map sets entries 0 and 1 only; the right half is filled with 68,
    // which the default palette gives as 0xFFFF7D, and the bar below it
    // with 26 (0x929292).
    const Bytes picture = Wpg1Builder()
                              .start(1000, 1000)
                              .record(0x0E, {0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})
                              .record(0x02, {0, 0, 0, 0})
                              .record(0x01, {1, 1})
                              .record(0x07, u16s({0, 0, 500, 1000}))
                              .record(0x01, {1, 68})
                              .record(0x07, u16s({500, 200, 500, 800}))
                              .record(0x01, {1, 26})
                              .record(0x07, u16s({500, 0, 500, 200}))
                              .end()
                              .finish();
    forEachRendering(picture, [](const PngFile& png, int side, bool) {
        EXPECT_EQ(png.width(), side);
        EXPECT_EQ(png.height(), side);
        EXPECT_EQ(png.atFraction(0.25, 0.5), 0xFF0000u);
        EXPECT_EQ(png.atFraction(0.75, 0.5), 0xFFFF7Du);
        EXPECT_EQ(png.atFraction(0.75, 0.9), 0x929292u);
    });
}

// A corner of the picture, inset by a pixel from its edges.
struct Spot {
    const char* name;
    double fx, fy; // fractions of width and height from the top left
    uint32_t rgb;
};

void expectSpots(const PngFile& png, const Spot* spots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int x = std::min(png.width() - 1, static_cast<int>(spots[i].fx * png.width()));
        const int y = std::min(png.height() - 1, static_cast<int>(spots[i].fy * png.height()));
        EXPECT_EQ(png.at(x, y), spots[i].rgb) << spots[i].name << " at " << x << "," << y;
    }
}

TEST(PictureRules, Wpg1BarIsDrawnOnThePageItsStartWpgDeclares) {
    // A 7.5 x 10 inch page with a red bar along its left edge, as border
    // clipart draws it: the render is the page, not the bar.
    const Bytes picture = Wpg1Builder()
                              .start(9000, 12000)
                              .record(0x02, {0, 0, 0, 0})
                              .record(0x01, {1, 12})
                              .record(0x07, u16s({300, 200, 2500, 11500}))
                              .end()
                              .finish();
    forEachRendering(picture, [](const PngFile& png, int side, bool blackPaper) {
        const uint32_t paper = blackPaper ? 0x000000u : 0xFFFFFFu;
        EXPECT_EQ(png.height(), side);
        EXPECT_EQ(png.width(), side * 3 / 4);
        const Spot spots[] = {
            {"the bar", 0.15, 0.5, 0xFF5555},
            {"the page right of it", 0.6, 0.5, paper},
            {"the margin left of it", 0.01, 0.5, paper},
            {"the margin above it", 0.15, 0.005, paper},
        };
        expectSpots(png, spots, std::size(spots));
    });
    // --frame drawing shows the bar alone.
    wpgtest::TempDir dir;
    PngFile drawn(render(dir, picture, 256, "--frame drawing"));
    ASSERT_TRUE(drawn.ok());
    EXPECT_LT(drawn.width(), 256 * 3 / 8);
    EXPECT_EQ(drawn.atFraction(0.6, 0.5), 0xFF5555u);
    // Converted to WPG2, the page is the viewport and frames it alike.
    const std::string converted = dir.file("converted.wpg");
    ASSERT_EQ(runWpg(dir, "convert " + quoted(dir.file("picture.wpg")) + " " + quoted(converted)).status, 0);
    const auto info = runWpg(dir, "info --json " + quoted(converted));
    ASSERT_EQ(info.status, 0) << info.err;
    const auto json = nlohmann::json::parse(info.out);
    EXPECT_EQ(json["frame"], nlohmann::json::parse("[[0, 0], [9000, 12000]]"));
    EXPECT_EQ(json["frameIs"], "declared");
}

TEST(PictureRules, SlideIsCutAtItsViewportWithThePageColourToTheEdges) {
    // A 10 x 7.5 inch slide: green page colour over the viewport, and a blue
    // bar whose outline runs 6% past the viewport's left edge.
    Wpg2Builder b;
    b.startWpgWithViewport(0, 0, 12000, 9000, 1).record(0x31, {0, 0x00, 0x80, 0x00, 0}).formSettings();
    b.brushForeColor(0x00, 0x00, 0xFF).penForeColor(0x00, 0x00, 0xFF).penSize(400, 400);
    ByteWriter bar;
    bar.u16(0xE000).i16(5);
    for (int16_t v : {-520, 3000, 3000, 3000, 3000, 6000, -520, 6000, -520, 3000}) bar.i16(v);
    b.record(0x15, bar.bytes);
    const Bytes picture = b.endWpg().finish();
    forEachRendering(picture, [](const PngFile& png, int side, bool) {
        EXPECT_EQ(png.width(), side);
        EXPECT_EQ(png.height(), side * 3 / 4);
        const Spot spots[] = {
            {"top left corner", 0, 0, 0x008000},
            {"bottom left corner", 0, 0.999, 0x008000},
            {"top right corner", 0.999, 0, 0x008000},
            {"bottom right corner", 0.999, 0.999, 0x008000},
            {"the bar at the slide's left edge", 0, 0.5, 0x0000FF},
            {"the bar inside", 0.1, 0.5, 0x0000FF},
        };
        expectSpots(png, spots, std::size(spots));
    });
}

// An open WPG2 Polyline outlined with the current pen, no fill.
Bytes outlinedPolyline(std::initializer_list<int16_t> xy) {
    ByteWriter w;
    w.u16(0x8000).i16(static_cast<int16_t>(xy.size() / 2));
    for (int16_t v : xy) w.i16(v);
    return w.bytes;
}

// A red grid over 0..2560 in both directions: 64 lines each way, 40 units
// apart, drawn with a pen `penUnits` wide (0: Pen Size 0, the hairline).
Bytes redGrid(int16_t penUnits) {
    Wpg2Builder b;
    b.startWpg().formSettings().penForeColor(0xFF, 0, 0).penSize(penUnits, penUnits);
    for (int16_t at = 20; at < 2560; at += 40) {
        b.record(0x15, outlinedPolyline({at, 0, at, 2560}));
        b.record(0x15, outlinedPolyline({0, at, 2560, at}));
    }
    return b.endWpg().finish();
}

// How much of the red ink covers a pixel, 0 to 1, on white or black paper.
double redInk(uint32_t rgb, bool blackPaper) {
    return blackPaper ? (rgb >> 16) / 255.0 : (255 - ((rgb >> 8) & 0xFF)) / 255.0;
}

// The ink of the 64 vertical lines, per line, along the middle half's
// cleanest row (one that crosses no horizontal line): a line's width in
// pixels, times its coverage.
double inkPerVerticalLine(const PngFile& png, bool blackPaper) {
    double cleanest = 1e18;
    for (int y = png.height() / 4; y < png.height() * 3 / 4; ++y) {
        double row = 0;
        for (int x = 0; x < png.width(); ++x) row += redInk(png.at(x, y), blackPaper);
        cleanest = std::min(cleanest, row);
    }
    return cleanest / 64;
}

TEST(PictureRules, PensThinnerThanAPixelKeepTheirInk) {
    // The grid's extent is 2560 units and the pen's half width at each end:
    // a 3-unit pen is 0.3 pixels wide at 256 pixels and 2.34 at 2000.
    const struct {
        const char* name;
        int16_t penUnits;
        double pixelsAt256; // the line's ink across it at 256 pixels
        double pixelsAt2000;
    } cases[] = {
        {"3 units: 0.3 pixels at 256", 3, 3 * 256.0 / 2563, 3 * 2000.0 / 2563},
        {"Pen Size 0: one whole pixel at any size", 0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forEachRendering(redGrid(c.penUnits), [&](const PngFile& png, int side, bool blackPaper) {
            EXPECT_GE(png.width(), side - 1);
            const double expected = side == 256 ? c.pixelsAt256 : c.pixelsAt2000;
            EXPECT_NEAR(inkPerVerticalLine(png, blackPaper), expected, 0.2 * expected);
        });
    }
}

} // namespace
