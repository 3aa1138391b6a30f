// The WPG1 record types: one row per type with its published name, the
// fewest data bytes its reader takes and the reader that handles it. The
// record loop dispatches through it, the raster-only scan classifies by it,
// and `wpg dump --records` and the fuzz dictionary take their names and
// types from it.
#ifndef WPG_FILTER_WPG1_RECORDS_H
#define WPG_FILTER_WPG1_RECORDS_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg {

constexpr int32_t kWpg1HeaderSize = 16;
// Every WPG1 coordinate and length, Start WPG's page included, is in
// 1200ths of an inch; the file cannot say otherwise.
constexpr double kWpg1UnitsPerInch = 1200.0;

// Record lengths: one byte below 0xFF; else 0xFF and a 16-bit word below
// 0x8000; else 0xFF, a word of bits 16-30 with 0x8000 set, and a word of
// bits 0-15. Words are little-endian.
constexpr uint8_t kWpg1LengthEscape = 0xFF;
constexpr uint16_t kWpg1LongLengthFlag = 0x8000;
constexpr int32_t kWpg1MaxLengthSize = 5;

// Writes `length` (below 2^31) in the long form, whatever its size.
inline void encodeWpg1LongLength(uint8_t out[kWpg1MaxLengthSize], uint32_t length) {
    const uint32_t high = kWpg1LongLengthFlag | (length >> 16);
    out[0] = kWpg1LengthEscape;
    out[1] = static_cast<uint8_t>(high);
    out[2] = static_cast<uint8_t>(high >> 8);
    out[3] = static_cast<uint8_t>(length);
    out[4] = static_cast<uint8_t>(length >> 8);
}

// Writes `length` (below 2^31) in the shortest form; answers the bytes
// written.
inline int32_t encodeWpg1Length(uint8_t out[kWpg1MaxLengthSize], uint32_t length) {
    if (length < kWpg1LengthEscape) {
        out[0] = static_cast<uint8_t>(length);
        return 1;
    }
    if (length < kWpg1LongLengthFlag) {
        out[0] = kWpg1LengthEscape;
        out[1] = static_cast<uint8_t>(length);
        out[2] = static_cast<uint8_t>(length >> 8);
        return 3;
    }
    encodeWpg1LongLength(out, length);
    return kWpg1MaxLengthSize;
}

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

// Bitmap rows come as runs and copies. An opcode with kWpg1RunFlag set
// repeats the byte after it (opcode & kWpg1CountMask) times, or, alone,
// gives 0xFF as many times as the byte after it says; kWpg1RepeatRows
// repeats the row before as many times as the byte after it says; any
// other opcode copies that many bytes.
constexpr uint8_t kWpg1RunFlag = 0x80;
constexpr uint8_t kWpg1CountMask = 0x7F;
constexpr uint8_t kWpg1RepeatRows = 0x00;

// Graphics Text Attributes: the fields the reader takes, the record's
// fewest bytes.
constexpr int32_t kWpg1TextAttributesLength = wpg1RecordKind(kWpg1GraphicsTextAttributes).minLength;
// Data bytes of a Start WPG record, which holds exactly those.
constexpr int32_t kWpg1StartWpgLength = wpg1RecordKind(kWpg1StartWpg).minLength;
static_assert(wpg1RecordKind(kWpg1StartWpg).exactLength);

// Typeface codes and the Windows pitch and family each reads as (the
// family in the high nibble); every other code reads as 0 and is written
// as kWpg1TypefaceOther.
struct Wpg1Typeface {
    uint16_t code;
    uint8_t pitchAndFamily;
};
inline constexpr Wpg1Typeface kWpg1Typefaces[] = {
    {0x1950, 0x10}, // Times Roman: roman
    {0x1150, 0x21}, // Helvetica: swiss
};
constexpr uint16_t kWpg1TypefaceOther = 0x0D50;

// Text alignment codes and the kernel's alignment flag each reads as; the
// writer writes the first code of a flag.
struct Wpg1AlignmentCode {
    uint8_t code;
    int32_t alignment; // VEC_ALIGN_*
};
inline constexpr Wpg1AlignmentCode kWpg1HorizontalCodes[] = {
    {0, VEC_ALIGN_LEFT},
    {1, VEC_ALIGN_CENTER},
    {2, VEC_ALIGN_RIGHT},
};
inline constexpr Wpg1AlignmentCode kWpg1VerticalCodes[] = {
    {0, VEC_ALIGN_BASELINE}, {1, VEC_ALIGN_BASELINE}, {2, VEC_ALIGN_MIDDLE}, {3, VEC_ALIGN_MIDDLE}, {4, VEC_ALIGN_TOP},
};

} // namespace wpg

#endif
