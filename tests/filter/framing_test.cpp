/*
 * Checks the pieces that frame a WPG2 record: the variable-length integer, the record header, the
 * object flag word and the listing of set bits. One table of integers drives both the file reader
 * and the in-memory decoder, so the two cannot drift apart unnoticed. The encoders are compared
 * with fixed bytes and their output is then read back. Outputs are often preloaded with values
 * that no case expects, which exposes a field left unwritten or a write too far.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filter/wpg2_format/framing.h"
#include "open_file.h"
#include "support/alloc_sweep.h"
#include "support/wpg_builder.h"

using wpgtest::Bytes;
using wpgtest::OpenedFile;
using wpgtest::operator+;

namespace {

// Does not occur in the integer table, so finding it as the next byte proves that the reader
// stopped right behind the integer.
constexpr uint8_t kSentinel = 0x5A;

struct VarIntCase {
    const char* name;
    Bytes bytes;
    // Signed, because the word form can carry negative numbers.
    int32_t value;
    int32_t size; // 0: the bytes end inside the integer
};

const std::vector<VarIntCase>& varIntCases() {
    // After the 0xFF marker comes a little-endian word. If its high byte is exactly 0x80, its low
    // byte holds bits 16 to 23 and a second, unsigned word the rest: FF 01 80 00 00 is 1 * 65536 +
    // 0. Other high bytes leave a signed word, so FF 00 81 is 0x8100, or 33024 - 65536 = -32512.
    // The largest value is therefore 0xFFFFFF, unlike the 31 bits of a WPG1 length.
    static const std::vector<VarIntCase> cases = {
        {"zero", {0x00}, 0, 1},
        {"largest short form", {0xFE}, 254, 1},
        {"255 needs the word form", {0xFF, 0xFF, 0x00}, 255, 3},
        {"largest positive word", {0xFF, 0xFF, 0x7F}, 32767, 3},
        {"word is signed", {0xFF, 0xFF, 0xFF}, -1, 3},
        {"most negative word", {0xFF, 0x00, 0x81}, -32512, 3},
        {"long form 32768", {0xFF, 0x00, 0x80, 0x00, 0x80}, 32768, 5},
        {"long form second word unsigned", {0xFF, 0x00, 0x80, 0xFF, 0xFF}, 65535, 5},
        {"long form high byte", {0xFF, 0x01, 0x80, 0x00, 0x00}, 65536, 5},
        {"long form largest", {0xFF, 0xFF, 0x80, 0xFF, 0xFF}, 16777215, 5},
        {"marker byte 0x80 is not part of the value", {0xFF, 0x00, 0x80, 0x01, 0x00}, 1, 5},
        {"empty", {}, 0, 0},
        {"marker only", {0xFF}, 0, 0},
        {"half a word", {0xFF, 0x00}, 0, 0},
        {"long form without second word", {0xFF, 0x00, 0x80}, 0, 0},
        {"long form with half a second word", {0xFF, 0x00, 0x80, 0x00}, 0, 0},
    };
    return cases;
}

TEST(ReadVarInt, DecodesEveryFormAndStopsAfterIt) {
    for (const VarIntCase& c : varIntCases()) {
        SCOPED_TRACE(c.name);
        Bytes file = c.bytes;
        // Cut integers get no sentinel, since it could complete them: FF 00 80 00 plus 5A would
        // read as 0x5A00 and hide the expected failure.
        if (c.size) file.push_back(kSentinel);
        OpenedFile f(file);
        // No row expects -77 as value or size, so a member that readVarInt forgets to set fails
        // the comparison.
        wpg::VarInt v{-77, -77};
        const int32_t result = wpg::readVarInt(f.handle(), &v);
        if (c.size == 0) {
            EXPECT_EQ(result, FLT_ERR_FILE_READ);
            continue;
        }
        ASSERT_EQ(result, FLT_SUCCESS);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.size, c.size);
        uint8_t next = 0;
        ASSERT_EQ(imgReadFile(f.handle(), &next, 1), 1);
        EXPECT_EQ(next, kSentinel) << "read more or less than the integer";
    }
}

TEST(DecodeVarInt, AgreesWithTheFileReader) {
    for (const VarIntCase& c : varIntCases()) {
        SCOPED_TRACE(c.name);
        Bytes block = c.bytes;
        block.push_back(kSentinel);
        wpg::VarInt v{-77, -77};
        // The block is cut right after the integer's bytes: the sentinel is
        // never available, so a reader that looks past the end is caught.
        const int32_t used = wpg::decodeVarInt(block.data(), static_cast<uint32_t>(c.bytes.size()), &v);
        // The decoder reports the bytes it consumed, and 0 for an integer cut short, which is why
        // the table marks those rows with size 0.
        EXPECT_EQ(used, c.size);
        if (c.size) {
            EXPECT_EQ(v.value, c.value);
            EXPECT_EQ(v.size, c.size);
        }
    }
}

// Encoding switches form after 254 and after 32767. 32768 no longer fits a positive signed word,
// so it takes five bytes: marker, 00 80 for a zero high part, then 00 80 as the low word.
TEST(EncodeVarInt, WritesTheShortestFormTheReaderReadsBack) {
    const struct {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {32767, {0xFF, 0xFF, 0x7F}},
        {32768, {0xFF, 0x00, 0x80, 0x00, 0x80}},
        {65536, {0xFF, 0x01, 0x80, 0x00, 0x00}},
        {16777215, {0xFF, 0xFF, 0x80, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t bytes[wpg::kVarIntMaxSize];
        const int32_t size = wpg::encodeVarInt(bytes, c.value);
        EXPECT_EQ(Bytes(bytes, bytes + size), c.bytes);
        wpg::VarInt v;
        EXPECT_EQ(wpg::decodeVarInt(bytes, static_cast<uint32_t>(size), &v), size);
        EXPECT_EQ(v.value, static_cast<int32_t>(c.value));
        // The long form reads back as the same value too.
        wpg::encodeLongVarInt(bytes, c.value);
        // The long form fills the whole buffer even for small values, so zero must also come back
        // with kVarIntMaxSize bytes used rather than one.
        EXPECT_EQ(wpg::decodeVarInt(bytes, wpg::kVarIntMaxSize, &v), wpg::kVarIntMaxSize);
        EXPECT_EQ(v.value, static_cast<int32_t>(c.value));
    }
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    // 1 for a usable header, 0 for one that is cut short or has a negative length.
    int32_t answer;
    uint8_t recordClass;
    uint8_t recordType;
    // The size counts encoded bytes, so an extension written as FF 00 81 has the value -32512 and
    // the size 3.
    int32_t extension, extensionSize;
    int32_t length, lengthSize;
};

// A negative extension is accepted but a negative length is not. In the row 04 25 FF 00 81 03 the
// extension takes three bytes, and the 03 behind it is the data length. The same FF 00 81 in the
// length position makes the header unusable.
TEST(ReadWpg2RecordHeader, DecodesHeadersAndRefusesUnreadableOnes) {
    const std::vector<HeaderCase> cases = {
        {"End WPG as the writer emits it", {0x04, 0x02, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00}, 1, 0x04, 0x02, 0, 1, 0, 5},
        {"compact header", {0x04, 0x15, 0x00, 0x0A}, 1, 0x04, 0x15, 0, 1, 10, 1},
        {"word-form length", {0x01, 0x18, 0x00, 0xFF, 0x00, 0x01}, 1, 0x01, 0x18, 0, 1, 256, 3},
        {"negative extension is harmless", {0x04, 0x25, 0xFF, 0x00, 0x81, 0x03}, 1, 0x04, 0x25, -32512, 3, 3, 1},
        {"any class byte", {0xFF, 0x25, 0x07, 0x00}, 1, 0xFF, 0x25, 7, 1, 0, 1},
        {"negative length", {0x04, 0x15, 0x00, 0xFF, 0x00, 0x81}, 0, 0x04, 0x15, 0, 1, -32512, 3},
        {"length -1", {0x04, 0x15, 0x00, 0xFF, 0xFF, 0xFF}, 0, 0x04, 0x15, 0, 1, -1, 3},
        {"empty file", {}, 0, 0, 0, 0, 0, 0, 0},
        {"class byte only", {0x04}, 0, 0, 0, 0, 0, 0, 0},
        {"no extension", {0x04, 0x15}, 0, 0x04, 0x15, 0, 0, 0, 0},
        {"extension cut", {0x04, 0x15, 0xFF, 0x01}, 0, 0x04, 0x15, 0, 0, 0, 0},
        {"no length", {0x04, 0x15, 0x00}, 0, 0x04, 0x15, 0, 1, 0, 0},
        {"length cut", {0x04, 0x15, 0x00, 0xFF, 0x00, 0x80, 0x00}, 0, 0x04, 0x15, 0, 1, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        wpgtest::LiveBlockGuard guard;
        Bytes file = c.bytes;
        file.push_back(kSentinel);
        if (c.answer != 1) file.pop_back(); // a failed read must not be saved by a following byte
        OpenedFile f(file);
        wpg::Wpg2RecordHeader header;
        header.data = reinterpret_cast<uint8_t*>(&header); // must be cleared, not kept
        const int32_t answer = wpg::readWpg2RecordHeader(f.handle(), &header);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(header.data, nullptr) << "the data is the record loop's to place";
        if (answer != 1) {
            // The length is still checked on a refusal: a negative one is reported as decoded, and
            // one that was never completely read is 0. The other columns of a refused row are not
            // compared.
            EXPECT_EQ(header.length, c.length);
            continue;
        }
        EXPECT_EQ(header.recordClass, c.recordClass);
        EXPECT_EQ(header.recordType, c.recordType);
        EXPECT_EQ(header.extension, c.extension);
        EXPECT_EQ(header.extensionSize, c.extensionSize);
        EXPECT_EQ(header.length, c.length);
        EXPECT_EQ(header.lengthSize, c.lengthSize);
        // The handle must stand at the first data byte, since the caller continues from there.
        EXPECT_EQ(f.position(), static_cast<int32_t>(c.bytes.size())) << "the data is not read";
    }
}

TEST(EncodeWpg2RecordHeader, ReadsBackHeaderForHeader) {
    const std::vector<uint32_t> lengths = {0, 1, 254, 255, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0xABCDEF, 0xFFFFFF};
    // Values around the limits of the shorter forms, up to the largest that the long form can
    // hold.
    for (uint32_t length : lengths) {
        SCOPED_TRACE(length);
        uint8_t bytes[wpg::kWpg2WrittenHeaderSize];
        wpg::encodeWpg2RecordHeader(bytes, 0x04, 0x18, 0x07, length);
        // Class, type and a one-byte extension followed by a five-byte length make eight bytes.
        // The long form is used even for length 0, so the header size does not depend on the
        // length.
        EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0x04, 0x18, 0x07} + wpgtest::wpg2LongLength(length)));
        OpenedFile f(Bytes(bytes, bytes + 8));
        wpg::Wpg2RecordHeader header;
        ASSERT_EQ(wpg::readWpg2RecordHeader(f.handle(), &header), 1);
        EXPECT_EQ(header.recordClass, 0x04);
        EXPECT_EQ(header.recordType, 0x18);
        EXPECT_EQ(header.extension, 7);
        EXPECT_EQ(header.extensionSize, 1);
        EXPECT_EQ(header.length, static_cast<int32_t>(length));
        EXPECT_EQ(header.lengthSize, 5);
        imgFree(header.data, __LINE__, "framing_test");
    }
}

// Turns the separate members into a list of bit numbers that can be compared in one step. Bits 6
// and 8 have no member and so never appear.
std::vector<int> setFlagBits(const wpg::Wpg2ObjectFlags& f) {
    const int32_t values[] = {f.bit0, f.bit1,  f.bit2,  f.bit3,  f.bit4,  f.bit5,  f.bit7,
                              f.bit9, f.bit10, f.bit11, f.bit12, f.bit13, f.bit14, f.bit15};
    // Parallel to the values above: the same position in both arrays must refer to the same bit,
    // and the loop bound of 14 must match their size.
    const int bits[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15};
    std::vector<int> set;
    for (int i = 0; i < 14; ++i) {
        // Demands exactly 0 or 1. A member that the decoder skipped would still hold bytes of 0x7F
        // from the caller's fill and fail here.
        EXPECT_TRUE(values[i] == 0 || values[i] == 1) << "boolean of bit " << bits[i] << " is " << values[i];
        if (values[i]) set.push_back(bits[i]);
    }
    return set;
}

// 0x0140 sets just bits 6 and 8, so the expected list is empty, and 0x00BF is bits 0 to 7 without
// 6. 0xA000 is 0x8000 + 0x2000, which gives 15 and 13, listed in ascending order.
TEST(DecodeObjectFlags, SetsExactlyTheBooleansOfSetBits) {
    const struct {
        uint16_t word;
        std::vector<int> set;
    } cases[] = {
        {0x0000, {}},
        {0xA000, {13, 15}},
        {0x0140, {}},
        {0x0001, {0}},
        {0x0080, {7}},
        {0x0200, {9}},
        {0x00BF, {0, 1, 2, 3, 4, 5, 7}},
        {0xFFFF, {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        wpg::Wpg2ObjectFlags flags;
        std::memset(&flags, 0x7F, sizeof flags); // every boolean must be written
        wpg::decodeObjectFlags(c.word, &flags);
        EXPECT_EQ(setFlagBits(flags), c.set);
    }
}

TEST(ListSetBits, ListsSetBitsInAscendingOrder) {
    const struct {
        uint16_t word;
        std::vector<uint8_t> list;
    } cases[] = {
        {0x0000, {}},
        {0x0005, {0, 2}},
        {0x8001, {0, 15}},
        {0xFFFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        // Sixteen entries for a word with all bits set, plus one more so that the check behind the
        // last entry stays inside the array.
        uint8_t list[17];
        std::memset(list, 0xEE, sizeof list);
        const int32_t count = wpg::listSetBits(c.word, list);
        // Has to hold before the lines below, which use the count to form a range and an index
        // into the array.
        ASSERT_EQ(count, static_cast<int32_t>(c.list.size()));
        EXPECT_EQ(std::vector<uint8_t>(list, list + count), c.list);
        // 0xEE is no bit number, so the entry after the list shows whether anything was written
        // there; for 0x0005 that is list[2], behind 0 and 2.
        EXPECT_EQ(list[count], 0xEE) << "wrote past the listed bits";
    }
}

} // namespace
