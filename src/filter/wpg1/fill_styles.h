// What WPG1's fill and line style numbers draw: the reader turns them into
// brushes and pens, the writer picks the number nearest a brush or pen.
#ifndef WPG_FILTER_WPG1_FILL_STYLES_H
#define WPG_FILTER_WPG1_FILL_STYLES_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg {

// Fill Attributes styles 0 and 255 are hollow, styles without a row below
// are solid.
constexpr uint8_t kWpg1FillHollow = 0;
constexpr uint8_t kWpg1FillSolid = 1;

struct HatchFill {
    uint8_t fillStyle;
    int32_t style;
    uint32_t color;
    int32_t lineSpacing;
    bool setsAngle;
    double lineAngle;
    bool crossed; // hatch and hatchAux the crossed pattern, else plain lines
};

// The fill styles WPG1 draws as lines; every other style is a plain fill.
inline constexpr HatchFill kHatchFills[] = {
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

constexpr const HatchFill* findHatchFill(uint8_t fillStyle) {
    for (const HatchFill& fill : kHatchFills)
        if (fill.fillStyle == fillStyle) return &fill;
    return nullptr;
}

// Pen style per WPG1 line style; -1 keeps the pen's style.
constexpr int32_t wpg1PenStyleFor(uint8_t lineStyle) {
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

// Sets `brush` as a Fill Attributes record of `fillStyle` and `color`
// (0x00BBGGRR) does: a hatched style makes it hatched, a plain style changes
// only its style and colour.
inline void applyWpg1FillStyle(VecBrush& brush, uint8_t fillStyle, uint32_t color) {
    if (const HatchFill* hatch = findHatchFill(fillStyle)) {
        brush.brushType = VEC_BRUSH_TYPE_HATCHED;
        brush.style = hatch->style;
        brush.color = hatch->color;
        brush.lineColor = color;
        brush.lineSpacing = hatch->lineSpacing;
        if (hatch->setsAngle) brush.lineAngle = hatch->lineAngle;
        // Each style is its own pattern: lines after a crosshatch are lines
        // again, not crossed ones.
        brush.hatch = hatch->crossed ? VEC_HATCH_CROSSED : 0;
        brush.hatchAux = hatch->crossed ? VEC_HATCH_CROSSED : 0;
        return;
    }
    // Plain fills leave brushType and the line fields alone: a hatched brush
    // stays hatched underneath a later solid or hollow fill.
    brush.style = (fillStyle == 0 || fillStyle == 255) ? VEC_BRUSH_HOLLOW : VEC_BRUSH_SOLID;
    brush.color = color;
}
} // namespace wpg

#endif
