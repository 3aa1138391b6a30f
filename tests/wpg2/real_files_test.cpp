// Pictures as WordPerfect writes them: transforms, compound polygons, Start
// WPG's settings, what the flags draw, gradient brushes, whole-ellipse arcs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "support/load_sweep.h"
#include "wpg2/real_files_fixtures.h"

namespace wpgtest {
namespace {

using Points = std::vector<std::pair<double, double>>;

// The usual prologue, then `body`.
template <typename Body>
Bytes picture(Body body) {
    // The prologue draws nothing, so the first object the body draws has index 0 in the loaded
    // drawing.
    Wpg2Builder b;
    b.startWpg().formSettings();
    body(b);
    b.endWpg();
    return b.finish();
}

// White paper over the extent (0, 0)-(100, 100): a filled square without
// outline in its own brush colour.
void paper(Wpg2Builder& b) {
    // Callers lose the brush they had: it is white after this. They set their own colour next, and
    // their shapes start at object index 1, since the paper is object 0.
    b.brushForeColor(0xFF, 0xFF, 0xFF);
    // In these flags 0x8000 is the outline, 0x4000 closes the figure and 0x2000 fills it, so
    // 0x6000 is closed and filled without a stroke.
    b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
}

// The second argument of startWpg is the extension, the number of records after Start WPG that
// count as settings. Here it is 5: Form Settings, pen colour, pen size, brush colour and back
// colour. The first square is the sixth record, so it is drawn as an ordinary object.
TEST(StartWpgSettings, ColoursAmongTheSettingsLeaveThePenAndBrush) {
    Wpg2Builder b;
    b.startWpg(0, 5).formSettings(); // Form Settings is a setting too, and still makes the layer
    b.record(0x25, {0xFF, 0xFF, 0xFF, 0x00}).record(0x2B, {9, 0, 9, 0});
    b.record(0x31, {0x00, 0xFF, 0xFF, 0xFF, 0x00}).record(0x33, {0xFF, 0xFF, 0xFF, 0x00});
    b.record(0x15, polylineData(0xE000, square(0, 0, 10, 10))); // first filled shape: the initial brush
    // The same kind of record as the 0x31 among the settings, but past the counted five, so this
    // one does change the brush.
    b.brushForeColor(0x10, 0x20, 0x30);
    b.record(0x15, polylineData(0xE000, square(0, 0, 10, 10)));
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_POLYGON, VEC_KIND_POLYGON}));
    const auto& first = d.as<VecPolygon>(0, VEC_KIND_POLYGON);
    EXPECT_EQ(first.brush.color, 0x000000u) << "black, not the settings' white";
    EXPECT_EQ(first.pen.color, 0x000000u);
    EXPECT_EQ(first.pen.width, 0) << "the settings' pen size is no drawing state";
    // Colours are held with red in the low byte: the record's 0x10, 0x20, 0x30 becomes 0x302010.
    EXPECT_EQ(d.as<VecPolygon>(1, VEC_KIND_POLYGON).brush.color, 0x302010u) << "a record after them sets the brush";
}

TEST(StartWpgSettings, OnlyTheExtensionsRecordsAreSettings) {
    Wpg2Builder b;
    // The extension of 1 is used up by Form Settings, so the brush record right after it is
    // already drawing state. A count that ran one record too far would leave this square black.
    b.startWpg(0, 1).formSettings().brushForeColor(0x40, 0x50, 0x60);
    b.record(0x15, polylineData(0x6000, square(0, 0, 10, 10)));
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush.color, 0x605040u);
}

// The same rule seen in pixels: the three settings are Form Settings and the two white brush
// records, and the square still takes the initial black. If the white leaked through, the centre
// would be white.
TEST(StartWpgSettings, FilledShapeAfterWhiteSettingsPaintsBlack) {
    Wpg2Builder b;
    b.startWpg(0, 3).formSettings();
    b.record(0x31, {0x00, 0xFF, 0xFF, 0xFF, 0x00}).record(0x33, {0xFF, 0xFF, 0xFF, 0x00});
    b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    EXPECT_EQ(r.at(50, 50), 0x000000u);
}

// Without the outline bit no stroke is drawn, whatever the pen; a closed
// figure without the fill bit leaves what lies under it visible.
TEST(ObjectFlags, PaintedPicture) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        paper(b);
        // The pen is 30 units thick on purpose: a stroke would reach 15 units past each edge. It
        // would cover y = 45 above the first square (edge at 40) and y = 55 below the rectangle
        // (edge at 60), the two places probed for white.
        b.penForeColor(0xFF, 0x00, 0x00).penSize(30, 30);
        b.brushForeColor(0x00, 0x00, 0xFF);
        b.record(0x15, polylineData(0x6000, square(20, 20, 40, 40))); // filled, no outline
        b.brushForeColor(0x00, 0xFF, 0x00);
        b.record(0x18, Bytes{0x00, 0x20, 60, 0, 60, 0, 80, 0, 80, 0}); // filled rectangle, no outline
        b.brushForeColor(0xFF, 0xFF, 0xFF).penSize(2, 2);
        // The brush is white at this point, so a frame that was filled by mistake would cover both
        // shapes. The blue and green probes are what catches that; the probe at (50, 50) is white
        // either way.
        b.record(0x15, polylineData(0xC000, square(10, 10, 90, 90))); // a frame drawn last
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    EXPECT_EQ(r.at(30, 30), 0xFF0000u) << "blue square under the frame";
    EXPECT_EQ(r.at(70, 70), 0x00FF00u) << "green rectangle under the frame";
    EXPECT_EQ(r.at(30, 45), 0xFFFFFFu) << "no thick red stroke around the square";
    EXPECT_EQ(r.at(70, 55), 0xFFFFFFu) << "no thick red stroke around the rectangle";
    EXPECT_EQ(r.at(50, 50), 0xFFFFFFu) << "the frame is not filled";
    // The pen is still the red set at the start, now 2 units wide, so the stroke lies around x =
    // 10. Red reads back as 0x0000FF.
    EXPECT_EQ(r.at(10, 50), 0x0000FFu) << "the frame's outline is drawn";
}

TEST(BrushColours, GradientFillsFlatWithItsFirstColour) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        b.record(0x31, Bytes{0x01, 0x02, 0x00, 0xdf, 0x99, 0x94, 0x00, 0xff, 0xcc, 0xa4, 0x00, 0x01, 0x00});
        b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
        // The broken record follows the square, so the load stops with an error only after the
        // square has been added. What was drawn before a failure stays in the drawing and can
        // still be checked.
        b.record(0x31, Bytes{0x01, 0x02, 0x00, 0xdf}); // a gradient cut short
    }));
    EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
    ASSERT_EQ(d.count(), 1u);
    // The first colour's bytes df 99 94 come back with red lowest, as 0x9499DF; the second colour,
    // ff cc a4, does not show here.
    EXPECT_EQ(d.as<VecPolygon>(0, VEC_KIND_POLYGON).brush.color, 0x9499DFu);
}

TEST(BrushColours, BackColourLeavesASolidFill) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        // The back colour is set after the fore colour, so a loader that let it overwrite the
        // brush would paint the square white.
        b.brushForeColor(0x11, 0x22, 0x33).brushBackColor(0xFF, 0xFF, 0xFF);
        b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 100, 100);
    EXPECT_EQ(r.at(50, 50), 0x332211u);
}

// Section-by-section examples of WordPerfect's own bytes.
TEST(Transforms, PolylineOfARealFile) {
    const Bytes data = {0x2a, 0xc0, 0xd5, 0x00, 0x3c, 0xd5, 0x00, 0x00, 0xe0, 0xd5, 0x00, 0x00, 0x8f, 0x68,
                        0x4b, 0x04, 0x00, 0x00, 0x4a, 0xd1, 0x5a, 0x03, 0x00, 0x00, 0x04, 0x00, 0xc4, 0x00,
                        0xaa, 0x26, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xc4, 0x00, 0xaa, 0x26};
    // The pen record is needed for the solid pen expected below: until a pen record arrives the
    // pen draws nothing, even on an object with the outline bit.
    LoadedDrawing d(picture([&](Wpg2Builder& b) { b.penForeColor(1, 2, 3).record(0x15, data); }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& p = d.as<VecPolygon>(0, VEC_KIND_POLYGON);
    ASSERT_EQ(p.pointCount, 4);
    // The first point is (196, 9898) and goes through scale and translation: 196 × 0.83295 +
    // 1099.408 = 1262.67, and 9898 × 0.83545 + 858.818 = 9128.09. The next point is (0, 0), where
    // the scale drops out, so the two together tell a wrong scale from a wrong translation.
    EXPECT_NEAR(p.points[0].x, 1262.67, 0.01);
    EXPECT_NEAR(p.points[0].y, 9128.09, 0.01);
    EXPECT_NEAR(p.points[1].x, 1099.408, 0.001) << "(0, 0) lands on the translation";
    EXPECT_NEAR(p.points[1].y, 858.818, 0.001);
    EXPECT_EQ(p.pen.style, VEC_PEN_SOLID) << "outline bit";
    EXPECT_EQ(p.brush.style, VEC_BRUSH_HOLLOW) << "closed without fill";
}

TEST(Transforms, MirroredObjectPaintsMirrored) {
    // An L-shape (a square with its upper-right quarter cut away), mirrored
    // in x about x = 50.
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        paper(b);
        b.brushForeColor(0, 0, 0);
        // The low bits announce the blocks that precede the points: 0x0008 a scale and 0x0002 a
        // translation. The scale is applied first, so x becomes 100 - x. In the other order (0, 0)
        // would land at x = -100, off the paper.
        b.record(0x15,
                 polylineData(0x600A, {0, 0, 100, 0, 100, 50, 50, 50, 50, 100, 0, 100, 0, 0},
                              scaleBlock(-1.0, 1.0) + translationBlock(100, 0)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& p = d.as<VecPolygon>(1, VEC_KIND_POLYGON);
    // The first three points (0, 0), (100, 0) and (100, 50) map to x = 100, 0 and 0, with y
    // unchanged.
    EXPECT_EQ(pointsOf(p.points, 3), (Points{{100, 0}, {0, 0}, {0, 50}}));
    Rendering r(d.drawing(), 100, 100);
    // The pixel at x = 75 comes from x = 25 of the original, in its upper-left quarter, which is
    // filled.
    EXPECT_EQ(r.at(75, 75), 0x000000u) << "the filled quarter moved to the right";
    EXPECT_EQ(r.at(25, 75), 0xFFFFFFu) << "the cut quarter moved to the left";
}

TEST(Transforms, CompoundPolygonOfARealFile) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    // Written as raw bytes so that the header keeps this exact form; the 24 bytes of data that
    // follow must match the length given here.
    b.raw({0x04, 0x1a, 0xff, 0x01, 0x00, 0x18}); // extension 1 in the 3-byte form, length 24
    b.raw({0x2a, 0xe0, 0x22, 0x00, 0x44, 0x6d, 0x03, 0x00, 0x44, 0x6d, 0x03, 0x00,
           0xc3, 0x57, 0xb9, 0x19, 0x00, 0x00, 0x5e, 0x1e, 0xfd, 0x13, 0x00, 0x00});
    // The child's own flags are 0: no closing, no fill, no transform. Whatever the path shows of
    // these comes from the compound record before it.
    b.record(0x15, polylineData(0x0000, {503, 670, 600, 670, 600, 700}));
    b.endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    // A compound becomes a path even with a single child.
    ASSERT_EQ(d.kinds(), std::vector<int32_t>{VEC_KIND_PATH});
    const auto& p = d.as<VecPath>(0, VEC_KIND_PATH);
    ASSERT_EQ(p.pointCount, 3);
    // The parent's transform applied to the child's first point (503, 670): 503 × 3.4268 + 6585.34
    // = 8309.03, and 670 × 3.4268 + 5117.12 = 7413.09.
    EXPECT_NEAR(p.points[0].x, 8309.0, 0.1);
    EXPECT_NEAR(p.points[0].y, 7413.1, 0.1);
    EXPECT_EQ(p.pointKinds[0], VEC_PT_MOVE);
    // Closing marks the last point and adds none, so the path keeps the child's three points.
    EXPECT_EQ(p.pointKinds[2], VEC_PT_CLOSE) << "closed by the parent's flags";
}

TEST(Arc, WholeEllipseOfARealFile) {
    // The start and end points near the end of the data are the same pair, which is what makes
    // this arc a whole ellipse.
    const Bytes data = {0x2a, 0xe0, 0x2e, 0x00, 0xf1, 0x26, 0x01, 0x00, 0xf3, 0x26, 0x01, 0x00, 0x00, 0x00,
                        0x5c, 0x02, 0x00, 0x00, 0x20, 0xfe, 0x63, 0x02, 0x00, 0x00, 0xa7, 0x20, 0x35, 0x1b,
                        0x94, 0x01, 0x93, 0x01, 0x59, 0xdf, 0xcb, 0xe4, 0x59, 0xdf, 0xcb, 0xe4, 0x00, 0x00};
    LoadedDrawing d(
        picture([&](Wpg2Builder& b) { b.penForeColor(1, 1, 1).brushForeColor(9, 8, 7).record(0x19, data); }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& e = d.as<VecEllipse>(0, VEC_KIND_ELLIPSE);
    EXPECT_NEAR(e.centre.x, 10234.5, 0.1);
    EXPECT_NEAR(e.centre.y, 8636.7, 0.1);
    // Radii take the scale but not the translation: 404 × 1.15211 = 465.45, while the centre x is
    // 8359 × 1.15211 + 604 = 10234.5.
    EXPECT_NEAR(e.radiusX, 465.45, 0.01);
    EXPECT_NEAR(e.radiusY, 464.31, 0.01);
    EXPECT_EQ(e.brush.color, 0x070809u);
    EXPECT_EQ(e.pen.style, VEC_PEN_SOLID);
}

TEST(Arc, ScaledTurnedAndPartialArcs) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        b.record(0x19, ellipseData(0x4008, 10, 20, 5, 3, scaleBlock(-2.0, 3.0))); // mirrored, hollow
        // The bit 0x0010 announces a rotation. A turned ellipse is expected as a path of curves,
        // unlike the scaled one before it, which stays an ellipse.
        b.record(0x19, ellipseData(0x8010, 10, 0, 4, 2, rotationBlock(90)));
        ByteWriter partial;
        partial.u16(0x8000);
        // Centre (0, 0), radii 10 and 10, start (10, 0), end (0, 10). Start and end differ, so
        // this is a quarter arc; it is passed over without an error, and the load goes on to the
        // next record.
        for (int v : {0, 0, 10, 10, 10, 0, 0, 10, 0}) partial.i16(static_cast<int16_t>(v));
        b.record(0x19, partial.bytes);
        // Flags and just three values. This record comes last because it ends the load with an
        // error, and the objects before it are still checked.
        b.record(0x19, Bytes{0x00, 0x80, 1, 0, 1, 0, 1, 0});
    }));
    EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT) << "an arc shorter than its eight values";
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_ELLIPSE, VEC_KIND_PATH})) << "the partial arc adds nothing";
    const auto& e = d.as<VecEllipse>(0, VEC_KIND_ELLIPSE);
    // The centre (10, 20) scaled by (-2, 3) gives (-20, 60). The radii 5 and 3 become 10 and 9:
    // the mirroring moves the centre but must not make a radius negative.
    EXPECT_DOUBLE_EQ(e.centre.x, -20.0);
    EXPECT_DOUBLE_EQ(e.centre.y, 60.0);
    EXPECT_DOUBLE_EQ(e.radiusX, 10.0);
    EXPECT_DOUBLE_EQ(e.radiusY, 9.0);
    EXPECT_EQ(e.brush.style, VEC_BRUSH_HOLLOW);
    EXPECT_EQ(e.pen.style, VEC_PEN_NONE);

    // Turned a quarter: (x, y) -> (-y, x); the centre (10, 0) goes to (0, 10)
    // and the point on the x axis, (14, 0), to (0, 14).
    const auto& p = d.as<VecPath>(1, VEC_KIND_PATH);
    // One starting point and four cubics of three points each: 1 + 4 × 3 = 13.
    ASSERT_EQ(p.pointCount, 13);
    EXPECT_NEAR(p.points[0].x, 0.0, 1e-3);
    EXPECT_NEAR(p.points[0].y, 14.0, 1e-3);
    // Point 3 ends the first cubic, a quarter of the way round: (10, 2) before the turn, (-2, 10)
    // after it.
    EXPECT_NEAR(p.points[3].x, -2.0, 1e-3);
    EXPECT_NEAR(p.points[3].y, 10.0, 1e-3);
    EXPECT_EQ(p.pointKinds[0], VEC_PT_MOVE);
    EXPECT_EQ(p.pointKinds[12], VEC_PT_BEZIER_CLOSE);
}

// ---- Compound polygons -----------------------------------------------------

Bytes compound(uint16_t flags, const Bytes& blocks = {}) {
    // A compound's data is its flags and transform blocks with no points; the figures come from
    // the records after it, as many as the extension of its header counts.
    ByteWriter w;
    w.u16(flags).raw(blocks);
    return w.bytes;
}

TEST(CompoundPolygon, RingPaintsWithItsHole) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        paper(b);
        b.brushForeColor(0, 0, 0);
        // Scaled by 2 about the origin, then moved by (10, 10).
        b.record(0x1A, compound(0x600A, scaleBlock(2.0, 2.0) + translationBlock(10, 10)), 0x04, 2);
        // The children carry the outline bit but the path has no pen, because the parent's flags
        // decide. The squares land on 10 to 90 and 30 to 70, so (15, 50) lies in the band between
        // them and (50, 50) in the hole.
        b.record(0x15, polylineData(0x8000, square(0, 0, 40, 40)));
        b.record(0x15, polylineData(0x8000, square(10, 10, 30, 30)));
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_POLYGON, VEC_KIND_PATH}));
    const auto& p = d.as<VecPath>(1, VEC_KIND_PATH);
    // Each square has five points, the last repeating the first, so the second figure starts at
    // index 5.
    ASSERT_EQ(p.pointCount, 10);
    EXPECT_EQ(pointsOf(p.points, 2), (Points{{10, 10}, {90, 10}}));
    EXPECT_EQ(p.pointKinds[5], VEC_PT_MOVE) << "each child is a figure of its own";
    EXPECT_EQ(p.pen.style, VEC_PEN_NONE) << "the parent has no outline bit";
    Rendering r(d.drawing(), 100, 100);
    EXPECT_EQ(r.at(15, 50), 0x000000u);
    EXPECT_EQ(r.at(50, 50), 0xFFFFFFu) << "the hole stays a hole";
}

TEST(CompoundPolygon, ChildrenAndTheirTransforms) {
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        b.record(0x1A, compound(0xC008, scaleBlock(2.0, 3.0)), 0x04, 4);
        // This uses up one of the four children, and it still sets the pen the finished path is
        // drawn with, as the colour check below shows.
        b.penForeColor(0x0A, 0x0B, 0x0C); // a child that is no figure: handled, and counted
        // The child's translation comes before the parent's scale: (1, 1) moves to (11, 1) and is
        // scaled to (22, 3). The other way round it would be (12, 3).
        b.record(0x15, polylineData(0x0002, {1, 1, 2, 2}, translationBlock(10, 0))); // own translation first
        ByteWriter curve; // a Polycurve child with real control points
        curve.u16(0x0000).i16(2);
        for (int v : {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}) curve.i16(static_cast<int16_t>(v));
        b.record(0x17, curve.bytes);
        b.record(0x36, {5, 0, 0, 0, 9, 0}); // a horizontal line, the fourth child
        // The fifth record after the compound, so outside its four children. Were the pen record
        // not counted, this would be taken into the path.
        b.record(0x15, polylineData(0x8000, {0, 0, 1, 1})); // after the group: a polyline of its own
    }));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    // The line precedes the path although it is the last child: it is added as an object of its
    // own at once, and the path only when the group is complete.
    ASSERT_EQ(d.kinds(), (std::vector<int32_t>{VEC_KIND_LINE, VEC_KIND_PATH, VEC_KIND_POLYLINE}));
    const auto& p = d.as<VecPath>(1, VEC_KIND_PATH);
    // The curve's nodes: (0,0) in, (1,1) anchor, (2,2) out; (3,3) in, (4,4)
    // anchor, (5,5) out. The parent is closed, so the figure ends with the
    // cubic back to anchor 0.
    EXPECT_EQ(pointsOf(p.points, p.pointCount),
              (Points{{22, 3}, {24, 6}, {2, 3}, {4, 6}, {6, 9}, {8, 12}, {10, 15}, {0, 0}, {2, 3}}))
        << "a curve is its first anchor and one cubic per segment";
    EXPECT_EQ(std::vector<uint8_t>(p.pointKinds, p.pointKinds + p.pointCount),
              (std::vector<uint8_t>{VEC_PT_MOVE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                                    VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE}));
    EXPECT_EQ(p.pen.color, 0x0C0B0Au);
    EXPECT_EQ(p.pen.style, VEC_PEN_SOLID);
    EXPECT_EQ(p.brush.style, VEC_BRUSH_HOLLOW);
    EXPECT_EQ(d.as<VecPolyline>(2, VEC_KIND_POLYLINE).points[1].x, 1.0) << "the parent's transform ends with it";
}

// A compound fills with the brush in force at its first figure: colour
// records among its children after that (the next shape's colour counted
// in its extension, a white brush before a hole, the colour before a
// compound that ends it) are state for what follows, not its own fill.
TEST(CompoundPolygon, FillsWithTheBrushOfItsFirstFigure) {
    const struct {
        const char* name;
        Bytes file;
        uint32_t inside, beside; // at (20, 20) and at (20, 70)
    } cases[] = {
        {"the next shape's colour counted among its children", picture([](Wpg2Builder& b) {
             paper(b);
             b.brushForeColor(0, 0, 0);
             // The three children are the two squares and the grey brush. The last square is
             // outside the group, so it must be grey while the group stays black.
             b.record(0x1A, compound(0x6000), 0x04, 3);
             b.record(0x15, polylineData(0x0000, square(10, 10, 40, 40)));
             b.record(0x15, polylineData(0x0000, square(60, 10, 90, 40)));
             b.brushForeColor(0x80, 0x80, 0x80);
             b.record(0x15, polylineData(0x6000, square(10, 60, 40, 90)));
         }),
         0x000000, 0x808080},
        {"a compound ending the one before it", picture([](Wpg2Builder& b) {
             paper(b);
             b.brushForeColor(0, 0, 0);
             // Nine children are announced but only two records come before the next compound,
             // which must end this group early instead of becoming part of it.
             b.record(0x1A, compound(0x6000), 0x04, 9);
             b.record(0x15, polylineData(0x0000, square(10, 10, 40, 40)));
             b.brushForeColor(0x80, 0x80, 0x80);
             b.record(0x1A, compound(0x6000), 0x04, 1);
             b.record(0x15, polylineData(0x0000, square(10, 60, 40, 90)));
         }),
         0x000000, 0x808080},
        {"a white brush before a hole", picture([](Wpg2Builder& b) {
             paper(b);
             b.brushForeColor(0, 0, 0);
             b.record(0x1A, compound(0x6000), 0x04, 3);
             b.record(0x15, polylineData(0x0000, square(5, 5, 95, 95)));
             b.brushForeColor(0xFF, 0xFF, 0xFF);
             // The point (20, 70) lies in this hole and shows the white paper, and (20, 20) lies
             // in the black part. Filling with the latest brush would turn (20, 20) white.
             b.record(0x15, polylineData(0x0000, square(15, 55, 45, 85)));
         }),
         0x000000, 0xFFFFFF},
        {"its own colour before its first figure", picture([](Wpg2Builder& b) {
             paper(b);
             b.brushForeColor(0xFF, 0xFF, 0xFF);
             b.record(0x1A, compound(0x6000), 0x04, 3);
             // The brush changes inside the group but before its first figure, so this colour
             // counts. Taking the brush at the compound record itself would paint both squares
             // white.
             b.brushForeColor(0, 0, 0);
             b.record(0x15, polylineData(0x0000, square(10, 10, 40, 40)));
             b.record(0x15, polylineData(0x0000, square(10, 60, 40, 90)));
         }),
         0x000000, 0x000000},
        {"the initial black brush after the settings' white",
         [] {
             Wpg2Builder b;
             // No call to paper() here: it would set a brush, and the case needs the initial one.
             // All three records after Start WPG are settings.
             b.startWpg(0, 3).formSettings().brushForeColor(0xFF, 0xFF, 0xFF).brushBackColor(0xFF, 0xFF, 0xFF);
             b.record(0x1A, compound(0x6000), 0x04, 2);
             b.record(0x15, polylineData(0x0000, square(10, 10, 40, 40)));
             b.record(0x15, polylineData(0x0000, square(10, 60, 40, 90)));
             // With flags of 0 this square has neither outline nor fill. It only stretches the
             // drawing to 100 by 100, so that pixels and units match as in the other cases.
             b.record(0x15, polylineData(0x0000, square(0, 0, 100, 100))); // the extent
             return b.endWpg().finish();
         }(),
         0x000000, 0x000000},
    };
    for (const auto& c : cases) {
        LoadedDrawing d(c.file);
        ASSERT_EQ(d.result(), FLT_SUCCESS) << c.name;
        Rendering r(d.drawing(), 100, 100);
        EXPECT_EQ(r.at(20, 20), c.inside) << c.name;
        EXPECT_EQ(r.at(20, 70), c.beside) << c.name;
    }
}

TEST(CompoundPolygon, GroupCutShortByTheEndOfTheFile) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    // Five children are announced, one follows, and there is no End WPG either. The group is then
    // finished with what it has, and the load succeeds.
    b.record(0x1A, compound(0x6000), 0x04, 5);
    b.record(0x15, polylineData(0x0000, square(0, 0, 10, 10)));
    const Bytes file = b.finish();
    // Declared before the drawing and so destroyed after it; in the other order the guard would
    // end while the drawing still exists.
    LiveBlockGuard guard;
    LoadedDrawing d(file);
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.kinds(), std::vector<int32_t>{VEC_KIND_PATH});
    EXPECT_EQ(d.as<VecPath>(0, VEC_KIND_PATH).pointCount, 5);
}

TEST(CompoundPolygon, BrokenChildEndsTheLoadWithoutALeak) {
    LiveBlockGuard guard;
    LoadedDrawing d(picture([](Wpg2Builder& b) {
        b.record(0x1A, compound(0x6000), 0x04, 3);
        b.record(0x15, polylineData(0x0000, square(0, 0, 10, 10)));
        // The error strikes while the compound is still open and already holds the first square's
        // figure, which is the memory that could be left behind.
        b.record(0x15, Bytes{0x00, 0x00, 0x09, 0x00, 0x01}); // nine points promised, none there
    }));
    EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
}

TEST(CompoundPolygon, EveryAllocationFailureIsReportedAndFreed) {
    Bytes file = picture([](Wpg2Builder& b) {
        b.record(0x1A, compound(0x2000), 0x04, 2);
        std::vector<int32_t> many;
        // The points run (0, 0), (1, 1) and so on, with y starting over every seven: i = 10 gives
        // (10, 3). Two children of 200 points make the path gather 400.
        for (int i = 0; i < 200; ++i) many.insert(many.end(), {i, i % 7});
        b.record(0x15, polylineData(0x0000, many));
        b.record(0x15, polylineData(0x0000, many));
    });
    // The sweep takes a path, not bytes, so the picture goes into a file that has to exist until
    // the sweep is over.
    const TempFile temp(file);
    wpgtest::sweepDrawingLoad(temp.path());
}

// ---- The sample with every feature ----------------------------------------

TEST(RealFeaturesSample, LoadsAndPaints) {
    LoadedDrawing d(realFeaturesSample());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    Rendering r(d.drawing(), 500, 500);
    // Two units share a pixel, so (850, 850) reads pixel (425, 425). The y axis runs upwards, as
    // in the drawing.
    auto at = [&](int x, int y) { return r.at(x / 2, y / 2); }; // world units of 1000 onto 500 pixels
    EXPECT_EQ(at(150, 750), 0x000000u) << "the black triangle where its transform puts it";
    EXPECT_EQ(at(340, 700), 0xA03020u) << "the ring";
    EXPECT_EQ(at(450, 700), 0xE0E0E0u) << "the ring's hole";
    // The linear gradient (angle 0, centre (0, 0)) runs from yellow, its
    // second colour, at the square's bottom to orange at its top.
    auto green = [&](int x, int y) { return (at(x, y) >> 8) & 0xFF; };
    // The mask drops green and keeps blue and red, which must hold at 0 and 0xFF whatever the
    // gradient's position.
    EXPECT_EQ(at(850, 850) & 0xFF00FFu, 0x0000FFu) << "the gradient square: red full, no blue";
    EXPECT_NEAR(green(850, 850), 0xC0, 4) << "halfway from orange to yellow";
    EXPECT_GT(green(850, 760), 0xF0u) << "yellow at the bottom";
    EXPECT_LT(green(850, 940), 0x90u) << "orange at the top";
    EXPECT_EQ(at(200, 200), 0x30A010u) << "the ellipse";
    EXPECT_EQ(at(560, 60), 0x2020D0u) << "the bitmap's top-left pixel is red (0xD02020)"; // bottom row: row 7
    EXPECT_EQ(at(500, 500), 0xE0E0E0u) << "the frame drawn last leaves the paper";
    // WPG_SAMPLE_OUT=DIR writes the sample (and a copy without its bitmap)
    // for a look with `wpg render`.
    if (const char* out = std::getenv("WPG_SAMPLE_OUT")) {
        for (bool withBitmap : {true, false}) {
            const Bytes bytes = realFeaturesSample(withBitmap);
            const std::string name = std::string(out) + (withBitmap ? "/sample.wpg" : "/sample-no-bitmap.wpg");
            // Binary mode keeps the bytes as they are on systems that translate line ends. The
            // stream is a temporary, so the file is flushed and closed at the end of this
            // statement.
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
}

} // namespace
} // namespace wpgtest
