// The colour formats and compressions of a WPG2 Bitmap Data record. The
// reader decodes rows by them and the writer names the one it writes, so
// both read the one table.
#ifndef WPG_FILTER_WPG2_FORMAT_BITMAP_FORMATS_H
#define WPG_FILTER_WPG2_FORMAT_BITMAP_FORMATS_H

#include <cstdint>

namespace wpg {

// A colour format code and the bits of one pixel in it. Codes 5 to 7 are
// 16-bit forms whose layout is not settled: the reader takes none of them.
struct Wpg2ColourFormat {
    uint8_t code;
    int32_t bitsPerPixel;
};

inline constexpr Wpg2ColourFormat kWpg2ColourFormats[] = {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {8, 24}};

// Bits per pixel of a format code, 0 for one the reader does not take.
constexpr int32_t wpg2FormatBits(uint8_t code) {
    for (const Wpg2ColourFormat& f : kWpg2ColourFormats)
        if (f.code == code) return f.bitsPerPixel;
    return 0;
}

// The format code of a pixel size (one of the table's).
constexpr uint8_t wpg2FormatCode(int32_t bitsPerPixel) {
    for (const Wpg2ColourFormat& f : kWpg2ColourFormats)
        if (f.bitsPerPixel == bitsPerPixel) return f.code;
    return 0;
}

constexpr uint8_t kWpg2CompressionNone = 0;
constexpr uint8_t kWpg2CompressionRle = 1;

} // namespace wpg

#endif
