// WPG1 text records: the template an attributes record builds and the text
// objects that share it.
#include <gtest/gtest.h>

#include <vector>

#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

// Collects the string with its closing zero, so a comparison also checks the terminator. The test
// of p matters only for a null text pointer, which gives an empty vector and so differs from an
// empty string, {0}.
std::vector<uint16_t> units(const VecText& text) {
    std::vector<uint16_t> out;
    for (const uint16_t* p = text.text; p; ++p) {
        out.push_back(*p);
        if (!*p) break;
    }
    return out;
}

TEST(Wpg1Text, AttributesBuildTheTemplate) {
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0D, textAttributes(100, 240, 0x1950, 1, 2, 15, 90))
                      .record(0x0C, graphicsText(500, 600, "Hi"))
                      .end()
                      .finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 1u);
    const VecText& text = loaded.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_EQ(text.position.x, 500.0);
    EXPECT_EQ(text.position.y, 600.0);
    EXPECT_EQ(text.position.z, 0.0);
    EXPECT_EQ(units(text), (std::vector<uint16_t>{'H', 'i', 0}));
    EXPECT_EQ(text.font.lfWidth, 100);
    EXPECT_EQ(text.font.lfHeight, 240);
    // The typeface code reaches the font only as pitch and family, 0x1950 as 0x10; the face name
    // stays empty.
    EXPECT_EQ(text.font.lfPitchAndFamily, 0x10);
    EXPECT_EQ(text.font.size, 0);
    EXPECT_EQ(text.font.lfFaceName[0], 0);
    // Horizontal code 1 gives 2 and vertical code 2 gives 4; the alignment is the two joined, 2 |
    // 4 = 6.
    EXPECT_EQ(text.alignment, 6);
    // Colour index 15, looked up in the default table. The text's colour is held in its pen.
    EXPECT_EQ(text.pen.color, 0xFFFFFFu);
    EXPECT_EQ(text.pen.style, 0);
    EXPECT_EQ(text.pen.width, 0);
    // The record's 90 is stored times ten, in the tenths of a degree that the lf fields use, and
    // both angles get it.
    EXPECT_EQ(text.font.lfEscapement, 900);
    EXPECT_EQ(text.font.lfOrientation, 900);
    EXPECT_EQ(text.height, 0.0);
    EXPECT_EQ(text.secondDouble, 0.0);
}

TEST(Wpg1Text, PositionsAreSignedAsEveryCoordinate) {
    // 0xFFF1 is 15 units left of the origin, not 65,521 to its right.
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0D, textAttributes(1, 1, 0, 0, 0, 0, 0))
                      .record(0x0C, graphicsText(0xFFF1, 0x8000, "p"))
                      .finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 1u);
    EXPECT_EQ(loaded.as<VecText>(0, VEC_KIND_TEXT).position.x, -15.0);
    // 0x8000 is the lowest value a signed 16-bit coordinate can have.
    EXPECT_EQ(loaded.as<VecText>(0, VEC_KIND_TEXT).position.y, -32768.0);
}

TEST(Wpg1Text, CharactersAreCodeUnitsWithoutConversion) {
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0D, textAttributes(1, 1, 0, 0, 0, 0, 0))
                      .record(0x0C, graphicsText(1, 2, "\xE9\x7F\x01"))
                      .record(0x0C, graphicsText(3, 4, ""))
                      .finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 2u);
    // 0xE9 has its high bit set. Widened as a signed char it would become 0xFFE9, so this also
    // checks that the bytes are taken as unsigned.
    EXPECT_EQ(units(loaded.as<VecText>(0, VEC_KIND_TEXT)), (std::vector<uint16_t>{0xE9, 0x7F, 0x01, 0}));
    // An empty string still makes a text object, and its text is a lone terminator, not a null
    // pointer.
    EXPECT_EQ(units(loaded.as<VecText>(1, VEC_KIND_TEXT)), (std::vector<uint16_t>{0}));
}

// The steps depend on their order. Step 0 has no known horizontal value and reports -1, yet its
// vertical code 0 leaves 8 behind, which step 1 joins with its own 2 to make 10. Step 3 in the
// same way keeps the 1 that step 2 set.
TEST(Wpg1Text, TypefacesAndAlignmentCodes) {
    // Each step: horizontal code, vertical code, typeface -> alignment and
    // pitch-and-family. The alignment values carry over between records.
    const struct {
        uint8_t horizontal, vertical;
        uint16_t typeface;
        int32_t alignment;
        uint8_t pitch;
    } steps[] = {
        {3, 0, 0x0D50, -1, 0x00}, // horizontal still unknown
        {1, 9, 0x1150, 2 | 8, 0x21}, // code 9 keeps the baseline value
        {2, 4, 7, 1 | 0, 0x00},      {7, 3, 0x1950, 1 | 4, 0x10}, // code 7 keeps the horizontal value
        {0, 1, 0x1950, 0 | 8, 0x10},
    };
    // All steps go into one file, because the alignment values carry over only within a load.
    Wpg1Builder b;
    b.start();
    for (auto s : steps) {
        b.record(0x0D, textAttributes(10, 20, s.typeface, s.horizontal, s.vertical, 1, 0));
        b.record(0x0C, graphicsText(0, 0, "x"));
    }
    Loaded loaded(b.end().finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    // Each step adds exactly one text, so object i belongs to step i.
    ASSERT_EQ(loaded.objects.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const VecText& text = loaded.as<VecText>(i, VEC_KIND_TEXT);
        EXPECT_EQ(text.alignment, steps[i].alignment);
        EXPECT_EQ(text.font.lfPitchAndFamily, steps[i].pitch);
    }
}

TEST(Wpg1Text, VerticalCodeAloneLeavesAlignmentUnknown) {
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0D, textAttributes(10, 20, 0, 5, 2, 1, 0))
                      .record(0x0C, graphicsText(0, 0, "x"))
                      .finish());
    // Vertical code 2 alone would give 4, but while the horizontal value is unknown the whole
    // alignment is -1 and not a partial value.
    EXPECT_EQ(loaded.as<VecText>(0, VEC_KIND_TEXT).alignment, -1);
}

TEST(Wpg1Text, StringsAfterOneAttributesRecordShareIt) {
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0D, textAttributes(30, 40, 0x1150, 2, 4, 4, 45))
                      .record(0x0C, graphicsText(1, 2, "one"))
                      .record(0x02, lineAttributes(1, 2)) // the pen does not reach text
                      .record(0x0C, graphicsText(3, 4, "two"))
                      .finish());
    ASSERT_EQ(loaded.objects.size(), 2u);
    const VecText& a = loaded.as<VecText>(0, VEC_KIND_TEXT);
    const VecText& b = loaded.as<VecText>(1, VEC_KIND_TEXT);
    EXPECT_EQ(b.position.x, 3.0);
    EXPECT_EQ(units(b), (std::vector<uint16_t>{'t', 'w', 'o', 0}));
    // Both texts must agree in all that the attributes record sets; only position and string are
    // their own.
    for (const VecText* t : {&a, &b}) {
        EXPECT_EQ(t->font.lfWidth, 30);
        EXPECT_EQ(t->font.lfHeight, 40);
        EXPECT_EQ(t->font.lfPitchAndFamily, 0x21);
        EXPECT_EQ(t->alignment, 1 | 0);
        // Index 4 from the text attributes. The line attributes between the strings chose index 2,
        // green, which would show in the second text if the pens were shared.
        EXPECT_EQ(t->pen.color, 0x0000AAu);
        EXPECT_EQ(t->font.lfEscapement, 450);
    }
}

TEST(Wpg1Text, TextBeforeAnyAttributesUsesTheAllZeroTemplate) {
    Loaded loaded(Wpg1Builder().start().record(0x0C, graphicsText(7, 8, "ab")).finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    const VecText& text = loaded.as<VecText>(0, VEC_KIND_TEXT);
    EXPECT_EQ(text.position.x, 7.0);
    EXPECT_EQ(units(text), (std::vector<uint16_t>{'a', 'b', 0}));
    // All-zero fields do not mean alignment 0, because vertical code 0 stands for 8.
    EXPECT_EQ(text.alignment, 0 | 8); // horizontal code 0, vertical code 0
    EXPECT_EQ(text.font.lfHeight, 0);
    EXPECT_EQ(text.font.lfEscapement, 0);
    EXPECT_EQ(text.pen.color, 0u);
    // The header size must be filled in even though no attributes record built the template.
    EXPECT_EQ(text.header.size, static_cast<int32_t>(sizeof(VecText)));
}

TEST(Wpg1Text, TextBeforeAnyAttributesLeavesTheAlignmentValuesUnset) {
    // The text record borrows the all-zero template but is no attributes
    // record: a later attributes record whose horizontal code is outside the
    // table still finds the horizontal value unknown.
    Loaded loaded(Wpg1Builder()
                      .start()
                      .record(0x0C, graphicsText(1, 1, "a"))
                      .record(0x0D, textAttributes(10, 20, 0, 3, 0, 1, 0))
                      .record(0x0C, graphicsText(2, 2, "b"))
                      .finish());
    ASSERT_EQ(loaded.result, FLT_SUCCESS);
    ASSERT_EQ(loaded.objects.size(), 2u);
    EXPECT_EQ(loaded.as<VecText>(0, VEC_KIND_TEXT).alignment, 0 | 8);
    // Had the first text stored its horizontal 0, code 3 would keep it and the alignment would be
    // 0 | 8 = 8 here.
    EXPECT_EQ(loaded.as<VecText>(1, VEC_KIND_TEXT).alignment, -1);
}

TEST(Wpg1Text, ShortRecordsAreRefused) {
    Bytes attributes = textAttributes(1, 1, 0, 0, 0, 0, 0);
    // A full attributes record has 22 bytes, so this is the longest one that is too short.
    attributes.pop_back();
    Bytes text = graphicsText(1, 2, "abc");
    // Two of the three characters are left.
    text.pop_back();
    const struct {
        const char* name;
        uint8_t type;
        Bytes data;
    } cases[] = {
        {"attributes of 21 bytes", 0x0D, attributes},
        {"text missing a character", 0x0C, text},
        {"text without its position", 0x0C, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded(Wpg1Builder().start().record(c.type, c.data).finish());
        // The records end within the file, so they are a format error; FLT_ERR_FILE_READ is for
        // data that the file does not hold.
        EXPECT_EQ(loaded.result, FLT_ERR_FILE_FORMAT);
        EXPECT_TRUE(loaded.objects.empty());
    }
}

} // namespace
} // namespace wpg1test
