/*
 * Checks the WPG1 length codec, the WPG1 header test and the raster-only scan against small byte
 * sequences opened through OpenedFile. The length tests come first because the scan steps from
 * record to record by those lengths, so a misread length would make it take bitmap data for
 * records. Encoder output is fed back into the reader, which ties the two to the same three forms.
 * Most tests walk a table of named cases, and SCOPED_TRACE puts the name of the failing row into
 * the message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "filter/wpg1/detect.h"
#include "filter/wpg1/wpg1_records.h"
#include "open_file.h"
#include "support/alloc_sweep.h"
#include "support/wpg_builder.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::OpenedFile;
using wpgtest::Wpg1Builder;

namespace {

// None of the encodings in the length table contains this value, so reading it back proves that
// the handle stands exactly behind the length.
constexpr uint8_t kSentinel = 0x5A;

TEST(ReadWpg1Length, DecodesEveryFormAndStopsAfterIt) {
    // The first byte is the length itself up to 0xFE; 0xFF announces a little-endian word. A word
    // with its top bit set holds the high 15 bits, and a second word the low 16. FF 01 80 00 00
    // gives the word 0x8001, so the high part is 1, the low part 0 and the length 65536.
    const struct {
        const char* name;
        Bytes bytes;
        int32_t length; // FLT_ERR_FILE_READ: the encoding is cut short
    } cases[] = {
        {"zero", {0x00}, 0},
        {"largest one-byte form", {0xFE}, 254},
        {"255 needs the word form", {0xFF, 0xFF, 0x00}, 255},
        {"largest word form", {0xFF, 0xFF, 0x7F}, 32767},
        {"five-byte form, high word carries bits 16 up", {0xFF, 0x01, 0x80, 0x00, 0x00}, 65536},
        {"five-byte form, low word", {0xFF, 0x00, 0x80, 0x01, 0x00}, 1},
        {"five-byte form, largest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
        {"empty", {}, FLT_ERR_FILE_READ},
        {"marker only", {0xFF}, FLT_ERR_FILE_READ},
        {"half a word", {0xFF, 0x00}, FLT_ERR_FILE_READ},
        {"no low word", {0xFF, 0x00, 0x80}, FLT_ERR_FILE_READ},
        {"half a low word", {0xFF, 0x00, 0x80, 0x00}, FLT_ERR_FILE_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.bytes;
        // A sentinel behind a cut encoding would complete it: FF 00 followed by 5A would read as
        // the word 0x5A00, or 23040, instead of failing. The sign test tells the two kinds of row
        // apart, so it relies on FLT_ERR_FILE_READ being negative.
        if (c.length >= 0) file.push_back(kSentinel);
        OpenedFile f(file);
        EXPECT_EQ(wpg::readWpg1Length(f.handle()), c.length);
        if (c.length >= 0) {
            uint8_t next = 0;
            ASSERT_EQ(imgReadFile(f.handle(), &next, 1), 1);
            EXPECT_EQ(next, kSentinel) << "read more or less than the length";
        }
    }
}

// The rows sit on both sides of the points where the form changes: 254 and 255, 32767 and 32768.
// For 32768 the high part is 0, which leaves the bare marker bit 00 80, and the low word 0x8000
// follows as 00 80.
TEST(EncodeWpg1Length, WritesTheShortestFormTheReaderReadsBack) {
    const struct {
        uint32_t length;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {32767, {0xFF, 0xFF, 0x7F}},
        {32768, {0xFF, 0x00, 0x80, 0x00, 0x80}},
        {65536, {0xFF, 0x01, 0x80, 0x00, 0x00}},
        {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        uint8_t bytes[wpg::kWpg1MaxLengthSize];
        const int32_t size = wpg::encodeWpg1Length(bytes, c.length);
        // The encoder returns how many bytes it wrote, and the comparison stops there because the
        // rest of the array was never initialized.
        EXPECT_EQ(Bytes(bytes, bytes + size), c.bytes);
        OpenedFile f(Bytes(bytes, bytes + size));
        EXPECT_EQ(wpg::readWpg1Length(f.handle()), static_cast<int32_t>(c.length));
    }
}

// The parameter is a copy, so one good file can serve as the base of many cases. at() throws for
// an offset beyond the end instead of writing there.
Bytes withByte(Bytes bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

TEST(IsWpg1File, TestsTheVersion1Header) {
    // Most refused rows change a single byte of this accepted file, so a wrong answer points
    // straight at the header byte whose test is at fault. Too few bytes give a read error, while a
    // complete header with wrong contents gives a format error.
    const Bytes v1 = Wpg1Builder().start().end().finish();
    const struct {
        const char* name;
        Bytes bytes;
        int32_t answer;
    } cases[] = {
        {"WPG1 file", v1, 1},
        {"header alone", wpgtest::wpg1Header(), 1},
        {"bytes 5-7 and 12-15 are not tested",
         withByte(withByte(withByte(withByte(v1, 5, 0x99), 7, 0x01), 12, 0xFF), 15, 0x42), 1},
        {"WPG2 header", wpgtest::Wpg2Builder().endWpg().finish(), FLT_ERR_FILE_FORMAT},
        {"first record at 26", withByte(v1, 4, 0x1A), FLT_ERR_FILE_FORMAT},
        {"major version 2", withByte(v1, 10, 0x02), FLT_ERR_FILE_FORMAT},
        {"minor version 1", withByte(v1, 11, 0x01), FLT_ERR_FILE_FORMAT},
        {"product type 2", withByte(v1, 8, 0x02), FLT_ERR_FILE_FORMAT},
        {"file type 0x17", withByte(v1, 9, 0x17), FLT_ERR_FILE_FORMAT},
        {"signature", withByte(v1, 1, 0x58), FLT_ERR_FILE_FORMAT},
        {"15 bytes", Bytes(v1.begin(), v1.begin() + 15), FLT_ERR_FILE_READ},
        {"empty", {}, FLT_ERR_FILE_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the opened file, so it is destroyed after it: whatever the handle holds
        // has been released by the time the guard's destructor runs.
        wpgtest::LiveBlockGuard guard;
        OpenedFile f(c.bytes);
        // It reads from the start, wherever the handle stands.
        imgSeekFile(f.handle(), 3, IMG_SEEK_SET);
        EXPECT_EQ(wpg::isWpg1File(f.handle()), c.answer);
    }
}

// Covers the three ways out of isWpg1File: accepted, refused by the header test, and failed while
// reading. The two arrays are parallel, so a new file needs its answer at the same index.
TEST(IsWpg1File, FreesItsBufferOnEveryPath) {
    const Bytes files[] = {Wpg1Builder().end().finish(), withByte(wpgtest::wpg1Header(), 10, 2), Bytes{0xFF}};
    const int32_t answers[] = {1, FLT_ERR_FILE_FORMAT, FLT_ERR_FILE_READ};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        OpenedFile f(files[i]);
        const int64_t allocations = wpgtest::sweepAllocationFailures(
            [&] { return wpg::isWpg1File(f.handle()); },
            [&](int64_t k, int32_t answer) { EXPECT_EQ(answer, k == 0 ? answers[i] : FLT_ERR_NO_MEMORY); });
        // Pins the number of allocations in one call, on the failing paths too. A second buffer in
        // isWpg1File would need this count changed.
        EXPECT_EQ(allocations, 1);
    }
}

// Record data that a scan landing inside it would take for drawing records
// (0x05 is a Line).
Bytes drawingLookalike(size_t n) { return Bytes(n, 0x05); }

// Twenty bytes fit the one-byte length form, so rows built from this do not depend on the longer
// forms.
Bytes bitmapData() { return Bytes(20, 0x00); }
Bytes lineData() { return {0, 0, 0, 0, 10, 0, 10, 0}; }

TEST(IsWpg1RasterOnly, RefusesFilesThatHoldOnlyBitmaps) {
    const struct {
        const char* name;
        Bytes bytes;
        // True needs a bitmap record and no drawing record before the scan ends, so a file with
        // neither kind is false. A bitmap counts by its type even if its data is cut off: FF E8 03
        // claims 1000 bytes where three follow, and the answer is still true. In the 65536-byte
        // rows, a scan that dropped the high word would see length 0, land on the 0x05 bytes and
        // wrongly answer false.
        bool rasterOnly;
    } cases[] = {
        {"header only", wpgtest::wpg1Header(), false},
        {"bitmap 0x0B", Wpg1Builder().start().record(0x0B, bitmapData()).end().finish(), true},
        {"bitmap 0x14", Wpg1Builder().start().record(0x14, bitmapData()).end().finish(), true},
        {"bitmap and line", Wpg1Builder().start().record(0x0B, bitmapData()).record(0x05, lineData()).end().finish(),
         false},
        {"line before bitmap", Wpg1Builder().start().record(0x05, lineData()).record(0x14, bitmapData()).end().finish(),
         false},
        {"drawing only", Wpg1Builder().start().record(0x05, lineData()).end().finish(), false},
        {"attributes, start and end only",
         Wpg1Builder().start().record(0x0E, {0, 0, 1, 0, 0, 0}).record(0x02, {1, 1}).end().finish(), false},
        // The classes follow the record type, never the data.
        {"bitmap whose data looks like drawing records",
         Wpg1Builder().start().record(0x0B, drawingLookalike(30)).end().finish(), true},
        {"254 data bytes", Wpg1Builder().start().record(0x0B, drawingLookalike(254)).end().finish(), true},
        {"255 data bytes (word form)", Wpg1Builder().start().record(0x0B, drawingLookalike(255)).end().finish(), true},
        {"65536 data bytes (five-byte form)",
         Wpg1Builder().start().record(0x14, drawingLookalike(65536)).end().finish(), true},
        {"five-byte form then a drawing record",
         Wpg1Builder().start().record(0x14, drawingLookalike(65536)).record(0x05, lineData()).end().finish(), false},
        {"last record claims more than the file holds",
         Wpg1Builder().start().record(0x05, lineData()).raw({0x0B, 0xFF, 0xE8, 0x03, 0x05, 0x05}).finish(), false},
        {"bitmap claims more than the file holds",
         Wpg1Builder().start().raw({0x0B, 0xFF, 0xE8, 0x03, 0x05, 0x05, 0x05}).finish(), true},
        {"bitmap claims 2^31-1 bytes",
         Wpg1Builder().start().raw({0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x05}).finish(), true},
        {"length cut short after a bitmap",
         Wpg1Builder().start().record(0x0B, bitmapData()).raw({0x05, 0xFF, 0x00}).finish(), false},
        {"file ends after a type byte", Wpg1Builder().start().record(0x0B, bitmapData()).raw({0x10}).finish(), true},
        // End WPG ends the scan unless another picture follows.
        {"stray drawing-like bytes after End WPG",
         Wpg1Builder().start().record(0x0B, bitmapData()).end().raw({0x05, 0x08, 0, 0, 0, 0, 1, 0, 1, 0}).finish(),
         true},
        {"stray bytes after End WPG with data",
         Wpg1Builder().start().record(0x0B, bitmapData()).record(0x10, {0x05, 0x05}).raw({0x05, 0x00}).finish(), true},
        {"second picture with a drawing record",
         Wpg1Builder().start().record(0x0B, bitmapData()).end().start().record(0x05, lineData()).end().finish(), false},
        {"second picture with a bitmap only",
         Wpg1Builder().start().record(0x0B, bitmapData()).end().start().record(0x14, bitmapData()).end().finish(),
         true},
        {"End WPG then zero padding", Wpg1Builder().start().record(0x0B, bitmapData()).end().raw(Bytes(64, 0)).finish(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFile f(c.bytes);
        EXPECT_EQ(wpg::isWpg1RasterOnly(f.handle()), c.rasterOnly);
    }
}

// A bitmap record precedes the tested type in both loops, so that type alone decides between true
// and false.
TEST(IsWpg1RasterOnly, EveryDrawingRecordTypeCounts) {
    const uint8_t drawing[] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0C, 0x11,
                               0x13, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x1B, 0x1F};
    for (uint8_t type : drawing) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << int(type));
        OpenedFile f(Wpg1Builder().start().record(0x0B, bitmapData()).record(type, Bytes(12, 0)).end().finish());
        EXPECT_FALSE(wpg::isWpg1RasterOnly(f.handle()));
    }
    // Types that leave the answer alone. Of 0x01 to 0x20, the two lists together omit just 0x0B
    // and 0x14, the bitmaps, and 0x10, which ends the scan; a type reclassified in the scan has to
    // move between the lists.
    const uint8_t neither[] = {0x01, 0x02, 0x03, 0x0A, 0x0D, 0x0E, 0x0F, 0x12, 0x19, 0x1C, 0x1D, 0x1E, 0x20, 0xFF};
    for (uint8_t type : neither) {
        // Without the cast the stream would print the uint8_t as a character rather than as a
        // number.
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << int(type));
        OpenedFile f(Wpg1Builder().start().record(0x0B, bitmapData()).record(type, Bytes(12, 0)).end().finish());
        EXPECT_TRUE(wpg::isWpg1RasterOnly(f.handle()));
    }
}

} // namespace
