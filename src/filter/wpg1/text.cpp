// WPG1 text: Graphics Text Attributes builds the text template that every
// following Graphics Text record places with its own position and string.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg1/wpg1_state.h"
#include "wpg/result.h"

namespace wpg {

namespace {

uint8_t pitchAndFamilyFor(uint16_t typeface) {
    for (const Wpg1Typeface& t : kWpg1Typefaces)
        if (t.code == typeface) return t.pitchAndFamily;
    return 0;
}

// Codes outside the tables keep the value an earlier record set.
template <size_t N>
void updateAlignment(int32_t& value, uint8_t code, const Wpg1AlignmentCode (&codes)[N]) {
    for (const Wpg1AlignmentCode& c : codes)
        if (c.code == code) value = c.alignment;
}

// Rebuilds the whole template from an attributes record's data, which the
// caller has checked to hold kWpg1TextAttributesLength bytes. The alignment
// values are updated in place: the run's own for a real attributes record.
void buildTemplate(Wpg1State& state, RecordCursor cursor, int32_t& horizontalAlign, int32_t& verticalAlign) {
    VecText& text = state.textTemplate;
    std::memset(&text, 0, sizeof(text));
    vecInitObject(&text, VEC_KIND_TEXT);
    text.header.size = static_cast<int32_t>(sizeof(VecText));
    text.header.kind = VEC_KIND_TEXT;
    text.height = 0.0;
    text.secondDouble = 0.0;

    uint16_t width = cursor.u16();
    uint16_t height = cursor.u16();
    cursor.skip(10);
    uint16_t typeface = cursor.u16();
    cursor.skip(1);
    uint8_t horizontal = cursor.u8();
    uint8_t vertical = cursor.u8();
    uint8_t colorIndex = cursor.u8();
    uint16_t angle = cursor.u16();

    text.font.size = 0;
    text.font.lfWidth = width;
    text.font.lfHeight = height;
    text.font.lfPitchAndFamily = pitchAndFamilyFor(typeface);
    updateAlignment(horizontalAlign, horizontal, kWpg1HorizontalCodes);
    updateAlignment(verticalAlign, vertical, kWpg1VerticalCodes);
    text.pen.size = static_cast<int32_t>(sizeof(VecPen));
    text.pen.color = lookupColor(state, colorIndex);
    // Either value still unknown (-1) leaves every bit set.
    text.alignment = verticalAlign | horizontalAlign;
    text.font.lfEscapement = static_cast<int32_t>(angle) * 10;
    text.font.lfOrientation = text.font.lfEscapement;
    state.templateBuilt = true;
}

} // namespace

int32_t handleWpg1TextAttributes(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        if (!cursor.has(kWpg1TextAttributesLength)) return FLT_ERR_FILE_FORMAT;
        buildTemplate(state, cursor, state.horizontalAlign, state.verticalAlign);
        return FLT_SUCCESS;
    });
}

int32_t handleWpg1Text(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        uint16_t count = cursor.u16();
        // Signed, as every WPG1 coordinate: text left of or below the origin
        // stays there.
        const int16_t x = cursor.i16();
        const int16_t y = cursor.i16();
        const uint8_t* characters = cursor.bytes(count);
        if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
        uint16_t* string = static_cast<uint16_t*>(FLT_ALLOC(static_cast<int32_t>(count) + 1, 2));
        if (!string) return FLT_ERR_NO_MEMORY;
        // Text before any attributes record looks as an all-zero one makes it;
        // being no attributes record, it leaves the run's alignment values alone.
        if (!state.templateBuilt) {
            uint8_t zeros[kWpg1TextAttributesLength] = {};
            int32_t horizontalAlign = state.horizontalAlign;
            int32_t verticalAlign = state.verticalAlign;
            buildTemplate(state, RecordCursor(zeros, kWpg1TextAttributesLength), horizontalAlign, verticalAlign);
        }
        // One byte per character, no code page: the byte value is the code unit.
        for (uint32_t k = 0; k < count; ++k) string[k] = characters[k];
        string[count] = 0;

        VecText& text = state.textTemplate;
        text.position.x = x;
        text.position.y = y;
        text.position.z = 0.0;
        text.text = string;
        const int32_t result = vecAddObject(state.drawing, 0, VEC_KIND_TEXT, &text, nullptr);
        FLT_FREE(string);
        text.text = nullptr;
        if (result != FLT_SUCCESS) return result;
        vecFreeObject(VEC_KIND_TEXT, &text);
        return FLT_SUCCESS;
    });
}

} // namespace wpg
