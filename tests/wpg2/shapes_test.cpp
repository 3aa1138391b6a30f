// Rectangle, Horizontal Line and Vertical Line records.
#include <gtest/gtest.h>

#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

// The expected numbers in the tests come from here: 0x11, 0x22, 0x33 load as 0x332211, first
// component lowest, and the pen size as width 7 and height 8.
Bytes withAttributes(uint8_t type, const Bytes& data, uint8_t precision = 0) {
    return wpg2File(
        [&](Wpg2Builder& b) {
            b.penForeColor(0x11, 0x22, 0x33).penSize(7, 8).brushForeColor(0x44, 0x55, 0x66);
            b.record(type, data);
        },
        precision);
}

// The fill bit decides the fill (a rectangle without it is hollow, closed
// bit or not), the outline bit the stroke.
TEST(Rectangle, FlagsDecidePenAndBrush) {
    struct Case {
        uint16_t flags;
        int32_t brushStyle;
        uint32_t brush;
        int32_t penStyle;
    };
    // The flag bits are 0x8000 for the outline, 0x4000 for closed and 0x2000 for the fill, so
    // 0xC000 is outlined but hollow and 0x6000 is filled without a stroke.
    const Case cases[] = {
        {0x8000, VEC_BRUSH_HOLLOW, 0xFFFFFF, VEC_PEN_SOLID}, {0x4000, VEC_BRUSH_HOLLOW, 0xFFFFFF, VEC_PEN_NONE},
        {0xC000, VEC_BRUSH_HOLLOW, 0xFFFFFF, VEC_PEN_SOLID}, {0xA000, VEC_BRUSH_SOLID, 0x665544, VEC_PEN_SOLID},
        {0x2000, VEC_BRUSH_SOLID, 0x665544, VEC_PEN_NONE},   {0x6000, VEC_BRUSH_SOLID, 0x665544, VEC_PEN_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        LoadedDrawing d(withAttributes(0x18, prefixed(c.flags, values({0, 0, 100, 50}))));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& r = d.as<VecRectangle>(0, VEC_KIND_RECTANGLE);
        EXPECT_EQ(r.cornerA.x, 0);
        EXPECT_EQ(r.cornerA.y, 0);
        EXPECT_EQ(r.cornerB.x, 100);
        EXPECT_EQ(r.cornerB.y, 50);
        // The pen keeps its colour and size even where its style is VEC_PEN_NONE, while a hollow
        // brush is expected to be white, not the colour set in the file.
        EXPECT_EQ(r.pen.color, 0x332211u);
        EXPECT_EQ(r.pen.width, 7);
        EXPECT_EQ(r.pen.height, 8);
        EXPECT_EQ(r.pen.style, c.penStyle);
        EXPECT_EQ(r.brush.color, c.brush);
        EXPECT_EQ(r.brush.style, c.brushStyle);
    }
}

TEST(Rectangle, CornersKeepTheFileOrderAndFollowTheTransform) {
    // Bit 0x0002 announces the translation block. 100 + 1000 and 50 + 2000 stay in cornerA
    // although they are the larger values, so sorting the corners would fail here.
    LoadedDrawing d(withAttributes(0x18, prefixed(0x8002, values({100, 50, 0, 0}), translation(1000, 2000))));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& r = d.as<VecRectangle>(0, VEC_KIND_RECTANGLE);
    EXPECT_EQ(r.cornerA.x, 1100);
    EXPECT_EQ(r.cornerA.y, 2050);
    EXPECT_EQ(r.cornerB.x, 1000);
    EXPECT_EQ(r.cornerB.y, 2000);

    // Turned, a rectangle becomes the polygon of its four corners, with the
    // same pen and brush rules.
    ByteWriter turn;
    // In 16.16 fixed point: the angle 90, then 0, 0, -1 and 1, announced by bit 0x0010. This gives
    // x' = -y and y' = x, so (100, 50) goes to (-50, 100).
    turn.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    LoadedDrawing turned(withAttributes(0x18, prefixed(0xA010, values({0, 0, 100, 50}), turn.bytes)));
    ASSERT_EQ(turned.result(), FLT_SUCCESS);
    const auto& p = turned.as<VecPolygon>(0, VEC_KIND_POLYGON);
    EXPECT_EQ(pointsOf(p.points, p.pointCount),
              (std::vector<std::pair<double, double>>{{0, 0}, {0, 100}, {-50, 100}, {-50, 0}}));
    EXPECT_EQ(p.brush.color, 0x665544u);
    EXPECT_EQ(p.pen.style, VEC_PEN_SOLID);
    // 0xA010 lacks the closed bit, yet the turned rectangle must still be closed.
    EXPECT_EQ(p.closed, 1);

    // Precision 1 stores four bytes per value. Neither -70000 nor 90000 fits in 16 bits, so a
    // narrowed read would show.
    LoadedDrawing wide(withAttributes(0x18, prefixed(0x8000, values({-70000, 1, 2, 90000}, 4)), 1));
    ASSERT_EQ(wide.result(), FLT_SUCCESS);
    const auto& w = wide.as<VecRectangle>(0, VEC_KIND_RECTANGLE);
    EXPECT_EQ(w.cornerA.x, -70000);
    EXPECT_EQ(w.cornerB.y, 90000);
}

TEST(AxisLine, HorizontalAndVertical) {
    struct Case {
        uint8_t type;
        uint8_t precision;
        double fromX, fromY, toX, toY;
    };
    // The shared coordinate is stored first, then the two ends: 40, 10, 90 is (10, 40) to (90, 40)
    // for type 0x36 and (40, 10) to (40, 90) for 0x37.
    const Case cases[] = {
        {0x36, 0, 10, 40, 90, 40},
        {0x37, 0, 40, 10, 40, 90},
        {0x36, 1, 10, 40, 90, 40},
        {0x37, 1, 40, 10, 40, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " precision " << int(c.precision));
        // No prefix: the first value is a coordinate, never a flags word.
        LoadedDrawing d(withAttributes(c.type, values({40, 10, 90}, c.precision ? 4 : 2), c.precision));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& l = d.as<VecLine>(0, VEC_KIND_LINE);
        EXPECT_EQ(l.from.x, c.fromX);
        EXPECT_EQ(l.from.y, c.fromY);
        EXPECT_EQ(l.to.x, c.toX);
        EXPECT_EQ(l.to.y, c.toY);
        EXPECT_EQ(l.pen.color, 0x332211u);
    }
}

TEST(Shapes, ShortRecordsAreRefused) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t precision;
        Bytes data;
    };
    // The rows stop at different points: 6 of 8 corner bytes, 8 of 16 in 32-bit precision, 3 of
    // the 12 translation bytes, 4 of a line's 6 bytes, and 11 of 12.
    const Case cases[] = {
        {"rectangle without its last value", 0x18, 0, prefixed(0x8000, values({0, 0, 100}))},
        {"32-bit rectangle with 16-bit values", 0x18, 1, prefixed(0x8000, values({0, 0, 100, 50}))},
        {"rectangle shorter than its prefix", 0x18, 0, prefixed(0x8002, {}, {1, 2, 3})},
        {"horizontal line of two values", 0x36, 0, values({40, 10})},
        {"32-bit vertical line of 11 bytes", 0x37, 1, Bytes(11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(withAttributes(c.type, c.data, c.precision));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
        EXPECT_EQ(d.count(), 0u);
    }
}

} // namespace
} // namespace wpgtest
