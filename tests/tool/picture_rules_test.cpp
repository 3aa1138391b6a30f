// How real pictures come out at thumbnail and at print size: the colours a
// WPG1 picture indexes without setting them, the page a picture declares,
// and pens thinner than a pixel. Each fixture is rendered with the longer
// side at 256 and at 2000 pixels, on the tool's white paper and through
// fltLoad as a host receives it (black paper).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "png_file.h"
#include "support/wpg_builder.h"
#include "tool_run.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::Wpg1Builder;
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
    for (int side : kSides)
        for (const Render& path : kPaths) {
            SCOPED_TRACE(testing::Message() << side << " px, " << path.name);
            wpgtest::TempDir dir;
            PngFile png(render(dir, picture, side, path.options));
            ASSERT_TRUE(png.ok());
            EXPECT_EQ(png.width(), side);
            EXPECT_EQ(png.height(), side);
            EXPECT_EQ(png.atFraction(0.25, 0.5), 0xFF0000u);
            EXPECT_EQ(png.atFraction(0.75, 0.5), 0xFFFF7Du);
            EXPECT_EQ(png.atFraction(0.75, 0.9), 0x929292u);
        }
}

} // namespace
