// The WPG2 record types: one row per type with its published name, the
// fewest data bytes its reader takes, whether its data starts with an object
// prefix and the reader that handles it. The record loop dispatches through
// it, and `wpg dump --records` and the fuzz dictionary take their names and
// types from it.
#ifndef WPG_FILTER_WPG2_FORMAT_RECORD_TYPES_H
#define WPG_FILTER_WPG2_FORMAT_RECORD_TYPES_H

#include <cstdint>

#include "filter/wpg2_format/framing.h"

namespace wpg {

// Which handler of the record loop reads a type.
enum class Wpg2Reader : uint8_t {
    Skipped,
    StartWpg,
    EndWpg,
    FormSettings,
    Layer,
    ColorPalette,
    BitmapData,
    TextData,
    Polyline,
    Polycurve, // Polyspline too
    Rectangle,
    Arc,
    CompoundPolygon,
    Bitmap,
    TextLine,
    Group,
    PenForeColor,
    PenStyle,
    PenSize,
    LineCap,
    LineJoin,
    Brush, // Brush Fore Color, Back Color, Gradient and Pattern
    AxisLine, // Horizontal Line and Vertical Line
};

struct Wpg2RecordKind {
    uint8_t type;
    const char* name; // published name; empty for a type without one
    uint16_t minLength; // fewest data bytes the reader takes
    bool objectPrefix; // the data starts with the object flags and their blocks
    Wpg2Reader reader;
};

// The types this reader knows, in ascending order; every other type is
// skipped and unnamed.
inline constexpr Wpg2RecordKind kWpg2Records[] = {
    {kWpg2StartWpg, "Start WPG", 5, false, Wpg2Reader::StartWpg},
    {kWpg2EndWpg, "End WPG", 0, false, Wpg2Reader::EndWpg},
    {kWpg2FormSettings, "Form Settings", 0, false, Wpg2Reader::FormSettings},
    {kWpg2Layer, "Layer", 6, false, Wpg2Reader::Layer},
    {kWpg2ColorPalette, "Color Palette", 4, false, Wpg2Reader::ColorPalette},
    {kWpg2BitmapData, "Bitmap Data", 6, false, Wpg2Reader::BitmapData},
    {kWpg2TextData, "Text Data", 104, false, Wpg2Reader::TextData},
    {kWpg2Polyline, "Polyline", 2, true, Wpg2Reader::Polyline},
    {kWpg2Polyspline, "Polyspline", 2, true, Wpg2Reader::Polycurve},
    {kWpg2Polycurve, "Polycurve", 2, true, Wpg2Reader::Polycurve},
    {kWpg2Rectangle, "Rectangle", 2, true, Wpg2Reader::Rectangle},
    {kWpg2Arc, "Arc", 2, true, Wpg2Reader::Arc},
    {kWpg2CompoundPolygon, "Compound Polygon", 2, true, Wpg2Reader::CompoundPolygon},
    {kWpg2Bitmap, "Bitmap", 2, true, Wpg2Reader::Bitmap},
    {kWpg2TextLine, "Text Line", 2, true, Wpg2Reader::TextLine},
    // Its children hold their final coordinates, so the group's own
    // placement must not reach them.
    {kWpg2Group, "Group", 0, false, Wpg2Reader::Group},
    {kWpg2PenForeColor, "Pen Fore Color", 3, false, Wpg2Reader::PenForeColor},
    {kWpg2PenStyle, "Pen Style", 2, false, Wpg2Reader::PenStyle},
    {kWpg2PenSize, "Pen Size", 4, false, Wpg2Reader::PenSize},
    {kWpg2LineCap, "Line Cap", 1, false, Wpg2Reader::LineCap},
    {kWpg2LineJoin, "Line Join", 1, false, Wpg2Reader::LineJoin},
    {kWpg2BrushGradient, "Brush Gradient", 8, false, Wpg2Reader::Brush},
    {kWpg2BrushForeColor, "Brush Fore Color", 4, false, Wpg2Reader::Brush},
    {kWpg2BrushBackColor, "Brush Back Color", 3, false, Wpg2Reader::Brush},
    {kWpg2BrushPattern, "Brush Pattern", 0, false, Wpg2Reader::Brush},
    {kWpg2HorizontalLine, "Horizontal Line", 6, false, Wpg2Reader::AxisLine},
    {kWpg2VerticalLine, "Vertical Line", 6, false, Wpg2Reader::AxisLine},
};

constexpr int32_t kWpg2KnownTypes = static_cast<int32_t>(sizeof kWpg2Records / sizeof kWpg2Records[0]);

constexpr bool wpg2TableIsAscending() {
    for (int32_t i = 1; i < kWpg2KnownTypes; ++i)
        if (kWpg2Records[i - 1].type >= kWpg2Records[i].type) return false;
    return true;
}
static_assert(wpg2TableIsAscending(), "kWpg2Records must list each type once, in ascending order");

// The row every type not listed shares: skipped, unnamed.
inline constexpr Wpg2RecordKind kWpg2UnlistedRecord{0xFF, "", 0, false, Wpg2Reader::Skipped};

constexpr const Wpg2RecordKind& wpg2RecordKind(uint8_t type) {
    int32_t low = 0, high = kWpg2KnownTypes;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (kWpg2Records[middle].type < type) low = middle + 1;
        else high = middle;
    }
    return low < kWpg2KnownTypes && kWpg2Records[low].type == type ? kWpg2Records[low] : kWpg2UnlistedRecord;
}

} // namespace wpg

#endif
