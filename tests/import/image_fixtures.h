// Small PNG, JPEG and SVG pictures made in memory with the same libraries
// the import reads them with, so each test states its picture in a line.
#ifndef WPG_TESTS_IMPORT_IMAGE_FIXTURES_H
#define WPG_TESTS_IMPORT_IMAGE_FIXTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

// Bytes comes from the record builders.

struct Rgba {
    uint8_t r, g, b, a;
};
using PixelAt = std::function<Rgba(int32_t x, int32_t y)>;

enum class PngKind { Palette, Grey, Rgb, Rgba, InterlacedRgb };

// A width x height PNG of `kind` whose pixels come from `pixel` (a palette
// PNG indexes the colours in first-seen order; grey takes the red channel).
// `pixelsPerMetre` 0 writes no pHYs chunk.
Bytes makePng(PngKind kind, int32_t width, int32_t height, const PixelAt& pixel, uint32_t pixelsPerMetre = 0);

// A baseline JPEG at quality 95; `dotsPerInch` 0 writes density 1:1 with
// no unit.
Bytes makeJpeg(int32_t width, int32_t height, const PixelAt& pixel, uint16_t dotsPerInch = 0);

// Only the signature and an IHDR chunk with a right CRC: a PNG that
// declares any size and holds no pixels.
Bytes pngHeaderOnly(uint32_t width, uint32_t height);

std::string base64(const Bytes& bytes);

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

} // namespace wpgtest

#endif
