// Small WPG pictures that between them hold every record type both readers
// handle, built in code. Shared by the hardening tests and by the fuzzers'
// seed generator, so the fuzzers start from files that reach every reader.
#ifndef WPG_TEST_HARDENING_SAMPLE_FILES_H
#define WPG_TEST_HARDENING_SAMPLE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

struct SampleFile {
    std::string name;
    Bytes bytes;
    int version; // 1 or 2
};

// Every sample; each loads with FLT_SUCCESS.
std::vector<SampleFile> sampleFiles();
// Files whose records the readers may refuse; for the fuzzers only.
std::vector<SampleFile> seedOnlyFiles();

// ---- Record data of WPG2 ------------------------------------------------

// An object prefix with the flags word and a zero-filled block for every
// optional block the flags announce (a translation of whole parts tx, ty).
Bytes wpg2Prefix(uint16_t flags, int32_t tx = 0, int32_t ty = 0);
// Size of the prefix those flags announce.
uint32_t wpg2PrefixSize(uint16_t flags);
// A signed value in the record's precision: 2 bytes (precision 0) or 4.
Bytes wpg2Coord(int32_t value, int precision);
Bytes wpg2Polyline(uint16_t flags, const std::vector<int32_t>& xy, int precision = 0, int32_t count = -1);
// Three points per anchor, all given in `xy`.
Bytes wpg2Polycurve(uint16_t flags, const std::vector<int32_t>& xy, int precision = 0, int32_t count = -1);
Bytes wpg2Rectangle(uint16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int precision = 0);
Bytes wpg2AxisLine(int32_t a, int32_t b, int32_t c, int precision = 0);
Bytes wpg2Layer(uint16_t flags);
Bytes wpg2TextLine(uint16_t flags, int32_t x, int32_t y, uint8_t hAlign, uint8_t vAlign, int precision = 0);
Bytes wpg2TextData(const std::string& face, int16_t height, const std::string& text);
Bytes wpg2Bitmap(uint16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int precision = 0);
// 24-bit uncompressed pixels: width x height x 3 bytes follow, from `pixels`
// repeated as needed.
Bytes wpg2BitmapData(int16_t width, int16_t height, uint8_t format = 8, uint8_t compression = 0,
                     int64_t pixelBytes = -1);

// ---- Record data of WPG1 ------------------------------------------------

Bytes wpg1Points(const std::vector<uint16_t>& xy, int32_t count = -1);
Bytes wpg1TextAttributes(uint16_t width, uint16_t height, uint8_t hAlign, uint8_t vAlign, uint8_t color);
Bytes wpg1Text(const std::string& text, uint16_t x, uint16_t y);
// Bitmap type 1 header and the coded rows.
Bytes wpg1Bitmap1(uint16_t width, uint16_t height, uint16_t depth, const Bytes& coded);
Bytes wpg1Bitmap2(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t width, uint16_t height, uint16_t depth,
                  const Bytes& coded);

} // namespace wpgtest

#endif
