// WPG1 attribute records: Fill Attributes, Line Attributes and Color Map.
#include <algorithm>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg1/fill_styles.h"
#include "filter/wpg1/wpg1_state.h"
#include "wpg/result.h"

namespace wpg {

// Both bytes are read before the result is checked, so a record too short for them leaves the
// brush as it was and returns the cursor's error. The colour index is looked up against the table
// as it stands at this record.
int32_t handleWpg1FillAttributes(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        uint8_t fillStyle = cursor.u8();
        uint8_t colorIndex = cursor.u8();
        const int32_t result = cursor.result();
        if (result == FLT_SUCCESS) applyWpg1FillStyle(state.brush, fillStyle, lookupColor(state, colorIndex));
        return result;
    });
}

int32_t handleWpg1LineAttributes(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        uint8_t lineStyle = cursor.u8();
        uint8_t colorIndex = cursor.u8();
        uint16_t width = cursor.u16();
        const int32_t result = cursor.result();
        // The pen changes only once all four bytes have been read; a short record leaves it
        // untouched.
        if (result == FLT_SUCCESS) {
            state.pen.color = lookupColor(state, colorIndex);
            state.pen.width = width;
            state.pen.height = 1;
            int32_t style = wpg1PenStyleFor(lineStyle);
            // A negative result means no pen style for this code: the earlier style stays, while
            // colour and width are still taken.
            if (style >= 0) state.pen.style = style;
        }
        return result;
    });
}

int32_t handleWpg1ColorMap(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        const uint16_t start = cursor.u16();
        const uint16_t count = cursor.u16();
        const int32_t result = cursor.result();
        if (result != FLT_SUCCESS) return result;
        // The record replaces the entries it names and holds colours for;
        // the others keep theirs, and names beyond the table go nowhere.
        const uint32_t end = std::min<uint32_t>(uint32_t{start} + count, kWpg1PaletteEntries);
        // Data that runs out ends the loop without an error: with 7 colour bytes, two entries are
        // set and the seventh byte is ignored.
        for (uint32_t index = start; index < end && cursor.has(3); ++index) {
            const uint8_t* rgb = cursor.bytes(3);
            uint8_t* entry = state.colors.data() + static_cast<size_t>(index) * 4;
            // The three bytes go in reversed, and the entry's fourth byte is left alone.
            entry[0] = rgb[2];
            entry[1] = rgb[1];
            entry[2] = rgb[0];
        }
        // Set even when no entry was replaced; from here on setBitmapColors gives two-colour
        // bitmaps this table instead of black on white.
        state.colorMapSeen = true;
        return FLT_SUCCESS;
    });
}

} // namespace wpg
