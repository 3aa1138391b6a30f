// The WPG1 record types: one row per type with its published name, the
// fewest data bytes its reader takes and the reader that handles it. The
// record loop dispatches through it, the raster-only scan classifies by it,
// and `wpg dump --records` and the fuzz dictionary take their names and
// types from it.
#ifndef WPG_FILTER_WPG1_RECORDS_H
#define WPG_FILTER_WPG1_RECORDS_H

#include <cstdint>

namespace wpg {

constexpr int32_t kWpg1HeaderSize = 16;
// Every WPG1 coordinate and length, Start WPG's page included, is in
// 1200ths of an inch; the file cannot say otherwise.
constexpr double kWpg1UnitsPerInch = 1200.0;

// WPG1 record types by their published names.
enum Wpg1RecordType : uint8_t {
    kWpg1FillAttributes = 0x01,
    kWpg1LineAttributes = 0x02,
    kWpg1Polymarker = 0x04,
    kWpg1Line = 0x05,
    kWpg1Polyline = 0x06,
    kWpg1Rectangle = 0x07,
    kWpg1Polygon = 0x08,
    kWpg1Ellipse = 0x09,
    kWpg1Bitmap1 = 0x0B,
    kWpg1GraphicsText = 0x0C,
    kWpg1GraphicsTextAttributes = 0x0D,
    kWpg1ColorMap = 0x0E,
    kWpg1StartWpg = 0x0F,
    kWpg1EndWpg = 0x10,
    kWpg1CurvedPolyline = 0x13,
    kWpg1Bitmap2 = 0x14,
    kWpg1ClosedBezierFigure = 0x1F,
};

// Which handler of the record loop reads a type.
enum class Wpg1Reader : uint8_t {
    Refused, // type 0: zero padding or a damaged file
    Skipped,
    StartWpg,
    FillAttributes,
    LineAttributes,
    ColorMap,
    Line,
    Polyline,
    Rectangle,
    Polygon, // Polymarker too
    Ellipse,
    CurvedPolyline,
    ClosedBezierFigure,
    GraphicsText,
    GraphicsTextAttributes,
    Bitmap1,
    Bitmap2,
};

struct Wpg1RecordKind {
    uint8_t type;
    const char* name; // published name; empty for a type without one
    uint16_t minLength; // fewest data bytes the reader takes
    bool exactLength; // the reader takes exactly minLength bytes, no more
    bool drawing; // draws something: a file without any is raster-only or empty
    Wpg1Reader reader;
};

// Every type from 0 to 0x1F; types beyond are skipped and unnamed.
inline constexpr Wpg1RecordKind kWpg1Records[] = {
    {0x00, "", 0, false, false, Wpg1Reader::Refused},
    {0x01, "Fill Attributes", 2, false, false, Wpg1Reader::FillAttributes},
    {0x02, "Line Attributes", 4, false, false, Wpg1Reader::LineAttributes},
    {0x03, "", 0, false, false, Wpg1Reader::Skipped},
    {0x04, "Polymarker", 2, false, true, Wpg1Reader::Polygon},
    {0x05, "Line", 8, false, true, Wpg1Reader::Line},
    {0x06, "Polyline", 2, false, true, Wpg1Reader::Polyline},
    {0x07, "Rectangle", 8, false, true, Wpg1Reader::Rectangle},
    {0x08, "Polygon", 2, false, true, Wpg1Reader::Polygon},
    {0x09, "Ellipse", 8, false, true, Wpg1Reader::Ellipse},
    {0x0A, "", 0, false, false, Wpg1Reader::Skipped},
    {0x0B, "Bitmap, type 1", 10, false, false, Wpg1Reader::Bitmap1},
    {0x0C, "Graphics Text, type 1", 6, false, true, Wpg1Reader::GraphicsText},
    {0x0D, "Graphics Text Attributes", 22, false, false, Wpg1Reader::GraphicsTextAttributes},
    {0x0E, "Color Map", 4, false, false, Wpg1Reader::ColorMap},
    {0x0F, "Start WPG", 6, true, false, Wpg1Reader::StartWpg},
    // End WPG: the loop decides what follows it.
    {0x10, "End WPG", 0, false, false, Wpg1Reader::Skipped},
    {0x11, "", 0, false, true, Wpg1Reader::Skipped},
    {0x12, "", 0, false, false, Wpg1Reader::Skipped},
    {0x13, "Curved Polyline", 6, false, true, Wpg1Reader::CurvedPolyline},
    {0x14, "Bitmap, type 2", 20, false, false, Wpg1Reader::Bitmap2},
    {0x15, "", 0, false, true, Wpg1Reader::Skipped},
    {0x16, "", 0, false, true, Wpg1Reader::Skipped},
    {0x17, "", 0, false, true, Wpg1Reader::Skipped},
    {0x18, "", 0, false, true, Wpg1Reader::Skipped},
    {0x19, "", 0, false, false, Wpg1Reader::Skipped},
    {0x1A, "", 0, false, true, Wpg1Reader::Skipped},
    {0x1B, "", 0, false, true, Wpg1Reader::Skipped},
    {0x1C, "", 0, false, false, Wpg1Reader::Skipped},
    {0x1D, "", 0, false, false, Wpg1Reader::Skipped},
    {0x1E, "", 0, false, false, Wpg1Reader::Skipped},
    // WordPerfect's extended border figure carries real geometry.
    {0x1F, "Closed Bezier Figure", 2, false, true, Wpg1Reader::ClosedBezierFigure},
};

constexpr int32_t kWpg1KnownTypes = static_cast<int32_t>(sizeof kWpg1Records / sizeof kWpg1Records[0]);

// The row of every type below kWpg1KnownTypes sits at its own index.
constexpr bool wpg1TableIsIndexed() {
    for (int32_t i = 0; i < kWpg1KnownTypes; ++i)
        if (kWpg1Records[i].type != i) return false;
    return true;
}
static_assert(wpg1TableIsIndexed(), "kWpg1Records must list types 0, 1, 2, ... in order");

// The row types beyond the table share: skipped, unnamed.
inline constexpr Wpg1RecordKind kWpg1BeyondTable{0xFF, "", 0, false, false, Wpg1Reader::Skipped};

constexpr const Wpg1RecordKind& wpg1RecordKind(uint8_t type) {
    return type < kWpg1KnownTypes ? kWpg1Records[type] : kWpg1BeyondTable;
}

} // namespace wpg

#endif
