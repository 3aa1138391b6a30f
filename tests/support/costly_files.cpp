/*
 * Builds picture files in memory that are cheap to store but expensive to decode or paint. A
 * typical generator opens a Wpg1Builder or Wpg2Builder, adds the records that set page, pen or
 * brush, then repeats a costly record and returns the finished bytes. The settings go first
 * because they apply to the records that follow them. The two tables at the end call the
 * generators with fixed sizes and pair each result with a name. No state is kept between calls,
 * and the random outlines seed their own generator.
 */
#include "support/costly_files.h"

#include <cmath>
#include <random>

namespace wpgtest {

namespace {

// At three bytes a pixel a row is 49149 bytes, and the unit counts in hugeRunLengthData are worked
// out for exactly that width, so a new value here needs new counts there. One such 24-bit bitmap
// decodes to about 805 million bytes.
constexpr int16_t kHuge = 16383;

// Bitmap (0x1B): flags without optional blocks, the corners, the resolution.
Bytes bitmapPlacement(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return ByteWriter().u16(0).i16(x1).i16(y1).i16(x2).i16(y2).u16(75).u16(75).bytes;
}

// Bitmap Data (0x0E) of a 16383 x 16383 24-bit picture, run-length coded:
// unit 127 bytes, 387 units of zeros make one 49149-byte row, then row
// repeats fill the rest.
Bytes hugeRunLengthData() {
    ByteWriter w;
    w.i16(kHuge).i16(kHuge).u8(8).u8(1);
    w.u8(0x7D).u8(127); // unit of 127 bytes
    w.u8(0xFD).u8(255); // 256 units
    w.u8(0xFD).u8(130); // 131 units: the row is whole
    // The first row is coded already, which leaves 16382: 63 codes of 256 rows and one of 254. A
    // code stores its count less one, so 256 still fits a byte.
    int rows = kHuge - 1;
    while (rows > 0) {
        const int times = rows > 256 ? 256 : rows;
        w.u8(0xFE).u8(static_cast<uint8_t>(times - 1));
        rows -= times;
    }
    return w.bytes;
}

} // namespace

Bytes manyRunLengthBitmaps(int count) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    const Bytes data = hugeRunLengthData();
    for (int i = 0; i < count; ++i) {
        b.record(0x1B, bitmapPlacement(0, 0, 1000, 1000));
        b.record(0x0E, data);
    }
    return b.endWpg().finish();
}

Bytes wpg1RunLengthBitmap(int16_t side) {
    // A run's count is stored as it is, so 255 is the longest: a side of 16383 takes 64 runs of
    // 255 and one of 63.
    ByteWriter coded;
    // One row: runs of 255 bytes and one of the rest (0x80 n: n bytes of 0xFF).
    for (int left = side; left > 0; left -= 255) coded.u8(0x80).u8(static_cast<uint8_t>(left > 255 ? 255 : left));
    // Then repeats of it: 0x00 n gives the row again and n more.
    int rows = side - 1;
    // For a side of 6000 the remaining 5999 rows become 23 repeats of 256 and one of 111.
    while (rows > 0) {
        const int times = rows > 256 ? 256 : rows;
        coded.u8(0x00).u8(static_cast<uint8_t>(times - 1));
        rows -= times;
    }
    Wpg1Builder b;
    b.start(30000, 30000);
    b.record(0x05, ByteWriter().u16(0).u16(0).u16(10).u16(10).bytes); // not raster-only
    // The size of the codes decides the length form: side 6000 gives 106 data bytes and a one-byte
    // length, side 16383 gives 268 and a three-byte one.
    b.record(0x0B, ByteWriter().u16(side).u16(side).u16(8).u16(75).u16(75).raw(coded.bytes).bytes);
    return b.end().finish();
}

Bytes hatchedRectangles(int count) {
    Wpg1Builder b;
    b.start(30000, 30000);
    b.record(0x01, {31, 1}); // crossed hatch, every 30 units
    // A rectangle costs ten bytes (type, one-byte length, four words), so 99000 of them take
    // 990000 bytes.
    for (int i = 0; i < count; ++i) b.record(0x07, ByteWriter().u16(0).u16(0).u16(30000).u16(30000).bytes);
    return b.end().finish();
}

Bytes triangleCompound(int count) {
    Wpg2Builder b;
    b.startWpg().formSettings().brushForeColor(10, 20, 30);
    // The extension holds the number of child records and must match what the loop adds. 40000 is
    // too large for the single extension byte of record(), hence compactRecord, which writes it in
    // five bytes.
    b.compactRecord(0x1A, ByteWriter().u16(0x2000).bytes, 0x04, count);
    for (int i = 0; i < count; ++i) {
        // The modulus keeps x within 16 bits: i = 4286 gives 30002, which wraps to 2. A step of 7
        // repeats no x within the first 30000 triangles.
        const int16_t x = static_cast<int16_t>((i * 7) % 30000);
        b.compactRecord(0x15, ByteWriter().u16(0x6000).u16(3).i16(0).i16(0).i16(30000).i16(x).i16(x).i16(30000).bytes);
    }
    return b.endWpg().finish();
}

Bytes widePenPolylines() {
    Wpg2Builder b;
    b.startWpg().formSettings().penForeColor(0, 0, 0).penSize(30000, 30000);
    for (int line = 0; line < 4; ++line) {
        ByteWriter w;
        w.u16(0x8000).u16(8000);
        // x moves 4 units a point and wraps to 0 at i = 7500; y alternates between 0 and 30000, so
        // every segment spans the page's full height.
        for (int i = 0; i < 8000; ++i)
            w.i16(static_cast<int16_t>((i * 4) % 30000)).i16(static_cast<int16_t>(i % 2 ? 30000 : 0));
        b.record(0x15, w.bytes);
    }
    return b.endWpg().finish();
}

Bytes randomOutlines(int records, int points, bool curves, int16_t pen) {
    // The seed depends on `points` alone, so files of one and of three records with the same other
    // arguments begin with the same outline. The generator runs on across records, which makes the
    // later ones differ.
    std::mt19937 rng(20270102u + static_cast<uint32_t>(points));
    std::uniform_int_distribution<int> coordinate(0, 30000);
    Wpg2Builder b;
    b.startWpg().formSettings().penForeColor(0, 0, 0).penSize(pen, pen);
    for (int r = 0; r < records; ++r) {
        ByteWriter w;
        // For a Polycurve this counts anchors, not the points written: 16000 anchors are followed
        // by 48000 coordinate pairs.
        w.u16(0x8000).u16(static_cast<uint16_t>(points));
        // A Polycurve has three points per anchor: control, anchor, control.
        for (int i = 0; i < (curves ? 3 : 1) * points; ++i)
            w.i16(static_cast<int16_t>(coordinate(rng))).i16(static_cast<int16_t>(coordinate(rng)));
        b.record(curves ? 0x17 : 0x15, w.bytes);
    }
    return b.endWpg().finish();
}

Bytes widePenClipart() {
    // A page of eight inches at 1200 units an inch; the pen is 18 inches.
    Wpg2Builder b;
    b.startWpg().formSettings().penForeColor(30, 60, 20).penSize(21600, 21600).brushForeColor(200, 180, 40);
    for (int shape = 0; shape < 10; ++shape) {
        ByteWriter w;
        constexpr int kAnchors = 800;
        w.u16(0xA000).u16(kAnchors); // closed and filled
        const double cx = 2000 + 600 * shape, cy = 3000 + 400 * (shape % 4);
        for (int i = 0; i < kAnchors; ++i) {
            // The angle stops one step short of a full turn; the closed flag joins the last anchor
            // to the first.
            const double a = 6.283185307 * i / kAnchors;
            // The radius swings between 600 and 1200 in seven lobes, turned a little for each
            // shape. With centres from 2000 to 7400 across, the outlines keep between 800 and 8600
            // on the 9600-unit page.
            const double r = 900 + 300 * std::sin(7 * a + shape);
            for (int k = 0; k < 3; ++k) // three equal points: a straight piece
                w.i16(static_cast<int16_t>(cx + r * std::cos(a))).i16(static_cast<int16_t>(cy + r * std::sin(a)));
        }
        b.record(0x17, w.bytes);
    }
    return b.endWpg().finish();
}

Bytes solidRectangles(int count) {
    Wpg1Builder b;
    b.start(30000, 30000);
    b.record(0x01, {1, 4}); // solid
    for (int i = 0; i < count; ++i) b.record(0x07, ByteWriter().u16(0).u16(0).u16(30000).u16(30000).bytes);
    return b.end().finish();
}

Bytes squareRunLengthBitmaps(int count, int16_t side) {
    // Runs of zero units (the largest unit of at most 127 bytes that
    // divides the row) make the first row, row repeats the rest.
    const int rowBytes = 3 * side;
    // For a side of 3000 the row is 9000 bytes: 127 and 126 do not divide it, 125 does, giving 72
    // units. The search ends at 1 at the latest.
    int unit = 127;
    while (rowBytes % unit != 0) --unit;
    ByteWriter w;
    w.i16(side).i16(side).u8(8).u8(1);
    w.u8(0x7D).u8(static_cast<uint8_t>(unit));
    for (int units = rowBytes / unit; units > 0;) {
        const int now = units > 256 ? 256 : units;
        w.u8(0xFD).u8(static_cast<uint8_t>(now - 1));
        units -= now;
    }
    for (int rows = side - 1; rows > 0;) {
        const int times = rows > 256 ? 256 : rows;
        w.u8(0xFE).u8(static_cast<uint8_t>(times - 1));
        rows -= times;
    }
    Wpg2Builder b;
    b.startWpg().formSettings();
    for (int i = 0; i < count; ++i) b.record(0x1B, bitmapPlacement(0, 0, 1000, 1000)).record(0x0E, w.bytes);
    return b.endWpg().finish();
}

Bytes longTexts(int count, int characters) {
    Wpg1Builder b;
    b.start(30000, 30000);
    // Text attributes: 200 x 400 units, typeface 0x1950, black.
    b.record(0x0D, ByteWriter().u16(200).u16(400).fill(10).u16(0x1950).u8(0).u8(0).u8(0).u8(1).u16(0).bytes);
    for (int i = 0; i < count; ++i) {
        ByteWriter w;
        // The count is a 16-bit word, so `characters` may not exceed 65535. Texts stand 1500 units
        // apart, which puts the sixteenth at 23500, still on the page.
        w.u16(static_cast<uint16_t>(characters)).u16(100).u16(static_cast<uint16_t>(1000 + 1500 * i));
        for (int c = 0; c < characters; ++c) w.u8(static_cast<uint8_t>('a' + c % 26));
        b.record(0x0C, w.bytes);
    }
    return b.end().finish();
}

Bytes emptyRecords(size_t size) {
    // Four zero bytes are the class, type, extension and length of one empty record. After the
    // 16-byte header, 1 << 20 bytes hold exactly 262140 of them.
    Wpg2Builder b(true);
    while (b.size() + 4 <= size) b.raw({0, 0, 0, 0});
    return b.finish();
}

// Each call generates the whole table again, and the entries are copied from the initializer list
// into the vector, so callers should keep the result rather than ask twice.
std::vector<CostlyFile> costlyFiles() {
    return {
        {"one 16383 x 16383 run-length bitmap", manyRunLengthBitmaps(1)},
        {"three 16383 x 16383 run-length bitmaps", manyRunLengthBitmaps(3)},
        {"thirty 16383 x 16383 run-length bitmaps", manyRunLengthBitmaps(30)},
        {"WPG1 8-bit 16383 x 16383 bitmap", wpg1RunLengthBitmap(kHuge)},
        {"WPG1 8-bit 6000 x 6000 raster", wpg1RunLengthBitmap(6000)},
        {"1000 full-page hatched rectangles", hatchedRectangles(1000)},
        {"99000 full-page hatched rectangles", hatchedRectangles(99000)},
        {"compound of 40000 triangles", triangleCompound(40000)},
        {"four polylines under a 30000-unit pen", widePenPolylines()},
        {"one polyline of 32000 random points", randomOutlines(1, 32000, false, 3)},
        {"three polylines of 32000 random points", randomOutlines(3, 32000, false, 3)},
        {"one Polycurve of 16000 random anchors", randomOutlines(1, 16000, true, 3)},
        {"99000 solid rectangles", solidRectangles(99000)},
        {"1 MB of empty records", emptyRecords(1 << 20)},
        {"twenty 3000 x 3000 run-length bitmaps", squareRunLengthBitmaps(20, 3000)},
    };
}

std::vector<CostlyFile> costlyToConvert() {
    return {
        {"twenty 3000 x 3000 run-length bitmaps", squareRunLengthBitmaps(20, 3000)},
        {"99000 full-page hatched rectangles", hatchedRectangles(99000)},
        {"sixteen texts of 65000 characters", longTexts(16, 65000)},
        {"one text of 60000 characters", longTexts(1, 60000)},
    };
}

} // namespace wpgtest
