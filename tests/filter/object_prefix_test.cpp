#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "filter/record_cursor.h"
#include "filter/wpg2/object_prefix.h"
#include "support/wpg_builder.h"

using wpgtest::ByteWriter;
using wpgtest::Bytes;

namespace {

// Flags word, then `blockBytes` bytes of the optional blocks, then `after`
// bytes of the record's own fields.
Bytes prefixData(uint16_t flags, size_t blockBytes, size_t after = 4) {
    ByteWriter w;
    w.u16(flags).fill(blockBytes, 0x11).fill(after, 0x22);
    return w.bytes;
}

struct PrefixSizeCase {
    uint16_t flags;
    int32_t size;
};

const std::vector<PrefixSizeCase> kPrefixSizes = {
    {0x0000, 2},  {0x0040, 2},  {0x0100, 2},  {0xE000, 2},  {0x8000, 2},
    {0x0001, 10}, {0x0002, 14}, {0x0004, 10}, {0x0008, 10}, {0x000C, 18},
    {0x0010, 22}, {0x0018, 22}, {0x0014, 22}, {0x001C, 22}, {0x0020, 4},
    {0x0080, 6},  {0x00A0, 8},  {0x00BF, 48}, {0xFFFF, 48},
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
        const uint8_t bytes[2] = {0x00, 0x80};
        wpg::RecordCursor cursor(bytes, static_cast<uint32_t>(length));
        wpg::Wpg2ObjectPrefix prefix;
        EXPECT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_ERR_FILE_FORMAT);
    }
}

TEST(ReadObjectPrefix, DecodesTheTranslationPerAxis) {
    const struct {
        const char* name;
        Bytes block;
        double x, y;
    } cases[] = {
        {"3.25 and -2.75", {0x03, 0x00, 0x00, 0x00, 0x19, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x4B, 0x00}, 3.25,
         -2.75},
        {"negative x, positive y", {0xF6, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00},
         -10.5, 4.5},
        {"whole parts only", {0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, 100.0,
         -100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every block before the translation is present, so its position
        // depends on all of them; the taper follows it.
        ByteWriter w;
        w.u16(0x00BF).fill(4 + 2 + 20, 0x33).raw(c.block).fill(8, 0x44).u16(0x1234);
        wpg::RecordCursor cursor(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()));
        wpg::Wpg2ObjectPrefix prefix;
        ASSERT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
        EXPECT_EQ(prefix.size, 2 + 4 + 2 + 20 + 12 + 8);
        EXPECT_DOUBLE_EQ(prefix.translateX, c.x);
        EXPECT_DOUBLE_EQ(prefix.translateY, c.y);
        EXPECT_EQ(cursor.u16(), 0x1234);
    }
    // The plain example: only the translation present.
    const Bytes data = {0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x19, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x4B, 0x00};
    wpg::RecordCursor cursor(data.data(), static_cast<uint32_t>(data.size()));
    wpg::Wpg2ObjectPrefix prefix;
    ASSERT_EQ(wpg::readObjectPrefix(cursor, &prefix), FLT_SUCCESS);
    EXPECT_EQ(prefix.size, 14);
    EXPECT_DOUBLE_EQ(prefix.translateX, 3.25);
    EXPECT_DOUBLE_EQ(prefix.translateY, -2.75);
}

TEST(DecodeFraction, DigitsBecomeTheDecimals) {
    const struct {
        int32_t whole;
        uint16_t digits;
        double value;
    } cases[] = {
        {200, 5, 200.5},        {7, 0, 7.0},          {0, 65535, 0.65535},   {-1, 1, -1.1},
        {3, 25, 3.25},          {-2, 75, -2.75},      {0, 5, 0.5},           {1, 100, 1.1},
        {0, 32768, 0.32768},    {-5, 0, -5.0},        {12, 10000, 12.1},     {0, 9, 0.9},
        {INT32_MAX, 0, 2147483647.0}, {INT32_MIN, 5, -2147483648.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.whole << " and " << c.digits);
        EXPECT_DOUBLE_EQ(wpg::decodeFraction(c.whole, c.digits), c.value);
    }
}

} // namespace
