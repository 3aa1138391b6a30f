/*
 * Builds small WPG1 and WPG2 files in memory for the hardening tests. The record data helpers
 * return just the payload of a record; the sample functions hand it, with a type byte, to
 * Wpg1Builder or Wpg2Builder, whose finish gives the file's bytes. Calls are made in file order,
 * so attributes and palettes have to come before the records that depend on them. No state is
 * shared: sampleFiles and seedOnlyFiles build their files anew on each call.
 */
#include "hardening/sample_files.h"

namespace wpgtest {

// ---- WPG2 record data ------------------------------------------------------

uint32_t wpg2PrefixSize(uint16_t flags) {
    // Has to count exactly what wpg2Prefix writes, so change the two together. The flag word takes
    // 2 bytes, and 0x0010 shuts out the blocks of 0x0008 and 0x0004: 0x80BF gives 2 + 4 + 2 + 20 +
    // 12 + 8 = 48, while 0x808C gives 2 + 4 + 8 + 8 = 22. Flags above 0x0080 add no bytes.
    uint32_t size = 2;
    if (flags & 0x0080) size += 4;
    if (flags & 0x0020) size += 2;
    if (flags & 0x0010) {
        size += 20;
    } else {
        if (flags & 0x0008) size += 8;
        if (flags & 0x0004) size += 8;
    }
    if (flags & 0x0002) size += 12;
    if (flags & 0x0001) size += 8;
    return size;
}

// The blocks follow the flag word from the highest flag to the lowest. tx and ty reach the data
// only with 0x0002; without that flag they are ignored.
Bytes wpg2Prefix(uint16_t flags, int32_t tx, int32_t ty) {
    ByteWriter w;
    w.u16(flags);
    if (flags & 0x0080) w.u32(7);
    if (flags & 0x0020) w.u16(42);
    if (flags & 0x0010) {
        // Angle 90, then the matrix of a quarter turn.
        w.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    } else {
        if (flags & 0x0008) w.u32(0x00010000u).u32(0x00010000u);
        if (flags & 0x0004) w.u32(0).u32(0);
    }
    if (flags & 0x0002) w.i32(tx).u16(0).i32(ty).u16(0);
    if (flags & 0x0001) w.fill(8);
    return w.bytes;
}

// Precision 0 writes 2 bytes, any other value 4. At precision 0 a value outside the signed 16-bit
// range wraps: 70000 becomes 4464. Point counts go through here as well, so their width follows
// the precision too.
Bytes wpg2Coord(int32_t value, int precision) {
    ByteWriter w;
    if (precision == 0) {
        w.i16(static_cast<int16_t>(value));
    } else {
        w.i32(value);
    }
    return w.bytes;
}

namespace {

Bytes coords(const std::vector<int32_t>& values, int precision) {
    Bytes out;
    for (int32_t v : values) out = out + wpg2Coord(v, precision);
    return out;
}

} // namespace

// A count of zero or more is written as it stands, even when it disagrees with the points that
// follow, so a record can announce too many or too few. A negative count is derived from xy: {10,
// 10, 200, 40, 120, 300} gives 3.
Bytes wpg2Polyline(uint16_t flags, const std::vector<int32_t>& xy, int precision, int32_t count) {
    const int32_t n = count >= 0 ? count : static_cast<int32_t>(xy.size() / 2);
    return wpg2Prefix(flags) + wpg2Coord(n, precision) + coords(xy, precision);
}

// Three points, six values, make one counted element, so 12 values give a count of 2.
Bytes wpg2Polycurve(uint16_t flags, const std::vector<int32_t>& xy, int precision, int32_t count) {
    const int32_t n = count >= 0 ? count : static_cast<int32_t>(xy.size() / 6);
    return wpg2Prefix(flags) + wpg2Coord(n, precision) + coords(xy, precision);
}

Bytes wpg2Rectangle(uint16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int precision) {
    return wpg2Prefix(flags) + coords({x1, y1, x2, y2}, precision);
}

// Unlike the shapes above, this data has no flag prefix: 6 bytes at precision 0, 12 at precision
// 1.
Bytes wpg2AxisLine(int32_t a, int32_t b, int32_t c, int precision) { return coords({a, b, c}, precision); }

Bytes wpg2Layer(uint16_t flags) {
    ByteWriter w;
    w.u32(0).u16(flags);
    return w.bytes;
}

Bytes wpg2TextLine(uint16_t flags, int32_t x, int32_t y, uint8_t hAlign, uint8_t vAlign, int precision) {
    ByteWriter w;
    w.u16(0).raw(coords({x, y}, precision)).u8(hAlign).u8(vAlign);
    return wpg2Prefix(flags, 1000, 500) + w.bytes;
}

// Offsets depend on n, the length of the face name. The name starts at 68 with 2 bytes a character
// and ends with a zero word; resize pads with zeros, so the height lands at 99 + 2n and the text
// at 104 + 2n. For "DejaVu Sans" n is 11, which puts them at 121 and 126.
Bytes wpg2TextData(const std::string& face, int16_t height, const std::string& text) {
    ByteWriter w;
    w.fill(68);
    for (char c : face) w.u8(static_cast<uint8_t>(c)).u8(0);
    w.u16(0);
    const size_t n = face.size();
    w.bytes.resize(99 + 2 * n, 0);
    w.i16(height);
    w.bytes.resize(104 + 2 * n, 0);
    for (char c : text) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

Bytes wpg2Bitmap(uint16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int precision) {
    return wpg2Prefix(flags, 2000, -1000) + coords({x1, y1, x2, y2, 300, 300}, precision);
}

// A negative pixelBytes asks for width * height * 3 bytes, whatever format and compression say; 4
// x 3 gives 36. A width or height of zero or less counts as 0 and leaves just the 6-byte header.
// The product is taken in 64 bits because 32767 * 32767 * 3 would overflow int32_t.
Bytes wpg2BitmapData(int16_t width, int16_t height, uint8_t format, uint8_t compression, int64_t pixelBytes) {
    ByteWriter w;
    w.i16(width).i16(height).u8(format).u8(compression);
    const int64_t count =
        pixelBytes >= 0 ? pixelBytes : static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 3;
    for (int64_t i = 0; i < count; ++i) w.u8(static_cast<uint8_t>(i * 37 + 11));
    return w.bytes;
}

// ---- WPG1 record data ------------------------------------------------------

Bytes wpg1Points(const std::vector<uint16_t>& xy, int32_t count) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(count >= 0 ? count : static_cast<int32_t>(xy.size() / 2)));
    for (uint16_t v : xy) w.u16(v);
    return w.bytes;
}

Bytes wpg1TextAttributes(uint16_t width, uint16_t height, uint8_t hAlign, uint8_t vAlign, uint8_t color) {
    ByteWriter w;
    w.u16(width).u16(height).fill(10).u16(0x1950).u8(0).u8(hAlign).u8(vAlign).u8(color).u16(30);
    return w.bytes;
}

Bytes wpg1Text(const std::string& text, uint16_t x, uint16_t y) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(text.size())).u16(x).u16(y);
    for (char c : text) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

Bytes wpg1Bitmap1(uint16_t width, uint16_t height, uint16_t depth, const Bytes& coded) {
    ByteWriter w;
    w.u16(width).u16(height).u16(depth).u16(75).u16(75).raw(coded);
    return w.bytes;
}

// The 10 bytes before the width are a zero word and the corners; from there on the layout is that
// of wpg1Bitmap1, so coded starts at offset 20.
Bytes wpg1Bitmap2(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t width, uint16_t height, uint16_t depth,
                  const Bytes& coded) {
    ByteWriter w;
    w.u16(0).u16(x1).u16(y1).u16(x2).u16(y2).u16(width).u16(height).u16(depth).u16(75).u16(75);
    w.raw(coded);
    return w.bytes;
}

// ---- The samples -----------------------------------------------------------

namespace {

// The precision given here has to match the one passed to the coordinate helpers for the same
// file, or the announced and the written widths differ. The caller still has to add endWpg and
// call finish.
Wpg2Builder wpg2Prologue(uint8_t precision = 0) {
    Wpg2Builder b;
    b.startWpg(precision).formSettings();
    return b;
}

Bytes wpg2Shapes() {
    Wpg2Builder b = wpg2Prologue();
    b.brushPattern().penForeColor(200, 10, 10).penSize(3, 3).brushForeColor(10, 200, 10);
    b.record(0x15, wpg2Polyline(0x8000, {10, 10, 200, 40, 120, 300}));
    b.record(0x15, wpg2Polyline(0x4000, {300, 300, 400, 300, 350, 380}));
    b.brushBackColor(20, 20, 220);
    b.record(0x15, wpg2Polyline(0x6000, {500, 100, 600, 100, 600, 200, 500, 200}));
    b.record(0x15, wpg2Polyline(0x2000, {50, 500, 150, 520, 100, 600}));
    // Anchors with distinct control points, and anchors whose control points
    // sit on them.
    b.record(0x17, wpg2Polycurve(0x8000, {100, 700, 130, 720, 160, 740, 300, 700, 330, 650, 360, 600}));
    b.record(0x17, wpg2Polycurve(0xA000, {400, 700, 400, 700, 400, 700, 500, 800, 500, 800, 500, 800}));
    b.record(0x16, wpg2Polycurve(0xA000, {600, 600, 620, 640, 660, 660, 700, 600, 720, 560, 740, 520}));
    b.record(0x18, wpg2Rectangle(0xA000, 700, 100, 900, 250));
    b.record(0x18, wpg2Rectangle(0x8000, 950, 300, 800, 400));
    b.record(0x36, wpg2AxisLine(900, 10, 990));
    b.record(0x37, wpg2AxisLine(20, 800, 990));
    b.endWpg();
    return b.finish();
}

Bytes wpg2Layers() {
    Wpg2Builder b = wpg2Prologue();
    b.record(0x06, wpg2Layer(0x0001));
    b.penForeColor(0, 0, 255);
    b.record(0x15, wpg2Polyline(0x8000, {0, 0, 100, 100}));
    b.record(0x06, wpg2Layer(0x0004));
    b.record(0x18, wpg2Rectangle(0xA000, 10, 10, 90, 90));
    b.formSettings();
    b.record(0x06, wpg2Layer(0x0003));
    b.record(0x36, wpg2AxisLine(50, 0, 100));
    b.endWpg();
    return b.finish();
}

Bytes wpg2TextSample() {
    Wpg2Builder b = wpg2Prologue();
    b.penForeColor(0, 0, 0).brushForeColor(0, 0, 0);
    // 0x8002 brings in the 12-byte offset block with 1000 and 500; the second text line, with
    // 0x8000, has none. Each text line is directly followed by its text data.
    b.record(0x1C, wpg2TextLine(0x8002, 100, 200, 0x02, 0x10));
    b.record(0x0F, wpg2TextData("Liberation Sans", 600, "WPG text"));
    b.record(0x1C, wpg2TextLine(0x8000, 400, 600, 0x04, 0x08));
    b.record(0x0F, wpg2TextData("DejaVu Serif", -400, "A\tb\xE9"));
    // Text Data with no face name.
    b.record(0x0F, wpg2TextData("", 300, "x"));
    b.record(0x15, wpg2Polyline(0x8000, {0, 0, 900, 900}));
    b.endWpg();
    return b.finish();
}

Bytes wpg2Bitmaps() {
    Wpg2Builder b = wpg2Prologue();
    b.record(0x1B, wpg2Bitmap(0x0002, 10, 20, 110, 220), 0x04, 2);
    b.record(0x0E, wpg2BitmapData(4, 3));
    b.record(0x1B, wpg2Bitmap(0x0000, 300, 300, 200, 200));
    b.record(0x0E, wpg2BitmapData(1, 1));
    b.endWpg();
    return b.finish();
}

// Coordinates such as -70000 and 100000 need the 4-byte form, so precision 1 goes to the prologue
// and to each helper that writes coordinates. wpg2TextData and wpg2BitmapData take none, since
// their fields have fixed widths.
Bytes wpg2Precision32() {
    Wpg2Builder b = wpg2Prologue(1);
    b.penForeColor(10, 20, 30).brushForeColor(40, 50, 60);
    b.record(0x15, wpg2Polyline(0x8000, {-70000, 5, 70000, 90000, 3, -4}, 1));
    b.record(0x15, wpg2Polyline(0x6000, {0, 0, 100000, 0, 50000, 80000}, 1));
    b.record(0x17, wpg2Polycurve(0x8000, {0, 0, 0, 0, 10, 10, 500, 500, 600, 600, 700, 700}, 1));
    b.record(0x17, wpg2Polycurve(0xA000, {0, 0, 50, 50, 100, 0, 200, 200, 250, 250, 300, 0}, 1));
    b.record(0x18, wpg2Rectangle(0x2000, -100000, -100000, 100000, 100000, 1));
    b.record(0x36, wpg2AxisLine(1000, -5000, 5000, 1));
    b.record(0x37, wpg2AxisLine(-1000, -5000, 5000, 1));
    b.record(0x1C, wpg2TextLine(0x0000, 500, -250, 0x06, 0x0C, 1));
    b.record(0x0F, wpg2TextData("DejaVu Sans", 1000, "32"));
    b.record(0x1B, wpg2Bitmap(0x0000, 0, 0, 100000, 80000, 1));
    b.record(0x0E, wpg2BitmapData(2, 2));
    b.endWpg();
    return b.finish();
}

Bytes wpg2ShortHeader() {
    // The 16-byte header WordPerfect writes, with compact record headers.
    Wpg2Builder b(true);
    b.compactRecord(0x01, ByteWriter().u16(1200).u16(1200).u8(0).fill(16).u16(0).bytes, 0x03, 7);
    b.compactRecord(0x03, Bytes(16, 0), 0x03);
    b.compactRecord(0x25, {255, 0, 0, 0});
    b.compactRecord(0x15, wpg2Polyline(0x8000, {0, 0, 300, 300, 600, 0}));
    b.compactRecord(0x18, wpg2Rectangle(0xE000, 50, 50, 250, 150), 0x04, 300);
    b.compactRecord(0x02, {});
    return b.finish();
}

Bytes wpg2AllPrefixBlocks() {
    Wpg2Builder b = wpg2Prologue();
    b.penForeColor(0, 128, 0);
    // The prefixes come to 48, 46, 22, 14, 10 and 20 bytes. The first two set 0x0010 together with
    // 0x0008 and 0x0004, so the matrix replaces both blocks there. A reader that gets one size
    // wrong takes the coordinates behind it from the wrong place.
    for (uint16_t flags : {0x80BF, 0x809F, 0x808C, 0x8084, 0x8001, 0xE0A2}) {
        b.record(0x15, wpg2Polyline(static_cast<uint16_t>(flags), {0, 0, 50, 80, 100, 0}));
        b.record(0x17, wpg2Polycurve(static_cast<uint16_t>(flags), {0, 0, 1, 1, 2, 2, 9, 9, 8, 8, 7, 7}));
        b.record(0x18, wpg2Rectangle(static_cast<uint16_t>(flags), 5, 5, 60, 60));
        b.record(0x1C, wpg2TextLine(static_cast<uint16_t>(flags), 30, 30, 0, 0));
        b.record(0x0F, wpg2TextData("DejaVu Sans", 200, "p"));
        b.record(0x1B, wpg2Bitmap(static_cast<uint16_t>(flags), 0, 0, 40, 40));
        b.record(0x0E, wpg2BitmapData(2, 1));
    }
    b.endWpg();
    return b.finish();
}

// Records WordPerfect writes that the reader passes over or reads in its own
// way: Compound Polygon with a child, Group, Color Palette before indexed
// Bitmap Data, Arc, a gradient brush, settings nested in Start WPG.
Bytes wpg2WordPerfectRecords() {
    Wpg2Builder b;
    b.startWpg(0, 7).formSettings();
    b.record(0x31, {1, 2, 0, 0xDF, 0x99, 0x94, 0, 0xFF, 0xCC, 0xA4, 0, 1, 0});
    b.record(0x2F, {0, 0, 0x5A, 0, 0xDC, 0xFF, 0xDC, 0xFF, 0x40});
    b.compactRecord(0x1A, wpg2Prefix(0xE00A), 0x04, 1);
    b.record(0x15, wpg2Polyline(0x0000, {0, 0, 100, 0, 100, 100, 0, 100}));
    b.record(0x20, wpg2Prefix(0x0000) + ByteWriter().u16(0).u16(0).u16(500).u16(500).bytes, 0x04, 1);
    b.record(0x18, wpg2Rectangle(0xA000, 10, 10, 400, 400));
    b.record(0x19,
             wpg2Prefix(0x8000) +
                 ByteWriter().u16(300).u16(300).u16(100).u16(80).u16(400).u16(300).u16(400).u16(300).u16(0).bytes);
    b.record(0x1B, wpg2Bitmap(0x0000, 0, 0, 64, 64), 0x04, 2);
    // Start index 0, then two entries of 4 bytes each. The palette stands between the bitmap and
    // its data, ahead of the pixels it applies to.
    b.record(0x0C, ByteWriter().u16(0).u16(2).raw({0, 0, 0, 0, 255, 255, 255, 0}).bytes);
    b.record(0x0E, wpg2BitmapData(3, 2));
    b.endWpg();
    return b.finish();
}

// ---- WPG1 ------------------------------------------------------------------

Bytes wpg1LineAttributes(uint8_t style, uint8_t color, uint16_t width) {
    return ByteWriter().u8(style).u8(color).u16(width).bytes;
}

Bytes wpg1Shapes() {
    Wpg1Builder b;
    b.start(2000, 1500);
    b.record(0x02, wpg1LineAttributes(1, 4, 3));
    b.record(0x01, {1, 2});
    b.record(0x05, ByteWriter().u16(10).u16(20).u16(30).u16(40).bytes);
    b.record(0x06, wpg1Points({0, 0, 100, 50, 200, 0, 300, 80}));
    b.record(0x07, ByteWriter().u16(100).u16(200).u16(50).u16(30).bytes);
    b.record(0x01, {5, 9});
    b.record(0x08, wpg1Points({400, 400, 500, 400, 450, 480}));
    b.record(0x01, {31, 12});
    b.record(0x04, wpg1Points({600, 600, 700, 600, 650, 700}));
    b.record(0x02, wpg1LineAttributes(2, 14, 1));
    b.record(0x09, ByteWriter().u16(800).u16(800).u16(100).u16(60).fill(8).bytes);
    b.record(0x13, ByteWriter().u32(0).raw(wpg1Points({10, 900, 40, 950, 80, 950, 110, 900})).bytes);
    // Sets colours 0 to 2 to red, green and blue, 3 bytes an entry where the WPG2 palette has 4.
    // It comes after the first shapes, so the colours 1 and 2 chosen below name entries of the new
    // map.
    b.record(0x0E, ByteWriter().u16(0).u16(3).raw({255, 0, 0, 0, 255, 0, 0, 0, 255}).bytes);
    b.record(0x01, {0, 1});
    b.record(0x02, wpg1LineAttributes(6, 2, 2));
    b.record(0x1F, wpg1Points({100, 100, 150, 50, 250, 50, 300, 100, 250, 150, 150, 150, 100, 100}));
    // 65000 is -536 when taken as a signed 16-bit value, and far beyond the 1500 given to start
    // when taken as unsigned.
    b.record(0x07, ByteWriter().u16(1000).u16(65000).u16(500).u16(1000).bytes);
    b.end();
    return b.finish();
}

Bytes wpg1TextSample() {
    Wpg1Builder b;
    b.start();
    // Text before any attributes record, then two strings sharing one.
    b.record(0x0C, wpg1Text("early", 10, 10));
    b.record(0x0D, wpg1TextAttributes(100, 240, 1, 2, 15));
    b.record(0x0C, wpg1Text("Hi", 500, 600));
    b.record(0x0C, wpg1Text("caf\xE9", 500, 300));
    b.record(0x0D, wpg1TextAttributes(0, 120, 2, 4, 4));
    b.record(0x0C, wpg1Text("", 1, 1));
    b.end();
    return b.finish();
}

// In the 6 x 4 raster 0x83 0x01 gives three bytes of 0x01, 0x80 0x02 two of 0xFF and 0x01 0x00 one
// copied zero, which fills row one; 0x00 0x02 repeats it for rows two and three, and 0x86 0x01
// fills row four. In the 5 x 3 raster a row of 20 bits takes 3 bytes: two runs of three, then a
// copy of three.
Bytes wpg1Bitmaps() {
    Wpg1Builder b;
    b.start();
    b.record(0x05, ByteWriter().u16(0).u16(0).u16(10).u16(10).bytes);
    // 16 x 2 at 1 bit: a copied row, then the repeat opcode.
    b.record(0x0B, wpg1Bitmap1(16, 2, 1, {0x02, 0xAA, 0x55, 0x00, 0x00}));
    b.record(0x0E, ByteWriter().u16(0).u16(2).raw({255, 255, 255, 0, 0, 0}).bytes);
    // 6 x 4 at 8 bits: a run, a 0xFF run, a copy, a repeat of two rows.
    b.record(0x14,
             wpg1Bitmap2(100, 100, 400, 300, 6, 4, 8, {0x83, 0x01, 0x80, 0x02, 0x01, 0x00, 0x00, 0x02, 0x86, 0x01}));
    // 5 x 3 at 4 bits, with an unused 16-byte tail.
    b.record(0x0B, wpg1Bitmap1(5, 3, 4, Bytes{0x83, 0x12, 0x83, 0x34, 0x03, 0x56, 0x78, 0x9A} + Bytes(16, 0)));
    b.end();
    return b.finish();
}

Bytes wpg1SkippedAndContinued() {
    Wpg1Builder b;
    b.start();
    for (uint8_t type : {0x03, 0x0A, 0x11, 0x12, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1E, 0x25})
        b.record(type, {1, 2, 3});
    // The 3-byte length form.
    b.record(0x03, Bytes(300, 7));
    // Found only if the skipped records before it, with 3 and 300 bytes of data, were stepped over
    // exactly.
    b.record(0x05, ByteWriter().u16(5).u16(5).u16(50).u16(50).bytes);
    b.end();
    // A second picture after End WPG is read too.
    b.start();
    b.record(0x06, wpg1Points({0, 0, 10, 10}));
    b.end();
    return b.finish();
}

} // namespace

std::vector<SampleFile> seedOnlyFiles() {
    // Indexed and compressed Bitmap Data as WordPerfect writes it.
    Wpg2Builder b;
    b.startWpg().formSettings();
    b.record(0x1B, wpg2Bitmap(0x0000, 0, 0, 64, 64), 0x04, 2);
    b.record(0x0C, ByteWriter().u16(0).u16(2).raw({0, 0, 0, 0, 255, 255, 255, 0}).bytes);
    // 8 x 2 pixels at one bit each take one byte a row, so these 2 bytes are the whole raster.
    // wpg2BitmapData would write its own pattern in their place.
    b.record(0x0E, ByteWriter().u16(8).u16(2).u8(1).u8(0).raw({0xA5, 0x5A}).bytes);
    b.record(0x1B, wpg2Bitmap(0x0000, 0, 0, 64, 64), 0x04, 2);
    b.record(0x0E, ByteWriter().u16(4).u16(2).u8(4).u8(1).raw({0x7D, 0x01, 0x87, 0x01}).bytes);
    b.endWpg();
    return {{"wpg2-indexed-bitmaps", b.finish(), 2}};
}

// RenderBeyondTheBudgetIsRefusedBeforeItsPixels takes the first entry and needs it to load, so a
// file that loads has to stay in front. The last member is 2 for a WPG2 file and 1 for a WPG1
// file.
std::vector<SampleFile> sampleFiles() {
    return {
        {"wpg2-shapes", wpg2Shapes(), 2},
        {"wpg2-layers", wpg2Layers(), 2},
        {"wpg2-text", wpg2TextSample(), 2},
        {"wpg2-bitmaps", wpg2Bitmaps(), 2},
        {"wpg2-precision32", wpg2Precision32(), 2},
        {"wpg2-short-header", wpg2ShortHeader(), 2},
        {"wpg2-prefix-blocks", wpg2AllPrefixBlocks(), 2},
        {"wpg2-wordperfect", wpg2WordPerfectRecords(), 2},
        {"wpg1-shapes", wpg1Shapes(), 1},
        {"wpg1-text", wpg1TextSample(), 1},
        {"wpg1-bitmaps", wpg1Bitmaps(), 1},
        {"wpg1-skipped", wpg1SkippedAndContinued(), 1},
    };
}

} // namespace wpgtest
