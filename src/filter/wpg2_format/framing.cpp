/*
 * Decodes WPG2 record headers and their variable-length integers from a file or from memory, and
 * encodes the header form that is written. A header is class, type, extension and length, and the
 * last two go through readVarInt, which gathers just the bytes the form needs and leaves the
 * arithmetic to decodeVarInt. Flag words are unpacked separately, either as named bits or as a
 * list of bit numbers.
 */
#include "filter/wpg2_format/framing.h"

#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg {

namespace {

bool readBytes(ImgFile file, uint8_t* out, int32_t count) { return imgReadFile(file, out, count) == count; }

} // namespace

int32_t readVarInt(ImgFile file, VarInt* out) {
    // The bytes of each form, read as far as the ones before say it goes.
    uint8_t bytes[kVarIntMaxSize];
    if (!readBytes(file, bytes, 1)) return FLT_ERR_FILE_READ;
    uint32_t got = 1;
    if (bytes[0] == kVarIntEscape) {
        if (!readBytes(file, bytes + 1, 2)) return FLT_ERR_FILE_READ;
        got = 3;
        if (bytes[2] == kVarIntLongMark) {
            if (!readBytes(file, bytes + 3, 2)) return FLT_ERR_FILE_READ;
            got = 5;
        }
    }
    // The result can be ignored: `got` is exactly the size of the form the bytes announce.
    decodeVarInt(bytes, got, out);
    return FLT_SUCCESS;
}

int32_t decodeVarInt(const uint8_t* bytes, uint32_t available, VarInt* out) {
    if (available < 1) return 0;
    if (bytes[0] != kVarIntEscape) {
        *out = {bytes[0], 1};
        return 1;
    }
    if (available < 3) return 0;
    if (bytes[2] != kVarIntLongMark) {
        *out = {static_cast<int16_t>(bytes[1] | (bytes[2] << 8)), 3};
        return 3;
    }
    // Long form: FF 01 80 34 12 gives 0x010000 | 0x34 | 0x1200 = 0x11234.
    if (available < 5) return 0;
    *out = {(bytes[1] << 16) | bytes[3] | (bytes[4] << 8), 5};
    return 5;
}

int32_t readWpg2RecordHeader(ImgFile file, Wpg2RecordHeader* header, int64_t bytesLeft) {
    // `precision` is not touched, so it carries over from record to record.
    header->data = nullptr;
    uint8_t classAndType[2];
    if (!readBytes(file, classAndType, 2)) return 0;
    header->recordClass = classAndType[0];
    header->recordType = classAndType[1];
    header->extension = 0;
    header->length = 0;
    VarInt v;
    if (readVarInt(file, &v) != FLT_SUCCESS) return 0;
    header->extension = v.value;
    header->extensionSize = v.size;
    if (readVarInt(file, &v) != FLT_SUCCESS) return 0;
    header->length = v.value;
    header->lengthSize = v.size;
    // The 3-byte form is signed: FF FE FF decodes to -2.
    if (header->length < 0) return 0;
    const int64_t dataLeft = bytesLeft - 2 - header->extensionSize - header->lengthSize;
    return header->length <= dataLeft ? 1 : 0;
}

void decodeObjectFlags(uint16_t word, Wpg2ObjectFlags* flags) {
    // The initialisers are positional and must follow the struct's field order; bits 6 and 8 have
    // no field.
    auto bit = [word](int n) -> int32_t { return (word >> n) & 1; };
    *flags = {bit(0), bit(1),  bit(2),  bit(3),  bit(4),  bit(5),  bit(7),
              bit(9), bit(10), bit(11), bit(12), bit(13), bit(14), bit(15)};
}

int32_t listSetBits(uint16_t word, uint8_t list[16]) {
    int32_t count = 0;
    for (uint8_t n = 0; n < 16; ++n) {
        if (word & (1u << n)) list[count++] = n;
    }
    return count;
}

void encodeWpg2RecordHeader(uint8_t out[8], uint8_t recordClass, uint8_t recordType, uint8_t extension,
                            uint32_t length) {
    out[0] = recordClass;
    out[1] = recordType;
    out[2] = extension;
    encodeLongVarInt(out + 3, length);
}

} // namespace wpg
