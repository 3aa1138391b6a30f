// WPG2 records the way WordPerfect itself writes them: transform blocks in
// the object prefix, compound polygons, settings after Start WPG, palette
// bitmaps with run-length pixels.
#ifndef WPG_TEST_WPG2_REAL_FILES_FIXTURES_H
#define WPG_TEST_WPG2_REAL_FILES_FIXTURES_H

#include <cmath>
#include <cstring>
#include <vector>

#include "support/painting.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"
#include "wpg2/wpg2_test_util.h"

namespace wpgtest {

// A signed 16.16 value.
inline uint32_t fixed32(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

// Scale block: m11, m22.
inline Bytes scaleBlock(double m11, double m22) {
    ByteWriter w;
    w.u32(fixed32(m11)).u32(fixed32(m22));
    return w.bytes;
}

// Skew block: m12, m21.
inline Bytes skewBlock(double m12, double m21) { return scaleBlock(m12, m21); }

// Rotation block: the angle, then the whole matrix m11, m22, m12, m21.
inline Bytes rotationBlock(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    ByteWriter w;
    w.u32(fixed32(degrees)).u32(fixed32(std::cos(r))).u32(fixed32(std::cos(r)));
    w.u32(fixed32(-std::sin(r))).u32(fixed32(std::sin(r)));
    return w.bytes;
}

// Translation block: per axis a 16-bit fraction, then the 32-bit whole part.
inline Bytes translationBlock(double tx, double ty) {
    ByteWriter w;
    for (double v : {tx, ty}) {
        const double whole = std::floor(v);
        w.u16(static_cast<uint16_t>(std::lround((v - whole) * 65536.0) & 0xFFFF)).i32(static_cast<int32_t>(whole));
    }
    return w.bytes;
}

// Polyline data: prefix, count, points.
inline Bytes polylineData(uint16_t flags, const std::vector<int32_t>& xy, const Bytes& blocks = {}) {
    ByteWriter w;
    w.u16(flags).raw(blocks).i16(static_cast<int16_t>(xy.size() / 2));
    for (int32_t v : xy) w.i16(static_cast<int16_t>(v));
    return w.bytes;
}

// A square as a closed Polyline figure (last point repeats the first).
inline std::vector<int32_t> square(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
}

// Arc data: a whole ellipse (start point = end point).
inline Bytes ellipseData(uint16_t flags, int32_t cx, int32_t cy, int32_t rx, int32_t ry, const Bytes& blocks = {}) {
    ByteWriter w;
    w.u16(flags).raw(blocks);
    for (int32_t v : {cx, cy, rx, ry, cx + rx, cy, cx + rx, cy}) w.i16(static_cast<int16_t>(v));
    w.u16(0);
    return w.bytes;
}

// Brush Fore Color of a two-colour gradient.
inline Bytes gradientBrush(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2) {
    return Bytes{0x01, 0x02, 0x00, r1, g1, b1, 0x00, r2, g2, b2, 0x00, 0x01, 0x00};
}

// Color Palette: start index, then red, green, blue (transparency 0).
inline Bytes paletteData(uint16_t start, const std::vector<uint32_t>& rgb) {
    ByteWriter w;
    w.u16(start).u16(static_cast<uint16_t>(rgb.size()));
    for (uint32_t c : rgb)
        w.u8(static_cast<uint8_t>(c >> 16)).u8(static_cast<uint8_t>(c >> 8)).u8(static_cast<uint8_t>(c)).u8(0);
    return w.bytes;
}

inline Bytes bitmapPlacement(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t flags = 0,
                             const Bytes& blocks = {}) {
    ByteWriter w;
    w.u16(flags).raw(blocks);
    for (int32_t v : {x1, y1, x2, y2, 300, 300}) w.i16(static_cast<int16_t>(v));
    return w.bytes;
}

inline Bytes pixelData(int16_t width, int16_t height, uint8_t format, uint8_t compression, const Bytes& stream) {
    ByteWriter w;
    w.i16(width).i16(height).u8(format).u8(compression).raw(stream);
    return w.bytes;
}

using Rendering = wpgtest::Painting;

// One picture with every feature WordPerfect's own files depend on, in a
// 1000 x 1000 extent: white settings colours, objects placed by transforms,
// a compound ring, a closed frame without fill drawn last, a gradient
// brush, a whole-ellipse arc, and (withBitmap) a palette bitmap with
// run-length pixels.
inline Bytes realFeaturesSample(bool withBitmap = true) {
    Wpg2Builder b;
    // Start WPG with its settings: white pen and brushes, a thick pen.
    b.startWpg(0, 5).formSettings();
    b.record(0x25, {0xFF, 0xFF, 0xFF, 0x00});
    b.record(0x2B, {40, 0, 40, 0});
    b.record(0x31, {0x00, 0xFF, 0xFF, 0xFF, 0x00});
    b.record(0x33, {0xFF, 0xFF, 0xFF, 0x00});
    // Paper: a light grey square filling the extent, filled without outline.
    b.brushForeColor(0xE0, 0xE0, 0xE0);
    b.record(0x15, polylineData(0x6000, square(0, 0, 1000, 1000)));
    // A black silhouette (the initial brush is the settings' white no more):
    // a triangle drawn at 1/10 size and moved, placed by its transform.
    b.brushForeColor(0x00, 0x00, 0x00);
    b.record(
        0x15,
        polylineData(0x600A, {0, 0, 2000, 0, 1000, 2000, 0, 0}, scaleBlock(0.1, 0.1) + translationBlock(50.5, 700.25)));
    // A dark blue ring: a compound of an outer and an inner square, scaled
    // by 2 and moved.
    b.brushForeColor(0x20, 0x30, 0xA0);
    ByteWriter ring;
    ring.u16(0x600A).raw(scaleBlock(2.0, 2.0)).raw(translationBlock(300, 550));
    b.record(0x1A, ring.bytes, 0x04, 2);
    b.record(0x15, polylineData(0x0000, square(0, 0, 150, 150)));
    b.record(0x15, polylineData(0x0000, square(40, 40, 110, 110)));
    // A gradient brush from orange to yellow over a mirrored (negative x
    // scale) square.
    b.record(0x31, gradientBrush(0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00));
    b.record(0x33, {0x00, 0xFF, 0x00, 0x00});
    b.record(0x15, polylineData(0x600A, square(0, 0, 200, 200), scaleBlock(-1.0, 1.0) + translationBlock(950, 750)));
    // A green whole ellipse, scaled to twice its width.
    b.brushForeColor(0x10, 0xA0, 0x30);
    b.record(0x19, ellipseData(0x600A, 100, 200, 50, 80, scaleBlock(2.0, 1.0) + translationBlock(0, 0)));
    // An 8 x 8 bitmap, 8-bit indexed, run-length coded: a checker of red
    // and blue with an XOR row and a row repeat.
    if (withBitmap) {
        b.record(0x1B, bitmapPlacement(0, 0, 200, 200, 0x0002, translationBlock(550, 50)), 0x04, 2);
        b.record(0x0C, paletteData(7, {0xD02020, 0x2020D0}));
        Bytes stream = {0x7D, 0x01};
        for (int row = 0; row < 4; ++row) {
            const uint8_t a = row % 2 ? 8 : 7, c = row % 2 ? 7 : 8;
            stream.insert(stream.end(), {0x83, a, 0x83, c});
        }
        stream.insert(stream.end(), {0xFE, 0x00, 0x7E, 0x87, 0x0F, 0xFE, 0x01});
        b.record(0x0E, pixelData(8, 8, 4, 1, stream));
    }
    // A thick black frame, closed and outlined but not filled, drawn last:
    // everything under it stays visible.
    b.penForeColor(0x00, 0x00, 0x00).penSize(12, 12);
    b.record(0x15, polylineData(0xC000, square(30, 30, 970, 970)));
    b.endWpg();
    return b.finish();
}

} // namespace wpgtest

#endif
