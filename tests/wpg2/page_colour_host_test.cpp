// The page colour in a host's rendering: fltLoad in load mode 0.
#include <gtest/gtest.h>

#include "hardening/load_helpers.h"

namespace wpgtest {
namespace {

// The page colour fills what no object covers, in the host's rendering too.
TEST(PageColour, FillsEmptySpaceWhenRenderedForAHost) {
    Wpg2Builder b;
    ByteWriter start; // viewport (0, 0)-(1000, 1000), then one settings record
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(1000).i16(1000).i16(0).i16(0).i16(1000).i16(1000).u16(0);
    b.record(0x01, start.bytes, 0x03, 1);
    b.record(0x31, {0x00, 0x20, 0x40, 0xC0, 0x00});
    b.formSettings();
    ByteWriter square; // filled with the initial black brush
    square.u16(0x6000).i16(5);
    for (int v : {400, 400, 600, 400, 600, 600, 400, 600, 400, 400}) square.i16(static_cast<int16_t>(v));
    b.record(0x15, square.bytes);
    b.endWpg();
    TempFile file(b.finish());
    const Rendering r = render(file.path(), 100, 100);
    ASSERT_EQ(r.result, FLT_SUCCESS);
    const size_t rowBytes = (100 * 3 + 3) / 4 * 4;
    ASSERT_EQ(r.rows.size(), 100u * rowBytes);
    // Delivered rows come top first, blue, green, red per pixel.
    auto at = [&](int x, int y) {
        const uint8_t* p = r.rows.data() + static_cast<size_t>(y) * rowBytes + 3 * x;
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    };
    for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 3}, {96, 3}, {3, 96}, {96, 96}, {30, 50}})
        EXPECT_EQ(at(x, y), 0x2040C0u) << x << "," << y;
    EXPECT_EQ(at(50, 50), 0x000000u);
}

} // namespace
} // namespace wpgtest
