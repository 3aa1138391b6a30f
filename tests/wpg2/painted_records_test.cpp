// WPG2 pictures painted as a host sees them: a Brush Gradient over an
// object's own box, and Pen Style dashes along a transformed outline, from
// the records through the reader to the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "wpg2/real_files_fixtures.h"
#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

// Brush Gradient: F32 angle, centre x and y (65500 = 1.0), the 0x40 byte.
Bytes gradientGeometry(double angle, uint16_t cx, uint16_t cy) {
    ByteWriter w;
    w.u32(fixed32(angle)).u16(cx).u16(cy).u8(0x40);
    return w.bytes;
}

// 2000 x 1000 units of white paper, then `body`: rendered one pixel a unit.
template <typename Body>
Bytes onPaper(Body body) {
    return wpg2File([&](Wpg2Builder& b) {
        b.brushForeColor(0xFF, 0xFF, 0xFF);
        b.record(0x15, polylineData(0x6000, square(0, 0, 2000, 1000)));
        body(b);
    });
}

void expectNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), tolerance)
            << std::hex << actual << " against " << expected;
}

TEST(PaintedRecords, LinearGradientFromTheWorkedExample) {
    // Angle 90, centre (1, 0.5): the second colour (FFCCA4) at the right edge
    // of the object's box, the first (DF9994) at its far left edge.
    LoadedDrawing d(onPaper([](Wpg2Builder& b) {
        b.record(0x2F, gradientGeometry(90.0, 65500, 32750));
        b.record(0x31, {0x01, 0x02, 0x00, 0xdf, 0x99, 0x94, 0x00, 0xff, 0xcc, 0xa4, 0x00, 0x01, 0x00});
        // Local box (50, 100)-(450, 900), twice as wide through its scale.
        b.record(0x15, polylineData(0x6008, square(50, 100, 450, 900), scaleBlock(2.0, 1.0)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 2000, 1000);
    expectNear(r.at(102, 500), 0x9499DF, 3);
    expectNear(r.at(898, 500), 0xA4CCFF, 3);
    expectNear(r.at(500, 500), 0x9CB2EF, 3); // halfway
    expectNear(r.at(500, 150), 0x9CB2EF, 3); // the same all the way up
    EXPECT_EQ(r.at(950, 500), 0xFFFFFFu) << "the paper beside it";
}

TEST(PaintedRecords, PenStyleDashesKeepTheirLengthThroughAScale) {
    // Style 3 is 73 on, 73 off in drawing units. The polyline is drawn at
    // twice its width by its transform; its dashes are not.
    LoadedDrawing d(onPaper([](Wpg2Builder& b) {
        b.penForeColor(0, 0, 0).penSize(20, 20);
        b.record(0x29, {0x03, 0x00});
        b.record(0x15, polylineData(0x8008, {500, 500, 950, 500}, scaleBlock(2.0, 1.0)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 2000, 1000);
    std::vector<std::pair<int, int>> runs; // start, length
    for (int x = 900; x < 2000; ++x) {
        if (r.at(x, 500) != 0x000000u) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x) ++runs.back().second;
        else runs.push_back({x, 1});
    }
    ASSERT_GE(runs.size(), 6u);
    EXPECT_NEAR(runs[0].first, 1000, 1);
    for (size_t i = 0; i + 1 < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(runs[i].second, 73, 1);
        EXPECT_NEAR(runs[i + 1].first - runs[i].first, 146, 1);
    }
    EXPECT_EQ(r.at(1200, 515), 0xFFFFFFu) << "20 units wide, not scaled either";
    EXPECT_EQ(r.at(1010, 508), 0x000000u);
}

} // namespace
} // namespace wpgtest
