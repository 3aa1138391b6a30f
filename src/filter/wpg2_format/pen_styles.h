// The standard WPG2 Pen Style numbers as on/off dash lengths. The reader
// turns a style into a VecPen's dashes with it and the writer maps dashes
// back to the nearest style, so both read the one table.
#ifndef WPG_FILTER_WPG2_FORMAT_PEN_STYLES_H
#define WPG_FILTER_WPG2_FORMAT_PEN_STYLES_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg {

// Lengths along the outline in drawing units (1/1200 inch), on and off in
// turn, repeated along the whole outline. They are not multiples of the pen
// width and are not scaled by the object's transform.
struct Wpg2PenStyle {
    uint8_t count; // 0 for style 0, solid
    uint16_t lengths[VEC_PEN_MAX_DASHES];
};

constexpr Wpg2PenStyle kWpg2PenStyles[] = {
    {0, {}}, // 0: solid
    {2, {218, 73}}, // 1
    {2, {145, 73}}, // 2
    {2, {73, 73}}, // 3
    {2, {36, 36}}, // 4
    {2, {18, 18}}, // 5
    {2, {18, 55}}, // 6
    {6, {18, 55, 18, 55, 18, 127}}, // 7
    {4, {164, 55, 18, 55}}, // 8: dash-dot, the one real pictures use most
    {6, {145, 36, 138, 36, 18, 36}}, // 9
    {6, {91, 55, 91, 55, 18, 55}}, // 10
    {8, {91, 36, 91, 36, 18, 36, 18, 36}}, // 11
    {4, {182, 73, 73, 73}}, // 12
    {6, {182, 36, 55, 36, 55, 36}}, // 13
    {6, {255, 73, 255, 73, 73, 73}}, // 14
    {8, {273, 36, 273, 36, 55, 36, 55, 36}}, // 15
};

constexpr int32_t kWpg2PenStyleCount = static_cast<int32_t>(sizeof kWpg2PenStyles / sizeof kWpg2PenStyles[0]);

// Every style has an even number of lengths (whole on/off pairs) that fit a
// VecPen.
constexpr bool penStylesWellFormed() {
    for (const Wpg2PenStyle& style : kWpg2PenStyles) {
        if (style.count % 2 != 0 || style.count > VEC_PEN_MAX_DASHES) return false;
        for (int32_t i = 0; i < style.count; ++i)
            if (style.lengths[i] == 0) return false;
    }
    return kWpg2PenStyles[0].count == 0;
}
static_assert(penStylesWellFormed(), "pen style table: whole on/off pairs, none empty, style 0 solid");
static_assert(kWpg2PenStyleCount == 16, "the standard pen styles are 0 to 15");

// Sets the pen's dashes from a Pen Style number; style 0 and numbers beyond
// the table draw solid.
inline void applyPenStyle(VecPen* pen, uint16_t style) {
    pen->dashCount = 0;
    for (float& d : pen->dash) d = 0.0f;
    if (style >= kWpg2PenStyleCount) return;
    const Wpg2PenStyle& s = kWpg2PenStyles[style];
    pen->dashCount = s.count;
    for (int32_t i = 0; i < s.count; ++i) pen->dash[i] = static_cast<float>(s.lengths[i]);
}

} // namespace wpg

#endif
