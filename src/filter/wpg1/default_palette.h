// The colour table a WPG1 picture starts from: the 256 colours of the VGA
// display's default palette, which WordPerfect pictures index without a
// Color Map record (greys 16-31, hues from 32 on). Entries 0-15 are the
// sixteen display colours; 16-255 are built from the DAC's 6-bit levels,
// so each fact about the table is stated once and checked below.
#ifndef WPG_FILTER_WPG1_DEFAULT_PALETTE_H
#define WPG_FILTER_WPG1_DEFAULT_PALETTE_H

#include <array>
#include <cstdint>

namespace wpg {

constexpr int32_t kWpg1PaletteEntries = 256;

// One table of blue, green, red, 0 per entry: the layout of the colour
// table the reader keeps and of a bitmap palette (imgSetBitmapPalette).
using Wpg1Palette = std::array<uint8_t, kWpg1PaletteEntries * 4>;

namespace wpg1palette {

// The sixteen display colours, 0xRRGGBB.
inline constexpr uint32_t kDisplayColors[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Entries 16-31: a grey ramp, in 6-bit DAC levels.
inline constexpr uint8_t kGreyLevels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Entries 32-247: nine runs of 24 hues, each run with five DAC levels from
// dark to bright.
constexpr int32_t kHueRuns = 9;
constexpr int32_t kHuesPerRun = 24;
inline constexpr uint8_t kRunLevels[kHueRuns][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// A run walks the hue circle from blue through magenta, red, yellow, green
// and cyan back towards blue: per hue, which of the run's five levels its
// red, green and blue take.
struct HueLevels {
    uint8_t red, green, blue;
};
inline constexpr HueLevels kHueWalk[kHuesPerRun] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr int32_t kFirstGrey = 16;
constexpr int32_t kFirstHue = 32;
constexpr int32_t kFirstBlack = kFirstHue + kHueRuns * kHuesPerRun; // 248-255 are black

// A DAC level of 6 bits as 8: the top bits repeated below, so 63 is 255.
constexpr uint8_t dacLevel(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }

constexpr void setEntry(Wpg1Palette& table, int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    table[static_cast<size_t>(index) * 4 + 0] = blue;
    table[static_cast<size_t>(index) * 4 + 1] = green;
    table[static_cast<size_t>(index) * 4 + 2] = red;
    table[static_cast<size_t>(index) * 4 + 3] = 0;
}

constexpr Wpg1Palette makeDefaultPalette() {
    Wpg1Palette table{};
    for (int32_t i = 0; i < 16; ++i) {
        const uint32_t rgb = kDisplayColors[i];
        setEntry(table, i, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    }
    for (int32_t i = 0; i < 16; ++i) {
        const uint8_t grey = dacLevel(kGreyLevels[i]);
        setEntry(table, kFirstGrey + i, grey, grey, grey);
    }
    for (int32_t run = 0; run < kHueRuns; ++run) {
        for (int32_t hue = 0; hue < kHuesPerRun; ++hue) {
            const HueLevels& walk = kHueWalk[hue];
            setEntry(table, kFirstHue + run * kHuesPerRun + hue, dacLevel(kRunLevels[run][walk.red]),
                     dacLevel(kRunLevels[run][walk.green]), dacLevel(kRunLevels[run][walk.blue]));
        }
    }
    // Entries from kFirstBlack on stay black, as the zero-filled table has them.
    return table;
}

// 0xRRGGBB of an entry, for the checks below.
constexpr uint32_t rgbOf(const Wpg1Palette& table, int32_t index) {
    const size_t at = static_cast<size_t>(index) * 4;
    return (static_cast<uint32_t>(table[at + 2]) << 16) | (static_cast<uint32_t>(table[at + 1]) << 8) | table[at];
}

} // namespace wpg1palette

inline constexpr Wpg1Palette kWpg1DefaultPalette = wpg1palette::makeDefaultPalette();

static_assert(wpg1palette::kFirstBlack == 248);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 6) == 0xAA5500);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 17) == 0x141414);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 26) == 0x929292);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 31) == 0xFFFFFF);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 32) == 0x0000FF);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 36) == 0xFF00FF);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 64) == 0xFF7D7D);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 65) == 0xFF9E7D);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 68) == 0xFFFF7D);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 240) == 0x2C412C);
static_assert(wpg1palette::rgbOf(kWpg1DefaultPalette, 247) != 0 && wpg1palette::rgbOf(kWpg1DefaultPalette, 248) == 0);

} // namespace wpg

#endif
