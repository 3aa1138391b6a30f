// WPG1 record loop: the layer, dispatch, the end of the record stream, and
// the attribute records with the colour table.
#include <gtest/gtest.h>

#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

TEST(Wpg1Stream, HeaderAloneGivesTheDefaultLayerAndNoObjects) {
    // No Start WPG record is added either: a file that ends right after its header is a valid,
    // empty drawing.
    Loaded loaded(Wpg1Builder().finish());
    EXPECT_EQ(loaded.result, FLT_SUCCESS);
    EXPECT_TRUE(loaded.objects.empty());
    ASSERT_EQ(vecLayerCount(&loaded.drawing), 1);
    VecLayerDesc desc;
    ASSERT_EQ(vecGetLayerDesc(&loaded.drawing, 0, &desc), FLT_SUCCESS);
    std::u16string name;
    // The name ends at its first zero unit, or at the end of the field if there is none.
    for (uint16_t c : desc.name) {
        if (!c) break;
        name.push_back(static_cast<char16_t>(c));
    }
    EXPECT_EQ(name, u"Default Layer");
    EXPECT_EQ(desc.visible, 1);
    EXPECT_EQ(desc.locked, 0);
}

// One whole file with the result and the number of objects its load must give. The count matters
// beside FLT_SUCCESS, because a load that stops early at stray data also succeeds.
struct StreamCase {
    const char* name;
    Bytes file;
    int32_t result;
    size_t objects;
};

// Writes the length bytes as given, so that a record can claim a length its data does not have.
Bytes withLength(uint8_t type, const Bytes& length, const Bytes& data) { return Bytes{type} + length + data; }

// End WPG changes how the same bytes are judged. Before it, type 0 or a record cut short in its
// type or length is an error; after it, anything but a proper Start WPG record ends the load with
// success, and what was read so far is kept. A file that stops exactly between two records needs
// no End WPG.
TEST(Wpg1Stream, EndConditionsAndDispatch) {
    // A record past the end of the file fails only if its type is handled: type 0x03 with 0x40
    // claimed bytes ends the load quietly, while type 0x05 with 8 claimed and two present is a
    // read error. The 300 bytes of 0x05 in type 0x25 would look like line records if the loop did
    // not skip them by length.
    const StreamCase cases[] = {
        {"records after End WPG are not read",
         Wpg1Builder().start().record(0x05, kLine).end().record(0x05, kLine).finish(), FLT_SUCCESS, 1},
        {"End then Start WPG goes on",
         Wpg1Builder().start().record(0x05, kLine).end().start().record(0x05, kLine).end().finish(), FLT_SUCCESS, 2},
        {"zero padding after End WPG", Wpg1Builder().start().record(0x05, kLine).end().raw(Bytes(64, 0)).finish(),
         FLT_SUCCESS, 1},
        {"a lone 0x0F with a short length after End WPG is stray data",
         Wpg1Builder().start().record(0x05, kLine).end().raw({0x0F, 0x02, 0x00, 0x00}).finish(), FLT_SUCCESS, 1},
        {"a 0x0F of length 6 whose data the file does not hold",
         Wpg1Builder().start().record(0x05, kLine).end().raw({0x0F, 0x06, 0x01, 0x00}).finish(), FLT_SUCCESS, 1},
        {"stray bytes after End WPG", Wpg1Builder().start().end().raw({0x37, 0xFF, 0xFF, 0x7F, 0x05}).finish(),
         FLT_SUCCESS, 0},
        {"type 0 before End WPG", Wpg1Builder().start().raw({0x00, 0x00}).end().finish(), FLT_ERR_FILE_FORMAT, 0},
        {"file ends after a type byte", Wpg1Builder().start().raw({0x05}).finish(), FLT_ERR_FILE_READ, 0},
        {"file ends inside a length", Wpg1Builder().start().raw({0x05, 0xFF, 0x08}).finish(), FLT_ERR_FILE_READ, 0},
        {"file ends exactly after a record", Wpg1Builder().start().record(0x05, kLine).finish(), FLT_SUCCESS, 1},
        {"skipped record running past the end",
         Wpg1Builder().start().record(0x05, kLine).raw({0x03, 0x40, 0x01}).finish(), FLT_SUCCESS, 1},
        {"handled record running past the end", Wpg1Builder().start().raw({0x05, 0x08, 0x0A, 0x00}).finish(),
         FLT_ERR_FILE_READ, 0},
        {"huge length over few bytes",
         Wpg1Builder().start().raw(withLength(0x05, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kLine)).finish(), FLT_ERR_FILE_READ,
         0},
        {"Start WPG of length 5", Wpg1Builder().record(0x0F, Bytes(5, 0)).finish(), FLT_ERR_FILE_FORMAT, 0},
        {"Start WPG of length 7", Wpg1Builder().record(0x0F, Bytes(7, 0)).finish(), FLT_ERR_FILE_FORMAT, 0},
        {"types above 0x1B are skipped by their length",
         Wpg1Builder()
             .start()
             .record(0x1C, {1, 2, 3})
             .record(0x25, Bytes(300, 0x05))
             .record(0xFF, {0})
             .record(0x05, kLine)
             .end()
             .finish(),
         FLT_SUCCESS, 1},
        {"skipped types below 0x1C",
         Wpg1Builder()
             .start()
             .record(0x03, {5})
             .record(0x0A, {5})
             .record(0x11, {5})
             .record(0x12, {5})
             .record(0x15, {5})
             .record(0x18, {5})
             .record(0x1A, {5})
             .record(0x1B, {5})
             .record(0x05, kLine)
             .end()
             .finish(),
         FLT_SUCCESS, 1},
        {"skipped record in the 5-byte length form",
         Wpg1Builder().start().record(0x1B, Bytes(70000, 0)).record(0x05, kLine).end().finish(), FLT_SUCCESS, 1},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(c.file);
        EXPECT_EQ(loaded.result, c.result);
        // Checked for failing loads too, which must leave no objects in these cases.
        EXPECT_EQ(loaded.objects.size(), c.objects);
    }
}

// ---- Colours ---------------------------------------------------------------

// The pen colour a Line Attributes record with this colour index gives.
uint32_t penColorFor(Wpg1Builder builder, uint8_t index) {
    // The builder is a by-value parameter, so these records go into a copy and a caller can ask
    // one builder for several indexes. They come after any Color Map in it, because the pen takes
    // its colour when the attributes record is read.
    Loaded loaded(builder.record(0x02, lineAttributes(1, index)).record(0x05, kLine).finish());
    EXPECT_EQ(loaded.result, FLT_SUCCESS);
    return loaded.as<VecLine>(0, VEC_KIND_LINE).pen.color;
}

TEST(Wpg1Colors, DefaultTableIsTheVgaPaletteWithBlueInTheThirdByte) {
    // Written out by hand from the display's default palette: the sixteen
    // display colours, the grey ramp, each of the nine hue runs at its
    // first, a middle and its last hue, and the black tail.
    const struct {
        uint8_t index;
        uint32_t rgb; // 0xRRGGBB
    } cases[] = {
        {0, 0x000000},   {1, 0x0000AA},   {2, 0x00AA00},   {3, 0x00AAAA},   {4, 0xAA0000},   {5, 0xAA00AA},
        {6, 0xAA5500},   {7, 0xAAAAAA},   {8, 0x555555},   {9, 0x5555FF},   {10, 0x55FF55},  {11, 0x55FFFF},
        {12, 0xFF5555},  {13, 0xFF55FF},  {14, 0xFFFF55},  {15, 0xFFFFFF},  {16, 0x000000},  {17, 0x141414},
        {18, 0x202020},  {19, 0x2C2C2C},  {20, 0x383838},  {21, 0x454545},  {22, 0x515151},  {23, 0x616161},
        {24, 0x717171},  {25, 0x828282},  {26, 0x929292},  {27, 0xA2A2A2},  {28, 0xB6B6B6},  {29, 0xCBCBCB},
        {30, 0xE3E3E3},  {31, 0xFFFFFF},  {32, 0x0000FF},  {36, 0xFF00FF},  {40, 0xFF0000},  {44, 0xFFFF00},
        {48, 0x00FF00},  {52, 0x00FFFF},  {55, 0x0041FF},  {56, 0x7D7DFF},  {64, 0xFF7D7D},  {65, 0xFF9E7D},
        {68, 0xFFFF7D},  {79, 0x7D9EFF},  {80, 0xB6B6FF},  {84, 0xFFB6FF},  {103, 0xB6C7FF}, {104, 0x000071},
        {112, 0x710000}, {127, 0x001C71}, {128, 0x383871}, {136, 0x713838}, {151, 0x384571}, {152, 0x515171},
        {160, 0x715151}, {175, 0x515971}, {176, 0x000041}, {184, 0x410000}, {199, 0x001041}, {200, 0x202041},
        {208, 0x412020}, {223, 0x202841}, {224, 0x2C2C41}, {240, 0x2C412C}, {247, 0x2C3041}, {248, 0x000000},
        {255, 0x000000},
    };
    for (auto c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        // Swaps the outer bytes, as the pen holds 0x00BBGGRR. Entry 6, 0xAA5500, becomes 0x0055AA:
        // the blue 0x00 moves up, the green 0x55 stays and the red 0xAA moves down.
        const uint32_t bgr = ((c.rgb & 0xFF) << 16) | (c.rgb & 0xFF00) | (c.rgb >> 16);
        // A fresh file for each index, with no Color Map, so the pen can only show the default
        // entry.
        EXPECT_EQ(penColorFor(Wpg1Builder().start(), c.index), bgr);
    }
}

TEST(Wpg1Colors, ColorMapReplacesTheEntriesItNames) {
    // Start index 0 and count 2 as little-endian words, then red and green as RGB triples.
    const Bytes twoEntries = {0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00};
    Wpg1Builder mapped = Wpg1Builder().start().record(0x0E, twoEntries);
    EXPECT_EQ(penColorFor(mapped, 0), 0x0000FFu);
    EXPECT_EQ(penColorFor(mapped, 1), 0x00FF00u);
    // Entry 2 is the first one after the map, so a map that wrote one entry too many would show
    // here.
    EXPECT_EQ(penColorFor(mapped, 2), 0x00AA00u) << "beyond the map: the default entry";
    EXPECT_EQ(penColorFor(mapped, 68), 0x7DFFFFu) << "beyond the map: the default entry";

    // A second map names entries from its start index and keeps the rest,
    // those of the first map included.
    const Bytes second = {0x05, 0x00, 0x01, 0x00, 0x10, 0x20, 0x30};
    // The second map has start index 5 and count 1, and its bytes 10 20 30 read back as 0x302010.
    Wpg1Builder twice = Wpg1Builder().start().record(0x0E, twoEntries).record(0x0E, second);
    EXPECT_EQ(penColorFor(twice, 5), 0x302010u);
    EXPECT_EQ(penColorFor(twice, 0), 0x0000FFu);
    // Entries 4 and 6 are the neighbours of the one replaced; both must still be the defaults, or
    // the start index is off by one.
    EXPECT_EQ(penColorFor(twice, 4), 0x0000AAu);
    EXPECT_EQ(penColorFor(twice, 6), 0x0055AAu);
}

TEST(Wpg1Colors, ColorMapEdgeCases) {
    // Fewer entries than the count: the ones without data keep their colour.
    Wpg1Builder shortData = Wpg1Builder().start().record(0x0E, {0, 0, 3, 0, 0x11, 0x22, 0x33, 0x44});
    EXPECT_EQ(penColorFor(shortData, 0), 0x332211u);
    // Only one byte, 0x44, is left for entry 1. A part of a triple is not applied, so the entry
    // stays the default blue and does not become a mix of old and new.
    EXPECT_EQ(penColorFor(shortData, 1), 0xAA0000u);
    EXPECT_EQ(penColorFor(shortData, 2), 0x00AA00u);
    // Count 0 changes nothing.
    Wpg1Builder empty = Wpg1Builder().start().record(0x0E, {0, 0, 0, 0});
    EXPECT_EQ(penColorFor(empty, 1), 0xAA0000u);
    EXPECT_EQ(penColorFor(empty, 15), 0xFFFFFFu);
    // The count is unsigned: 0x8000 entries are taken as far as the data goes.
    Wpg1Builder large = Wpg1Builder().start().record(0x0E, {0, 0, 0x00, 0x80, 0x01, 0x02, 0x03});
    // Read as a signed word, 0x8000 would be -32768 and no entry would be set; the one full triple
    // present must arrive.
    EXPECT_EQ(penColorFor(large, 0), 0x030201u);
    // Entries named past the table's 256 go nowhere; those inside are set.
    Wpg1Builder pastEnd = Wpg1Builder().start().record(0x0E, {0xFF, 0, 2, 0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(penColorFor(pastEnd, 255), 0x030201u);
    // The second triple is meant for entry 256. An index cut to eight bits would put it in entry
    // 0, which must stay black.
    EXPECT_EQ(penColorFor(pastEnd, 0), 0u);
    // A start index beyond the table changes nothing.
    Wpg1Builder farStart = Wpg1Builder().start().record(0x0E, {0x00, 0x01, 1, 0, 9, 9, 9});
    // The start index is 0x0100, or 256. Cut to eight bits it would be 0 and give 0x090909 here.
    EXPECT_EQ(penColorFor(farStart, 0), 0u);
    EXPECT_EQ(penColorFor(farStart, 255), 0u);
    // Colours already in the pen keep their value.
    Loaded kept(Wpg1Builder()
                    .start()
                    .record(0x02, lineAttributes(1, 4))
                    .record(0x0E, {4, 0, 1, 0, 0xFF, 0xFF, 0xFF})
                    .record(0x05, kLine)
                    .finish());
    // The pen holds a colour, not an index: entry 4 turns white after the attributes record, yet
    // the line is still drawn in the red that was looked up before.
    EXPECT_EQ(kept.as<VecLine>(0, VEC_KIND_LINE).pen.color, 0x0000AAu);
}

// A Color Map of 3 bytes cannot hold its start index and count. One of 4 bytes with count 0 is
// accepted in ColorMapEdgeCases, so the limit lies exactly between them.
TEST(Wpg1Attributes, RecordsShorterThanTheirFieldsAreRefused) {
    const struct {
        uint8_t type;
        size_t length;
    } cases[] = {{0x01, 1}, {0x02, 3}, {0x0E, 3}, {0x01, 0}};
    for (auto c : cases) {
        // The type is a uint8_t, which a stream would print as a character without the cast.
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " length " << c.length);
        Loaded loaded(Wpg1Builder().start().record(c.type, Bytes(c.length, 1)).record(0x05, kLine).finish());
        EXPECT_EQ(loaded.result, FLT_ERR_FILE_FORMAT);
        // The line record after the short one is intact but is not loaded, since the error ends
        // the load.
        EXPECT_TRUE(loaded.objects.empty());
    }
}

// ---- Pen and brush -----------------------------------------------------------

TEST(Wpg1Attributes, DefaultsAreASolidBlackPenAndBrush) {
    // No attributes record comes before the rectangle, so it shows the pen and brush that a load
    // starts with.
    Loaded loaded(Wpg1Builder().start().record(0x07, u16s({1, 2, 3, 4})).finish());
    const VecRectangle& r = loaded.as<VecRectangle>(0, VEC_KIND_RECTANGLE);
    EXPECT_EQ(r.pen.style, VEC_PEN_SOLID);
    EXPECT_EQ(r.pen.width, 0);
    // The height is 0 only until a Line Attributes record is read; LineStyles shows that such a
    // record sets it to 1.
    EXPECT_EQ(r.pen.height, 0);
    EXPECT_EQ(r.pen.color, 0u);
    EXPECT_EQ(r.brush.brushType, 0);
    EXPECT_EQ(r.brush.style, VEC_BRUSH_SOLID);
    EXPECT_EQ(r.brush.color, 0u);
}

// Several line styles share one pen style, for example 2, 7, 9 and 12 all give 1. Style 255 gives
// 3, which is what the first record left in the pen; a fallback to solid would give 0.
TEST(Wpg1Attributes, LineStyles) {
    const struct {
        uint8_t lineStyle;
        int32_t penStyle;
    } cases[] = {{0, 5},  {1, 0},  {13, 0}, {14, 0}, {2, 1},  {7, 1}, {9, 1}, {12, 1}, {3, 2},
                 {10, 2}, {11, 2}, {4, 3},  {8, 3},  {15, 3}, {6, 4}, {5, 3}, {16, 3}, {255, 3}};
    for (auto c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lineStyle));
        // Dash-dot first, so the styles that keep the pen's style show it.
        Loaded loaded(Wpg1Builder()
                          .start()
                          .record(0x02, lineAttributes(4, 0, 3))
                          .record(0x02, lineAttributes(c.lineStyle, 2, 700))
                          .record(0x05, kLine)
                          .finish());
        const VecLine& line = loaded.as<VecLine>(0, VEC_KIND_LINE);
        EXPECT_EQ(line.pen.style, c.penStyle);
        // The width is taken from the second record unscaled, and so is the colour: index 2 is
        // green, where the first record had index 0.
        EXPECT_EQ(line.pen.width, 700);
        EXPECT_EQ(line.pen.height, 1);
        EXPECT_EQ(line.pen.color, 0x00AA00u);
    }
}

// The brush expected after a single fill record with colour index 4 on the default brush. In the
// hatched rows, those with brushType 3, color is not the fill colour, which goes to the brush's
// lineColor instead.
struct FillCase {
    uint8_t fillStyle;
    int32_t brushType;
    int32_t style;
    uint32_t color;
    int32_t lineSpacing;
    double lineAngle;
};

// Applies the fill records in the order given, then adds a rectangle to carry the resulting brush.
// The order matters because a fill can leave fields of an earlier one in place. The brush is
// returned by value, as loaded is destroyed on return.
VecBrush brushAfter(std::initializer_list<Bytes> fills) {
    Wpg1Builder b;
    b.start();
    for (const Bytes& f : fills) b.record(0x01, f);
    Loaded loaded(b.record(0x07, u16s({1, 2, 3, 4})).finish());
    EXPECT_EQ(loaded.result, FLT_SUCCESS);
    return loaded.as<VecRectangle>(0, VEC_KIND_RECTANGLE).brush;
}

TEST(Wpg1Attributes, FillStyles) {
    const uint32_t c = 0x0000AA; // colour index 4
    const FillCase cases[] = {
        {0, 0, 1, c, 0, 0.0},     {1, 0, 0, c, 0, 0.0},     {2, 0, 0, c, 0, 0.0},     {5, 3, 4, 0, 10, 45.0},
        {6, 3, 4, 0, 20, 45.0},   {7, 3, 4, 0, 30, 45.0},   {8, 3, 4, 0, 20, 90.0},   {9, 3, 4, 0, 30, 90.0},
        {10, 3, 4, 0, 10, 0.0},   {11, 0, 0, c, 0, 0.0},    {18, 3, 4, 0, 20, 0.0},   {19, 3, 4, 0, 30, 0.0},
        {20, 3, 4, 0, 30, 0.0},   {21, 3, 1, 0, 20, 0.0},   {22, 3, 1, 0, 20, 0.0},   {23, 3, 1, 0, 30, 0.0},
        {24, 3, 4, 0, 10, -45.0}, {25, 3, 4, 0, 20, -45.0}, {26, 3, 4, 0, 30, -45.0}, {30, 0, 0, c, 0, 0.0},
        {31, 3, 4, 0, 30, 45.0},  {51, 3, 1, 2, 30, 90.0},  {52, 0, 0, c, 0, 0.0},    {254, 0, 0, c, 0, 0.0},
        {255, 0, 1, c, 0, 0.0},
    };
    for (const FillCase& f : cases) {
        SCOPED_TRACE(static_cast<int>(f.fillStyle));
        VecBrush brush = brushAfter({fillAttributes(f.fillStyle, 4)});
        EXPECT_EQ(brush.brushType, f.brushType);
        EXPECT_EQ(brush.style, f.style);
        EXPECT_EQ(brush.color, f.color);
        EXPECT_EQ(brush.lineSpacing, f.lineSpacing);
        EXPECT_EQ(brush.lineAngle, f.lineAngle);
        // Only a hatched fill sets the line colour; a plain one leaves the 0 of the default brush.
        EXPECT_EQ(brush.lineColor, f.brushType == 3 ? c : 0u);
        // Style 31 is the one crosshatch in the table. It sets both hatch fields to 20, although
        // its line spacing is 30.
        EXPECT_EQ(brush.hatch, f.fillStyle == 31 ? 20 : 0);
        EXPECT_EQ(brush.hatchAux, f.fillStyle == 31 ? 20 : 0);
    }
}

TEST(Wpg1Attributes, PlainFillsKeepTheHatchUnderneath) {
    // The second fill changes only style and color. Spacing 10 and the red line colour are still
    // those of style 5, and brushType stays 3, where the same fill on a default brush gives 0.
    VecBrush hollow = brushAfter({fillAttributes(5, 4), fillAttributes(0, 2)});
    EXPECT_EQ(hollow.brushType, 3);
    EXPECT_EQ(hollow.style, 1);
    EXPECT_EQ(hollow.color, 0x00AA00u);
    EXPECT_EQ(hollow.lineSpacing, 10);
    EXPECT_EQ(hollow.lineColor, 0x0000AAu);

    // 21 to 23 keep the angle an earlier hatch set.
    for (uint8_t style : {21, 22, 23}) {
        SCOPED_TRACE(static_cast<int>(style));
        // Style 24 sets -45 first. Each call loads a new file, so the next check starts from the
        // default angle 0 again.
        EXPECT_EQ(brushAfter({fillAttributes(24, 4), fillAttributes(style, 4)}).lineAngle, -45.0);
        EXPECT_EQ(brushAfter({fillAttributes(style, 4)}).lineAngle, 0.0);
    }
}

TEST(Wpg1Attributes, LinesAfterACrosshatchAreNotCrossed) {
    // Each hatched style is its own pattern: the crosshatch does not carry
    // over to the lines of a later style, while a plain fill keeps it
    // underneath.
    for (uint8_t style : {5, 10, 19, 25}) {
        SCOPED_TRACE(static_cast<int>(style));
        // Style 31 leaves 20 in both hatch fields, so a later line style has to clear them itself.
        const VecBrush lines = brushAfter({fillAttributes(31, 4), fillAttributes(style, 4)});
        EXPECT_EQ(lines.hatch, 0);
        EXPECT_EQ(lines.hatchAux, 0);
    }
    const VecBrush solid = brushAfter({fillAttributes(31, 4), fillAttributes(1, 4)});
    EXPECT_EQ(solid.hatch, 20);
    // The reverse order: the lines before it do not keep the crosshatch from being set.
    EXPECT_EQ(brushAfter({fillAttributes(19, 4), fillAttributes(31, 4)}).hatch, 20);
}

TEST(Wpg1Attributes, ObjectsKeepThePenTheyWereAddedWith) {
    // The attributes change between the two objects. If an object referred to the current pen
    // instead of holding its own values, the polyline would take on the dotted red pen of the
    // line.
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x02, lineAttributes(2, 1, 9))
                      .record(0x06, pointList({{1, 2}, {3, 4}}))
                      .record(0x02, lineAttributes(3, 4, 5))
                      .record(0x05, kLine)
                      .end()
                      .finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    const VecPolyline& polyline = loaded.as<VecPolyline>(0, VEC_KIND_POLYLINE);
    EXPECT_EQ(polyline.pen.style, VEC_PEN_DASH);
    // Width 9 is the first record's; the second one set 5 before the load ended.
    EXPECT_EQ(polyline.pen.width, 9);
    EXPECT_EQ(polyline.pen.color, 0xAA0000u);
    const VecLine& line = loaded.as<VecLine>(1, VEC_KIND_LINE);
    EXPECT_EQ(line.pen.style, VEC_PEN_DOT);
    EXPECT_EQ(line.pen.color, 0x0000AAu);
}

} // namespace
} // namespace wpg1test
