// The records each object kind is written as, and the attribute records
// before them.
#include <gtest/gtest.h>

#include <cmath>

#include "save/save_support.h"

using namespace savetest;
using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

using Points = std::vector<std::pair<int, int>>;

std::vector<Record> saveObjects(Drawing& d, int32_t expected = FLT_SUCCESS) {
    TempDir dir;
    const std::string path = dir.file("out.wpg");
    const int32_t result = save(d.get(), path);
    EXPECT_EQ(result, expected);
    if (result != FLT_SUCCESS) {
        EXPECT_TRUE(listDir(dir.path()).empty()) << "a failed save leaves nothing";
        return {};
    }
    return objectRecords(wpgtest::readFileBytes(path));
}

std::string types(const std::vector<Record>& records) {
    std::string s;
    char buf[8];
    for (const Record& r : records) {
        std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", r.type);
        s += buf;
    }
    return s;
}

const Record* firstOfType(const std::vector<Record>& records, uint8_t type) {
    for (const Record& r : records)
        if (r.type == type) return &r;
    return nullptr;
}

// ---- Shapes ---------------------------------------------------------------

TEST(ShapeWriters, LineIsATwoPointPolyline) {
    Drawing d;
    d.line(pt(10.9, -2.2), pt(300.0, 30000.0), solidPen(0x0000FF, 3));
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 15");
    EXPECT_EQ(records[0].data, (Bytes{3, 0, 3, 0}));
    EXPECT_EQ(records[1].data, (Bytes{0xFF, 0, 0, 0}));
    EXPECT_EQ(records[2].recordClass, 4);
    EXPECT_EQ(records[2].data, (Bytes{0x00, 0x80, 0x02, 0x00, 0x0A, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x30, 0x75}));
}

TEST(ShapeWriters, PolylinePointsInOrder) {
    Drawing d;
    d.polyline({pt(1, 2), pt(3.7, -4.2), pt(5, 6)}, solidPen());
    d.polyline({}, solidPen());
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 15 2B 25 15");
    EXPECT_EQ(records[2].data.size(), 16u);
    EXPECT_EQ(polylinePoints(records[2]), (Points{{1, 2}, {3, -4}, {5, 6}}));
    EXPECT_EQ(records[5].data, (Bytes{0x00, 0x80, 0, 0}));
}

TEST(ShapeWriters, RectangleAndPolygonFlagsFollowPenAndBrush) {
    const Points rectangle = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
    const Points triangle = {{0, 0}, {10, 0}, {5, 8}, {0, 0}};
    const struct {
        const char* name;
        bool isRectangle;
        VecPen pen;
        VecBrush brush;
        uint16_t flags;
    } cases[] = {
        {"hollow rectangle", true, solidPen(), hollowBrush(), 0x8000},
        {"filled rectangle", true, solidPen(), solidBrush(0x123456), 0xA000},
        {"filled rectangle, no pen", true, noPen(), solidBrush(0x123456), 0x2000},
        {"filled triangle", false, solidPen(), solidBrush(0x123456), 0xA000},
        {"hollow triangle: closed, unfilled", false, solidPen(), hollowBrush(), 0xC000},
        {"hollow triangle, no pen", false, noPen(), hollowBrush(), 0x4000},
        {"filled triangle, no pen", false, noPen(), solidBrush(0x123456), 0x2000},
    };
    for (const auto& c : cases) {
        Drawing d;
        if (c.isRectangle)
            d.rectangle(pt(0, 0), pt(100, 50), c.pen, c.brush);
        else
            d.polygon({pt(0, 0), pt(10.5, 0), pt(5, 8.9)}, c.pen, c.brush);
        const auto records = saveObjects(d);
        ASSERT_FALSE(records.empty()) << c.name;
        const Record& shape = records.back();
        EXPECT_EQ(u16At(shape.data, 0), c.flags) << c.name;
        EXPECT_EQ(shape.data.size(), c.isRectangle ? 64u : 52u) << c.name;
        EXPECT_EQ(anchors(shape), c.isRectangle ? rectangle : triangle) << c.name;
        EXPECT_EQ(firstOfType(records, 0x2B) != nullptr, c.pen.style != VEC_PEN_NONE) << c.name;
    }
}

TEST(ShapeWriters, PolygonWithoutPointsWritesNothing) {
    Drawing d;
    d.polygon({}, solidPen(0xFF), solidBrush(0xFF00));
    EXPECT_EQ(types(saveObjects(d)), "");
}

// ---- Attribute records ----------------------------------------------------

TEST(AttributeRecords, WrittenOrLeftOutByThePenAndBrushBefore) {
    const struct {
        const char* name;
        void (*build)(Drawing&);
        const char* types;
    } cases[] = {
        {"black brush first: no brush records",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0)); }, "2B 25 17"},
        {"same brush twice: brush records once; pen records both times",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0xFF00));
             d.rectangle(pt(0, 0), pt(9, 9), solidPen(0x0000FF), solidBrush(0xFF00));
         },
         "2B 25 31 33 17 2B 25 17"},
        {"no pen: no pen records",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0)); }, "17"},
        {"unfilled curve after a black brush: white brush records, then white is the last",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0));
             d.polyBezier({pt(0, 0), pt(1, 5), pt(4, 5), pt(5, 0)}, solidPen(0x0000FF));
             d.rectangle(pt(0, 0), pt(9, 9), noPen(), solidBrush(0xFFFFFF));
         },
         "17 2B 25 31 33 17 17"},
    };
    for (const auto& c : cases) {
        Drawing d;
        c.build(d);
        const auto records = saveObjects(d);
        EXPECT_EQ(types(records), c.types) << c.name;
        if (const Record* fore = firstOfType(records, 0x25)) {
            EXPECT_EQ(fore->data, (Bytes{0xFF, 0, 0, 0})) << c.name;
        }
    }

    // The white brush of the unfilled curve, both records.
    Drawing d;
    d.polyBezier({pt(0, 0), pt(1, 5), pt(4, 5), pt(5, 0)}, solidPen());
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    EXPECT_EQ(records[2].data, (Bytes{0, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(records[3].data, (Bytes{0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(u16At(records[4].data, 0), 0x8000);
}

TEST(AttributeRecords, ColoursRedFirstAndPenSizeInSixteenBits) {
    Drawing d;
    d.rectangle(pt(0, 0), pt(9, 9), pen(VEC_PEN_SOLID, 70000, 2, 0x332211), solidBrush(0x665544));
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    EXPECT_EQ(records[0].data, (Bytes{0x70, 0x11, 2, 0})) << "70000 keeps its low 16 bits, 4464";
    EXPECT_EQ(records[1].data, (Bytes{0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(records[2].data, (Bytes{0, 0x44, 0x55, 0x66, 0}));
    EXPECT_EQ(records[3].data, (Bytes{0x44, 0x55, 0x66, 0}));
}

// ---- Paths ----------------------------------------------------------------

TEST(PathWriters, EllipseIsOneFilledPolycurveOf45Anchors) {
    Drawing d;
    d.ellipse(pt(200, 100), 80, 40, solidPen(), solidBrush(0xFF));
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    const Record& curve = records.back();
    EXPECT_EQ(u16At(curve.data, 0), 0xA000);
    const Points a = anchors(curve);
    ASSERT_EQ(a.size(), 45u);
    EXPECT_EQ(a.front(), (std::pair<int, int>{280, 100}));
    for (const auto& p : a) {
        // Every flattened point lies on the ellipse, to the truncation.
        const double u = (p.first - 200) / 80.0, v = (p.second - 100) / 40.0;
        EXPECT_NEAR(std::hypot(u, v), 1.0, 0.04) << p.first << "," << p.second;
    }
    EXPECT_LE(std::abs(a.back().first - 280) + std::abs(a.back().second - 100), 2);

    Drawing hollow;
    hollow.ellipse(pt(200, 100), 80, 40, solidPen(), hollowBrush());
    EXPECT_EQ(u16At(saveObjects(hollow).back().data, 0), 0x8000);
}

TEST(PathWriters, PathWithTwoFiguresGivesTwoPolycurves) {
    Drawing d;
    d.path({pt(0, 0), pt(50, 0), pt(10, 10), pt(90, 10), pt(90, 60), pt(10, 60)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(),
           solidBrush(0));
    const auto records = saveObjects(d);
    // The path's brush colours go first whatever the last colour was; a
    // filled path's figures are the children of one Compound Polygon,
    // filled and outlined, not closed since its first figure is open.
    ASSERT_EQ(types(records), "2B 25 31 33 1A 17 17");
    EXPECT_EQ(records[4].extension, 2);
    EXPECT_EQ(records[4].data, (Bytes{0x00, 0xA0}));
    EXPECT_EQ(u16At(records[5].data, 0), 0x8000);
    EXPECT_EQ(anchors(records[5]), (Points{{0, 0}, {50, 0}}));
    EXPECT_EQ(u16At(records[6].data, 0), 0xA000);
    EXPECT_EQ(anchors(records[6]), (Points{{10, 10}, {90, 10}, {90, 60}, {10, 60}, {10, 10}}));

    Drawing closedFigures; // every figure closed, no pen: filled and closed
    closedFigures.path({pt(0, 0), pt(9, 0), pt(9, 9), pt(20, 20), pt(29, 20), pt(29, 29)},
                       {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, noPen(),
                       solidBrush(0xFF));
    const auto compound = saveObjects(closedFigures);
    ASSERT_EQ(types(compound), "31 33 1A 17 17");
    EXPECT_EQ(compound[2].data, (Bytes{0x00, 0x60}));

    Drawing hollow;
    hollow.path({pt(0, 0), pt(9, 0), pt(9, 9), pt(20, 20), pt(29, 20), pt(29, 29)},
                {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(),
                hollowBrush());
    const auto unfilled = saveObjects(hollow);
    ASSERT_EQ(types(unfilled), "2B 25 17 17");
    EXPECT_EQ(u16At(unfilled[2].data, 0), 0x8000) << "a hollow path fills none of its figures";
    EXPECT_EQ(u16At(unfilled[3].data, 0), 0x8000);
}

TEST(PathWriters, BezierFiguresFlattenIntoElevenPoints) {
    const struct {
        const char* name;
        std::vector<VecPoint> points;
        std::vector<uint8_t> kinds;
        std::vector<size_t> anchorCounts;
    } cases[] = {
        {"closed by a Bezier end point: the start point follows the 11",
         {pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
         {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
         {13}},
        {"open curve", {pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
         {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, {12}},
        {"begins with a Bezier point: the figure starts there",
         {pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0)},
         {VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, {12}},
        {"incomplete group at a figure's end is dropped",
         {pt(0, 0), pt(5, 5), pt(7, 7), pt(10, 0), pt(10, 100), pt(110, 100), pt(110, 0)},
         {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER},
         {1, 12}},
        {"points before the first figure are skipped", {pt(7, 7), pt(0, 0), pt(50, 0)},
         {VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE}, {2}},
        {"no points: one empty record", {}, {}, {0}},
    };
    for (const auto& c : cases) {
        Drawing d;
        d.path(c.points, c.kinds, solidPen(), hollowBrush());
        const auto records = saveObjects(d);
        std::vector<Record> curves;
        for (const Record& r : records)
            if (r.type == 0x17) curves.push_back(r);
        ASSERT_EQ(curves.size(), c.anchorCounts.size()) << c.name;
        for (size_t i = 0; i < curves.size(); ++i) {
            const Points a = anchors(curves[i]);
            ASSERT_EQ(a.size(), c.anchorCounts[i]) << c.name;
            if (a.size() >= 12) {
                // The figure's start, then the curve from (x0, 0) over
                // control points at y = 100 to (x0 + 100, 0) at t = 0, 0.1,
                // ..., 1: its middle point is (x0 + 50, 75).
                const int x0 = a.front().first;
                EXPECT_EQ(a[1], a[0]) << c.name;
                EXPECT_EQ(a[6], (std::pair<int, int>{x0 + 50, 75})) << c.name;
                EXPECT_NEAR(a[11].first, x0 + 100, 1) << c.name;
                EXPECT_EQ(a[11].second, 0) << c.name;
            }
            if (a.size() == 13) {
                EXPECT_EQ(a[12], a[0]) << c.name;
            }
        }
    }
}

TEST(PathWriters, TextOutlinesAreUnfilledContours) {
    Drawing d;
    const VecPen red = solidPen(0x0000FF, 2);
    d.line(pt(0, 0), pt(10, 0), red);
    d.text(pt(100, 100), u"lo", 40.0, red);
    const auto records = saveObjects(d);
    ASSERT_GE(records.size(), 5u);
    EXPECT_EQ(types({records.begin(), records.begin() + 4}), "2B 25 15 25")
        << "Pen Fore Color again, Pen Size only when it changes";
    size_t contours = 0;
    for (size_t i = 4; i < records.size(); ++i) {
        EXPECT_EQ(records[i].type, 0x17);
        EXPECT_EQ(u16At(records[i].data, 0), 0x8000);
        ++contours;
    }
    EXPECT_EQ(contours, 3u) << "'l' has one contour, 'o' two";

    // A negative height is drawn as its size.
    Drawing flipped;
    flipped.line(pt(0, 0), pt(10, 0), red);
    flipped.text(pt(100, 100), u"lo", -40.0, red);
    const auto again = saveObjects(flipped);
    ASSERT_EQ(again.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(again[i].data, records[i].data) << i;
}

TEST(PathWriters, FlattenedPointsAreTheCurveAtTenthsTruncatedTowardZero) {
    // Two Bezier groups, the second closing the figure. The first curves
    // from the figure's start as given (not as written), the second from
    // the first's last computed point; negative values truncate toward zero.
    const std::vector<VecPoint> points = {pt(0.7, -0.3),    pt(10.2, 100.9), pt(90.5, -50.4), pt(100.9, -30.6),
                                          pt(120.3, -90.1), pt(-40.2, 60.6), pt(-10.5, -5.5)};
    const std::vector<uint8_t> kinds = {VEC_PT_MOVE,   VEC_PT_BEZIER, VEC_PT_BEZIER,      VEC_PT_BEZIER,
                                        VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE};
    Points expected = {{0, 0}};
    double x0 = points[0].x, y0 = points[0].y;
    for (size_t group = 0; group < 2; ++group) {
        const VecPoint* c = &points[1 + 3 * group];
        for (double t = 0.0; t <= 1.0; t += 0.1) {
            const double u = 1.0 - t;
            const double x = u * u * u * x0 + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
            const double y = u * u * u * y0 + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
            expected.emplace_back(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
            if (t + 0.1 > 1.0) x0 = x, y0 = y;
        }
    }
    expected.emplace_back(0, 0); // the figure's start closes it
    ASSERT_EQ(expected.size(), 24u);

    Drawing d;
    d.path(points, kinds, solidPen(), hollowBrush());
    const auto records = saveObjects(d);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(anchors(records.back()), expected);
}

TEST(PathWriters, TextWithoutAVisiblePenKeepsItsOutlinesAndColour) {
    // The kernel paints text in its pen's colour whatever the pen's style,
    // so its outlines must come back drawn, in that colour.
    Drawing d;
    d.rectangle(pt(0, 0), pt(10, 10), solidPen(0x00FF00, 1), solidBrush(0)); // another pen before it
    d.text(pt(100, 100), u"l", 40.0, pen(VEC_PEN_NONE, 1, 1, 0x0000FF));
    const auto records = saveObjects(d);
    ASSERT_GE(records.size(), 5u);
    EXPECT_EQ(types({records.begin(), records.begin() + 5}), "2B 25 17 25 17");
    EXPECT_EQ(records[3].data, (Bytes{0xFF, 0, 0, 0}));
    for (size_t i = 4; i < records.size(); ++i) EXPECT_EQ(u16At(records[i].data, 0), 0x8000) << i;
}

// ---- Rasters --------------------------------------------------------------

TEST(RasterWriter, TwoByTwoBitmap) {
    Drawing d;
    Bitmap b(2, 2);
    b.get().resolutionX = 300;
    b.get().resolutionY = 70000;
    b.putRow(0, {0x10, 0x20, 0x30, 1, 2, 3});
    b.putRow(1, {4, 5, 6, 7, 8, 9});
    d.raster(pt(10.5, 20.5), pt(110.9, 220.1), b.get());
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "1B 0E");
    EXPECT_EQ(records[0].extension, 1);
    EXPECT_EQ(records[0].data, (Bytes{0, 0, 10, 0, 220, 0, 110, 0, 20, 0, 0x2C, 0x01, 0x70, 0x11}));
    EXPECT_EQ(records[1].data,
              (Bytes{2, 0, 2, 0, 8, 0, 0x30, 0x20, 0x10, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(RasterWriter, LargeBitmapUsesTheLengthsHighByte) {
    Drawing d;
    Bitmap b(2000, 1500);
    d.raster(pt(0, 0), pt(2000, 1500), b.get());
    TempDir dir;
    const std::string path = dir.file("big.wpg");
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    const Bytes file = wpgtest::readFileBytes(path);
    const size_t data = 26 + 31 + 10 + 25 + 22;
    ASSERT_GT(file.size(), data + 14);
    EXPECT_EQ(Bytes(file.begin() + data, file.begin() + data + 14),
              (Bytes{0x04, 0x0E, 0x00, 0xFF, 0x89, 0x80, 0x46, 0x54, 0xD0, 0x07, 0xDC, 0x05, 8, 0}));
    EXPECT_EQ(file.size(), data + 8 + 9000006 + 8);
}

TEST(RasterWriter, OtherDepthsAndRowOrdersAreWrittenAsTopDown24Bits) {
    // An 8-bit and a 1-bit picture go through their palettes.
    Drawing d;
    Bitmap indexed(3, 1, 8);
    const uint8_t palette[12] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 0};
    ASSERT_EQ(imgSetBitmapPalette(&indexed.get(), palette, 3), FLT_SUCCESS);
    indexed.putRow(0, {2, 0, 1, 0});
    d.raster(pt(0, 0), pt(3, 1), indexed.get());
    Bitmap mono(3, 1, 1);
    const uint8_t bw[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    ASSERT_EQ(imgSetBitmapPalette(&mono.get(), bw, 2), FLT_SUCCESS);
    mono.putRow(0, {0xA0, 0, 0, 0}); // 1 0 1
    d.raster(pt(0, 0), pt(3, 1), mono.get());
    // A bottom-up bitmap stores its top row last.
    Bitmap bottomUp(1, 2, 24, IMG_ROWS_BOTTOM_UP);
    bottomUp.putRow(0, {1, 2, 3, 0}); // bottom
    bottomUp.putRow(1, {4, 5, 6, 0}); // top
    d.raster(pt(0, 0), pt(1, 2), bottomUp.get());

    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "1B 0E 1B 0E 1B 0E");
    EXPECT_EQ(records[1].data, (Bytes{3, 0, 1, 0, 8, 0, 0x90, 0x80, 0x70, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40}));
    EXPECT_EQ(records[3].data, (Bytes{3, 0, 1, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(records[5].data, (Bytes{1, 0, 2, 0, 8, 0, 6, 5, 4, 3, 2, 1}));
}

// ---- Record limits and coordinates ---------------------------------------

std::vector<VecPoint> zigzag(int count) {
    std::vector<VecPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(pt(i % 30000, (i * 7) % 20000));
    return points;
}

TEST(RecordLimits, LongPolylineIsSplitSharingEndPoints) {
    Drawing d;
    const std::vector<VecPoint> points = zigzag(40000);
    d.polyline(points, solidPen());
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 15 15 15");
    Points joined;
    for (size_t r = 2; r < records.size(); ++r) {
        const Points piece = polylinePoints(records[r]);
        EXPECT_LE(piece.size(), 16382u);
        if (!joined.empty()) {
            EXPECT_EQ(piece.front(), joined.back()) << "pieces share their end points";
            joined.pop_back();
        }
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(joined.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(joined[i], (std::pair<int, int>{int(points[i].x), int(points[i].y)})) << i;
    EXPECT_EQ(polylinePoints(records[2]).size(), 16382u);
}

TEST(RecordLimits, PolygonsAndFiguresAtAndOverTheLimit) {
    {
        Drawing d; // 5459 points and the closing anchor fill one record exactly
        d.polygon(zigzag(5459), solidPen(), solidBrush(0xFF));
        const auto records = saveObjects(d);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().data.size(), 65524u);
    }
    {
        Drawing d;
        d.polygon(zigzag(5460), solidPen(), solidBrush(0xFF));
        saveObjects(d, FLT_ERR_FILE_FORMAT);
    }
    {
        Drawing d; // hollow: open pieces that still close the outline
        const std::vector<VecPoint> points = zigzag(6000);
        d.polygon(points, solidPen(), hollowBrush());
        const auto records = saveObjects(d);
        ASSERT_EQ(types(records), "2B 25 17 17");
        EXPECT_EQ(u16At(records[2].data, 0), 0x8000);
        EXPECT_EQ(anchors(records[2]).size(), 5460u);
        const Points last = anchors(records[3]);
        EXPECT_EQ(last.size(), 6001u - 5459u);
        EXPECT_EQ(last.back(), (std::pair<int, int>{0, 0}));
    }
    {
        Drawing d; // a filled path figure over the limit
        std::vector<VecPoint> points = zigzag(6000);
        std::vector<uint8_t> kinds(points.size(), VEC_PT_LINE);
        kinds[0] = VEC_PT_MOVE;
        d.path(points, kinds, solidPen(), solidBrush(0xFF));
        saveObjects(d, FLT_ERR_FILE_FORMAT);
    }
}

TEST(RecordLimits, CoordinatesOutsideSixteenBitsAreRefused) {
    const struct {
        const char* name;
        void (*build)(Drawing&);
    } cases[] = {
        {"line end at 40000", [](Drawing& d) { d.line(pt(10.9, -2.2), pt(300, 40000), solidPen()); }},
        {"polyline point at -32769", [](Drawing& d) { d.polyline({pt(0, 0), pt(-32769, 5)}, solidPen()); }},
        {"rectangle corner at 1e9",
         [](Drawing& d) { d.rectangle(pt(0, 0), pt(1e9, 5), solidPen(), solidBrush(0)); }},
        {"polygon point at 32768", [](Drawing& d) { d.polygon({pt(0, 0), pt(32768, 5), pt(1, 1)}, solidPen(), solidBrush(0)); }},
        {"ellipse reaching past 32767",
         [](Drawing& d) { d.ellipse(pt(32000, 0), 1000, 10, solidPen(), solidBrush(0)); }},
        {"raster corner at 50000", [](Drawing& d) {
             Bitmap b(1, 1);
             d.raster(pt(0, 0), pt(50000, 1), b.get());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        c.build(d);
        saveObjects(d, FLT_ERR_FILE_FORMAT);
    }
    Drawing edge; // the extremes themselves are fine
    edge.line(pt(-32768.9, 32767.9), pt(0, 0), solidPen());
    const auto records = saveObjects(edge);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(polylinePoints(records.back()), (Points{{-32768, 32767}, {0, 0}}));
}

} // namespace
