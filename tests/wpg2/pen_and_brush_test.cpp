// Pen Style, Line Join, Line Cap and Pen Size 0; Brush Gradient with the
// gradient Brush Fore Color, Brush Pattern, the page colour among Start
// WPG's settings, and rounded Rectangle corners.
#include <gtest/gtest.h>

#include "support/load_sweep.h"
#include "wpg2/real_files_fixtures.h"
#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

using Points = std::vector<std::pair<double, double>>;

// A Start WPG record whose viewport is (x0, y0)-(x1, y1), followed by
// `settings` records of its own.
Bytes startWithViewport(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    ByteWriter w;
    w.u16(1200).u16(1200).u8(0).i16(x0).i16(y0).i16(x1).i16(y1).i16(x0).i16(y0).i16(x1).i16(y1).u16(0);
    return w.bytes;
}

// Brush Gradient: F32 angle, centre x and y (65500 = 1.0), the 0x40 byte.
Bytes brushGradient(double angle, uint16_t cx, uint16_t cy) {
    ByteWriter w;
    w.u32(fixed32(angle)).u16(cx).u16(cy).u8(0x40);
    return w.bytes;
}

Bytes solidBrush(uint8_t r, uint8_t g, uint8_t b) { return Bytes{0x00, r, g, b, 0x00}; }

// A file with Start WPG (no settings) and Form Settings, then `body`.
template <typename Body>
Bytes plainFile(Body body) {
    return wpg2File(body);
}

struct PenStyleCase {
    uint16_t style;
    std::vector<float> dashes;
};

// Lengths as WordPerfect's standard styles draw them, in drawing units.
TEST(PenStyle, StandardStylesBecomeDashLengths) {
    const PenStyleCase cases[] = {
        {0, {}},
        {1, {218, 73}},
        {3, {73, 73}},
        {7, {18, 55, 18, 55, 18, 127}},
        {8, {164, 55, 18, 55}},
        {11, {91, 36, 91, 36, 18, 36, 18, 36}},
        {15, {273, 36, 273, 36, 55, 36, 55, 36}},
        {16, {}}, // beyond the standard styles: solid
    };
    for (const PenStyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        LoadedDrawing d(plainFile([&](Wpg2Builder& b) {
            b.penForeColor(1, 2, 3).penSize(73, 73);
            ByteWriter style;
            style.u16(c.style);
            b.record(0x29, style.bytes);
            b.record(0x15, polylineData(0x8000, {0, 0, 500, 0}));
        }));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& line = d.as<VecPolyline>(0, VEC_KIND_POLYLINE);
        ASSERT_EQ(line.pen.dashCount, c.dashes.size());
        for (size_t i = 0; i < c.dashes.size(); ++i) EXPECT_EQ(line.pen.dash[i], c.dashes[i]) << i;
        EXPECT_EQ(line.pen.width, 73) << "the width stays the Pen Size";
    }
}

TEST(PenStyle, StaysInForceUntilTheNextPenStyle) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.penForeColor(1, 2, 3);
        b.record(0x29, {8, 0});
        b.record(0x15, polylineData(0x8000, {0, 0, 500, 0}));
        b.penForeColor(4, 5, 6); // a colour does not end the style
        b.record(0x15, polylineData(0x8000, {0, 10, 500, 10}));
        b.record(0x29, {0, 0});
        b.record(0x15, polylineData(0x8000, {0, 20, 500, 20}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(d.as<VecPolyline>(0, VEC_KIND_POLYLINE).pen.dashCount, 4);
    EXPECT_EQ(d.as<VecPolyline>(1, VEC_KIND_POLYLINE).pen.dashCount, 4);
    EXPECT_EQ(d.as<VecPolyline>(2, VEC_KIND_POLYLINE).pen.dashCount, 0);
}

struct ByteCase {
    uint8_t value;
    uint8_t expected;
};

TEST(PenStyle, LineJoinAndLineCap) {
    const ByteCase joins[] = {
        {1, VEC_JOIN_BEVEL}, {2, VEC_JOIN_MITER}, {3, VEC_JOIN_ROUND}, {0, VEC_JOIN_DEFAULT}, {9, VEC_JOIN_DEFAULT}};
    for (const ByteCase& c : joins) {
        SCOPED_TRACE(c.value);
        LoadedDrawing d(plainFile([&](Wpg2Builder& b) {
            b.penForeColor(1, 2, 3);
            b.record(0x2E, {c.value});
            b.record(0x15, polylineData(0x8000, {0, 0, 500, 0, 500, 500}));
        }));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(d.as<VecPolyline>(0, VEC_KIND_POLYLINE).pen.join, c.expected);
    }
    const ByteCase caps[] = {{0, VEC_CAP_BUTT}, {1, VEC_CAP_ROUND}, {2, VEC_CAP_SQUARE}, {3, VEC_CAP_DEFAULT}};
    for (const ByteCase& c : caps) {
        SCOPED_TRACE(c.value);
        LoadedDrawing d(plainFile([&](Wpg2Builder& b) {
            b.penForeColor(1, 2, 3);
            b.record(0x2D, {c.value});
            b.record(0x15, polylineData(0x8000, {0, 0, 500, 0}));
        }));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(d.as<VecPolyline>(0, VEC_KIND_POLYLINE).pen.cap, c.expected);
    }
}

TEST(PenStyle, ShortRecordsAreRefused) {
    for (uint8_t type : {0x29, 0x2D, 0x2E}) {
        SCOPED_TRACE(type);
        LoadedDrawing d(plainFile([&](Wpg2Builder& b) { b.record(type, type == 0x29 ? Bytes{8} : Bytes{}); }));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
    }
}

TEST(PenStyle, PenSizeZeroIsAHairline) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.penForeColor(1, 2, 3).penSize(0, 0);
        b.record(0x15, polylineData(0x8000, {0, 0, 500, 0}));
        b.penSize(20, 20);
        b.record(0x15, polylineData(0x8000, {0, 10, 500, 10}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const VecPen& thin = d.as<VecPolyline>(0, VEC_KIND_POLYLINE).pen;
    EXPECT_EQ(thin.penFlags & VEC_PEN_FLAG_HAIRLINE, VEC_PEN_FLAG_HAIRLINE);
    EXPECT_NE(thin.style, VEC_PEN_NONE) << "a hairline is drawn";
    EXPECT_EQ(d.as<VecPolyline>(1, VEC_KIND_POLYLINE).pen.penFlags & VEC_PEN_FLAG_HAIRLINE, 0);
}

// An open outline that ends where it starts is one closed figure (joined at
// its start, not capped twice); one that ends elsewhere stays open.
TEST(PenStyle, OpenPolylineEndingAtItsStartIsJoinedAsClosed) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.penForeColor(1, 2, 3).brushForeColor(9, 9, 9);
        b.record(0x15, polylineData(0x8000, square(0, 0, 100, 100)));
        b.record(0x15, polylineData(0x8000, {0, 0, 100, 0, 100, 100, 0, 1}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_POLYGON, VEC_KIND_POLYLINE}));
    const auto& frame = d.as<VecPolygon>(0, VEC_KIND_POLYGON);
    EXPECT_EQ(frame.brush.style, VEC_BRUSH_HOLLOW) << "no fill bit: nothing inside";
    EXPECT_EQ(frame.pen.color, 0x030201u);
}

TEST(BrushPattern, NumberAndBackColour) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.brushForeColor(10, 20, 30).brushBackColor(200, 100, 50);
        b.record(0x35, {2, 0});
        b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
        b.record(0x35, {0, 0});
        b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const VecBrush& patterned = d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush;
    EXPECT_EQ(patterned.patternNumber, 2);
    EXPECT_EQ(patterned.color, 0x1E140Au) << "the fore colour stays the fill colour";
    EXPECT_EQ(patterned.patternBackColor, 0x3264C8u);
    EXPECT_EQ(d.as<VecPolygon>(1, VEC_KIND_POLYGON).brush.patternNumber, 0);
}

// The worked example of the gradient form: DF9994 to FFCCA4.
const Bytes kExampleGradient = {0x01, 0x02, 0x00, 0xdf, 0x99, 0x94, 0x00, 0xff, 0xcc, 0xa4, 0x00, 0x01, 0x00};

TEST(BrushGradient, KindColoursAndGeometryOnTheObjectsOwnBox) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x2F, brushGradient(90.0, 65500, 32750));
        b.record(0x31, kExampleGradient);
        // Local box (100, 200)-(300, 500), scaled by (2, -1) and moved by (10, 20).
        b.record(0x15,
                 polylineData(0x600A, {100, 200, 300, 200, 300, 500, 100, 500},
                              scaleBlock(2.0, -1.0) + translationBlock(10, 20)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& shape = d.as<VecPolygon>(0, VEC_KIND_POLYGON);
    const VecBrush& brush = shape.brush;
    EXPECT_EQ(brush.gradientKind, VEC_GRADIENT_LINEAR);
    EXPECT_EQ(brush.color, 0x9499DFu) << "the first colour";
    EXPECT_EQ(brush.gradientColor, 0xA4CCFFu) << "the second colour";
    EXPECT_FLOAT_EQ(brush.gradientAngle, 90.0f);
    EXPECT_EQ(brush.gradientCentreX, 65500);
    EXPECT_EQ(brush.gradientCentreY, 32750);
    EXPECT_EQ(std::vector<double>(brush.gradientBox, brush.gradientBox + 4), (std::vector<double>{100, 200, 300, 500}))
        << "before the transform";
    EXPECT_EQ(std::vector<double>(brush.gradientMatrix, brush.gradientMatrix + 6),
              (std::vector<double>{2, 0, 0, -1, 10, 20}));
    EXPECT_EQ(pointsOf(shape.points, 1), (Points{{210, -180}})) << "the points themselves are placed";
}

// A gradient stays until the next Brush Fore Color; a gradient Brush Fore
// Color without a Brush Gradient before it keeps the last geometry.
TEST(BrushGradient, IsStateLikeTheColours) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x2F, brushGradient(315.0, 0, 65500));
        b.record(0x31, kExampleGradient);
        b.record(0x15, polylineData(0x6000, square(0, 0, 10, 10)));
        b.record(0x31, solidBrush(1, 2, 3));
        b.record(0x15, polylineData(0x6000, square(0, 0, 10, 10)));
        b.record(0x31, Bytes{0x04, 0x02, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00});
        b.record(0x15, polylineData(0x6000, square(0, 0, 10, 10)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.count(), 3u);
    EXPECT_EQ(d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush.gradientKind, VEC_GRADIENT_LINEAR);
    const VecBrush& solid = d.as<VecPolygon>(1, VEC_KIND_POLYGON).brush;
    EXPECT_EQ(solid.gradientKind, VEC_GRADIENT_NONE);
    EXPECT_EQ(solid.color, 0x030201u);
    const VecBrush& radial = d.as<VecPolygon>(2, VEC_KIND_POLYGON).brush;
    EXPECT_EQ(radial.gradientKind, VEC_GRADIENT_RADIAL);
    EXPECT_EQ(radial.color, 0xFFFFFFu);
    EXPECT_EQ(radial.gradientColor, 0x800000u);
    EXPECT_FLOAT_EQ(radial.gradientAngle, 315.0f) << "the last geometry";
    EXPECT_EQ(radial.gradientCentreY, 65500);
}

// The box takes every point of the record in local coordinates: a curve's
// control points, a compound's children after their own placement.
TEST(BrushGradient, BoxHoldsControlPointsAndCompoundChildren) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x2F, brushGradient(0.0, 0, 0));
        b.record(0x31, kExampleGradient);
        ByteWriter curve; // two round nodes whose controls reach beyond the anchors
        curve.u16(0x6000).i16(2);
        for (int v : {0, -50, 0, 0, 0, 50, 100, 150, 100, 100, 100, 40}) curve.i16(static_cast<int16_t>(v));
        b.record(0x17, curve.bytes);
        b.record(0x1A, Bytes{0x08, 0x60, 0, 0, 3, 0, 0, 0, 2, 0}, 0x04, 2); // scale (3, 2), filled and closed
        b.record(0x15, polylineData(0x0002, {0, 0, 10, 0, 10, 10}, translationBlock(5, 7)));
        b.record(0x15, polylineData(0x0000, {-4, 1, 2, 30}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_PATH, VEC_KIND_PATH}));
    const VecBrush& curve = d.as<VecPath>(0, VEC_KIND_PATH).brush;
    EXPECT_EQ(std::vector<double>(curve.gradientBox, curve.gradientBox + 4), (std::vector<double>{0, -50, 100, 150}));
    const VecBrush& group = d.as<VecPath>(1, VEC_KIND_PATH).brush;
    EXPECT_EQ(std::vector<double>(group.gradientBox, group.gradientBox + 4), (std::vector<double>{-4, 1, 15, 30}));
    EXPECT_EQ(std::vector<double>(group.gradientMatrix, group.gradientMatrix + 6),
              (std::vector<double>{3, 0, 0, 2, 0, 0}));
}

// The brush records among Start WPG's settings are the page colour over
// the viewport, not the brush the first objects fill with.
TEST(PageColour, SettingsBrushOverTheViewport) {
    Wpg2Builder b;
    b.record(0x01, startWithViewport(0, 0, 1000, 800), 0x03, 3);
    b.record(0x31, solidBrush(0x33, 0x66, 0x99));
    b.brushBackColor(255, 255, 255);
    b.formSettings();
    b.record(0x15, polylineData(0x6000, square(100, 100, 200, 200)));
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    VecBrush page{};
    VecPoint a{}, c{};
    ASSERT_EQ(vecGetPageBrush(d.drawing(), &page, &a, &c), FLT_SUCCESS);
    EXPECT_EQ(page.color, 0x996633u);
    EXPECT_EQ(page.gradientKind, VEC_GRADIENT_NONE);
    EXPECT_EQ((Points{{a.x, a.y}, {c.x, c.y}}), (Points{{0, 0}, {1000, 800}}));
    EXPECT_EQ(d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush.color, 0x000000u) << "the objects start with black";
}

TEST(PageColour, GradientPageTakesTheViewportAsItsBox) {
    Wpg2Builder b;
    b.record(0x01, startWithViewport(-100, 50, 900, 650), 0x03, 2);
    b.record(0x2F, brushGradient(0.0, 0, 0));
    b.record(0x31, kExampleGradient);
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    VecBrush page{};
    ASSERT_EQ(vecGetPageBrush(d.drawing(), &page, nullptr, nullptr), FLT_SUCCESS);
    EXPECT_EQ(page.gradientKind, VEC_GRADIENT_LINEAR);
    EXPECT_EQ(page.color, 0x9499DFu);
    EXPECT_EQ(std::vector<double>(page.gradientBox, page.gradientBox + 4), (std::vector<double>{-100, 50, 900, 650}));
    EXPECT_EQ(d.drawing()->extentA.x, -100.0) << "the page is part of the extent";
    EXPECT_EQ(d.drawing()->extentB.y, 650.0);
}

struct NoPageCase {
    const char* name;
    uint8_t settings;
    std::vector<Bytes> brushRecords; // Brush Fore Color data among the settings
    Bytes start;
};

TEST(PageColour, WhitePaperAndMissingSettingsMakeNoPage) {
    const NoPageCase cases[] = {
        {"white settings", 1, {solidBrush(255, 255, 255)}, startWithViewport(0, 0, 1000, 800)},
        {"no brush among the settings", 0, {}, startWithViewport(0, 0, 1000, 800)},
        {"an empty viewport", 1, {solidBrush(0, 0, 255)}, startWithViewport(0, 0, 0, 800)},
    };
    for (const NoPageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wpg2Builder b;
        b.record(0x01, c.start, 0x03, c.settings);
        for (const Bytes& r : c.brushRecords) b.record(0x31, r);
        b.record(0x31, solidBrush(0, 128, 0)); // after the settings: the current brush
        b.record(0x15, polylineData(0x6000, square(100, 100, 200, 200)));
        b.endWpg();
        LoadedDrawing d(b.finish());
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(vecGetPageBrush(d.drawing(), nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush.color, 0x008000u);
    }
}

Bytes rectangleData(uint16_t flags, std::initializer_list<int32_t> values, const Bytes& blocks = {}) {
    ByteWriter w;
    w.u16(flags).raw(blocks);
    for (int32_t v : values) w.i16(static_cast<int16_t>(v));
    return w.bytes;
}

TEST(RoundedRectangle, QuarterEllipseCornersAsOnePath) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.penForeColor(1, 2, 3).brushForeColor(4, 5, 6);
        b.record(0x18, rectangleData(0xE000, {0, 0, 400, 200, 40, 20}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& p = d.as<VecPath>(0, VEC_KIND_PATH);
    ASSERT_EQ(p.pointCount, 17);
    const std::vector<uint8_t> kinds(p.pointKinds, p.pointKinds + p.pointCount);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{6, 2, 4, 4, 4, 2, 4, 4, 4, 2, 4, 4, 4, 2, 4, 4, 5}));
    // Straight edges end where the quarter ellipses begin.
    EXPECT_EQ(pointsOf(p.points, 2), (Points{{40, 0}, {360, 0}}));
    EXPECT_EQ(pointsOf(p.points + 4, 2), (Points{{400, 20}, {400, 180}}));
    EXPECT_EQ(pointsOf(p.points + 8, 2), (Points{{360, 200}, {40, 200}}));
    EXPECT_EQ(pointsOf(p.points + 12, 2), (Points{{0, 180}, {0, 20}}));
    EXPECT_EQ(pointsOf(p.points + 16, 1), (Points{{40, 0}}));
    // The first corner's control points: kappa times the radii.
    EXPECT_NEAR(p.points[2].x, 360 + 40 * 0.5523, 0.01);
    EXPECT_NEAR(p.points[3].y, 20 - 20 * 0.5523, 0.01);
    EXPECT_EQ(p.brush.color, 0x060504u);
    EXPECT_EQ(p.pen.color, 0x030201u);
}

struct RadiusCase {
    const char* name;
    std::vector<int32_t> values; // x1, y1, x2, y2[, rx, ry]
    int32_t kind;
    Points firstTwo; // of a path
};

TEST(RoundedRectangle, RadiiAreClampedAndZeroIsSquare) {
    const RadiusCase cases[] = {
        {"radii beyond half the sides", {0, 0, 100, 60, 500, 45}, VEC_KIND_PATH, {{50, 0}, {50, 0}}},
        {"corners given in reverse", {100, 60, 0, 0, 10, 10}, VEC_KIND_PATH, {{10, 0}, {90, 0}}},
        {"square corners", {0, 0, 100, 60, 0, 0}, VEC_KIND_RECTANGLE, {}},
        {"one radius 0", {0, 0, 100, 60, 20, 0}, VEC_KIND_RECTANGLE, {}},
        {"no radii in the record", {0, 0, 100, 60}, VEC_KIND_RECTANGLE, {}},
    };
    for (const RadiusCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.u16(0xE000);
        for (int32_t v : c.values) w.i16(static_cast<int16_t>(v));
        LoadedDrawing d(plainFile([&](Wpg2Builder& b) { b.record(0x18, w.bytes); }));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        ASSERT_EQ(d.kinds(), std::vector<int32_t>{c.kind});
        if (c.kind == VEC_KIND_PATH) {
            const auto& p = d.as<VecPath>(0, VEC_KIND_PATH);
            EXPECT_EQ(pointsOf(p.points, 2), c.firstTwo);
        }
    }
}

TEST(RoundedRectangle, CornersGoThroughTheTransform) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x18, rectangleData(0xE00A, {0, 0, 100, 50, 10, 10}, scaleBlock(2.0, 3.0) + translationBlock(5, 6)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& p = d.as<VecPath>(0, VEC_KIND_PATH);
    EXPECT_EQ(pointsOf(p.points, 2), (Points{{25, 6}, {185, 6}}));
    EXPECT_EQ(pointsOf(p.points + 4, 1), (Points{{205, 36}}));
}

// Painted: the corners of a rounded rectangle stay empty, its middle and
// the middle of each edge are filled.
TEST(RoundedRectangle, CornersAreEmptyWhenPainted) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.brushForeColor(0, 0, 0);
        b.record(0x18, rectangleData(0x6000, {0, 0, 100, 100, 40, 40}));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {97, 2}, {2, 97}, {97, 97}})
        EXPECT_EQ(r.at(x, y), 0xFFFFFFu) << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{50, 50}, {50, 2}, {2, 50}, {97, 50}, {50, 97}})
        EXPECT_EQ(r.at(x, y), 0x000000u) << x << "," << y;
}

} // namespace
} // namespace wpgtest

namespace wpgtest {
namespace {

// A linear gradient at angle 0 with its centre at (0, 0): the second colour
// at the bottom of the object's box, the first at its top, in between on
// the way.
TEST(BrushGradient, LinearRunsFromTheSecondColourAtTheBottomToTheFirstAtTheTop) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x2F, brushGradient(0.0, 0, 0));
        b.record(0x31, Bytes{0x01, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00});
        b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    const uint32_t top = r.at(50, 98), middle = r.at(50, 50), bottom = r.at(50, 1);
    EXPECT_GT(top & 0xFF, 0xE0u) << std::hex << top << ": red at the top";
    EXPECT_LT(top >> 16, 0x20u);
    EXPECT_GT(bottom >> 16, 0xE0u) << std::hex << bottom << ": blue at the bottom";
    EXPECT_LT(bottom & 0xFF, 0x20u);
    EXPECT_GT(middle & 0xFF, 0x40u) << std::hex << middle;
    EXPECT_GT(middle >> 16, 0x40u) << std::hex << middle;
}

// A letter D of three nodes: two corners and a round node, closed by the
// cubic back to its first anchor. Read by the nodes, its bowl is filled and
// the space beyond its curves is not.
TEST(Polycurve, LetterShapeIsFilledWhereItShouldBe) {
    LoadedDrawing d(plainFile([](Wpg2Builder& b) {
        b.record(0x15, polylineData(0x4000, square(0, 0, 1000, 1000))); // hollow, unstroked: the extent
        ByteWriter letter;
        letter.u16(0x6000).i16(3);
        for (int v : {500, 100, 100, 100, 100, 100, // corner: the closing cubic comes in from (500, 100)
                      100, 900, 100, 900, 500, 900, // corner, leaving towards the bowl
                      900, 900, 900, 500, 900, 100}) // round node at the right
            letter.i16(static_cast<int16_t>(v));
        b.record(0x17, letter.bytes);
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    // World (x, y) is pixel (x / 10, y / 10).
    for (auto [x, y] : std::vector<std::pair<int, int>>{{50, 50}, {20, 50}, {80, 50}, {65, 20}, {65, 80}})
        EXPECT_EQ(r.at(x, y), 0x000000u) << x << "," << y << " inside";
    for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 50}, {88, 88}, {88, 12}, {95, 50}})
        EXPECT_EQ(r.at(x, y), 0xFFFFFFu) << x << "," << y << " outside";
}

} // namespace
} // namespace wpgtest

namespace wpgtest {
namespace {

// Every allocation of a load of the new state, failed one at a time: a
// page colour, a gradient curve with corner nodes, a rounded rectangle, a
// compound of curves, a WordPerfect 6 text line and a turned bitmap.
TEST(ReaderState, EveryAllocationFailureIsReportedAndFreed) {
    Wpg2Builder b;
    b.record(0x01, startWithViewport(0, 0, 1000, 1000), 0x03, 1);
    b.record(0x31, solidBrush(0x20, 0x40, 0xC0));
    b.formSettings();
    b.record(0x2F, brushGradient(0.0, 0, 0));
    b.record(0x31, kExampleGradient);
    b.record(0x29, {8, 0});
    ByteWriter curve;
    curve.u16(0xE000).i16(3);
    for (int v : {500, 100, 100, 100, 100, 100, 100, 900, 100, 900, 500, 900, 900, 900, 900, 500, 900, 100})
        curve.i16(static_cast<int16_t>(v));
    b.record(0x17, curve.bytes);
    b.record(0x18, rectangleData(0xE000, {0, 0, 400, 200, 40, 20}));
    b.record(0x1A, Bytes{0x00, 0x60}, 0x04, 1);
    b.record(0x17, curve.bytes);
    ByteWriter line;
    line.u16(0).u16(0).i16(10).i16(20).u8(0).u8(0).fill(4);
    b.record(0x1C, line.bytes, 0x04, 1);
    ByteWriter font; // D4 1A: size 600, face "Ab"
    font.u8(0xD4).u8(0x1A).u16(18).u8(0).u16(4).u16(600).u16(0).u16('A').u16('b').u16(18).u8(0xD4);
    b.record(0x0F, font.bytes + Bytes{'H', 'i'});
    b.record(0x1B, bitmapPlacement(0, 0, 100, 50, 0x0010, rotationBlock(30)), 0x04, 1);
    b.record(0x0E, pixelData(2, 1, 8, 0, {1, 2, 3, 4, 5, 6}));
    b.endWpg();
    TempFile file(b.finish());
    {
        LoadedDrawing d(readFileBytes(file.path()));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        ASSERT_EQ(d.count(), 5u);
        EXPECT_EQ(textOf(d.as<VecText>(3, VEC_KIND_TEXT).text), u"Hi");
    }
    sweepDrawingLoad(file.path());
}

} // namespace
} // namespace wpgtest
