// The WPG2 record types: one row per type with its published name, the
// class byte the writer gives it, the fewest data bytes its reader takes,
// whether its data starts with an object prefix and the reader that handles
// it. The record loop dispatches through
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

// The class byte of a record header. Readers keep it and look at nothing
// in it; the writer gives the page set-up (Form Settings, Layer, the
// prologue's Brush Pattern) its own class as real pictures do.
enum class Wpg2RecordClass : uint8_t {
    Setup = 0x03,
    Drawing = 0x04,
};

struct Wpg2RecordKind {
    uint8_t type;
    Wpg2RecordClass recordClass; // as the writer emits the type
    const char* name; // published name; empty for a type without one
    uint16_t minLength; // fewest data bytes the reader takes
    bool objectPrefix; // the data starts with the object flags and their blocks
    Wpg2Reader reader;
};

// The types this reader knows, in ascending order; every other type is
// skipped and unnamed.
inline constexpr Wpg2RecordKind kWpg2Records[] = {
    {kWpg2StartWpg, Wpg2RecordClass::Drawing, "Start WPG", 5, false, Wpg2Reader::StartWpg},
    {kWpg2EndWpg, Wpg2RecordClass::Drawing, "End WPG", 0, false, Wpg2Reader::EndWpg},
    {kWpg2FormSettings, Wpg2RecordClass::Setup, "Form Settings", 0, false, Wpg2Reader::FormSettings},
    {kWpg2Layer, Wpg2RecordClass::Setup, "Layer", 6, false, Wpg2Reader::Layer},
    {kWpg2ColorPalette, Wpg2RecordClass::Drawing, "Color Palette", 4, false, Wpg2Reader::ColorPalette},
    {kWpg2BitmapData, Wpg2RecordClass::Drawing, "Bitmap Data", 6, false, Wpg2Reader::BitmapData},
    {kWpg2TextData, Wpg2RecordClass::Drawing, "Text Data", 104, false, Wpg2Reader::TextData},
    {kWpg2Polyline, Wpg2RecordClass::Drawing, "Polyline", 2, true, Wpg2Reader::Polyline},
    {kWpg2Polyspline, Wpg2RecordClass::Drawing, "Polyspline", 2, true, Wpg2Reader::Polycurve},
    {kWpg2Polycurve, Wpg2RecordClass::Drawing, "Polycurve", 2, true, Wpg2Reader::Polycurve},
    {kWpg2Rectangle, Wpg2RecordClass::Drawing, "Rectangle", 2, true, Wpg2Reader::Rectangle},
    {kWpg2Arc, Wpg2RecordClass::Drawing, "Arc", 2, true, Wpg2Reader::Arc},
    {kWpg2CompoundPolygon, Wpg2RecordClass::Drawing, "Compound Polygon", 2, true, Wpg2Reader::CompoundPolygon},
    {kWpg2Bitmap, Wpg2RecordClass::Drawing, "Bitmap", 2, true, Wpg2Reader::Bitmap},
    {kWpg2TextLine, Wpg2RecordClass::Drawing, "Text Line", 2, true, Wpg2Reader::TextLine},
    // Its children hold their final coordinates, so the group's own
    // placement must not reach them.
    {kWpg2Group, Wpg2RecordClass::Drawing, "Group", 0, false, Wpg2Reader::Group},
    {kWpg2PenForeColor, Wpg2RecordClass::Drawing, "Pen Fore Color", 3, false, Wpg2Reader::PenForeColor},
    {kWpg2PenStyle, Wpg2RecordClass::Drawing, "Pen Style", 2, false, Wpg2Reader::PenStyle},
    {kWpg2PenSize, Wpg2RecordClass::Drawing, "Pen Size", 4, false, Wpg2Reader::PenSize},
    {kWpg2LineCap, Wpg2RecordClass::Drawing, "Line Cap", 1, false, Wpg2Reader::LineCap},
    {kWpg2LineJoin, Wpg2RecordClass::Drawing, "Line Join", 1, false, Wpg2Reader::LineJoin},
    {kWpg2BrushGradient, Wpg2RecordClass::Drawing, "Brush Gradient", 8, false, Wpg2Reader::Brush},
    {kWpg2BrushForeColor, Wpg2RecordClass::Drawing, "Brush Fore Color", 4, false, Wpg2Reader::Brush},
    {kWpg2BrushBackColor, Wpg2RecordClass::Drawing, "Brush Back Color", 3, false, Wpg2Reader::Brush},
    {kWpg2BrushPattern, Wpg2RecordClass::Drawing, "Brush Pattern", 0, false, Wpg2Reader::Brush},
    {kWpg2HorizontalLine, Wpg2RecordClass::Drawing, "Horizontal Line", 6, false, Wpg2Reader::AxisLine},
    {kWpg2VerticalLine, Wpg2RecordClass::Drawing, "Vertical Line", 6, false, Wpg2Reader::AxisLine},
};

constexpr int32_t kWpg2KnownTypes = static_cast<int32_t>(sizeof kWpg2Records / sizeof kWpg2Records[0]);

constexpr bool wpg2TableIsAscending() {
    for (int32_t i = 1; i < kWpg2KnownTypes; ++i)
        if (kWpg2Records[i - 1].type >= kWpg2Records[i].type) return false;
    return true;
}
static_assert(wpg2TableIsAscending(), "kWpg2Records must list each type once, in ascending order");

// The row every type not listed shares: skipped, unnamed.
inline constexpr Wpg2RecordKind kWpg2UnlistedRecord{0xFF, Wpg2RecordClass::Drawing, "", 0, false, Wpg2Reader::Skipped};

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
