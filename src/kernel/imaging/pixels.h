// Pixels of stored rows as colours: one unpacker for 1, 2, 4 and 8-bit
// indexed rows and 24-bit rows, shared by the bitmap readers, the raster
// writer, the painter and imgGetPixel. Header only, so the filter uses it
// without linking the kernel's internals.
#ifndef WPG_KERNEL_IMAGING_PIXELS_H
#define WPG_KERNEL_IMAGING_PIXELS_H

#include <cstdint>
#include <cstring>

namespace wpg::imaging {

constexpr int32_t kIndexedColors = 256;

// Red, green and blue for every palette index of a row.
struct RowColors {
    uint8_t rgb[kIndexedColors][3];
};

// A grey ramp over the depth's indices, black to white (1 bit: black,
// white); the indices beyond the depth black.
inline void greyRampColors(int32_t bitsPerPixel, RowColors& out) {
    std::memset(&out, 0, sizeof out);
    if (bitsPerPixel < 1 || bitsPerPixel > 8) return;
    const int32_t entries = 1 << bitsPerPixel;
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t level = static_cast<uint8_t>(i * 255 / (entries - 1));
        out.rgb[i][0] = out.rgb[i][1] = out.rgb[i][2] = level;
    }
}

// From a bitmap palette of blue, green, red, 0 per entry (null: none): the
// first `usable` entries, the others black.
inline void colorsFromBgr0(const uint8_t* palette, int32_t usable, RowColors& out) {
    std::memset(&out, 0, sizeof out);
    if (!palette) return;
    if (usable > kIndexedColors) usable = kIndexedColors;
    for (int32_t i = 0; i < usable; ++i) {
        out.rgb[i][0] = palette[4 * i + 2];
        out.rgb[i][1] = palette[4 * i + 1];
        out.rgb[i][2] = palette[4 * i];
    }
}

// The colours a bitmap's indices show wherever it is drawn or saved: its
// palette for every index of its depth, or the grey ramp without one.
inline void bitmapColors(const uint8_t* palette, int32_t bitsPerPixel, RowColors& out) {
    if (palette) colorsFromBgr0(palette, bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0, out);
    else greyRampColors(bitsPerPixel, out);
}

// From a file's palette of red, green, blue per entry: the first `usable`
// entries, the others black.
inline void colorsFromRgb(const uint8_t* palette, int32_t usable, RowColors& out) {
    std::memset(&out, 0, sizeof out);
    if (!palette) return;
    if (usable > kIndexedColors) usable = kIndexedColors;
    std::memcpy(out.rgb, palette, static_cast<size_t>(usable > 0 ? usable : 0) * 3);
}

// The palette index of pixel x of a row of 1, 2, 4 or 8 bits per pixel:
// the leftmost pixel sits in the most significant bits of its byte.
inline uint32_t indexAt(const uint8_t* row, int64_t x, int32_t bitsPerPixel) {
    const int64_t bit = x * bitsPerPixel;
    const int32_t shift = 8 - bitsPerPixel - static_cast<int32_t>(bit % 8);
    return (static_cast<uint32_t>(row[bit / 8]) >> shift) & ((1u << bitsPerPixel) - 1);
}

// A 24-bit row between the kernel's blue, green, red order and a file's
// red, green, blue: the three bytes of each pixel reversed.
inline void reverseTriples(const uint8_t* in, uint8_t* out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

// Calls out(x, red, green, blue) for each of the `width` pixels of a stored
// row: a 24-bit row holds blue, green, red per pixel; an indexed one (1, 2,
// 4 or 8 bits) goes through `colors`.
template <typename Out>
void unpackRow(const uint8_t* row, int32_t width, int32_t bitsPerPixel, const RowColors& colors, Out&& out) {
    switch (bitsPerPixel) {
    case 24:
        for (int32_t x = 0; x < width; ++x, row += 3) out(x, row[2], row[1], row[0]);
        return;
    case 8:
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* c = colors.rgb[row[x]];
            out(x, c[0], c[1], c[2]);
        }
        return;
    default:
        if (bitsPerPixel < 1 || bitsPerPixel > 8 || 8 % bitsPerPixel != 0) return;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* c = colors.rgb[indexAt(row, x, bitsPerPixel)];
            out(x, c[0], c[1], c[2]);
        }
        return;
    }
}

} // namespace wpg::imaging

#endif
