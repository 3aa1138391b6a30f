// Text Data records that hold a WordPerfect 6 text stream.
#include <gtest/gtest.h>

#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

// A variable-length function: group, subfunction, size of the whole, flags
// (bit 7 with prefix ids), the fixed part's size, the fixed part, the
// skippable rest, then the size and the group again.
Bytes wp6Function(uint8_t group, uint8_t subfunction, const Bytes& fixed, const Bytes& rest,
                  const std::vector<uint16_t>& prefixIds = {}) {
    const size_t ids = prefixIds.empty() ? 0 : 1 + 2 * prefixIds.size();
    const uint16_t size = static_cast<uint16_t>(5 + ids + 2 + fixed.size() + rest.size() + 3);
    ByteWriter w;
    w.u8(group).u8(subfunction).u16(size).u8(prefixIds.empty() ? 0x00 : 0x80);
    if (!prefixIds.empty()) {
        w.u8(static_cast<uint8_t>(prefixIds.size()));
        for (uint16_t id : prefixIds) w.u16(id);
    }
    w.u16(static_cast<uint16_t>(fixed.size())).raw(fixed).raw(rest).u16(size).u8(group);
    return w.bytes;
}

Bytes utf16(const std::string& s) {
    ByteWriter w;
    for (char c : s) w.u16(static_cast<uint8_t>(c));
    return w.bytes;
}

Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The font change of the real example: size 600 (3600ths of an inch, 12
// points) in its fixed part, the face "Helve-WP" in its skippable part.
Bytes fontChange() {
    ByteWriter rest;
    rest.u16(18).raw(utf16("Helve-WP")).u16(0);
    return wp6Function(0xD4, 0x1A, {0x58, 0x02, 0x00, 0x00, 0x00, 0x00, 0x58, 0x02}, rest.bytes, {3});
}

// The real picture's stream: functions that are skipped by their sizes, the
// font change, then the characters.
Bytes cityStream() {
    return wp6Function(0xD4, 0x1B, {0x01, 0x00}, {0x11, 0x22}) + fontChange() + wp6Function(0xE1, 0x00, {}, {0x05}) +
        wp6Function(0xD4, 0x18, {9, 9, 9}, {}) + ascii("City.gif");
}

Bytes textFile(const Bytes& data, uint16_t unitsPerInch = 1200) {
    Wpg2Builder b;
    ByteWriter start;
    start.u16(unitsPerInch).u16(unitsPerInch).u8(0).fill(16).u16(0);
    b.record(0x01, start.bytes, 0x03);
    b.formSettings();
    ByteWriter line;
    line.u16(0).u16(0).i16(300).i16(400).u8(0).u8(0).fill(4);
    b.record(0x1C, line.bytes, 0x04, 1);
    b.record(0x0F, data);
    b.endWpg();
    return b.finish();
}

TEST(Wp6Text, TheRealExampleReadsCityGif) {
    LoadedDrawing d(textFile(cityStream()));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    const auto& t = d.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_EQ(textOf(t.text), u"City.gif");
    EXPECT_EQ(textOf(t.font.lfFaceName), u"Helve-WP");
    EXPECT_DOUBLE_EQ(t.height, 200.0) << "600/3600 inch at 1200 units per inch";
    EXPECT_EQ(t.position.x, 300);
    EXPECT_EQ(t.position.y, 400);
    EXPECT_EQ(t.font.lfWeight, 0);
    EXPECT_EQ(t.font.lfItalic, 0);
}

TEST(Wp6Text, SizeFollowsTheDrawingUnits) {
    // The font size is 600/3600 inch; its height is that in the picture's
    // units. The filter's earlier writer declared 100 over 1200ths.
    const struct {
        uint16_t declared;
        double unitsPerInch;
    } cases[] = {{118, 118}, {1200, 1200}, {600, 600}, {100, 1200}, {0, 1200}};
    for (const auto& c : cases) {
        LoadedDrawing d(textFile(cityStream(), c.declared));
        ASSERT_EQ(d.result(), FLT_SUCCESS) << c.declared;
        EXPECT_NEAR(d.as<VecText>(0, VEC_KIND_TEXT).height, 600.0 * c.unitsPerInch / 3600, 1e-9) << c.declared;
    }
}

struct StreamCase {
    const char* name;
    Bytes stream;
    std::u16string text;
    int32_t weight;
    uint8_t italic;
};

TEST(Wp6Text, CharactersAndAttributes) {
    const Bytes font = fontChange();
    const StreamCase cases[] = {
        {"bold on before the text", font + Bytes{0xF2, 12, 0xF2} + ascii("Hi") + Bytes{0xF3, 12, 0xF3}, u"Hi", 700, 0},
        {"italic", font + Bytes{0xF2, 8, 0xF2} + ascii("Hi"), u"Hi", 0, 1},
        {"bold after the first character does not count", font + ascii("H") + Bytes{0xF2, 12, 0xF2} + ascii("i"), u"Hi",
         0, 0},
        {"spaces and hyphens",
         font + ascii("a") + Bytes{0x80} + ascii("b") + Bytes{0x81, 0x83} + ascii("c") + Bytes{0x84, 0xCC}, u"a b -c-",
         0, 0},
        {"control bytes and padding show nothing", font + ascii("H") + Bytes{0x01, 0x7F} + ascii("i") + Bytes{0, 0},
         u"Hi", 0, 0},
        {"a character of another set", font + Bytes{0xF0, 'A', 0, 0xF0, 0xF0, 'B', 1, 0xF0, 0xF1, 1, 2, 3, 0xF1}, u"A?",
         0, 0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(textFile(c.stream));
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        const auto& t = d.as<VecText>(0, VEC_KIND_TEXT);
        EXPECT_EQ(textOf(t.text), c.text);
        EXPECT_EQ(t.font.lfWeight, c.weight);
        EXPECT_EQ(t.font.lfItalic, c.italic);
    }
}

// A stream whose walk falls out of step is not taken for WordPerfect 6 text:
// the record is then read in the fixed layout, which these are too short
// for.
TEST(Wp6Text, StreamsOutOfStepAreNotWp6) {
    Bytes wrongSize = fontChange();
    wrongSize[wrongSize.size() - 3] ^= 1;
    Bytes wrongGroup = fontChange();
    wrongGroup.back() = 0xD5;
    const Bytes cases[] = {
        wrongSize + ascii("Hi"),
        wrongGroup + ascii("Hi"),
        fontChange() + Bytes{0xF5, 0, 0xF5}, // a fixed function of unknown length
        fontChange() + Bytes{0xF2, 12}, // cut short
        ascii("only characters, no function at all"),
    };
    for (const Bytes& data : cases) {
        LoadedDrawing d(textFile(data));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
        EXPECT_EQ(d.count(), 0u);
    }
}

} // namespace
} // namespace wpgtest
