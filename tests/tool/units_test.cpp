// A picture's size on paper follows the units per inch its Start WPG
// declares: the inches `wpg info` reports (text and --json), the PDF and
// EPS page (an EPS bounded by its page, not by what it draws), the SVG's
// width and height, a PNG's resolution and the pixels of --dpi; and a
// conversion to WPG2 or WPG1 keeps that size.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "support/wpg_builder.h"
#include "tool/png_file.h"
#include "tool/tool_run.h"
#include "wpg2/real_files_fixtures.h"

using wpgtest::Bytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;
using wpgtooltest::pngFacts;
using wpgtooltest::PngFacts;
using wpgtooltest::quoted;
using wpgtooltest::runWpg;
using wpgtooltest::slurp;
using wpgtooltest::ToolResult;

namespace {

// A green rectangle in the middle of a declared page of width x height
// units, Start WPG declaring `unitsX` across and `unitsY` up.
Bytes pageInUnits(uint16_t unitsX, uint16_t unitsY, int16_t width, int16_t height) {
    wpgtest::ByteWriter start;
    start.u16(unitsX).u16(unitsY).u8(0);
    for (int box = 0; box < 2; ++box) start.i16(0).i16(0).i16(width).i16(height);
    start.u16(0);
    wpgtest::ByteWriter rectangle;
    rectangle.u16(0x6000).i16(width / 4).i16(height / 4).i16(width * 3 / 4).i16(height * 3 / 4).i16(0).i16(0);
    return wpgtest::Wpg2Builder()
        .record(0x01, start.bytes, 0x03)
        .formSettings()
        .brushForeColor(0, 160, 0)
        .record(0x18, rectangle.bytes)
        .endWpg()
        .finish();
}

struct UnitsCase {
    const char* name;
    uint16_t unitsX, unitsY; // as Start WPG declares them
    int16_t width, height; // the page, in those units
    double unitsPerInch; // what the drawing takes
};

// Every case is a page of 2 x 1 inches in its own units.
const UnitsCase kTwoByOneInches[] = {
    {"118 to the inch, as pictures in documents declare", 118, 118, 236, 118, 118},
    {"1200 to the inch, as WordPerfect's clipart declares", 1200, 1200, 2400, 1200, 1200},
    {"600 across and 0 up: the one declared", 600, 0, 1200, 600, 600},
    {"none declared", 0, 0, 2400, 1200, 1200},
    // The filter's earlier writer declared 100 over coordinates in 1200ths.
    {"100 from the filter's earlier writer", 100, 100, 2400, 1200, 1200},
};

// The four numbers after `key` ("/MediaBox [", "%%BoundingBox:"), or all -1.
std::vector<double> boxAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    double v[4] = {-1, -1, -1, -1};
    if (at != std::string::npos) std::sscanf(text.c_str() + at + key.size(), "%lf %lf %lf %lf", v, v + 1, v + 2, v + 3);
    return {v[0], v[1], v[2], v[3]};
}

TEST(PictureUnits, InfoReportsInchesInTheDeclaredUnits) {
    for (const UnitsCase& c : kTwoByOneInches) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.file("in.wpg");
        writeFileBytes(in, pageInUnits(c.unitsX, c.unitsY, c.width, c.height));
        const ToolResult text = runWpg(dir, "info " + quoted(in));
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find(": WPG version 2 picture, 2.00 x 1.00 in, "), std::string::npos) << text.out;
        const std::string units = std::to_string(static_cast<int>(c.unitsPerInch));
        EXPECT_NE(text.out.find(") at " + units + " units to the inch, 1 layer"), std::string::npos) << text.out;

        const ToolResult json = runWpg(dir, "info --json " + quoted(in));
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json out = nlohmann::json::parse(json.out);
        EXPECT_DOUBLE_EQ(out["inches"][0].get<double>(), 2.0);
        EXPECT_DOUBLE_EQ(out["inches"][1].get<double>(), 1.0);
        EXPECT_EQ(out["unitsPerInch"].get<double>(), c.unitsPerInch);
        EXPECT_EQ(
            out["frame"],
            nlohmann::json::parse("[[0, 0], [" + std::to_string(c.width) + ", " + std::to_string(c.height) + "]]"));
    }
}

TEST(PictureUnits, PagesAndResolutionsAreTheRealSize) {
    for (const UnitsCase& c : kTwoByOneInches) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.file("in.wpg");
        writeFileBytes(in, pageInUnits(c.unitsX, c.unitsY, c.width, c.height));
        const auto render = [&](const std::string& name, const std::string& options) {
            const std::string out = dir.file(name);
            const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(out) + " " + options);
            EXPECT_EQ(r.status, 0) << r.err;
            return slurp(out);
        };
        // 2 x 1 inches are 144 x 72 points.
        EXPECT_EQ(boxAfter(render("p.pdf", ""), "/MediaBox ["), (std::vector<double>{0, 0, 144, 72}));
        // An EPS is bounded by the page, not by what is drawn on it (the
        // rectangle over its middle half).
        const std::string eps = render("p.eps", "");
        EXPECT_EQ(boxAfter(eps, "%%BoundingBox:"), (std::vector<double>{0, 0, 144, 72}));
        EXPECT_EQ(boxAfter(eps, "%%PageBoundingBox:"), (std::vector<double>{0, 0, 144, 72}));
        EXPECT_NE(render("p.svg", "").find("width=\"2in\" height=\"1in\""), std::string::npos);
        // The default 1024 x 512 pixels over 2 x 1 inches: 512 per inch,
        // 512 / 0.0254 = 20157.5 per metre.
        const PngFacts fitted = pngFacts(render("p.png", ""));
        EXPECT_EQ(fitted.width, 1024u);
        EXPECT_EQ(fitted.height, 512u);
        EXPECT_NEAR(fitted.physX, 20157.5, 1);
        EXPECT_NEAR(fitted.physY, 20157.5, 1);
        // 100 per inch: 200 x 100 pixels, 3937 per metre.
        const PngFacts at100 = pngFacts(render("d.png", "--dpi 100"));
        EXPECT_EQ(at100.width, 200u);
        EXPECT_EQ(at100.height, 100u);
        EXPECT_NEAR(at100.physX, 3937, 1);
        EXPECT_NEAR(at100.physY, 3937, 1);
    }
}

// A screenshot as documents hold them: one 236 x 118 pixel bitmap over as
// many units at 118 to the inch, 2 x 1 inches. It renders at its own
// pixels, 118 to the inch (118 / 0.0254 = 4645.7 per metre).
TEST(PictureUnits, AScreenshotKeepsItsPixelsAndResolution) {
    TempDir dir;
    const std::string in = dir.file("shot.wpg"), out = dir.file("shot.png");
    wpgtest::Wpg2Builder b;
    b.startWpgWithViewport(0, 0, 236, 118, 0, 118).formSettings();
    b.record(0x1B, wpgtest::bitmapPlacement(0, 0, 236, 118), 0x04, 1);
    const int rowBytes = (236 + 7) / 8;
    b.record(0x0E, wpgtest::pixelData(236, 118, 1, 0, Bytes(static_cast<size_t>(rowBytes) * 118, 0xF0)));
    writeFileBytes(in, b.endWpg().finish());
    const ToolResult info = runWpg(dir, "info --json " + quoted(in));
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json facts = nlohmann::json::parse(info.out);
    EXPECT_EQ(facts["inches"], nlohmann::json::parse("[2.0, 1.0]"));
    EXPECT_EQ(facts["pixels"], nlohmann::json::parse("[236, 118]"));
    const ToolResult render = runWpg(dir, "render " + quoted(in) + " -o " + quoted(out));
    ASSERT_EQ(render.status, 0) << render.err;
    const PngFacts png = pngFacts(slurp(out));
    EXPECT_EQ(png.width, 236u);
    EXPECT_EQ(png.height, 118u);
    EXPECT_NEAR(png.physX, 4645.7, 1);
    EXPECT_NEAR(png.physY, 4645.7, 1);
}

TEST(PictureUnits, ConversionsKeepTheSizeInInches) {
    for (const UnitsCase& c : kTwoByOneInches) {
        for (const char* options : {"", "--wpg1"}) {
            SCOPED_TRACE(std::string(c.name) + " " + options);
            TempDir dir;
            const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
            writeFileBytes(in, pageInUnits(c.unitsX, c.unitsY, c.width, c.height));
            const ToolResult converted = runWpg(dir, "convert " + quoted(in) + " " + quoted(out) + " " + options);
            ASSERT_EQ(converted.status, 0) << converted.err;
            const ToolResult info = runWpg(dir, "info --json " + quoted(out));
            ASSERT_EQ(info.status, 0) << info.err;
            const nlohmann::json facts = nlohmann::json::parse(info.out);
            // WPG1 holds whole 1200ths of an inch: within a unit of it.
            EXPECT_NEAR(facts["inches"][0].get<double>(), 2.0, 1.0 / 1200) << info.out;
            EXPECT_NEAR(facts["inches"][1].get<double>(), 1.0, 1.0 / 1200) << info.out;
        }
    }
}

} // namespace
