/*
 * Passes hand-built record bytes to readObjectPrefix through a RecordCursor and checks the prefix
 * size, the transform and the point where the cursor stops. That point matters because the
 * record's own fields are read from there. The parts come in a fixed order: flags word, edit lock,
 * identifier, transform blocks, taper. One table of flags and sizes drives both the size test and
 * the test that cuts records a byte short. Fixed-point decoding and the order of composition are
 * also checked on their own, without a record.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "filter/record_cursor.h"
#include "filter/wpg2/object_prefix.h"
#include "support/wpg_builder.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;

namespace {

// Flags word, then `blockBytes` bytes of the optional blocks, then `after`
// bytes of the record's own fields.
Bytes prefixData(uint16_t flags, size_t blockBytes, size_t after = 4) {
    ByteWriter w;
    // The filler 0x11 keeps an identifier's top bit clear, so the id stays one word long and the
    // block size follows from the flags alone.
    w.u16(flags).fill(blockBytes, 0x11).fill(after, 0x22);
    return w.bytes;
}

// Bytes of the edit lock and identifier blocks.
size_t wpg2SizeWithout(uint16_t flags) {
    // The eight bytes of bit 0 count too, so this covers the blocks that leave the transform
    // alone: 0x00A1 gives 4 + 2 + 8 = 14. It assumes a one-word identifier.
    return (flags & 0x0080 ? 4 : 0) + (flags & 0x0020 ? 2 : 0) + (flags & 1 ? 8 : 0);
}

struct PrefixSizeCase {
    uint16_t flags;
    int32_t size;
};

// On top of the 2-byte flags word, 0x80 adds 4 bytes, 0x20 adds 2, 0x10 adds 20, 0x02 adds 12, and
// 0x08, 0x04 and 0x01 add 8 each. Bit 0x40 and the whole upper byte add nothing. When 0x10 is set,
// 0x08 and 0x04 add nothing either, so 0x00BF comes to 2 + 4 + 2 + 20 + 12 + 8 = 48.
const std::vector<PrefixSizeCase> kPrefixSizes = {
    {0x0000, 2},  {0x0040, 2},  {0x0100, 2},  {0xE000, 2},  {0x8000, 2},  {0x0001, 10}, {0x0002, 14},
    {0x0004, 10}, {0x0008, 10}, {0x000C, 18}, {0x0010, 22}, {0x0018, 22}, {0x0014, 22}, {0x001C, 22},
    {0x0020, 4},  {0x0080, 6},  {0x00A0, 8},  {0x00BF, 48}, {0xFFFF, 48},
};

TEST(ReadObjectPrefix, SizeFollowsTheFlags) {
    for (const PrefixSizeCase& c : kPrefixSizes) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        const Bytes data = prefixData(c.flags, static_cast<size_t>(c.size - 2));
        wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
        wpg::Wpg2ObjectPrefix prefix;
        ASSERT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
        EXPECT_EQ(prefix.size, c.size);
        EXPECT_EQ(cursor.position, static_cast<uint32_t>(c.size)) << "the record's fields start here";
        EXPECT_EQ(prefix.flagWord, c.flags);
        EXPECT_EQ(prefix.flags.bit13, (c.flags >> 13) & 1);
        EXPECT_EQ(prefix.flags.bit14, (c.flags >> 14) & 1);
        // With no translation block to read, both fields must still come out as 0; the test sets
        // no values in the prefix beforehand.
        if (!(c.flags & 0x0002)) {
            EXPECT_EQ(prefix.translateX, 0.0);
            EXPECT_EQ(prefix.translateY, 0.0);
        }
    }
}

TEST(ReadObjectPrefix, RecordShorterThanItsPrefixIsRefused) {
    for (const PrefixSizeCase& c : kPrefixSizes) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        // The prefix exactly fills the record: accepted.
        Bytes data = prefixData(c.flags, static_cast<size_t>(c.size - 2), 0);
        {
            wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
            wpg::Wpg2ObjectPrefix prefix;
            EXPECT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
        }
        // One byte short: refused, and nothing is read past the block.
        data.pop_back();
        wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
        wpg::Wpg2ObjectPrefix prefix;
        EXPECT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_ERR_FILE_FORMAT);
        EXPECT_LE(cursor.position, data.size());
    }
    for (size_t length : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << length << " data bytes");
        // The array holds a complete flags word, 0x8000, which would be accepted at length 2. Only
        // the length passed to the cursor makes the reader refuse it.
        const uint8_t bytes[2] = {0x00, 0x80};
        wpg::RecordCursor cursor(bytes, static_cast<uint32_t>(length));
        wpg::Wpg2ObjectPrefix prefix;
        EXPECT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_ERR_FILE_FORMAT);
    }
}

wpg::Wpg2ObjectPrefix prefixOf(const Bytes& data, int32_t expectedSize) {
    wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
    wpg::Wpg2ObjectPrefix prefix;
    EXPECT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
    EXPECT_EQ(prefix.size, expectedSize);
    return prefix;
}

// A Polyline as WordPerfect writes it: outline, closed, identifier, scale
// and translation.
TEST(ReadObjectPrefix, ScaleAndTranslationOfARealPolyline) {
    // 0xC02A announces identifier, scale and translation: 2 + 2 + 8 + 12 = 24 bytes. The first
    // scale value is 0x0000D53C / 65536 = 0.83295. A translation stores its fraction first: 0x688F
    // / 65536 = 0.408, then 0x044B = 1099, together 1099.408.
    const Bytes data = {0x2a, 0xc0, 0xd5, 0x00, 0x3c, 0xd5, 0x00, 0x00, 0xe0, 0xd5, 0x00, 0x00, 0x8f, 0x68, 0x4b,
                        0x04, 0x00, 0x00, 0x4a, 0xd1, 0x5a, 0x03, 0x00, 0x00, 0x04, 0x00, 0xc4, 0x00, 0xaa, 0x26};
    const wpg::Wpg2ObjectPrefix prefix = prefixOf(data, 24);
    EXPECT_EQ(prefix.flagWord, 0xC02A);
    const wpg::Wpg2Transform& t = prefix.transform;
    EXPECT_NEAR(t.m11, 0.83295, 1e-5);
    EXPECT_NEAR(t.m22, 0.83545, 1e-5);
    EXPECT_EQ(t.m12, 0.0);
    EXPECT_EQ(t.m21, 0.0);
    EXPECT_NEAR(t.tx, 1099.408, 1e-3);
    EXPECT_NEAR(t.ty, 858.818, 1e-3);
    // The record's first point, (196, 9898), right after the prefix.
    EXPECT_EQ(data[24] | data[25] << 8, 4);
    const VecPoint first = wpg::mappedPoint(t, 196, 9898);
    EXPECT_NEAR(first.x, 1262.67, 0.01);
    EXPECT_NEAR(first.y, 9128.09, 0.01);
}

TEST(ReadObjectPrefix, TransformBlocks) {
    const struct {
        const char* name;
        uint16_t flags;
        Bytes block;
        // The two diagonal terms are listed first, in the order the blocks store them. In a
        // rotation block the four terms come after four leading bytes that do not enter the
        // matrix.
        double m11, m22, m12, m21, tx, ty;
    } cases[] = {
        {"scale with a mirror in y",
         0x0008,
         {0xbc, 0xfe, 0x00, 0x00, 0x40, 0x0f, 0xff, 0xff},
         0.99506,
         -0.94043,
         0,
         0,
         0,
         0},
        {"skew", 0x0004, {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}, 1, 1, 0.5, -1, 0, 0},
        {"translation, fraction first",
         0x0002,
         {0x49, 0x41, 0xac, 0xfe, 0xff, 0xff, 0x50, 0x01, 0xb0, 0x26, 0x00, 0x00},
         1,
         1,
         0,
         0,
         -339.745,
         9904.005},
        {"rotation: a quarter turn with its whole matrix",
         0x0010,
         {0x05, 0x00, 0x5a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x35, 0x10, 0xff, 0xff, 0xcb, 0xef, 0x00, 0x00},
         0,
         0,
         -0.93669,
         0.93669,
         0,
         0},
        {"rotation makes the scale and skew bits add nothing",
         0x001C,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
          0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         2,
         3,
         0,
         0,
         0,
         0},
        {"scale (0, 0) plus skew: a skewed quarter turn",
         0x000C,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF},
         0,
         0,
         2,
         -2,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Edit lock and identifier come first; the taper follows.
        ByteWriter w;
        // 0x00A1 adds edit lock, identifier and taper, so the transform block has to be found
        // between others. With a 12-byte translation the prefix is 2 + 4 + 2 + 12 + 8 = 28 bytes,
        // and 0x1234 is the first word behind it.
        w.u16(static_cast<uint16_t>(c.flags | 0x00A1)).fill(4 + 2, 0x33).raw(c.block).fill(8, 0x44).u16(0x1234);
        wpg::RecordCursor cursor(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()));
        wpg::Wpg2ObjectPrefix prefix;
        ASSERT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
        EXPECT_EQ(prefix.size, static_cast<int32_t>(2 + 4 + 2 + c.block.size() + 8));
        EXPECT_EQ(cursor.u16(), 0x1234);
        const wpg::Wpg2Transform& t = prefix.transform;
        EXPECT_NEAR(t.m11, c.m11, 1e-5);
        EXPECT_NEAR(t.m22, c.m22, 1e-5);
        EXPECT_NEAR(t.m12, c.m12, 1e-5);
        EXPECT_NEAR(t.m21, c.m21, 1e-5);
        EXPECT_NEAR(t.tx, c.tx, 1e-3);
        EXPECT_NEAR(t.ty, c.ty, 1e-3);
    }
}

TEST(ReadObjectPrefix, NoTransformBlocksIsTheIdentity) {
    for (uint16_t flags : {0x0000, 0xE000, 0x00A1, 0x0040}) {
        SCOPED_TRACE(flags);
        const wpg::Wpg2ObjectPrefix prefix =
            prefixOf(prefixData(flags, wpg2SizeWithout(flags)), static_cast<int32_t>(2 + wpg2SizeWithout(flags)));
        EXPECT_TRUE(wpg::isIdentity(prefix.transform));
    }
}

TEST(Transform, FixedPointValues) {
    EXPECT_DOUBLE_EQ(wpg::decodeFixed32(0x00018000u), 1.5);
    EXPECT_DOUBLE_EQ(wpg::decodeFixed32(0xFFFF8000u), -0.5);
    // The fraction is unsigned and is added to the signed whole part: -3 + 0x8000 / 65536 = -2.5,
    // not -3.5.
    EXPECT_DOUBLE_EQ(wpg::decodeFixed48(0x8000, -3), -2.5);
    EXPECT_DOUBLE_EQ(wpg::decodeFixed48(0, 7), 7.0);
}

TEST(Transform, ComposeAppliesTheInnerMapFirst) {
    wpg::Wpg2Transform scale;
    scale.m11 = 2.0;
    scale.m22 = 3.0;
    wpg::Wpg2Transform shift;
    shift.tx = 10.0;
    shift.ty = -5.0;
    const VecPoint p = wpg::mappedPoint(wpg::composeTransforms(scale, shift), 1.0, 1.0);
    EXPECT_DOUBLE_EQ(p.x, 22.0); // (1 + 10) * 2
    EXPECT_DOUBLE_EQ(p.y, -12.0); // (1 - 5) * 3
    // The second argument is the inner map, so swapping the two changes the result: here x is 1 *
    // 2 + 10 = 12 and y is 1 * 3 - 5 = -2.
    const VecPoint q = wpg::mappedPoint(wpg::composeTransforms(shift, scale), 1.0, 1.0);
    EXPECT_DOUBLE_EQ(q.x, 12.0);
    EXPECT_DOUBLE_EQ(q.y, -2.0);
}

} // namespace

// The object id is one word, or two when the first word has bit 15 set;
// the fields after it start where the id ends, whatever blocks follow.
TEST(ReadObjectPrefix, ObjectIdTakesASecondWordWhenItsTopBitIsSet) {
    struct IdCase {
        const char* name;
        uint16_t flags;
        std::vector<uint16_t> idWords;
        Bytes blocks;
        int32_t size;
    };
    // A size is 2 for the flags, 4 for an edit lock, 2 or 4 for the id, plus the blocks: the long
    // id after the lock gives 2 + 4 + 4 = 10, the one before a translation 2 + 4 + 12 = 18.
    const std::vector<IdCase> cases = {
        {"short id", 0x6020, {0x00D5}, {}, 4},
        {"largest short id", 0x6020, {0x7FFF}, {}, 4},
        {"long id", 0x6020, {0x8001, 0x0002}, {}, 6},
        {"long id, top word only", 0x6020, {0x8000, 0x0000}, {}, 6},
        {"long id after the edit lock", 0x60A0, {0x8123, 0x4567}, {}, 10},
        {"long id before a translation",
         0x6022,
         {0xFFFF, 0xFFFF},
         ByteWriter().u16(0x8000).i32(3).u16(0).i32(-2).bytes,
         18},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.u16(c.flags);
        if (c.flags & 0x0080) w.u32(0);
        for (uint16_t word : c.idWords) w.u16(word);
        w.raw(c.blocks).u16(0xBEEF);
        const Bytes data = w.bytes;
        wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
        wpg::Wpg2ObjectPrefix prefix;
        ASSERT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
        EXPECT_EQ(prefix.size, c.size);
        EXPECT_EQ(cursor.u16(), 0xBEEF) << "the record's own fields follow the prefix";
        if (c.flags & 0x0002) {
            EXPECT_DOUBLE_EQ(prefix.translateX, 3.5);
            EXPECT_DOUBLE_EQ(prefix.translateY, -2.0);
        }
        // Without its second word a long id runs past the record.
        if (c.idWords.size() == 2 && c.blocks.empty()) {
            // Dropping four bytes removes the marker and the id's second word but leaves the first
            // word with its top bit set. That holds only when no block lies between them, hence
            // the condition.
            const Bytes cut(data.begin(), data.end() - 4);
            wpg::RecordCursor shortCursor(cut.data(), static_cast<uint32_t>(cut.size()));
            EXPECT_EQ(wpg::readObjectPrefix(shortCursor, &prefix), FLT_ERR_FILE_FORMAT);
        }
    }
}
