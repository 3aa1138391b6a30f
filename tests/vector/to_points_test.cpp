// Objects as paths of points and Windows path point kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "support/alloc_sweep.h"
#include "support/checked_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

// Packed records: values are read into temporaries before gtest binds
// references to them.
template <typename T>
T V(T value) {
    return value;
}

constexpr auto& pt = wpgtest::point;
using wpgtest::checkedRecord;

// The vectors run in parallel: kinds[i] belongs to points[i], so they must be filled together.
struct Points {
    std::vector<VecPoint> points;
    std::vector<int> kinds;
};

// Converts and copies the list out, checking that it frees cleanly.
Points convert(const void* record) {
    wpgtest::LiveBlockGuard guard;
    VecPointList list;
    // Each field starts as non-zero garbage, so the zero count and null pointers checked after the
    // free cannot be left over from a cleared record. The conversion has to set the fields itself,
    // because the loop below relies on count.
    std::memset(&list, 0x77, sizeof list);
    Points out;
    EXPECT_EQ(vecObjectToPoints(record, &list), FLT_SUCCESS);
    for (int32_t i = 0; i < list.count; ++i) {
        out.points.push_back(list.points[i]);
        out.kinds.push_back(list.kinds[i]);
    }
    EXPECT_EQ(vecFreePoints(&list), FLT_SUCCESS);
    EXPECT_EQ(V(list.count), 0);
    EXPECT_EQ(V(list.points), nullptr);
    EXPECT_EQ(V(list.kinds), nullptr);
    return out;
}

using Kinds = std::vector<int>;

} // namespace

// The kinds are the Windows values: 6 starts a figure, 2 is a line, 4 is a point of a cubic curve,
// and adding 1 closes the figure there. Thus 3 is a closing line and 5 a closing curve point. The
// shapes are converted in turn into the same p, so a check concerns the latest convert call.
TEST(ObjectToPoints, ShapesGiveTheirFiguresWithWindowsPointKinds) {
    VecPoint three[3] = {pt(0, 0), pt(4, 0), pt(4, 3)};
    VecPoint seven[7] = {pt(0, 0), pt(1, 1), pt(2, 1), pt(3, 0), pt(4, -1), pt(5, -1), pt(6, 0)};

    auto line = checkedRecord<VecLine>(VEC_KIND_LINE);
    line.from = pt(1, 2);
    line.to = pt(3, 4);
    Points p = convert(&line);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2}));
    ASSERT_EQ(p.points.size(), 2u);
    EXPECT_EQ(V(p.points[1].x), 3);
    EXPECT_EQ(V(p.points[1].y), 4);

    auto rect = checkedRecord<VecRectangle>(VEC_KIND_RECTANGLE);
    rect.cornerA = pt(1, 2);
    rect.cornerB = pt(5, 8);
    p = convert(&rect);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2, 2, 3}));
    ASSERT_EQ(p.points.size(), 4u);
    // The walk starts at cornerA and changes x first: (1, 2), then (5, 2) with the x of cornerB,
    // then cornerB, then (1, 8) with the x of cornerA. The closing side has no point of its own;
    // the last kind, 3, stands for it.
    const double corners[4][2] = {{1, 2}, {5, 2}, {5, 8}, {1, 8}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(V(p.points[i].x), V(corners[i][0])) << i;
        EXPECT_EQ(V(p.points[i].y), V(corners[i][1])) << i;
    }

    auto polyline = checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
    polyline.points = three;
    polyline.pointCount = 3;
    p = convert(&polyline);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2, 2}));
    EXPECT_EQ(V(p.points[2].y), 3);

    auto polygon = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    polygon.points = three;
    polygon.pointCount = 3;
    polygon.closed = 1;
    p = convert(&polygon);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2, 3}));

    auto bezier = checkedRecord<VecPolyBezier>(VEC_KIND_POLYBEZIER);
    bezier.points = seven;
    bezier.pointCount = 7;
    p = convert(&bezier);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(V(p.points[6].x), 6);
    // A trailing group of fewer than three points is no curve segment.
    bezier.pointCount = 6;
    // A curve needs one start point and three more for each segment, so 7 points made two
    // segments. Here 6 is 1 + 3 + 2: four points are kept and the last two are dropped.
    p = convert(&bezier);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 4, 4, 4}));

    auto raster = checkedRecord<VecRaster>(VEC_KIND_RASTER);
    raster.cornerA = pt(-1, -2);
    raster.cornerB = pt(3, 4);
    p = convert(&raster);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2, 2, 3}));
    EXPECT_EQ(V(p.points[1].x), 3);
    EXPECT_EQ(V(p.points[1].y), -2);
    EXPECT_EQ(V(p.points[3].x), -1);
    EXPECT_EQ(V(p.points[3].y), 4);

    VecPoint pathPoints[5] = {pt(0, 0), pt(1, 0), pt(1, 1), pt(5, 5), pt(6, 6)};
    // A path carries its own kinds and they come out unchanged: a first figure closed by 3, then a
    // second whose last kind, 1, has the closing bit but neither the line nor the curve bit.
    uint8_t pathKinds[5] = {6, 2, 3, 6, 1};
    auto path = checkedRecord<VecPath>(VEC_KIND_PATH);
    path.points = pathPoints;
    path.pointKinds = pathKinds;
    path.pointCount = 5;
    p = convert(&path);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 2, 3, 6, 1}));
    EXPECT_EQ(V(p.points[4].x), 6);
}

TEST(ObjectToPoints, ShortPolygonsCloseOnlyAfterASegment) {
    VecPoint points[2] = {pt(1, 1), pt(5, 1)};
    // A lone point is only a move, and its 6 must not become 7, as there is no segment to close.
    // With two points the one segment carries the closing bit: 2 + 1 = 3.
    const struct {
        int32_t count;
        Kinds kinds;
    } cases[] = {{1, {6}}, {2, {6, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto polygon = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
        polygon.points = points;
        polygon.pointCount = c.count;
        polygon.closed = 1;
        EXPECT_EQ(V(convert(&polygon).kinds), c.kinds);
    }
}

TEST(ObjectToPoints, EllipseIsFourCubicQuarterArcs) {
    auto e = checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
    e.centre = pt(10, 20);
    e.radiusX = 4;
    e.radiusY = 2;
    const Points p = convert(&e);
    // One start point and three points for each of four arcs: 1 + 4 * 3 = 13. Neighbouring arcs
    // share an anchor, so the anchors sit at indices 0, 3, 6, 9 and 12.
    ASSERT_EQ(p.points.size(), 13u);
    EXPECT_EQ(V(p.kinds), (Kinds{6, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5}));
    // Anchors at the quarter points, counter-clockwise from +x, closing at
    // the start.
    const double anchors[5][2] = {{14, 20}, {10, 22}, {6, 20}, {10, 18}, {14, 20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(p.points[3 * i].x, anchors[i][0]) << i;
        EXPECT_DOUBLE_EQ(p.points[3 * i].y, anchors[i][1]) << i;
    }
    // The curve's midpoint of each arc lies on the ellipse (to the accuracy
    // of the cubic approximation).
    for (int arc = 0; arc < 4; ++arc) {
        const VecPoint* q = &p.points[3 * arc];
        // A cubic at t = 1/2 is its four points weighted 1, 3, 3, 1 and divided by 8.
        const double x = (q[0].x + 3 * q[1].x + 3 * q[2].x + q[3].x) / 8;
        const double y = (q[0].y + 3 * q[1].y + 3 * q[2].y + q[3].y) / 8;
        // Taking off the centre and dividing by the radii 4 and 2 turns the ellipse into the unit
        // circle, where the squares must add up to 1. A straight line in place of an arc would
        // have its midpoint at 0.5 on both axes and give only 0.5.
        const double dx = (x - 10) / 4, dy = (y - 20) / 2;
        EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-3) << arc;
    }
}

TEST(ObjectToPoints, TextGivesItsGlyphOutlines) {
    uint16_t word[] = {'I', 0};
    auto t = checkedRecord<VecText>(VEC_KIND_TEXT);
    t.position = pt(0, 0);
    t.height = 100;
    t.alignment = VEC_ALIGN_UNKNOWN;
    t.text = word;
    const Points p = convert(&t);
    // The outline depends on the font, so the exact count is left open. What must hold is that the
    // figures begin with a move and end closed, by a line or by a curve.
    ASSERT_GE(p.points.size(), 4u);
    EXPECT_EQ(V(p.kinds.front()), VEC_PT_MOVE);
    EXPECT_TRUE(p.kinds.back() == VEC_PT_CLOSE || p.kinds.back() == VEC_PT_BEZIER_CLOSE);
}

TEST(ObjectToPoints, EmptyShapesAndRefusals) {
    // No points are set, yet convert expects success: a shape without points is empty, not
    // invalid.
    auto polyline = checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
    EXPECT_TRUE(convert(&polyline).points.empty());
    auto polygon = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    EXPECT_TRUE(convert(&polygon).points.empty());

    VecPointList list{};
    // Kinds the kernel does not hold, including those the writer may meet.
    VecAnyObject any;
    std::memset(&any, 0, sizeof any);
    for (int32_t kind : {0, 1, 8, 9, 10, 11, 12, 16, 18, 19}) {
        any.header.kind = kind;
        any.header.size = 112;
        EXPECT_EQ(vecObjectToPoints(&any, &list), FLT_ERR_INVALID_PARAMETER) << kind;
        EXPECT_EQ(V(list.count), 0);
    }
    polyline.pointCount = 2; // no points behind the count
    EXPECT_EQ(vecObjectToPoints(&polyline, &list), FLT_ERR_INVALID_PARAMETER);
    polyline.pointCount = -1;
    EXPECT_EQ(vecObjectToPoints(&polyline, &list), FLT_ERR_INVALID_PARAMETER);
    auto line = checkedRecord<VecLine>(VEC_KIND_LINE);
    // Only the header's size is changed, and that is enough for a refusal although the kind is
    // right.
    line.header.size = 100;
    EXPECT_EQ(vecObjectToPoints(&line, &list), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecObjectToPoints(nullptr, &list), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecObjectToPoints(&line, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecFreePoints(nullptr), FLT_ERR_INVALID_PARAMETER);

    // Out of memory: nothing is handed out, nothing leaks.
    auto e = checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
    // The second callback expects success when k is 0 and a memory error otherwise. The third
    // serves both outcomes, so freeing must also work on a list that a failed conversion left
    // empty.
    wpgtest::sweepAllocationFailures(
        [&] { return vecObjectToPoints(&e, &list); },
        [&](int64_t k, int32_t result) { EXPECT_EQ(result, k == 0 ? FLT_SUCCESS : FLT_ERR_NO_MEMORY); },
        [&] {
            if (list.count <= 0) {
                EXPECT_EQ(V(list.points), nullptr);
                EXPECT_EQ(V(list.kinds), nullptr);
            }
            vecFreePoints(&list);
        });
}

TEST(ObjectToPoints, ConversionsAreCountedForTheThreadThatMadeThem) {
    // A writer's test counts its own thread's conversions: conversions on
    // other threads at the same time (a batch, another test) leave that
    // count alone.
    auto line = checkedRecord<VecLine>(VEC_KIND_LINE);
    line.from = pt(1, 2);
    line.to = pt(3, 4);
    const int64_t before = vecDebugPointConversions();
    int64_t counted[4] = {};
    std::vector<std::thread> threads;
    // Taken by reference, so each thread writes to its own element of counted and needs no lock.
    for (int64_t& count : counted)
        threads.emplace_back([&line, &count] {
            // Read inside the thread, because the count belongs to the calling thread and the main
            // thread's value would not match.
            const int64_t start = vecDebugPointConversions();
            for (int i = 0; i < 500; ++i) {
                VecPointList list;
                if (vecObjectToPoints(&line, &list) == FLT_SUCCESS) vecFreePoints(&list);
            }
            count = vecDebugPointConversions() - start;
        });
    // Joining must come before counted is read: until then a thread may still be writing its
    // element.
    for (std::thread& t : threads) t.join();
    // The threads made 4 * 500 = 2000 conversions, and none of them may show here.
    EXPECT_EQ(vecDebugPointConversions(), before);
    for (const int64_t count : counted) EXPECT_EQ(count, 500);
    convert(&line);
    EXPECT_EQ(vecDebugPointConversions(), before + 1);
}
