// Polyline, Polyspline and Polycurve records.
#include <gtest/gtest.h>

#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

// The first colour byte lands in the low bits: 11 22 33 in the record becomes 0x332211. Both
// constants have to match the bytes that withAttributes writes.
constexpr uint32_t kPen = 0x332211; // pen fore colour 11 22 33
constexpr uint32_t kBrush = 0x665544; // brush fore colour 44 55 66

using Points = std::vector<std::pair<double, double>>;

// Puts the record under test behind a pen and a brush colour, so a figure that takes the wrong one
// of the two shows up in the colour checks. Precision 0 goes with 16-bit counts and coordinates, 1
// with 32-bit ones; the caller has to encode data to match.
Bytes withAttributes(uint8_t type, const Bytes& data, uint8_t precision = 0) {
    return wpg2File(
        [&](Wpg2Builder& b) {
            b.penForeColor(0x11, 0x22, 0x33).brushForeColor(0x44, 0x55, 0x66);
            b.record(type, data);
        },
        precision);
}

constexpr int32_t kSolid = VEC_PEN_SOLID;
constexpr int32_t kNoPen = VEC_PEN_NONE;

// One flag word and the figures it must yield, in drawing order. The fields of a figure that kinds
// does not list are never compared, so the table fills them with 0.
struct PolylineCase {
    uint16_t flags;
    std::vector<int32_t> kinds;
    int32_t polygonPenStyle; // of the polygon, when there is one
    uint32_t polygonPen;
    int32_t polygonBrushStyle;
    uint32_t polygonBrush;
    int32_t polylinePenStyle; // of the polyline, when there is one
};

// The outline bit decides the stroke, the fill bit the fill; a closed
// figure without fill is hollow.
TEST(Polyline, FlagTable) {
    // Three bits vary: 0x8000 outlines, 0x4000 closes, 0x2000 fills. Fill without close gives two
    // figures: 0xA000 is 0x8000 + 0x2000, so a polygon whose pen takes the brush colour comes
    // first, then the open polyline in the pen colour. With the close bit, as in 0xE000, one
    // polygon carries both. A missing outline changes the pen style only; the colour is still set.
    const PolylineCase cases[] = {
        {0x8000, {VEC_KIND_POLYLINE}, 0, 0, 0, 0, kSolid},
        {0x0000, {VEC_KIND_POLYLINE}, 0, 0, 0, 0, kNoPen},
        {0x4000, {VEC_KIND_POLYGON}, kNoPen, kPen, VEC_BRUSH_HOLLOW, 0xFFFFFF, 0},
        {0xC000, {VEC_KIND_POLYGON}, kSolid, kPen, VEC_BRUSH_HOLLOW, 0xFFFFFF, 0},
        {0x6000, {VEC_KIND_POLYGON}, kNoPen, kPen, VEC_BRUSH_SOLID, kBrush, 0},
        {0xE000, {VEC_KIND_POLYGON}, kSolid, kPen, VEC_BRUSH_SOLID, kBrush, 0},
        {0x2000, {VEC_KIND_POLYGON, VEC_KIND_POLYLINE}, kNoPen, kBrush, VEC_BRUSH_SOLID, kBrush, kNoPen},
        {0xA000, {VEC_KIND_POLYGON, VEC_KIND_POLYLINE}, kSolid, kBrush, VEC_BRUSH_SOLID, kBrush, kSolid},
    };
    // Negative values and 32767, the largest signed 16-bit value, show that coordinates are read
    // as signed.
    const Points expected = {{1, 2}, {300, -4}, {-5, 32767}};
    for (const PolylineCase& c : cases) {
        SCOPED_TRACE(c.flags);
        LoadedDrawing d(withAttributes(0x15, prefixed(c.flags, values({3, 1, 2, 300, -4, -5, 32767}))));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        // Fixes number and order of the figures; the loop below then picks its checks by each
        // figure's kind.
        ASSERT_EQ(d.kinds(), c.kinds);
        for (size_t i = 0; i < d.count(); ++i) {
            if (d.kind(i) == VEC_KIND_POLYGON) {
                const auto& p = d.as<VecPolygon>(i, VEC_KIND_POLYGON);
                EXPECT_EQ(pointsOf(p.points, p.pointCount), expected);
                EXPECT_EQ(p.pen.color, c.polygonPen);
                EXPECT_EQ(p.pen.style, c.polygonPenStyle);
                EXPECT_EQ(p.brush.style, c.polygonBrushStyle);
                EXPECT_EQ(p.brush.color, c.polygonBrush);
                EXPECT_EQ(p.closed, 1);
            } else {
                const auto& p = d.as<VecPolyline>(i, VEC_KIND_POLYLINE);
                EXPECT_EQ(pointsOf(p.points, p.pointCount), expected);
                EXPECT_EQ(p.pen.color, kPen);
                EXPECT_EQ(p.pen.style, c.polylinePenStyle);
            }
        }
    }
}

TEST(Polyline, ThirtyTwoBitValuesAndEmptyCount) {
    // The value width of 4 bytes and the precision of 1 belong together. 70000 and 100000 do not
    // fit 16 bits, so a reader that cut them down would give other points.
    LoadedDrawing wide(withAttributes(0x15, prefixed(0x8000, values({2, 70000, -1, 5, 100000}, 4)), 1));
    ASSERT_EQ(wide.result(), FLT_SUCCESS);
    const auto& p = wide.as<VecPolyline>(0, VEC_KIND_POLYLINE);
    EXPECT_EQ(pointsOf(p.points, p.pointCount), (Points{{70000, -1}, {5, 100000}}));

    // A count of 0 is valid input: the load succeeds and still leaves one polyline, with no
    // points.
    LoadedDrawing empty(withAttributes(0x15, prefixed(0x8000, values({0}))));
    ASSERT_EQ(empty.result(), FLT_SUCCESS);
    ASSERT_EQ(empty.count(), 1u);
    EXPECT_EQ(empty.as<VecPolyline>(0, VEC_KIND_POLYLINE).pointCount, 0);
}

// One curve record and the single figure it must become. The values are held as plain numbers and
// get their width from precision only when the test writes them.
struct CurveCase {
    const char* name;
    uint8_t type;
    uint8_t precision;
    uint16_t flags;
    std::vector<int32_t> values; // count, then the points
    int32_t kind;
    Points points;
    std::vector<uint8_t> pointKinds; // VecPath only
};

TEST(Polycurve, AnchorsAndControlPoints) {
    const Points six = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    const std::vector<int32_t> sixValues = {2, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    // Both nodes have their control points on the anchor, (7,8) and (9,10), so the curve has no
    // bend and is expected as straight lines through the anchors.
    const std::vector<int32_t> ppqq = {2, 7, 8, 7, 8, 7, 8, 9, 10, 9, 10, 9, 10};
    // sixValues: node 0 is (1,1) in, (2,2) anchor, (3,3) out; node 1 is (4,4) in, (5,5) anchor, (6,6) out.
    const Points openCurve = {{2, 2}, {3, 3}, {4, 4}, {5, 5}};
    // Closing adds one cubic: out point (6,6) of node 1, in point (1,1) of node 0, then anchor
    // (2,2) again. That makes 1 + 3 * 2 = 7 points against 4 for the open curve.
    const Points closedCurve = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {1, 1}, {2, 2}};
    // A corner node, a round node, a corner node: the repeated anchors keep
    // every later triple in step.
    const std::vector<int32_t> corners = {3, 0, 0, 0, 0, 0, 0, 10, 0, 10, 10, 10, 20, 0, 20, 0, 20, 0, 20};
    // Two things pick the kind. If every node's three points coincide, the result is a polyline,
    // or a polygon when filled; one distinct control point is enough for a polybezier, or a path
    // when filled. In the corner case node 1 is (10,0), (10,10), (10,20), and the expected list
    // keeps the doubled (0,0) and (0,20) because each cubic needs its two control points.
    const CurveCase cases[] = {
        {"anchors only", 0x17, 0, 0x8000, ppqq, VEC_KIND_POLYLINE, {{7, 8}, {9, 10}}, {}},
        {"anchors only, filled", 0x17, 0, 0xA000, ppqq, VEC_KIND_POLYGON, {{7, 8}, {9, 10}}, {}},
        {"as a polyspline", 0x16, 0, 0x8000, ppqq, VEC_KIND_POLYLINE, {{7, 8}, {9, 10}}, {}},
        {"distinct points", 0x17, 0, 0x8000, sixValues, VEC_KIND_POLYBEZIER, openCurve, {}},
        {"distinct points, filled", 0x17, 0, 0x2000, sixValues, VEC_KIND_PATH, openCurve, {6, 4, 4, 5}},
        {"closed: the closing cubic back to anchor 0",
         0x17,
         0,
         0xE000,
         sixValues,
         VEC_KIND_PATH,
         closedCurve,
         {6, 4, 4, 4, 4, 4, 5}},
        {"corner nodes stay whole nodes",
         0x17,
         0,
         0x8000,
         corners,
         VEC_KIND_POLYBEZIER,
         {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 20}, {0, 20}, {0, 20}},
         {}},
        {"six equal points: two anchors, none dropped",
         0x17,
         0,
         0x8000,
         {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         VEC_KIND_POLYLINE,
         {{3, 3}, {3, 3}},
         {}},
        {"six equal points, filled",
         0x17,
         0,
         0x2000,
         {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         VEC_KIND_POLYGON,
         {{3, 3}, {3, 3}},
         {}},
        {"count 0", 0x17, 0, 0x8000, {0}, VEC_KIND_POLYLINE, {}, {}},
        {"count 0, filled", 0x17, 0, 0x2000, {0}, VEC_KIND_POLYGON, {}, {}},
        // 32-bit curves read like 16-bit ones.
        {"32-bit open", 0x17, 1, 0x8000, ppqq, VEC_KIND_POLYLINE, {{7, 8}, {9, 10}}, {}},
        {"32-bit filled, anchors only", 0x17, 1, 0xA000, ppqq, VEC_KIND_POLYGON, {{7, 8}, {9, 10}}, {}},
        {"32-bit filled, distinct", 0x16, 1, 0x2000, sixValues, VEC_KIND_PATH, openCurve, {6, 4, 4, 5}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter fields;
        for (int32_t v : c.values) {
            // The count goes through this choice too, since it is the first entry of values.
            if (c.precision) {
                fields.i32(v);
            } else {
                fields.i16(static_cast<int16_t>(v));
            }
        }
        LoadedDrawing d(withAttributes(c.type, prefixed(c.flags, fields.bytes), c.precision));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        ASSERT_EQ(d.kinds(), std::vector<int32_t>{c.kind});
        switch (c.kind) {
        case VEC_KIND_POLYLINE: {
            const auto& r = d.as<VecPolyline>(0, c.kind);
            EXPECT_EQ(pointsOf(r.points, r.pointCount), c.points);
            EXPECT_EQ(r.pen.color, kPen);
            break;
        }
        case VEC_KIND_POLYBEZIER: {
            const auto& r = d.as<VecPolyBezier>(0, c.kind);
            EXPECT_EQ(pointsOf(r.points, r.pointCount), c.points);
            break;
        }
        case VEC_KIND_POLYGON: {
            const auto& r = d.as<VecPolygon>(0, c.kind);
            EXPECT_EQ(pointsOf(r.points, r.pointCount), c.points);
            // The polygon cases here have the fill bit but not 0x4000, and the polygon is closed
            // all the same.
            EXPECT_EQ(r.closed, 1);
            EXPECT_EQ(r.brush.color, kBrush);
            // Unlike a filled open Polyline record, whose polygon has a pen in the brush colour, a
            // filled curve is one figure and keeps the pen colour.
            EXPECT_EQ(r.pen.color, kPen);
            break;
        }
        case VEC_KIND_PATH: {
            const auto& r = d.as<VecPath>(0, c.kind);
            EXPECT_EQ(pointsOf(r.points, r.pointCount), c.points);
            // Has to stop the test when null, because the next line builds a vector from this
            // pointer. There is one kind per point, so pointCount bounds both arrays.
            ASSERT_NE(r.pointKinds, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(r.pointKinds, r.pointKinds + r.pointCount), c.pointKinds);
            EXPECT_EQ(r.brush.color, kBrush);
            break;
        }
        }
    }
}

// 3 x 10923 points do not fit 16 bits; every node of them is read.
TEST(Polycurve, PointCountBeyondSixteenBits) {
    // The smallest node count whose points pass the signed 16-bit limit: 3 * 10923 = 32769, while
    // the count itself still fits its field.
    constexpr int32_t anchors = 10923;
    ByteWriter fields;
    fields.i16(anchors);
    // Splitting the index keeps both coordinates in range and neighbouring points distinct: i =
    // 32768 gives (2768, 1). Distinct control points make the result a polybezier instead of a
    // polyline.
    for (int32_t i = 0; i < 3 * anchors; ++i)
        fields.i16(static_cast<int16_t>(i % 30000)).i16(static_cast<int16_t>(i / 30000));
    LoadedDrawing d(withAttributes(0x17, prefixed(0x8000, fields.bytes)));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& r = d.as<VecPolyBezier>(0, VEC_KIND_POLYBEZIER);
    // 1 + 3 * 10922 = 32767: the first node's in point and the last node's out point are not used
    // by an open curve.
    EXPECT_EQ(r.pointCount, 1 + 3 * (anchors - 1)) << "anchor 0, then one cubic per later node";
}

// Counts the data cannot hold and negative counts are refused, never read
// past the record.
TEST(PointRecords, BadCountsAreRefused) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t precision;
        Bytes fields;
    };
    // A curve node needs three points, so count 1 takes six values and the five given are too few.
    // For 0x7FFFFFFF nodes the number of points exceeds 32 bits, so a size computed in that width
    // would wrap. The single byte 0x01 is shorter than the count field itself.
    const Case cases[] = {
        {"polyline count past the data", 0x15, 0, values({3, 1, 2, 3, 4, 5})},
        {"polyline negative count", 0x15, 0, values({-1, 1, 2})},
        {"polyline without count", 0x15, 0, {0x01}},
        {"polycurve count past the data", 0x17, 0, values({1, 1, 1, 2, 2, 3})},
        {"polycurve negative count", 0x17, 0, values({-2, 1, 1, 1, 1, 1, 1})},
        {"polycurve negative 32-bit count", 0x17, 1, values({-1}, 4)},
        {"polycurve huge 32-bit count", 0x17, 1, values({0x7FFFFFFF, 1, 1}, 4)},
        {"polyspline count past the data", 0x16, 0, values({2, 1, 1, 1, 1, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(withAttributes(c.type, prefixed(0x8000, c.fields), c.precision));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
        EXPECT_EQ(d.count(), 0u);
    }
}

// The points start after every block of the prefix, and the prefix's
// transform places them: x' = m11 x + m12 y + tx, y' = m21 x + m22 y + ty.
TEST(PointRecords, PrefixTransformPlacesThePoints) {
    struct Case {
        const char* name;
        uint16_t flags;
        // Goes between the flag word and the count, in the order the flag bits call for.
        Bytes blocks;
        Points expected; // of (10, 20) and (30, 40)
    };
    // The matrix follows the angle as m11, m22, m12, m21, here 0, 0, -1, 1. So (10, 20) becomes
    // (-20 + 5000, 10 + 6000) = (4980, 6010). The 0xEE filler is not zero, so reading it as matrix
    // or count would spoil the result.
    ByteWriter rotation; // edit lock, a short identifier, a quarter turn, translation, taper
    rotation.fill(4, 0xEE).u16(0x6EEE).u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    rotation.raw(translation(5000, 6000)).fill(8, 0xEE);
    // The first word 0x8EEE has its top bit set, 0x6EEE above does not. Taking the wrong length
    // shifts each later block by two bytes.
    ByteWriter longId; // the same behind an identifier of two words
    longId.fill(4, 0xEE).u16(0x8EEE).u16(0xEEEE).u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    longId.raw(translation(5000, 6000)).fill(8, 0xEE);
    // The fraction word precedes the whole part on each axis, so x moves by 100.5: 2 * 10 + 100.5
    // = 120.5, and y is 0.5 * 20 - 50 = -40.
    ByteWriter scaled; // scale 2 and 0.5, translation (100, -50) with a fraction of 0.5 in x
    scaled.u32(0x00020000u).u32(0x00008000u).u16(0x8000).i32(100).u16(0).i32(-50);
    ByteWriter mirrored; // scale -1 in x: a mirror image
    mirrored.u32(0xFFFF0000u).u32(0x00010000u);
    // Without a scale block m11 and m22 stay 1: x' = 10 + 20 = 30, and y keeps its 20.
    ByteWriter skewed; // skew only: m12 = 1, m21 = 0
    skewed.u32(0x00010000u).u32(0);
    const Case cases[] = {
        {"no transform", 0x8000, {}, {{10, 20}, {30, 40}}},
        {"scale and translation", 0x800A, scaled.bytes, {{120.5, -40}, {160.5, -30}}},
        {"mirrored in x", 0x8008, mirrored.bytes, {{-10, 20}, {-30, 40}}},
        {"skew", 0x8004, skewed.bytes, {{30, 20}, {70, 40}}},
        {"rotation behind the edit lock and identifier", 0x80B3, rotation.bytes, {{4980, 6010}, {4960, 6030}}},
        {"rotation behind a long identifier", 0x80B3, longId.bytes, {{4980, 6010}, {4960, 6030}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(withAttributes(0x15, prefixed(c.flags, values({2, 10, 20, 30, 40}), c.blocks)));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& p = d.as<VecPolyline>(0, VEC_KIND_POLYLINE);
        EXPECT_EQ(pointsOf(p.points, p.pointCount), c.expected);
    }
}

} // namespace
} // namespace wpgtest
