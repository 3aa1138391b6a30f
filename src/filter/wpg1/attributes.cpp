// WPG1 attribute records: Fill Attributes, Line Attributes and Color Map.
#include <algorithm>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg1/wpg1_state.h"
#include "wpg/result.h"

namespace wpg {

namespace {

struct HatchFill {
    uint8_t fillStyle;
    int32_t style;
    uint32_t color;
    int32_t lineSpacing;
    bool setsAngle;
    double lineAngle;
    bool crossed; // sets hatch and hatchAux to the crossed pattern
};

// The fill styles WPG1 draws as lines; every other style is a plain fill.
constexpr HatchFill kHatchFills[] = {
    {5, VEC_BRUSH_HATCHED, 0, 10, true, 45.0, false},   {6, VEC_BRUSH_HATCHED, 0, 20, true, 45.0, false},
    {7, VEC_BRUSH_HATCHED, 0, 30, true, 45.0, false},   {8, VEC_BRUSH_HATCHED, 0, 20, true, 90.0, false},
    {9, VEC_BRUSH_HATCHED, 0, 30, true, 90.0, false},   {10, VEC_BRUSH_HATCHED, 0, 10, true, 0.0, false},
    {18, VEC_BRUSH_HATCHED, 0, 20, true, 0.0, false},   {19, VEC_BRUSH_HATCHED, 0, 30, true, 0.0, false},
    {20, VEC_BRUSH_HATCHED, 0, 30, true, 0.0, false},   {21, VEC_BRUSH_HOLLOW, 0, 20, false, 0.0, false},
    {22, VEC_BRUSH_HOLLOW, 0, 20, false, 0.0, false},   {23, VEC_BRUSH_HOLLOW, 0, 30, false, 0.0, false},
    {24, VEC_BRUSH_HATCHED, 0, 10, true, -45.0, false}, {25, VEC_BRUSH_HATCHED, 0, 20, true, -45.0, false},
    {26, VEC_BRUSH_HATCHED, 0, 30, true, -45.0, false}, {31, VEC_BRUSH_HATCHED, 0, 30, true, 45.0, true},
    {51, VEC_BRUSH_HOLLOW, 2, 30, true, 90.0, false},
};

const HatchFill* findHatchFill(uint8_t fillStyle) {
    for (const HatchFill& fill : kHatchFills)
        if (fill.fillStyle == fillStyle) return &fill;
    return nullptr;
}

void applyFillStyle(VecBrush& brush, uint8_t fillStyle, uint32_t color) {
    if (const HatchFill* hatch = findHatchFill(fillStyle)) {
        brush.brushType = VEC_BRUSH_TYPE_HATCHED;
        brush.style = hatch->style;
        brush.color = hatch->color;
        brush.lineColor = color;
        brush.lineSpacing = hatch->lineSpacing;
        if (hatch->setsAngle) brush.lineAngle = hatch->lineAngle;
        if (hatch->crossed) {
            brush.hatch = VEC_HATCH_CROSSED;
            brush.hatchAux = VEC_HATCH_CROSSED;
        }
        return;
    }
    // Plain fills leave brushType and the line fields alone: a hatched brush
    // stays hatched underneath a later solid or hollow fill.
    brush.style = (fillStyle == 0 || fillStyle == 255) ? VEC_BRUSH_HOLLOW : VEC_BRUSH_SOLID;
    brush.color = color;
}

// Pen style per WPG1 line style; -1 keeps the pen's style.
int32_t penStyleFor(uint8_t lineStyle) {
    switch (lineStyle) {
    case 0: return VEC_PEN_NONE;
    case 1:
    case 13:
    case 14: return VEC_PEN_SOLID;
    case 2:
    case 7:
    case 9:
    case 12: return VEC_PEN_DASH;
    case 3:
    case 10:
    case 11: return VEC_PEN_DOT;
    case 4:
    case 8:
    case 15: return VEC_PEN_DASH_DOT;
    case 6: return VEC_PEN_DASH_DOT_DOT;
    default: return -1;
    }
}

} // namespace

int32_t handleWpg1FillAttributes(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& record) {
        RecordCursor cursor(record.data, record.length);
        uint8_t fillStyle = cursor.u8();
        uint8_t colorIndex = cursor.u8();
        const int32_t result = cursor.result();
        if (result == FLT_SUCCESS) applyFillStyle(state.brush, fillStyle, lookupColor(state, colorIndex));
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
        if (result == FLT_SUCCESS) {
            state.pen.color = lookupColor(state, colorIndex);
            state.pen.width = width;
            state.pen.height = 1;
            int32_t style = penStyleFor(lineStyle);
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
        for (uint32_t index = start; index < end && cursor.has(3); ++index) {
            const uint8_t* rgb = cursor.bytes(3);
            uint8_t* entry = state.colors.data() + static_cast<size_t>(index) * 4;
            entry[0] = rgb[2];
            entry[1] = rgb[1];
            entry[2] = rgb[0];
        }
        state.colorMapSeen = true;
        return FLT_SUCCESS;
    });
}

} // namespace wpg
