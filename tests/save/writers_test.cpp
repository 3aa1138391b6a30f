// The records each object kind is written as, and the attribute records
// before them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "save/save_fixtures.h"
#include "save/save_support.h"

using namespace savetest;
using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

using Points = std::vector<std::pair<int, int>>;

// Saves the drawing into a fresh temporary directory and returns its object records, so expected
// positions in the tests count from the first record of the drawing and not from the start of the
// file. The checks are EXPECT because the ASSERT macros need a void function. After a failed save
// the list is empty, whether or not the failure was expected, so callers check the size or the
// type string before they index.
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

// Joins the record types as two-digit upper-case hex with one space between them: types 0x2B,
// 0x25, 0x15 become "2B 25 15", and an empty list gives "". The tests compare this string first,
// since that also fixes the record count that their later indexes rely on.
std::string types(const std::vector<Record>& records) {
    std::string s;
    char buf[8];
    for (const Record& r : records) {
        std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", r.type);
        s += buf;
    }
    return s;
}

// The pointer returned points into the caller's vector, so that vector must outlive it; passing
// the temporary result of saveObjects and keeping the pointer would leave it dangling. Null means
// no record has the type.
const Record* firstOfType(const std::vector<Record>& records, uint8_t type) {
    for (const Record& r : records)
        if (r.type == type) return &r;
    return nullptr;
}

// ---- Shapes ---------------------------------------------------------------

TEST(ShapeWriters, LineIsATwoPointPolyline) {
    Drawing d;
    buildFixture(d, "a line from a fractional point");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 15");
    // Two 16-bit words, low byte first: the pen size 3 is given twice.
    EXPECT_EQ(records[0].data, (Bytes{3, 0, 3, 0}));
    EXPECT_EQ(records[1].data, (Bytes{0xFF, 0, 0, 0}));
    EXPECT_EQ(records[2].recordClass, 4);
    // Read as low-byte-first words: flags 0x8000, the count 2, then the points (10, -2) and (300,
    // 30000). 0xFE 0xFF is -2, so coordinates are signed.
    EXPECT_EQ(records[2].data, (Bytes{0x00, 0x80, 0x02, 0x00, 0x0A, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x30, 0x75}));
}

TEST(ShapeWriters, PolylinePointsInOrder) {
    Drawing d;
    buildFixture(d, "a polyline and an empty one");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 15 2B 25 15");
    // Two bytes of flags, two of count and four for each of the three points: 2 + 2 + 3 * 4 = 16.
    EXPECT_EQ(records[2].data.size(), 16u);
    EXPECT_EQ(polylinePoints(records[2]), (Points{{1, 2}, {3, -4}, {5, 6}}));
    // An empty polyline is still written, with its pen records and a count of 0.
    EXPECT_EQ(records[5].data, (Bytes{0x00, 0x80, 0, 0}));
}

TEST(ShapeWriters, RectangleAndPolygonFlagsFollowPenAndBrush) {
    // Both expected outlines repeat their first corner at the end, so a rectangle has five anchors
    // and a triangle four.
    const Points rectangle = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
    const Points triangle = {{0, 0}, {10, 0}, {5, 8}, {0, 0}};
    const struct {
        const char* name;
        bool isRectangle;
        bool pen;
        // The flag word adds up 0x8000 for an outline, 0x4000 for closed and 0x2000 for filled. A
        // hollow shape with a pen is 0x8000 + 0x4000 = 0xC000; a filled one with a pen is 0x8000 +
        // 0x2000 = 0xA000, without the closed bit.
        uint16_t flags;
    } cases[] = {
        {"hollow rectangle: closed, unfilled", true, true, 0xC000},
        {"hollow rectangle, no pen", true, false, 0x4000},
        {"filled rectangle of the flags", true, true, 0xA000},
        {"filled rectangle, no pen", true, false, 0x2000},
        {"filled triangle", false, true, 0xA000},
        {"hollow triangle: closed, unfilled", false, true, 0xC000},
        {"hollow triangle, no pen", false, false, 0x4000},
        {"filled triangle, no pen", false, false, 0x2000},
    };
    for (const auto& c : cases) {
        Drawing d;
        buildFixture(d, c.name);
        const auto records = saveObjects(d);
        ASSERT_FALSE(records.empty()) << c.name;
        // The shape comes after its attribute records, so it is the last one whatever pen and
        // brush records were needed. back() needs the check above that the list is not empty.
        const Record& shape = records.back();
        EXPECT_EQ(u16At(shape.data, 0), c.flags) << c.name;
        // Four bytes of flags and count, then twelve a node, because each node carries three
        // points: 4 + 12 * 5 = 64 for the rectangle and 4 + 12 * 4 = 52 for the triangle.
        EXPECT_EQ(shape.data.size(), c.isRectangle ? 64u : 52u) << c.name;
        EXPECT_EQ(anchors(shape), c.isRectangle ? rectangle : triangle) << c.name;
        EXPECT_EQ(firstOfType(records, 0x2B) != nullptr, c.pen) << c.name;
    }
}

TEST(ShapeWriters, PolygonWithoutPointsWritesNothing) {
    Drawing d;
    buildFixture(d, "a polygon without points");
    // Unlike the empty polyline, a polygon without points leaves no record at all, not even for
    // its pen or brush.
    EXPECT_EQ(types(saveObjects(d)), "");
}

// ---- Attribute records ----------------------------------------------------

TEST(AttributeRecords, WrittenOrLeftOutByThePenAndBrushBefore) {
    // Brush records go out only when the brush differs from the last one written, while an
    // outlined object repeats its pen records even if the pen is unchanged. In the last case the
    // black fill needs none, the unfilled curve brings in the white brush with 31 33, and the
    // third object finds white already set and is a bare 17.
    const struct {
        const char* name;
        const char* types;
    } cases[] = {
        {"black brush first: no brush records", "2B 25 17"},
        {"same brush twice: brush records once; pen records both times", "2B 25 31 33 17 2B 25 17"},
        {"no pen: no pen records", "17"},
        {"unfilled curve after a black brush: white brush records, then white is the last", "17 2B 25 31 33 17 17"},
    };
    for (const auto& c : cases) {
        Drawing d;
        buildFixture(d, c.name);
        const auto records = saveObjects(d);
        EXPECT_EQ(types(records), c.types) << c.name;
        // The case without a pen has no 0x25 record, so the colour check is skipped there and the
        // type string alone covers it.
        if (const Record* fore = firstOfType(records, 0x25)) {
            EXPECT_EQ(fore->data, (Bytes{0xFF, 0, 0, 0})) << c.name;
        }
    }

    // The white brush of the unfilled curve, both records.
    Drawing d;
    buildFixture(d, "an unfilled curve");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    // The 0x31 record has a leading 0 before the colour and the 0x33 record has not, which is why
    // the same white takes five bytes here and four in the next record.
    EXPECT_EQ(records[2].data, (Bytes{0, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(records[3].data, (Bytes{0xFF, 0xFF, 0xFF, 0}));
    // Outlined only: neither the closed nor the filled bit is set, although a white brush was
    // written.
    EXPECT_EQ(u16At(records[4].data, 0), 0x8000);
}

TEST(AttributeRecords, ColoursRedFirstAndPenSizeInSixteenBits) {
    Drawing d;
    buildFixture(d, "a pen 70000 wide");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    // 70000 - 65536 = 4464, which is 0x1170 and is stored low byte first as 0x70, 0x11. The second
    // word is 2 here, so the two words of a pen size need not be equal.
    EXPECT_EQ(records[0].data, (Bytes{0x70, 0x11, 2, 0})) << "70000 keeps its low 16 bits, 4464";
    EXPECT_EQ(records[1].data, (Bytes{0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(records[2].data, (Bytes{0, 0x44, 0x55, 0x66, 0}));
    EXPECT_EQ(records[3].data, (Bytes{0x44, 0x55, 0x66, 0}));
}

// The records after a line's Pen Size and Pen Fore Color, and their data.
struct PenCase {
    // The fixture is looked up as "a line: " followed by this name, so the text has to match the
    // fixture table exactly.
    const char* name;
    std::vector<std::pair<uint8_t, Bytes>> records;
};

TEST(AttributeRecords, WindowsDashesGoOutAsSolidPolylines) {
    // A Windows style has no Pen Style of the same lengths: the line goes
    // out without its outline, then its dashes as Polylines of a solid pen
    // with butt ends, all children of one Compound Polygon.
    const int32_t styles[] = {VEC_PEN_DASH, VEC_PEN_DOT, VEC_PEN_DASH_DOT, VEC_PEN_DASH_DOT_DOT};
    for (const int32_t style : styles) {
        SCOPED_TRACE(style);
        Drawing d;
        buildFixture(d, "a line dashed in style " + std::to_string(style));
        const auto records = saveObjects(d);
        // Five records is only a lower bound that makes the first reads valid; the exact position
        // of the Compound Polygon is searched for below.
        ASSERT_GE(records.size(), 5u);
        EXPECT_EQ(records[0].type, 0x15) << "the line itself";
        EXPECT_EQ(u16At(records[0].data, 0) & 0x8000, 0) << "without its outline";
        // Collects the types between the line and the Compound Polygon, each followed by a space.
        // The spaces matter to the searches below: without them the digits of two neighbouring
        // types could run together into a false "29".
        std::string before;
        size_t compound = 1;
        for (; compound < records.size() && records[compound].type != 0x1A; ++compound)
            before += types({records[compound]}) + " ";
        ASSERT_LT(compound, records.size()) << "a Compound Polygon of the dashes";
        EXPECT_EQ(before.find("29"), std::string::npos) << "no Pen Style: the dashes are solid";
        EXPECT_NE(before.find("2B"), std::string::npos) << "Pen Size";
        EXPECT_NE(before.find("2D"), std::string::npos) << "butt ends";
        // Whatever follows the Compound Polygon counts as a dash here; the loop at the end checks
        // that these records really are Polylines.
        const size_t dashes = records.size() - compound - 1;
        // Dashes 4, dots 1 and gaps 2 units of the device width along the
        // line, plus the two Polylines of no length that keep the extent.
        const int periods[] = {0, 6, 3, 9, 12};
        // Both tables are indexed by the style value itself, so a style must lie in 1 to 4 and
        // slot 0 is only filler. A period is the sum of its pieces and gaps: dash-dot is 4 + 2 + 1
        // + 2 = 9 units and holds two pieces.
        const int pieces[] = {0, 1, 1, 2, 3};
        // The width 5 is scaled by 1024/1005, raised to at least 2 and scaled back. Here 5.09 is
        // above that minimum, so the unit comes back as 5.
        const double unit = std::fmax(5.0 * 1024.0 / 1005.0, 2.0) * 1005.0 / 1024.0;
        // Over a length of 1000, style 1 gives 1000 / (6 * 5) * 1 = 33.3 dashes and style 4 gives
        // 1000 / (12 * 5) * 3 = 50.
        const double expected = 1000.0 / (periods[style] * unit) * pieces[style];
        // The 2 taken off are the Polylines of no length. The tolerance is one period's pieces
        // plus one, since the pattern may break off anywhere within its last period.
        EXPECT_NEAR(static_cast<double>(dashes) - 2, expected, pieces[style] + 1.0);
        for (size_t i = compound + 1; i < records.size(); ++i) EXPECT_EQ(records[i].type, 0x15) << i;
    }
}

TEST(Dispatch, EachObjectIsTurnedIntoPointsAtMostOnce) {
    // Kinds written from their records need no points unless their outline
    // goes out as dashes; curves, ellipses and text are written from their
    // points, and dashes along them reuse those points.
    const struct {
        const char* name;
        // Conversions expected when the outline is solid. Dashed, each kind is expected to need
        // exactly one, also those listed with 0 here.
        int64_t solidConversions;
    } cases[] = {{"line", 0}, {"rectangle", 0}, {"polyline", 0}, {"polygon", 0},
                 {"path", 0}, {"curve", 1},     {"ellipse", 1}};
    for (const auto& c : cases) {
        for (const bool isDashed : {false, true}) {
            const std::string name = std::string("a ") + c.name + (isDashed ? " dashed" : " drawn solid");
            SCOPED_TRACE(name);
            Drawing d;
            buildFixture(d, name);
            // The counter keeps running across saves, so only the difference counts. It is read
            // after the fixture is built, which keeps any conversion made while building out of
            // the result.
            const int64_t before = vecDebugPointConversions();
            const auto records = saveObjects(d);
            EXPECT_EQ(vecDebugPointConversions() - before, isDashed ? 1 : c.solidConversions);
            if (isDashed) {
                EXPECT_NE(firstOfType(records, 0x1A), nullptr) << "the dashes: a Compound Polygon";
            }
        }
    }
    // Text is filled, never dashed; a raster has no outline.
    for (const char* name : {"a text drawn solid", "a text dashed"}) {
        Drawing d;
        buildFixture(d, name);
        const int64_t before = vecDebugPointConversions();
        // The returned records are not needed, but saveObjects still checks that the save
        // succeeded, so a count of 1 cannot come from a refused save.
        saveObjects(d);
        EXPECT_EQ(vecDebugPointConversions() - before, 1) << "text";
    }
    Drawing d;
    buildFixture(d, "a 2 x 2 raster");
    const int64_t before = vecDebugPointConversions();
    saveObjects(d);
    EXPECT_EQ(vecDebugPointConversions() - before, 0) << "raster";
}

TEST(AttributeRecords, PenStyleJoinCapAndHairline) {
    // The expected extras are listed in the order they are written: 0x29 for the style, 0x2E for
    // the join, 0x2D for the ends. The plain pen expects none of them, so a value equal to the
    // default must not be written.
    const PenCase cases[] = {
        {"plain pen: nothing beyond size and colour", {}},
        {"dash lengths of standard style 8", {{0x29, {8, 0}}}},
        {"dash lengths of no style: the nearest, 2 (145 on, 73 off)", {{0x29, {2, 0}}}},
        {"mitred, square ends", {{0x2E, {2}}, {0x2D, {2}}}},
        {"bevelled, butt ends", {{0x2E, {1}}, {0x2D, {0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        buildFixture(d, std::string("a line: ") + c.name);
        const auto records = saveObjects(d);
        // Three records are fixed, Pen Size and Pen Fore Color in front and the line itself at the
        // end; the extras sit between them from index 2 on.
        ASSERT_EQ(records.size(), 3u + c.records.size());
        EXPECT_EQ(records[0].type, 0x2B);
        EXPECT_EQ(records[1].type, 0x25);
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(records[2 + i].type, c.records[i].first) << i;
            EXPECT_EQ(records[2 + i].data, c.records[i].second) << i;
        }
        EXPECT_EQ(records.back().type, 0x15);
    }

    Drawing d; // the state goes back for the next pen, once
    buildFixture(d, "lines whose pen state goes back");
    const auto records = saveObjects(d);
    // Four lines. The first sets style, join and ends; the second has to write all three again to
    // undo them; the third and fourth find the defaults in force and carry only size and colour.
    // Hence the reset values are at 8, 9 and 10 and the last Pen Size at 15.
    ASSERT_EQ(types(records), "2B 25 29 2E 2D 15 2B 25 29 2E 2D 15 2B 25 15 2B 25 15");
    EXPECT_EQ(records[2].data, (Bytes{3, 0}));
    EXPECT_EQ(records[8].data, (Bytes{0, 0})) << "solid again";
    EXPECT_EQ(records[9].data, (Bytes{0})) << "the kernel's default join";
    EXPECT_EQ(records[10].data, (Bytes{0xFF})) << "no cap value: the kernel's default";
    EXPECT_EQ(records[15].data, (Bytes{0, 0, 0, 0})) << "Pen Size 0 is the hairline";
}

TEST(AttributeRecords, GradientPatternAndSolidBrushes) {
    Drawing d;
    buildFixture(d, "gradient, pattern and solid brushes");
    const auto records = saveObjects(d);
    // After the pattern only the pattern number goes: the fore colour is
    // already the reader's brush colour.
    ASSERT_EQ(types(records), "2F 31 33 17 31 33 17 35 31 33 17 35 17");
    // The first four bytes hold the angle as a 32-bit value with 90 in its high word, so the 90
    // stands in the third byte.
    EXPECT_EQ(records[0].data, (Bytes{0, 0, 90, 0, 0xEE, 0x7F, 0xDC, 0xFF, 0x40})) << "angle, centre, 0x40";
    // Kind 1, the word 2 as the number of colours, then red and blue at four bytes each. A solid
    // colour has kind 0 and a single colour, as record 4 shows.
    EXPECT_EQ(records[1].data, (Bytes{1, 2, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 1, 0}))
        << "kind, two colours, then the trailing word";
    EXPECT_EQ(records[2].data, (Bytes{0, 0, 0xFF, 0})) << "Brush Back Color repeats the second colour";
    EXPECT_EQ(records[4].data, (Bytes{0, 0xFF, 0, 0, 0})) << "a solid colour after a gradient is written again";
    EXPECT_EQ(records[7].data, (Bytes{3, 0}));
    EXPECT_EQ(records[8].data, (Bytes{0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(records[9].data, (Bytes{0x80, 0x80, 0x80, 0})) << "the pattern's second colour";
    // The fourth object has the green of the pattern before it, so resetting the pattern number to
    // 0 is all it needs. If that record were left out, the reader would go on painting pattern 3.
    EXPECT_EQ(records[11].data, (Bytes{0, 0})) << "solid again";
}

TEST(AttributeRecords, PageColourAmongStartWpgSettings) {
    Drawing d;
    buildFixture(d, "a page colour beyond the drawing");
    TempDir dir;
    const std::string path = dir.file("page.wpg");
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    // This test parses the whole file itself, because the settings records stand before the first
    // object. The 4 in the first record's extension covers 35 03 31 33; the 17 after them is the
    // drawing's only object and 02 ends the file.
    const auto all = parseRecords(wpgtest::readFileBytes(path));
    ASSERT_EQ(types(all), "01 35 03 31 33 17 02");
    EXPECT_EQ(all[0].extension, 4) << "four settings records";
    const Bytes& start = all[0].data;
    // In a 16-bit file the viewport starts at byte 5, right after the precision byte, as four
    // signed words: the corners (-100, -50) and (1000, 700).
    EXPECT_EQ(i16At(start, 5), -100);
    EXPECT_EQ(i16At(start, 7), -50);
    EXPECT_EQ(i16At(start, 9), 1000);
    EXPECT_EQ(i16At(start, 11), 700);
    EXPECT_EQ(all[3].data, (Bytes{0, 0xCC, 0x66, 0x33, 0}));
    EXPECT_EQ(all[4].data, (Bytes{0xCC, 0x66, 0x33, 0}));

    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    VecBrush back;
    VecPoint backA, backB;
    ASSERT_EQ(vecGetPageBrush(loaded.get(), &back, &backA, &backB), 1);
    // The file stores red first, CC 66 33, while the drawing's colour value keeps red in its
    // lowest byte, so the same colour reads as 0x3366CC. The mask leaves the top byte out of the
    // comparison.
    EXPECT_EQ(back.color & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(backA.x, -100);
    EXPECT_EQ(backB.y, 700);
    const auto objects = wpgtest::objectsOf(loaded.get());
    ASSERT_EQ(objects.size(), 1u);
    VecPolygon first;
    std::memset(&first, 0, sizeof first);
    ASSERT_EQ(vecGetObject(loaded.get(), objects[0], VEC_KIND_POLYGON, &first), FLT_SUCCESS);
    // The page colour uses the same record types as a brush, 31 and 33, and the polygon has no
    // brush records of its own. This makes sure the reader does not carry the page colour over
    // into the first object.
    EXPECT_EQ(first.brush.color, 0u) << "the first object keeps its own black brush";
}

// ---- Paths ----------------------------------------------------------------

TEST(PathWriters, EllipseIsOneClosedPolycurveOfFourCubicArcs) {
    Drawing d;
    buildFixture(d, "a filled ellipse");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "2B 25 31 33 17");
    const Record& curve = records.back();
    // All three bits are set, unlike a filled polygon's 0xA000: the four nodes do not repeat the
    // first one, so the closed bit is what asks for the last arc, from (200, 60) back to (280,
    // 100).
    EXPECT_EQ(u16At(curve.data, 0), 0xE000) << "outlined, closed, filled";
    // Quarter arcs: control points 0.5523 of the radius along the tangent
    // (44.18 of 80, 22.09 of 40), truncated toward zero.
    const std::vector<Node> expected = {
        {{280, 77}, {280, 100}, {280, 122}},
        {{244, 140}, {200, 140}, {155, 140}},
        {{120, 122}, {120, 100}, {120, 77}},
        {{155, 60}, {200, 60}, {244, 60}},
    };
    EXPECT_EQ(nodes(curve), expected);

    Drawing hollow;
    buildFixture(hollow, "a hollow ellipse");
    // Without a fill only the 0x2000 bit goes: 0xE000 becomes 0xC000.
    EXPECT_EQ(u16At(saveObjects(hollow).back().data, 0), 0xC000);
}

TEST(PathWriters, PathWithTwoFiguresGivesTwoPolycurves) {
    Drawing d;
    buildFixture(d, "a filled path of an open line and a square");
    const auto records = saveObjects(d);
    // A filled path with an open figure goes out as the two objects it
    // reads back as: its area, every figure closed and no outline, as one
    // Compound Polygon (the brush compared with the last one like every
    // object's: black, the reader's start, needs no brush records); then
    // its figures as they are drawn, each with its pen records: the open
    // one a Polyline, the closed one a closed outline with the white brush
    // of every unfilled object.
    ASSERT_EQ(types(records), "1A 17 17 2B 25 15 2B 25 31 33 17");
    // The extension counts the child records, here the two figures of the area that follow
    // directly.
    EXPECT_EQ(records[0].extension, 2);
    EXPECT_EQ(records[0].data, (Bytes{0x00, 0x60}));
    EXPECT_EQ(u16At(records[1].data, 0), 0x2000);
    // The open line is closed for the area and so returns to (0, 0), while the outline further
    // down keeps just its two points.
    EXPECT_EQ(anchors(records[1]), (Points{{0, 0}, {50, 0}, {0, 0}}));
    EXPECT_EQ(u16At(records[2].data, 0), 0x2000);
    EXPECT_EQ(anchors(records[2]), (Points{{10, 10}, {90, 10}, {90, 60}, {10, 60}, {10, 10}}));
    EXPECT_EQ(polylinePoints(records[5]), (Points{{0, 0}, {50, 0}}));
    EXPECT_EQ(u16At(records[5].data, 0), 0x8000);
    // Outlined and closed but not filled, since the area was already painted by the Compound
    // Polygon. The first point is repeated here as well as the closed bit being set.
    EXPECT_EQ(u16At(records[10].data, 0), 0xC000);
    EXPECT_EQ(anchors(records[10]), (Points{{10, 10}, {90, 10}, {90, 60}, {10, 60}, {10, 10}}));

    Drawing closedFigures; // every figure closed, no pen: filled and closed
    buildFixture(closedFigures, "a filled path of two closed figures without a pen");
    const auto compound = saveObjects(closedFigures);
    // No pen records at all, and no separate outlines after the area: with every figure closed and
    // no pen, the Compound Polygon is the whole object.
    ASSERT_EQ(types(compound), "31 33 1A 17 17");
    EXPECT_EQ(compound[2].data, (Bytes{0x00, 0x60}));

    Drawing hollow;
    buildFixture(hollow, "a hollow path of two closed figures");
    const auto unfilled = saveObjects(hollow);
    // Unfilled: the white brush of every unfilled object, as it reads back,
    // and closed outlines that read back as this one path: a Compound
    // Polygon, outlined and closed, that fills none of its figures.
    ASSERT_EQ(types(unfilled), "2B 25 31 33 1A 17 17");
    EXPECT_EQ(unfilled[2].data, (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00}));
    // 0xC000 low byte first. The outline and closed bits sit on the Compound Polygon for the whole
    // path; the filled bit 0x2000, set in the filled case above, is absent.
    EXPECT_EQ(unfilled[4].data, (Bytes{0x00, 0xC0}));
    EXPECT_EQ(u16At(unfilled[5].data, 0), 0x8000) << "a hollow path fills none of its figures";
    EXPECT_EQ(u16At(unfilled[6].data, 0), 0x8000);
}

TEST(PathWriters, BezierSegmentsBecomeNodes) {
    using N = std::vector<Node>;
    const struct {
        const char* name;
        // A node lists its incoming control, its anchor and its outgoing control. The cubic (0,0)
        // (0,100) (100,100) (100,0) therefore puts (0,100) as the out of the first node and
        // (100,100) as the in of the second; a side without a curve repeats the anchor. A cubic
        // that ends back at the start adds no node, and its second control becomes the in of node
        // 0.
        std::vector<N> figures;
        // One flag word for each figure, in the same order as the figures: 0x8000 open, 0xC000
        // closed. The loop below indexes both lists together, so they must have equal lengths.
        std::vector<uint16_t> flags;
    } cases[] = {
        {"closed by a Bezier end point elsewhere: a straight closing segment",
         {{{{0, 0}, {0, 0}, {0, 100}}, {{100, 100}, {100, 0}, {100, 0}}}},
         {0xC000}},
        {"closed by a Bezier back at the start: the closing cubic enters node 0",
         {{{{100, 100}, {0, 0}, {0, 100}}}},
         {0xC000}},
        {"open curve", {{{{0, 0}, {0, 0}, {0, 100}}, {{100, 100}, {100, 0}, {100, 0}}}}, {0x8000}},
        {"begins with a Bezier point: the figure starts there",
         {{{{0, 0}, {0, 0}, {0, 100}}, {{100, 100}, {100, 0}, {100, 0}}}},
         {0x8000}},
        {"a line then a curve: the corner keeps its anchor as its incoming control",
         {{{{0, 0}, {0, 0}, {0, 0}}, {{50, 0}, {50, 0}, {60, 40}}, {{90, 40}, {100, 0}, {100, 0}}}},
         {0x8000}},
        {"negative values truncate toward zero; two groups, the second closing",
         {{{{0, 0}, {0, 0}, {10, 100}}, {{90, -50}, {100, -30}, {120, -90}}, {{-40, 60}, {-10, -5}, {-10, -5}}}},
         {0xC000}},
        {"incomplete group at a figure's end is dropped",
         {{{{0, 0}, {0, 0}, {0, 0}}}, {{{10, 0}, {10, 0}, {10, 100}}, {{110, 100}, {110, 0}, {110, 0}}}},
         {0x8000, 0x8000}},
        {"points before the first figure are skipped",
         {{{{0, 0}, {0, 0}, {0, 0}}, {{50, 0}, {50, 0}, {50, 0}}}},
         {0x8000}},
        {"no points: one empty record", {{}}, {0x8000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        buildFixture(d, std::string("a hollow path: ") + c.name);
        const auto records = saveObjects(d);
        // An open figure of corners goes out as the Polyline it reads back
        // as: its points are the anchors of corner nodes.
        std::vector<Record> figures;
        // Keeps only the shapes, so pen and brush records do not shift the index that is compared
        // with the expected figures.
        for (const Record& r : records)
            if (r.type == 0x17 || r.type == 0x15) figures.push_back(r);
        ASSERT_EQ(figures.size(), c.figures.size());
        for (size_t i = 0; i < figures.size(); ++i) {
            N got;
            if (figures[i].type == 0x17) {
                got = nodes(figures[i]);
            } else {
                // A Polyline has no control points, so each point is widened to a node whose
                // controls equal its anchor, and both record types can be compared with one list.
                for (const auto& [x, y] : polylinePoints(figures[i])) got.push_back({{x, y}, {x, y}, {x, y}});
                // A figure with real curves must not have gone out as a Polyline. This checks the
                // expected nodes, so that such a loss is named plainly and not only seen as
                // unequal lists.
                for (const Node& n : c.figures[i]) EXPECT_TRUE(n.in == n.anchor && n.out == n.anchor) << "corners only";
            }
            EXPECT_EQ(got, c.figures[i]) << "figure " << i;
            EXPECT_EQ(u16At(figures[i].data, 0), c.flags[i]) << "figure " << i;
        }
    }
}

TEST(PathWriters, StraightPathsStayCornersClosedByTheirFirstPoint) {
    Drawing d;
    buildFixture(d, "a filled straight path closed by its last point");
    const auto records = saveObjects(d);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(u16At(records.back().data, 0), 0xA000) << "no closed flag: the first point is repeated";
    // Four anchors for three corners, the last one being the first again.
    EXPECT_EQ(anchors(records.back()), (Points{{0, 0}, {100, 0}, {100, 50}, {0, 0}}));
}

TEST(PathWriters, TextIsOneFilledAreaInItsPenColour) {
    // The kernel paints text by filling its glyphs in its pen's colour,
    // whatever the pen's style: the glyphs come back as one filled area.
    for (const char* name : {"text after another pen", "text of a pen without outline after another pen"}) {
        SCOPED_TRACE(name);
        Drawing d;
        buildFixture(d, name);
        const auto records = saveObjects(d);
        // The first three records are the object with the other pen. The text that follows has
        // brush records but no pen records, then one Compound Polygon with a child for each
        // contour.
        ASSERT_EQ(types(records), "2B 25 17 31 33 1A 17 17 17");
        // Red is the text's pen colour, and it arrives in a brush record.
        EXPECT_EQ(records[3].data, (Bytes{0, 0xFF, 0, 0, 0}));
        EXPECT_EQ(records[5].extension, 3) << "'l' has one contour, 'o' two";
        EXPECT_EQ(records[5].data, (Bytes{0x00, 0x60})) << "filled and closed, no outline";
        for (size_t i = 6; i < records.size(); ++i) EXPECT_FALSE(u16At(records[i].data, 0) & 0x8000) << i;
    }

    // A negative height is drawn as its size.
    Drawing upright, flipped;
    buildFixture(upright, "upright text");
    buildFixture(flipped, "text of a negative height");
    const auto a = saveObjects(upright), b = saveObjects(flipped);
    // Must hold before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].data, b[i].data) << i;
}

TEST(RasterWriter, TwoByTwoBitmap) {
    Drawing d;
    buildFixture(d, "a 2 x 2 raster at fractional corners");
    const auto records = saveObjects(d);
    ASSERT_EQ(types(records), "1B 0E");
    // The 0x0E record with the pixels is the one child of the 0x1B record.
    EXPECT_EQ(records[0].extension, 1);
    EXPECT_EQ(records[0].data, (Bytes{0, 0, 10, 0, 220, 0, 110, 0, 20, 0, 0x2C, 0x01, 0x70, 0x11}));
    // Width 2, height 2, then from the seventh byte twelve bytes of pixels: three bytes a pixel
    // and six a row, with no padding between the rows.
    EXPECT_EQ(records[1].data, (Bytes{2, 0, 2, 0, 8, 0, 0x30, 0x20, 0x10, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(RasterWriter, LargeBitmapUsesTheLengthsHighByte) {
    Drawing d;
    buildFixture(d, "a 2000 x 1500 raster");
    TempDir dir;
    const std::string path = dir.file("big.wpg");
    ASSERT_EQ(save(d.get(), path), FLT_SUCCESS);
    const Bytes file = wpgtest::readFileBytes(path);
    // Offset of the bitmap data record: the 26 bytes before the first record, then the sizes of
    // the four records in front of it. The final 22 is the 0x1B record, an eight-byte record
    // header and its 14 bytes of data. A change to any of those settings records moves this
    // offset.
    const size_t data = 26 + 31 + 10 + 25 + 22;
    ASSERT_GT(file.size(), data + 14);
    // After the 0xFF marker the length is two words, high word first, with the top bit of 0x8089
    // marking the long form: 0x89 * 65536 + 0x5446 = 9000006. That is 2000 * 1500 * 3 bytes of
    // pixels plus six before them. 0x07D0 and 0x05DC are 2000 and 1500.
    EXPECT_EQ(Bytes(file.begin() + data, file.begin() + data + 14),
              (Bytes{0x04, 0x0E, 0x00, 0xFF, 0x89, 0x80, 0x46, 0x54, 0xD0, 0x07, 0xDC, 0x05, 8, 0}));
    // The record header, its data, and eight bytes for the end record; any padding of the rows
    // would show up here.
    EXPECT_EQ(file.size(), data + 8 + 9000006 + 8);
}

TEST(RasterWriter, OtherDepthsAndRowOrdersAreWrittenAsTopDown24Bits) {
    // An 8-bit and a 1-bit picture go through their palettes; a bottom-up
    // bitmap stores its top row last.
    Drawing d;
    buildFixture(d, "rasters of other depths and row orders");
    const auto records = saveObjects(d);
    // Each raster is a 1B and 0E pair, so the pixels are in the records with odd indexes.
    ASSERT_EQ(types(records), "1B 0E 1B 0E 1B 0E");
    EXPECT_EQ(records[1].data, (Bytes{3, 0, 1, 0, 8, 0, 0x90, 0x80, 0x70, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40}));
    EXPECT_EQ(records[3].data, (Bytes{3, 0, 1, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF}));
    // One pixel wide and two high: 6 5 4 is the top row and comes first, though the bitmap stores
    // it last.
    EXPECT_EQ(records[5].data, (Bytes{1, 0, 2, 0, 8, 0, 6, 5, 4, 3, 2, 1}));
}

// ---- Record limits and coordinates ---------------------------------------

TEST(RecordLimits, LongPolylineIsSplitSharingEndPoints) {
    Drawing d;
    buildFixture(d, "a long polyline");
    // Has to be the same point list the fixture draws, because the joined pieces are compared with
    // it point by point.
    const std::vector<VecPoint> points = zigzag(40000);
    const auto records = saveObjects(d);
    // Each piece with the pen records it reads back with, so that a second
    // conversion writes the same bytes.
    ASSERT_EQ(types(records), "2B 25 15 2B 25 15");
    Points joined;
    for (size_t r = 2; r < records.size(); ++r) {
        if (records[r].type != 0x15) continue;
        const Points piece = polylinePoints(records[r]);
        if (!joined.empty()) {
            EXPECT_EQ(piece.front(), joined.back()) << "pieces share their end points";
            // Drops the shared point before the next piece is appended, so it is counted once:
            // 32767 + 7234 - 1 = 40000.
            joined.pop_back();
        }
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(joined.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(joined[i], (std::pair<int, int>{int(points[i].x), int(points[i].y)})) << i;
    EXPECT_EQ(polylinePoints(records[2]).size(), 32767u) << "the signed 16-bit count field is the limit";
}

TEST(RecordLimits, FiguresOfAnySize) {
    {
        Drawing d; // far beyond the 16-bit length: still one record
        buildFixture(d, "a 7,000-point filled polygon");
        const auto records = saveObjects(d);
        ASSERT_EQ(types(records), "2B 25 31 33 17");
        // The 7,000 points and the first one repeated make 7,001 nodes, or 84,016 bytes, which no
        // longer fits a 16-bit length. Only the count has to stay within its field.
        EXPECT_EQ(records.back().data.size(), 4u + 12u * 7001u);
        EXPECT_EQ(u16At(records.back().data, 2), 7001);
    }
    {
        Drawing d; // hollow over the count field: open pieces that still close the outline
        buildFixture(d, "a 40,000-point hollow polygon");
        const auto records = saveObjects(d);
        // Each piece reads back as a polyline and goes out as one: its pen
        // records, no brush.
        ASSERT_EQ(types(records), "2B 25 15 2B 25 15");
        EXPECT_EQ(u16At(records[2].data, 0), 0x8000);
        EXPECT_EQ(polylinePoints(records[2]).size(), 32767u);
        const Points last = polylinePoints(records[5]);
        // The closed outline has 40,001 points. The first piece takes indexes 0 to 32766 and the
        // second starts again at 32766, which leaves 40001 - 32766 = 7235.
        EXPECT_EQ(last.size(), 40001u - 32766u);
        EXPECT_EQ(last.front(), polylinePoints(records[2]).back()) << "pieces share their end points";
        // The last piece ends on the polygon's first point, so the outline is closed although
        // neither piece has the closed bit.
        EXPECT_EQ(last.back(), (std::pair<int, int>{0, 0}));
    }
    for (const char* name : {"a 40,000-point filled polygon", "a 40,000-point filled path figure"}) {
        SCOPED_TRACE(name);
        // Filled over the count field: one Compound Polygon of fill pieces
        // fanned from the first point, each closed by that point again, as
        // the filled path without a pen they read back as goes out; then
        // the pen and the outline as the polylines its pieces read back as.
        Drawing d;
        buildFixture(d, name);
        const auto records = saveObjects(d);
        ASSERT_EQ(types(records), "31 33 1A 17 17 2B 25 15 2B 25 15");
        EXPECT_EQ(records[2].extension, 2);
        EXPECT_EQ(records[2].data, (Bytes{0x00, 0x60}));
        EXPECT_EQ(u16At(records[3].data, 0), 0x2000);
        const Points first = anchors(records[3]), second = anchors(records[4]);
        // The limit of 32,767 includes the closing node, so this piece covers only 32,766 outline
        // points, indexes 0 to 32765.
        ASSERT_EQ(first.size(), 32767u);
        EXPECT_EQ(first.back(), first.front()) << "a straight piece is closed by its first point";
        // The first point comes first, then the outline from index 32765 to its end at 40000: 1 +
        // 7236 = 7237 nodes.
        ASSERT_EQ(second.size(), 1u + 40001u - 32765u);
        EXPECT_EQ(second.front(), first.front()) << "the second piece fans from the first point";
        EXPECT_EQ(second[1], first[first.size() - 2]) << "and goes on where the first stopped";
        EXPECT_EQ(second.back(), (std::pair<int, int>{0, 0}));
        EXPECT_EQ(u16At(records[7].data, 0), 0x8000);
        // The outline is split by the hollow polygon's rule and not where the fill pieces part.
        // The extra 1 is the point both Polylines share.
        EXPECT_EQ(polylinePoints(records[7]).size() + polylinePoints(records[10]).size(), 40001u + 1u);
    }
}

TEST(RecordLimits, CoordinatesBeyondSixteenBitsSwitchTheFileTo32Bits) {
    const struct {
        const char* name;
        uint8_t type;
        long x, y; // of the second point written
    } cases[] = {
        {"a line end at 40000", 0x15, 300, 40000},
        {"polyline point at -32769", 0x15, -32769, 5},
        {"rectangle corner at 1e9", 0x17, 1000000000, 0},
        {"polygon point at 32768", 0x17, 32768, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        buildFixture(d, c.name);
        // Called on the spot, so the file is saved, read and parsed while its temporary directory
        // exists and only the records are kept.
        const auto all = [&] {
            TempDir dir;
            EXPECT_EQ(save(d.get(), dir.file("wide.wpg")), FLT_SUCCESS);
            return parseRecords(wpgtest::readFileBytes(dir.file("wide.wpg")));
        }();
        ASSERT_GE(all.size(), 4u);
        // Eight coordinates grow from two bytes to four, 16 bytes more than the 23 of a 16-bit
        // file.
        ASSERT_EQ(all[0].data.size(), 39u) << "Start WPG with 32-bit viewport and image box";
        EXPECT_EQ(all[0].data[4], 1) << "32-bit precision";
        // The last record ends the file, so the shape is the one before it.
        const Record& shape = all[all.size() - 2];
        ASSERT_EQ(shape.type, c.type);
        // Skips the flags (2) and the count, which is also four bytes wide in a 32-bit file. A
        // Polyline then skips one point of 8 bytes, giving 14; a Polycurve skips a node of 24 and
        // the second node's incoming control of 8, giving 38.
        const size_t second = c.type == 0x15 ? 2 + 4 + 8 : 2 + 4 + 24 + 8; // second point or second anchor
        EXPECT_EQ(valueAt(shape.data, second, 4), c.x);
        EXPECT_EQ(valueAt(shape.data, second + 4, 4), c.y);
    }
}

TEST(RecordLimits, WhatNoFileHoldsIsRefusedInWords) {
    const struct {
        const char* name;
        // These drawings are built in place and not taken from the fixture table, because the
        // second conversion test walks that table and expects a whole file from each entry. The
        // lambdas capture nothing, so they convert to a plain function pointer.
        void (*build)(Drawing&);
        // Only part of the message needs to match. The number is the farthest reach, not a stored
        // value: the ellipse's centre 2e9 plus its radius 3e8 gives 2.3e+09.
        const char* words;
    } cases[] = {
        {"a coordinate beyond 32 bits",
         [](Drawing& d) {
             // A line that fits goes first, to show that the message counts objects from 1 and
             // names the second one.
             d.line(pt(0, 0), pt(10, 0), solidPen());
             d.line(pt(0, 0), pt(3e9, 0), solidPen());
         },
         "the drawing reaches 3e+09 at object 2 (a line), beyond the 32-bit coordinates of a WPG2 file"},
        {"an ellipse reaching beyond 32 bits",
         [](Drawing& d) { d.ellipse(pt(2e9, 0), 3e8, 10, solidPen(), solidBrush(0)); },
         "the drawing reaches 2.3e+09 at object 1 (an ellipse)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        c.build(d);
        // Apart from the error code, saveObjects checks that the refused save left no file behind.
        saveObjects(d, FLT_ERR_NOT_WRITABLE);
        EXPECT_NE(std::string(fltLastSaveFailure()).find(c.words), std::string::npos) << fltLastSaveFailure();
    }
    Drawing fine;
    buildFixture(fine, "a unit-long line");
    // Runs after the refused saves, so it shows that a successful save clears the words they left.
    saveObjects(fine);
    EXPECT_STREQ(fltLastSaveFailure(), "") << "a save that refuses nothing leaves no words";

    // The 16-bit extremes stay 16-bit, as long as the viewport (the
    // extent grown to whole units) fits too.
    Drawing edge;
    buildFixture(edge, "the 16-bit extremes");
    const auto records = saveObjects(edge);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(polylinePoints(records.back()), (Points{{-32768, 32766}, {0, 0}}));
}

} // namespace
