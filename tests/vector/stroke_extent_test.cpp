// The extent holds the whole stroke of every outline: half the pen width
// around the points, further at miter joins and square caps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/checked_records.h"
#include "wpg/vector.h"

namespace {

// Another name for wpgtest::point, bound by reference, so the point tables below stay short enough
// to read as coordinates.
constexpr auto& at = wpgtest::point;

// Starts from a solid pen and overwrites join, cap and flags. Widths are full widths, so pen(20)
// reaches 10 to each side of the outline, which is the 10 found in most expected boxes.
VecPen pen(int32_t width, uint8_t join = VEC_JOIN_DEFAULT, uint8_t cap = VEC_CAP_DEFAULT, uint8_t flags = 0) {
    VecPen p = wpgtest::solidPen(0, width);
    p.join = join;
    p.cap = cap;
    p.penFlags = flags;
    return p;
}

struct Extent {
    double x0, y0, x1, y1;
};

// Runs one record through a whole drawing: zeroed handle, init, add, update, read, free. The
// extent is read after vecUpdateDrawing and copied before vecFreeDrawing, so the result does not
// depend on the handle. The checks are EXPECT because gtest's ASSERT macros return without a value
// and cannot be used in a function that returns one; a failed call is reported and the rest still
// runs.
Extent extentOf(int32_t kind, const void* record) {
    VectorHandle d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(vecInitDrawing(&d), FLT_SUCCESS);
    EXPECT_EQ(vecAddObject(&d, 0, kind, record, nullptr), FLT_SUCCESS);
    EXPECT_EQ(vecUpdateDrawing(&d), FLT_SUCCESS);
    const Extent e{d.extentA.x, d.extentA.y, d.extentB.x, d.extentB.y};
    vecFreeDrawing(&d);
    return e;
}

// Takes the points by value because the record stores a bare pointer to them: the copy gives a
// writable array that stays alive until extentOf returns. A polygon is closed, so three points
// make three joins; a polyline of the same points has one join and two ends.
Extent polylineExtent(std::vector<VecPoint> points, const VecPen& p, bool polygon) {
    if (polygon) {
        auto r = wpgtest::checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        r.brush = wpgtest::hollowBrush();
        r.closed = 1;
        return extentOf(VEC_KIND_POLYGON, &r);
    }
    auto r = wpgtest::checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
    r.points = points.data();
    r.pointCount = static_cast<int32_t>(points.size());
    r.pen = p;
    return extentOf(VEC_KIND_POLYLINE, &r);
}

void expectExtent(const Extent& e, const Extent& want) {
    // Wide enough for expected values rounded to six decimals, such as 22.360680, and far below
    // the differences between one join and another.
    constexpr double kTolerance = 1e-3;
    EXPECT_NEAR(e.x0, want.x0, kTolerance);
    EXPECT_NEAR(e.y0, want.y0, kTolerance);
    EXPECT_NEAR(e.x1, want.x1, kTolerance);
    EXPECT_NEAR(e.y1, want.y1, kTolerance);
}

// A triangle of base 100 and height 100: at its apex the two sides meet at
// 2 atan(1/2), so a miter reaches 10 / sin(atan(1/2)) = 10 sqrt(5) above it;
// at the base corners it reaches 10 below the base and 10 x golden ratio
// outwards.
const std::vector<VecPoint> kTriangle = {at(0, 0), at(100, 0), at(50, 100)};
constexpr double kApexMiter = 100 + 22.360680;
// At (0, 0) the sides leave at 0 and 63.43 degrees, so the half angle is 31.72 degrees. The miter
// is 10 / sin(31.72) = 19.02 long, which splits into 16.18 outwards and 10 down.
constexpr double kBaseMiter = 16.180340;

TEST(StrokeExtent, PolylinesAndPolygonsByPenWidthJoinAndEnd) {
    struct Case {
        const char* what;
        std::vector<VecPoint> points;
        VecPen pen;
        bool polygon;
        Extent want;
    };
    // In the open triangle just (100, 0) is a join, so the right edge moves out to 116.18 while
    // the two ends keep the plain 10. The bevel row expects the same box as round joins, although
    // the cut apex itself reaches only about 104.5: the extent may be larger than the stroke but
    // not smaller. The two sharp corners are about 5.1 and 20 half widths long, so the miter limit
    // must lie between those ratios.
    const Case cases[] = {
        {"round joins: half the width all round", kTriangle, pen(20), true, {-10, -10, 110, 110}},
        {"miter joins reach out along the corners",
         kTriangle,
         pen(20, VEC_JOIN_MITER),
         true,
         {-kBaseMiter, -10, 100 + kBaseMiter, kApexMiter}},
        {"bevel joins stay inside half the width", kTriangle, pen(20, VEC_JOIN_BEVEL), true, {-10, -10, 110, 110}},
        {"an open polyline ending on its start is joined there",
         {at(0, 0), at(100, 0), at(50, 100), at(0, 0)},
         pen(20, VEC_JOIN_MITER),
         false,
         {-kBaseMiter, -10, 100 + kBaseMiter, kApexMiter}},
        {"an open polyline has ends, not joins, at its first and last points",
         {at(0, 0), at(100, 0), at(50, 100)},
         pen(20, VEC_JOIN_MITER),
         false,
         {-10, -10, 100 + kBaseMiter, 110}},
        // Half angle atan(20 / 100): a miter 10 sqrt(26) long, within the limit.
        {"a sharp corner within the miter limit",
         {at(0, 0), at(100, 20), at(0, 40)},
         pen(20, VEC_JOIN_MITER),
         false,
         {-10, -10, 100 + 50.990195, 50}},
        // Half angle atan(5 / 100): the miter would be 20 half widths long.
        {"a corner beyond the miter limit is beveled",
         {at(0, 0), at(100, 5), at(0, 10)},
         pen(20, VEC_JOIN_MITER),
         false,
         {-10, -10, 110, 20}},
        {"a hairline reaches nowhere",
         kTriangle,
         pen(20, VEC_JOIN_MITER, 0, VEC_PEN_FLAG_HAIRLINE),
         true,
         {0, 0, 100, 100}},
        {"a pen of width 0 reaches nowhere", kTriangle, pen(0), true, {0, 0, 100, 100}},
        {"no pen, no outline", kTriangle, wpgtest::makePen(VEC_PEN_NONE, 20, 20, 0), true, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        // Mismatches are reported from inside expectExtent, so the trace is what ties one to its
        // row.
        SCOPED_TRACE(c.what);
        expectExtent(polylineExtent(c.points, c.pen, c.polygon), c.want);
    }
}

TEST(StrokeExtent, OtherOutlinedKinds) {
    {
        SCOPED_TRACE("line");
        auto r = wpgtest::checkedRecord<VecLine>(VEC_KIND_LINE);
        r.from = at(10, 50);
        r.to = at(90, 50);
        r.pen = pen(20);
        // The default cap reaches as far along the line as the pen does sideways: 10 - 10 = 0 and
        // 90 + 10 = 100 in x, 50 - 10 and 50 + 10 in y.
        expectExtent(extentOf(VEC_KIND_LINE, &r), {0, 40, 100, 60});
    }
    {
        SCOPED_TRACE("square caps: the caps' corners are inside");
        auto r = wpgtest::checkedRecord<VecLine>(VEC_KIND_LINE);
        r.from = at(10, 10);
        r.to = at(90, 90);
        r.pen = pen(20, VEC_JOIN_DEFAULT, VEC_CAP_SQUARE);
        // The cap at (90, 90) ends 10 beyond it along the line, its corners
        // 10 to either side: the far corner is at 90 + 10 sqrt(2).
        const Extent e = extentOf(VEC_KIND_LINE, &r);
        // The checks are one-sided: the box has to contain the cap corners and may be larger.
        // 14.142 is 10 sqrt(2) rounded down, so an exact box passes too.
        EXPECT_GE(e.x1, 90 + 14.142);
        EXPECT_GE(e.y1, 90 + 14.142);
        EXPECT_LE(e.x0, 10 - 14.142);
    }
    {
        SCOPED_TRACE("rectangle, miter corners at right angles");
        auto r = wpgtest::checkedRecord<VecRectangle>(VEC_KIND_RECTANGLE);
        r.cornerA = at(0, 0);
        r.cornerB = at(100, 50);
        r.pen = pen(10, VEC_JOIN_MITER);
        r.brush = wpgtest::solidBrush(0);
        // Half the width is 5. A right-angled miter runs 5 sqrt(2) along the diagonal, which is 5
        // on each axis, so the box grows by exactly half the width.
        expectExtent(extentOf(VEC_KIND_RECTANGLE, &r), {-5, -5, 105, 55});
    }
    {
        SCOPED_TRACE("ellipse");
        auto r = wpgtest::checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
        r.centre = at(50, 50);
        r.radiusX = 40;
        r.radiusY = 20;
        r.pen = pen(10);
        r.brush = wpgtest::solidBrush(0);
        expectExtent(extentOf(VEC_KIND_ELLIPSE, &r), {5, 25, 95, 75});
    }
    {
        // A curve from (0, 0) leaving to the right and arriving at (100, 0)
        // from above-left, then a line on to (0, 20): the join at (100, 0)
        // is between the curve's end tangent (1, -1) and the line (-5, 1).
        SCOPED_TRACE("path: the miter between a curve and a line uses the curve's tangent");
        VecPoint pts[] = {at(0, 0), at(50, 0), at(90, 10), at(100, 0), at(0, 20)};
        uint8_t kinds[] = {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_LINE};
        auto r = wpgtest::checkedRecord<VecPath>(VEC_KIND_PATH);
        r.points = pts;
        r.pointKinds = kinds;
        r.pointCount = 5;
        r.pen = pen(20, VEC_JOIN_MITER);
        r.brush = wpgtest::hollowBrush();
        // Works on a copy of the record so that r keeps its miter pen; both share the same point
        // and kind arrays. The round result is the baseline that the miter has to exceed.
        const Extent round = [&] {
            auto q = r;
            q.pen = pen(20);
            return extentOf(VEC_KIND_PATH, &q);
        }();
        expectExtent(round, {-10, -10, 110, 30});
        const Extent miter = extentOf(VEC_KIND_PATH, &r);
        // The angle between the tangent and the line is 33.7 degrees, so the miter is 10 /
        // sin(16.85) = 34.5 long. Its tip lies near (130.4, -16.3): well past 120 on the right,
        // and downwards, which is why the top edge stays at 20 + 10 = 30.
        EXPECT_GT(miter.x1, 120.0) << "the tip points right, beyond the round join";
        EXPECT_DOUBLE_EQ(miter.y1, 30.0);
    }
    {
        SCOPED_TRACE("text is filled, its pen does not widen it");
        std::vector<uint16_t> chars = {'I', 0};
        auto t = wpgtest::checkedRecord<VecText>(VEC_KIND_TEXT);
        t.position = at(0, 0);
        t.text = chars.data();
        t.height = 50;
        t.pen = pen(0);
        // The glyph box depends on the font, so two pens are compared instead of fixed numbers. If
        // the pen counted, width 400 would push each edge out by 200.
        const Extent thin = extentOf(VEC_KIND_TEXT, &t);
        t.pen = pen(400);
        const Extent thick = extentOf(VEC_KIND_TEXT, &t);
        EXPECT_DOUBLE_EQ(thin.x0, thick.x0);
        EXPECT_DOUBLE_EQ(thin.y1, thick.y1);
    }
}

TEST(StrokeExtent, MovesKeepTheReach) {
    VectorHandle d;
    std::memset(&d, 0, sizeof d);
    ASSERT_EQ(vecInitDrawing(&d), FLT_SUCCESS);
    auto r = wpgtest::checkedRecord<VecLine>(VEC_KIND_LINE);
    r.from = at(10, 50);
    r.to = at(90, 50);
    r.pen = pen(20);
    VecObjectRef ref;
    // The steps below need the reference filled in here, so a failure ends the test at once.
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &r, &ref), FLT_SUCCESS);
    const VecPoint offset = at(100, -50);
    ASSERT_EQ(vecTranslateObject(&d, &offset, ref, 1), FLT_SUCCESS);
    ASSERT_EQ(vecUpdateDrawing(&d), FLT_SUCCESS);
    // The unmoved line has the box {0, 40, 100, 60}; adding (100, -50) gives {100, -10, 200, 10}.
    // A move that carried the bare points without the pen's reach would give {110, 0, 190, 0}.
    expectExtent({d.extentA.x, d.extentA.y, d.extentB.x, d.extentB.y}, {100, -10, 200, 10});
    vecFreeDrawing(&d);
}

} // namespace
