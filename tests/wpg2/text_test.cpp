// Text Line and Text Data records.
#include <gtest/gtest.h>

#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

// Text Data: 68 bytes, the face name in 16-bit units (terminated when
// shorter than 32), the height at 99 + 2n, the text from 104 + 2n.
Bytes textData(const Bytes& faceName, int16_t height, const Bytes& text, bool terminate = true) {
    ByteWriter w;
    // The filler is nonzero so that a field read from a wrong offset gives a visibly wrong value
    // instead of a harmless zero.
    w.fill(68, 0xAA);
    for (uint8_t c : faceName) w.u8(c).u8(0x00);
    const size_t n = faceName.size();
    if (terminate) w.u16(0);
    // Padding to a fixed offset puts the height in the same place with or without a terminator,
    // because n never counts it. The height ends at 101 + 2n, and three filler bytes lead to the
    // text.
    w.bytes.resize(99 + 2 * n, 0xAA);
    w.i16(height);
    w.bytes.resize(104 + 2 * n, 0xAA);
    w.raw(text);
    return w.bytes;
}

Bytes textLine(uint16_t flags, std::initializer_list<int32_t> position, uint8_t horizontal, uint8_t vertical,
               int bytes = 2, const Bytes& blocks = {}) {
    ByteWriter w;
    // The position sits between a leading word and the two alignment bytes. The prefix blocks go
    // before all of these, directly after the flags.
    w.u16(0xBBBB).raw(values(position, bytes)).u8(horizontal).u8(vertical).fill(4, 0xCC);
    return prefixed(flags, w.bytes, blocks);
}

Bytes fileWith(const Bytes& line, const Bytes& data, uint8_t precision = 0) {
    return wpg2File(
        [&](Wpg2Builder& b) {
            b.penForeColor(1, 2, 3).brushForeColor(4, 5, 6);
            // An empty line leaves the Text Line record out altogether, which lets a test load
            // Text Data on its own. When present it must come first, since the Text Data record
            // takes its position and alignment from it.
            if (!line.empty()) b.record(0x1C, line);
            b.record(0x0F, data);
        },
        precision);
}

Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Text, PositionScalesOnlyInThirtyTwoBitPrecision) {
    LoadedDrawing narrow(fileWith(textLine(0, {100, 200}, 0, 0), textData(ascii("Arial"), 500, ascii("Hi"))));
    ASSERT_EQ(narrow.result(), FLT_SUCCESS);
    const auto& t = narrow.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_EQ(t.position.x, 100);
    EXPECT_EQ(t.position.y, 200);
    EXPECT_EQ(t.alignment, 0);
    EXPECT_EQ(textOf(t.text), u"Hi");
    // The height is divided by 50 even in 16-bit precision, 500 giving 10, while the position
    // above stays as stored.
    EXPECT_DOUBLE_EQ(t.height, 10.0);
    EXPECT_EQ(t.pen.color, 0x030201u);
    EXPECT_EQ(t.brush.color, 0x060504u);
    EXPECT_EQ(t.font.size, static_cast<int32_t>(sizeof(VecFont)));
    EXPECT_EQ(textOf(t.font.lfFaceName), u"Arial");

    // In 32-bit precision the position is divided by 50 as well: 500 becomes 10 and -250 becomes
    // -5.
    LoadedDrawing wide(fileWith(textLine(0, {500, -250}, 0, 0, 4), textData({}, 50, ascii("x")), 1));
    ASSERT_EQ(wide.result(), FLT_SUCCESS);
    const auto& w = wide.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_DOUBLE_EQ(w.position.x, 10.0);
    EXPECT_DOUBLE_EQ(w.position.y, -5.0);
}

TEST(Text, AlignmentFlags) {
    struct Case {
        uint8_t horizontal, vertical;
        int32_t flags;
    };
    // Horizontal 2, 4 and 6 map to 2, 1 and 3; vertical 16 maps to 4, and 4, 8 or 12 to 8. Both
    // parts add up, so 2/16 gives 6. The last row sets the bits outside 0x06 and 0x1C, which must
    // be ignored.
    const Case cases[] = {{2, 0, 2}, {4, 0, 1},  {6, 0, 3}, {1, 0, 0}, {0, 16, 4}, {0, 4, 8},
                          {0, 8, 8}, {0, 12, 8}, {0, 1, 0}, {0, 2, 0}, {2, 16, 6}, {0xF9, 0xE3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.horizontal) << "/" << int(c.vertical));
        LoadedDrawing d(fileWith(textLine(0, {1, 2}, c.horizontal, c.vertical), textData({}, 50, ascii("a"))));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(d.as<VecText>(0, VEC_KIND_TEXT).alignment, c.flags);
    }
}

TEST(Text, LayoutFollowsTheFaceNameLength) {
    // Five name units: height at 109-110, text from 114.
    Bytes data = textData(ascii("Times"), -300, ascii("AB"));
    // 104 + 2 * 5 puts the text at 114, and its two characters end the record at 116.
    ASSERT_EQ(data.size(), 116u);
    LoadedDrawing five(fileWith(textLine(0, {0, 0}, 0, 0), data));
    ASSERT_EQ(five.result(), FLT_SUCCESS);
    const auto& t = five.as<VecText>(0, VEC_KIND_TEXT);
    // The height is signed, and its sign survives the scaling: -300 / 50 is -6.
    EXPECT_DOUBLE_EQ(t.height, -6.0);
    EXPECT_EQ(textOf(t.text), u"AB");

    LoadedDrawing empty(fileWith({}, textData({}, 100, ascii("C"))));
    ASSERT_EQ(empty.result(), FLT_SUCCESS);
    const auto& e = empty.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_DOUBLE_EQ(e.height, 2.0);
    EXPECT_EQ(textOf(e.text), u"C");
    EXPECT_EQ(e.font.lfFaceName[0], 0);
    // No Text Line before it: the zero-filled scratch.
    EXPECT_EQ(e.position.x, 0);
    EXPECT_EQ(e.position.y, 0);
    EXPECT_EQ(e.alignment, 0);

    // Exactly 104 + 2n bytes: an empty string.
    LoadedDrawing none(fileWith({}, textData(ascii("ab"), 100, {})));
    ASSERT_EQ(none.result(), FLT_SUCCESS);
    EXPECT_EQ(textOf(none.as<VecText>(0, VEC_KIND_TEXT).text), u"");
}

TEST(Text, CharactersOutsidePrintableAsciiBecomeSpaces) {
    // The bytes 0x09, 0xE9, 0x7F and 0x00 turn into one space each, so the length is kept and a
    // zero byte does not end the text. 0x7E is the last character kept as it is.
    LoadedDrawing d(fileWith({}, textData({}, 100, {0x41, 0x09, 0x62, 0xE9, 0x20, 0x7F, 0x7E, 0x00, 0x21})));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(textOf(d.as<VecText>(0, VEC_KIND_TEXT).text), u"A b   ~ !");
}

TEST(Text, FaceNameStaysTerminatedAndLatin1) {
    // 32 units and no terminator: the positions count all 32, the font keeps 31.
    const Bytes longName(32, 'N');
    // With n = 32 the height sits at 99 + 64 = 163 and the text at 168. Counting only the 31 units
    // that the font keeps would read both two bytes too early.
    LoadedDrawing full(fileWith({}, textData(longName, 150, ascii("z"), false)));
    ASSERT_EQ(full.result(), FLT_SUCCESS);
    const auto& f = full.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_EQ(textOf(f.font.lfFaceName), std::u16string(31, u'N'));
    EXPECT_EQ(f.font.lfFaceName[31], 0);
    EXPECT_DOUBLE_EQ(f.height, 3.0);
    EXPECT_EQ(textOf(f.text), u"z");

    // Unlike the text, the face name keeps bytes above 0x7E, each becoming the code point of the
    // same number, so 0x80 is U+0080.
    LoadedDrawing latin(fileWith({}, textData({'C', 0xE9, 0xFF, 0x80}, 100, ascii("q"))));
    ASSERT_EQ(latin.result(), FLT_SUCCESS);
    EXPECT_EQ(textOf(latin.as<VecText>(0, VEC_KIND_TEXT).font.lfFaceName), u"C\u00E9\u00FF\u0080");
}

// The Text Line's transform places the position in the file's units; in
// 32-bit precision the placed position is then scaled like any other.
TEST(Text, TransformPlacesThePosition) {
    ByteWriter blocks;
    blocks.u32(0x00020000u).u32(0x00030000u).raw(translation(1000, -10)); // scale 2 and 3
    // 0x000A announces the scale block (0x0008) and the translation (0x0002), stored in that
    // order. Scaling comes first: 100 * 2 + 1000 is 1200 and 200 * 3 - 10 is 590.
    LoadedDrawing d(fileWith(textLine(0x000A, {100, 200}, 0, 0, 2, blocks.bytes), textData({}, 50, ascii("t"))));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& t = d.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_DOUBLE_EQ(t.position.x, 1200.0);
    EXPECT_DOUBLE_EQ(t.position.y, 590.0);

    LoadedDrawing wide(
        fileWith(textLine(0x0002, {500, -250}, 0, 0, 4, translation(1000, 0)), textData({}, 50, ascii("x")), 1));
    ASSERT_EQ(wide.result(), FLT_SUCCESS);
    const auto& w = wide.as<VecText>(0, VEC_KIND_TEXT);
    // (500 + 1000) / 50 is 30. Dividing before the translation would give 1010.
    EXPECT_DOUBLE_EQ(w.position.x, 30.0);
    EXPECT_DOUBLE_EQ(w.position.y, -5.0);
}

TEST(Text, ShortRecordsAreRefused) {
    struct Case {
        const char* name;
        Bytes line;
        Bytes data;
    };
    // One byte short of 104 + 2 * 5 = 114, so the height is complete and just the start of the
    // text is out of reach.
    Bytes cut = textData(ascii("Arial"), 100, {});
    cut.pop_back();
    // In the two Text Line rows the Text Data is a valid 104 bytes with empty text, so the refusal
    // must come from the line record.
    const Case cases[] = {
        {"text data shorter than 104 + 2n", {}, cut},
        {"text data ending inside the face name", {}, Bytes(70, 0x41)},
        {"text data of 10 bytes", {}, Bytes(10, 0)},
        {"text line without its alignment", prefixed(0, values({0, 1, 2})), textData({}, 1, {})},
        {"text line shorter than its prefix", prefixed(0x0002, {}, {1, 2, 3, 4}), textData({}, 1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(fileWith(c.line, c.data));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
        EXPECT_EQ(d.count(), 0u);
    }
}

} // namespace
} // namespace wpgtest
