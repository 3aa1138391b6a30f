// WPG1 shape records: geometry, pen and brush copies, malformed records.
#include <gtest/gtest.h>

#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

// Sends single shape records to the reader and compares the stored objects with the geometry in
// the record. Most tests go through loadOne, which first sets a recognisable pen and brush, so the
// shape under test also shows whether it copied them. Coordinates are compared exactly, z
// included, except for arc ends, which are computed from angles. The last two tests separate
// well-formed records that draw nothing, which succeed, from records of the wrong length, which
// fail the whole load.
void expectPoint(const VecPoint& p, double x, double y) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, 0.0);
}

// The shape finds a dashed pen of width 7 in 0xAA0000 and a solid brush in 0x00AA00, and the tests
// below rely on those values. Loaded can be neither copied nor moved, so it has to be returned as
// a temporary built in the return statement; a named local would not compile.
Loaded loadOne(uint8_t type, const Bytes& data) {
    return Loaded(Wpg1Builder()
                      .start()
                      .record(0x02, lineAttributes(2, 1, 7))
                      .record(0x01, fillAttributes(1, 2))
                      .record(type, data)
                      .end()
                      .finish());
}

TEST(Wpg1Shapes, Line) {
    // Words are stored low byte first, so 0A 00 is 10 and the four words read 10, 20, 30, 40.
    Loaded loaded = loadOne(0x05, {0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x28, 0x00});
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 1u);
    const VecLine& line = loaded.as<VecLine>(0, VEC_KIND_LINE);
    expectPoint(line.from, 10, 20);
    expectPoint(line.to, 30, 40);
    EXPECT_EQ(line.pen.style, VEC_PEN_DASH);
    EXPECT_EQ(line.pen.color, 0xAA0000u);
}

// The corner is signed, the sizes are not, and the sums do not wrap.
TEST(Wpg1Shapes, RectangleCornersWithoutSixteenBitWrap) {
    // cornerA is (x, y + h) and cornerB is (x + w, y). In the second row, y of 65000 reads as -536
    // and adding 1000 gives 464; in the third, 32000 + 1000 gives 33000, which a signed
    // sixteen-bit sum could not hold. The last row takes -1 as the corner and 65535 as the size,
    // giving 65534.
    const struct {
        uint16_t x, y, w, h;
        double ax, ay, bx, by;
    } cases[] = {
        {100, 200, 50, 30, 100, 230, 150, 200},
        {0, 65000, 10, 1000, 0, 464, 10, -536},
        {32000, 32000, 1000, 1000, 32000, 33000, 33000, 32000},
        {65535, 65535, 65535, 65535, -1, 65534, 65534, -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        Loaded loaded = loadOne(0x07, u16s({c.x, c.y, c.w, c.h}));
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        const VecRectangle& r = loaded.as<VecRectangle>(0, VEC_KIND_RECTANGLE);
        expectPoint(r.cornerA, c.ax, c.ay);
        expectPoint(r.cornerB, c.bx, c.by);
        EXPECT_EQ(r.pen.width, 7);
        EXPECT_EQ(r.brush.color, 0x00AA00u);
        EXPECT_EQ(r.brush.style, VEC_BRUSH_SOLID);
    }
}

// Equal start and end angles (or a whole turn) and no turn of the axes:
// the whole ellipse, as a record of only its first eight bytes gives.
TEST(Wpg1Shapes, EllipseWithEqualAnglesIsWhole) {
    // The words are centre, radii, rotation, start angle, end angle and flags. A rotation of 360
    // counts as no turn, and the flags value of 3 in the first record does not matter once the
    // ellipse is whole.
    for (const Bytes& data : {u16s({500, 0xFFFF, 40, 30, 0, 90, 90, 3}), u16s({500, 0xFFFF, 40, 30, 360, 0, 360, 0}),
                              u16s({500, 0xFFFF, 40, 30})}) {
        Loaded loaded = loadOne(0x09, data);
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        ASSERT_EQ(loaded.objects.size(), 1u);
        const VecEllipse& e = loaded.as<VecEllipse>(0, VEC_KIND_ELLIPSE);
        expectPoint(e.centre, 500, -1);
        EXPECT_EQ(e.radiusX, 40.0);
        EXPECT_EQ(e.radiusY, 30.0);
    }
}

// Start and end are both 9, so the ellipse is whole, but the rotation of 9 means it is stored as a
// path and not as an ellipse object. The 13 points are one start plus three for each of the four
// curves.
TEST(Wpg1Shapes, EllipseKeepsPenAndBrush) {
    Loaded loaded = loadOne(0x09, u16s({500, 0xFFFF, 40, 30, 9, 9, 9, 9}));
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 1u);
    const VecPath& e = loaded.as<VecPath>(0, VEC_KIND_PATH);
    EXPECT_EQ(e.pointCount, 13) << "a whole ellipse turned by 9 degrees: four cubics";
    EXPECT_EQ(e.brush.color, 0x00AA00u);
    EXPECT_EQ(e.pen.color, 0xAA0000u);
}

// A partial ellipse and the path expected from it. In kinds, 6 marks the starting point and 4 a
// curve point; a closed figure ends in 5 when its last point belongs to a curve and in 3 when it
// belongs to a straight line.
struct ArcCase {
    const char* name;
    uint16_t rotation, start, end, flags;
    std::vector<std::pair<double, double>> ends; // first and last point
    std::vector<uint8_t> kinds;
    int32_t brushStyle;
};

// Centre (100, 200), radii 40 and 20. A pie joins both ends to the centre,
// a chord joins them to each other, an arc joined neither way stays open.
TEST(Wpg1Shapes, PartialEllipsesFromTheirAngles) {
    // Angles run from positive x towards positive y, so 90 degrees is (100, 220). With a rotation
    // of 90, the start offset (40, 0) becomes (0, 40) and the end offset (0, 20) becomes (-20, 0),
    // giving (100, 240) and (80, 200). From 270 to 90 the arc passes through 0 and spans 180
    // degrees, which takes two curves and seven points. The pie's last point is the centre, not
    // the end of the arc.
    const ArcCase cases[] = {
        {"open quarter arc", 0, 0, 90, 0, {{140, 200}, {100, 220}}, {6, 4, 4, 4}, VEC_BRUSH_HOLLOW},
        {"pie", 0, 0, 90, 1, {{140, 200}, {100, 200}}, {6, 4, 4, 4, 3}, VEC_BRUSH_SOLID},
        {"chord", 0, 0, 90, 2, {{140, 200}, {100, 220}}, {6, 4, 4, 5}, VEC_BRUSH_SOLID},
        {"through 0 degrees", 0, 270, 90, 0, {{100, 180}, {100, 220}}, {6, 4, 4, 4, 4, 4, 4}, VEC_BRUSH_HOLLOW},
        {"turned a quarter", 90, 0, 90, 0, {{100, 240}, {80, 200}}, {6, 4, 4, 4}, VEC_BRUSH_HOLLOW},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = loadOne(0x09, u16s({100, 200, 40, 20, c.rotation, c.start, c.end, c.flags}));
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        const VecPath& p = loaded.as<VecPath>(0, VEC_KIND_PATH);
        // This has to be an ASSERT, because the checks below index the first and last point and
        // need the point count to be right.
        ASSERT_EQ(std::vector<uint8_t>(p.pointKinds, p.pointKinds + p.pointCount), c.kinds);
        // The ends come out of trigonometry, so they are compared with a tolerance.
        EXPECT_NEAR(p.points[0].x, c.ends[0].first, 1e-9);
        EXPECT_NEAR(p.points[0].y, c.ends[0].second, 1e-9);
        EXPECT_NEAR(p.points[p.pointCount - 1].x, c.ends[1].first, 1e-9);
        EXPECT_NEAR(p.points[p.pointCount - 1].y, c.ends[1].second, 1e-9);
        // Open arcs are expected hollow although loadOne set a solid brush; the pie and the chord
        // keep it.
        EXPECT_EQ(p.brush.style, c.brushStyle);
        EXPECT_EQ(p.pen.color, 0xAA0000u);
    }
}

TEST(Wpg1Shapes, PointShapes) {
    const struct {
        uint8_t type;
        int32_t kind;
        // Type 0x13 has 4 more bytes in front of its point count than the other point records.
        size_t prefix;
    } cases[] = {{0x06, VEC_KIND_POLYLINE, 0},
                 {0x08, VEC_KIND_POLYGON, 0},
                 {0x04, VEC_KIND_POLYGON, 0},
                 {0x13, VEC_KIND_POLYBEZIER, 4}};
    for (auto c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Loaded loaded = loadOne(c.type, pointList({{1, 2}, {0xFFFF, 4}, {5, 6}, {7, 8}}, c.prefix));
        ASSERT_EQ(loaded.result, FLT_SUCCESS);
        ASSERT_EQ(loaded.objects.size(), 1u);
        // All four records share the points, count and pen fields.
        const VecPolyline& shape = *reinterpret_cast<const VecPolyline*>(loaded.objects[0]);
        // The cast above bypasses the kind check in as(), so the kind is confirmed before the
        // other fields are trusted.
        ASSERT_EQ(shape.header.kind, c.kind);
        ASSERT_EQ(shape.pointCount, 4);
        expectPoint(shape.points[0], 1, 2);
        expectPoint(shape.points[1], -1, 4); // coordinates are signed
        expectPoint(shape.points[2], 5, 6);
        expectPoint(shape.points[3], 7, 8);
        EXPECT_EQ(shape.pen.color, 0xAA0000u);
        // The closed flag and the brush are outside the shared fields, so they are read through
        // the polygon type. Type 0x04 has to pass here as well as 0x08.
        if (c.kind == VEC_KIND_POLYGON) {
            const VecPolygon& polygon = loaded.as<VecPolygon>(0, VEC_KIND_POLYGON);
            EXPECT_EQ(polygon.closed, 1);
            EXPECT_EQ(polygon.brush.color, 0x00AA00u);
        }
    }
}

TEST(Wpg1Shapes, ClosedBezierFigure) {
    // Start point, two segments (control, control, end), back to the start.
    Loaded loaded =
        loadOne(0x1F, pointList({{4854, 8907}, {4897, 8907}, {10, 20}, {30, 40}, {50, 60}, {70, 80}, {4854, 8907}}));
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 1u);
    const VecPath& path = loaded.as<VecPath>(0, VEC_KIND_PATH);
    ASSERT_EQ(path.pointCount, 7);
    // Seven points are one start plus two curves of three. The final 5 in place of a 4 closes the
    // figure.
    const uint8_t kinds[] = {6, 4, 4, 4, 4, 4, 5};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(path.pointKinds[k], kinds[k]) << k;
    expectPoint(path.points[0], 4854, 8907);
    expectPoint(path.points[3], 30, 40);
    expectPoint(path.points[6], 4854, 8907);
    EXPECT_EQ(path.pen.color, 0xAA0000u);
    EXPECT_EQ(path.pen.style, VEC_PEN_DASH);
    EXPECT_EQ(path.brush.color, 0x00AA00u);
    EXPECT_EQ(path.brush.style, VEC_BRUSH_SOLID);
}

// The counts here agree with the record lengths, so nothing is malformed. A closed figure needs 1
// + 3n points with at least one curve, such as 4 or 7; counts of 0, 1, 3 and 5 do not fit and are
// dropped without an error.
TEST(Wpg1Shapes, ShapesWithoutADrawableFigureAddNothing) {
    const struct {
        uint8_t type;
        Bytes data;
    } cases[] = {
        {0x06, pointList({})},
        {0x08, pointList({})},
        {0x13, pointList({}, 4)},
        {0x1F, pointList({})},
        {0x1F, pointList({{1, 1}})},
        {0x1F, pointList({{1, 1}, {2, 2}, {3, 3}})},
        {0x1F, pointList({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " length " << c.data.size());
        Loaded loaded = loadOne(c.type, c.data);
        EXPECT_EQ(loaded.result, FLT_SUCCESS);
        EXPECT_TRUE(loaded.objects.empty());
    }
}

TEST(Wpg1Shapes, MalformedRecordsAreRefused) {
    Bytes threePoints = pointList({{1, 1}, {2, 2}, {3, 3}});
    Bytes onePointShort = threePoints;
    // Three points take 2 + 3 * 4 = 14 bytes. Cutting 4 leaves room for two points while the count
    // still says 3.
    onePointShort.resize(threePoints.size() - 4);
    // One byte too many is refused as well: the length has to match the count exactly, not merely
    // cover it.
    Bytes oneByteLong = threePoints + Bytes{0};
    Bytes curvedShort = pointList({{1, 1}, {2, 2}}, 4);
    // The 4 leading bytes, the count and two points make 14 bytes; 13 remain.
    curvedShort.pop_back();
    const struct {
        const char* name;
        uint8_t type;
        Bytes data;
    } cases[] = {
        {"line of 7 bytes", 0x05, Bytes(7, 1)},
        {"rectangle of 7 bytes", 0x07, Bytes(7, 1)},
        {"ellipse of 7 bytes", 0x09, Bytes(7, 1)},
        {"polyline missing a point", 0x06, onePointShort},
        {"polyline one byte long", 0x06, oneByteLong},
        {"polygon missing a point", 0x08, onePointShort},
        {"polymarker one byte long", 0x04, oneByteLong},
        {"polyline without its count", 0x06, {3}},
        {"curved polyline one byte short", 0x13, curvedShort},
        {"curved polyline without its count", 0x13, {0, 0, 0, 0, 1}},
        {"closed figure missing a point", 0x1F, onePointShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = loadOne(c.type, c.data);
        EXPECT_EQ(loaded.result, FLT_ERR_FILE_FORMAT);
        // The pen and brush records that loadOne puts first are valid, so the error comes from the
        // shape record itself.
        EXPECT_TRUE(loaded.objects.empty());
    }
}

} // namespace
} // namespace wpg1test
