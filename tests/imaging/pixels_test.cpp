// Unpacking stored rows: every depth, the palette sources and their limits.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kernel/imaging/pixels.h"

using namespace wpg::imaging;

namespace {

using Rgb = std::array<uint8_t, 3>;

std::vector<Rgb> unpacked(const std::vector<uint8_t>& row, int32_t width, int32_t bpp, const RowColors& colors) {
    // Pixels start as (1, 2, 3), so one that the callback never reaches can be told apart.
    std::vector<Rgb> out(static_cast<size_t>(width), Rgb{1, 2, 3});
    unpackRow(row.data(), width, bpp, colors, [&](int32_t x, uint8_t r, uint8_t g, uint8_t b) {
        out[static_cast<size_t>(x)] = Rgb{r, g, b};
    });
    return out;
}

// Index i is colour (i, 2i, 255 - i) in a blue, green, red, 0 palette.
std::vector<uint8_t> bgr0Palette(int32_t entries) {
    std::vector<uint8_t> p(4 * static_cast<size_t>(entries));
    for (int32_t i = 0; i < entries; ++i) {
        // Values are cut to a byte: entry 200 has 2 x 200 = 400 as green, stored as 144. The
        // helper entry() wraps in the same way.
        p[4 * i] = static_cast<uint8_t>(255 - i);
        p[4 * i + 1] = static_cast<uint8_t>(2 * i);
        p[4 * i + 2] = static_cast<uint8_t>(i);
        p[4 * i + 3] = 0;
    }
    return p;
}

Rgb entry(int i) { return Rgb{uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)}; }

TEST(UnpackRow, EveryDepthTakesTheLeftmostPixelFromTheHighBits) {
    const std::vector<uint8_t> palette = bgr0Palette(256);
    RowColors colors;
    colorsFromBgr0(palette.data(), 256, colors);
    // Reading from the high bits, 0x1B is 00 01 10 11 and gives the indices 0, 1, 2, 3 at two bits
    // each. Some widths end inside a byte: nine one-bit pixels use just the top bit of the second
    // byte, and the rest must be ignored.
    const struct {
        int32_t bpp;
        std::vector<uint8_t> row;
        int32_t width;
        std::vector<int> indices;
    } cases[] = {
        {1, {0xA0}, 4, {1, 0, 1, 0}},     {1, {0x01, 0x80}, 9, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {2, {0x1B}, 4, {0, 1, 2, 3}},     {2, {0xC0, 0x40}, 5, {3, 0, 0, 0, 1}},
        {4, {0x3C, 0x70}, 3, {3, 12, 7}}, {8, {5, 200, 255}, 3, {5, 200, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        const std::vector<Rgb> got = unpacked(c.row, c.width, c.bpp, colors);
        ASSERT_EQ(got.size(), c.indices.size());
        for (size_t x = 0; x < got.size(); ++x) EXPECT_EQ(got[x], entry(c.indices[x])) << x;
    }
}

TEST(UnpackRow, TwentyFourBitRowsAreBlueGreenRed) {
    // The unpacking call needs a colour table, but 24-bit pixels carry their own colours. A grey
    // ramp would show if it were used by mistake.
    RowColors unused;
    greyRampColors(8, unused);
    const std::vector<Rgb> got = unpacked({10, 20, 30, 40, 50, 60}, 2, 24, unused);
    EXPECT_EQ(got[0], (Rgb{30, 20, 10}));
    EXPECT_EQ(got[1], (Rgb{60, 50, 40}));
    uint8_t swapped[6];
    const uint8_t in[6] = {1, 2, 3, 4, 5, 6};
    reverseTriples(in, swapped, 2);
    const uint8_t want[6] = {3, 2, 1, 6, 5, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(swapped[i], want[i]) << i;
}

TEST(UnpackRow, UnknownDepthCallsNothing) {
    RowColors colors;
    greyRampColors(8, colors);
    // For these depths the callback must not run at all, so both pixels keep their starting value.
    for (int32_t bpp : {0, 3, 5, 16, 32}) {
        SCOPED_TRACE(bpp);
        EXPECT_EQ(unpacked({0xFF, 0xFF, 0xFF, 0xFF}, 2, bpp, colors), (std::vector<Rgb>(2, Rgb{1, 2, 3})));
    }
}

TEST(RowColors, GreyRampsPalettesAndTheirLimits) {
    RowColors c;
    greyRampColors(1, c);
    EXPECT_EQ((Rgb{c.rgb[0][0], c.rgb[0][1], c.rgb[0][2]}), (Rgb{0, 0, 0}));
    EXPECT_EQ((Rgb{c.rgb[1][0], c.rgb[1][1], c.rgb[1][2]}), (Rgb{255, 255, 255}));
    EXPECT_EQ(c.rgb[2][0], 0); // beyond the depth
    greyRampColors(2, c);
    // The levels divide 255 evenly: two bits give steps of 255 / 3 = 85, and four bits give 255 /
    // 15 = 17, the value expected for entry 1 below.
    const uint8_t levels[4] = {0, 85, 170, 255};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.rgb[i][1], levels[i]) << i;
    greyRampColors(4, c);
    EXPECT_EQ(c.rgb[15][2], 255);
    EXPECT_EQ(c.rgb[1][2], 17);

    // Entries past the usable count are black.
    const std::vector<uint8_t> palette = bgr0Palette(4);
    // The palette has four entries but only two are declared usable. Entry 2 would be (2, 4, 253)
    // and must come out black.
    colorsFromBgr0(palette.data(), 2, c);
    EXPECT_EQ((Rgb{c.rgb[1][0], c.rgb[1][1], c.rgb[1][2]}), entry(1));
    EXPECT_EQ((Rgb{c.rgb[2][0], c.rgb[2][1], c.rgb[2][2]}), (Rgb{0, 0, 0}));
    // Without a palette the stated count is not to be believed, and the colours are black.
    colorsFromBgr0(nullptr, 256, c);
    EXPECT_EQ(c.rgb[7][2], 0);
    // A negative count means no usable entries. Blue is tested because entry 0 of this palette
    // would have 255 there.
    colorsFromBgr0(palette.data(), -5, c);
    EXPECT_EQ(c.rgb[0][2], 0);

    const uint8_t rgb[6] = {9, 8, 7, 6, 5, 4};
    // This source is already in red, green, blue order, so the triples keep their order.
    colorsFromRgb(rgb, 2, c);
    EXPECT_EQ((Rgb{c.rgb[1][0], c.rgb[1][1], c.rgb[1][2]}), (Rgb{6, 5, 4}));
    EXPECT_EQ(c.rgb[2][0], 0);
}

} // namespace
