// WPG2 record framing: variable-length integers, record headers, the
// object flag word, and the header form the writer emits.
#ifndef WPG_FILTER_WPG2_FORMAT_FRAMING_H
#define WPG_FILTER_WPG2_FORMAT_FRAMING_H

#include <cstdint>

#include "filter/wpg1/wpg1_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg {

constexpr int32_t kWpg2HeaderSize = 26;
constexpr uint8_t kWpgSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// Bytes 8 to 11 of the file header of either version: product type 1
// (WordPerfect), file type 0x16 (a graphic), major version, minor version 0.
constexpr int32_t kWpgVersionAt = 8;
constexpr uint8_t kWpg1MajorVersion = 1;
constexpr uint8_t kWpg2MajorVersion = 2;
struct WpgVersion {
    uint8_t bytes[4];
};
constexpr WpgVersion wpgVersion(uint8_t major) { return {{0x01, 0x16, major, 0x00}}; }
// Whether a file header (of at least 12 bytes) carries that version.
constexpr bool hasWpgVersion(const uint8_t* header, uint8_t major) {
    const WpgVersion v = wpgVersion(major);
    for (int32_t i = 0; i < 4; ++i)
        if (header[kWpgVersionAt + i] != v.bytes[i]) return false;
    return true;
}

// WPG2 record types by their published names.
enum Wpg2RecordType : uint8_t {
    kWpg2StartWpg = 0x01,
    kWpg2EndWpg = 0x02,
    kWpg2FormSettings = 0x03,
    kWpg2Layer = 0x06,
    kWpg2ColorPalette = 0x0C,
    kWpg2BitmapData = 0x0E,
    kWpg2TextData = 0x0F,
    kWpg2Polyline = 0x15,
    kWpg2Polyspline = 0x16,
    kWpg2Polycurve = 0x17,
    kWpg2Rectangle = 0x18,
    kWpg2Arc = 0x19,
    kWpg2CompoundPolygon = 0x1A,
    kWpg2Bitmap = 0x1B,
    kWpg2TextLine = 0x1C,
    kWpg2Group = 0x20,
    kWpg2PenForeColor = 0x25,
    kWpg2PenStyle = 0x29,
    kWpg2PenSize = 0x2B,
    kWpg2LineCap = 0x2D,
    kWpg2LineJoin = 0x2E,
    kWpg2BrushGradient = 0x2F,
    kWpg2BrushForeColor = 0x31,
    kWpg2BrushBackColor = 0x33,
    kWpg2BrushPattern = 0x35,
    kWpg2HorizontalLine = 0x36,
    kWpg2VerticalLine = 0x37,
};

// Start WPG's units per inch (its horizontal and vertical unit), as the
// drawing takes them: 0 declares none (the drawing keeps the usual 1200).
// 100 is what this filter's writer declared in every file before it wrote
// the drawing's own units, over coordinates that were always WordPerfect's
// 1200ths of an inch; those files keep their size.
constexpr uint16_t kWpg2FormerWriterUnits = 100;
constexpr double wpg2UnitsPerInch(uint16_t declared) {
    return declared == kWpg2FormerWriterUnits ? VEC_DEFAULT_UNITS_PER_INCH : static_cast<double>(declared);
}

// Variable-length integers (a record's extension and length): one byte
// below 0xFF; else 0xFF and a signed 16-bit word; else 0xFF, a word whose
// high byte is 0x80 carrying bits 16-23, and a word of bits 0-15.
struct VarInt {
    int32_t value = 0;
    int32_t size = 0; // encoded size: 1, 3 or 5
};
constexpr uint8_t kVarIntEscape = 0xFF;
constexpr uint8_t kVarIntLongMark = 0x80;
constexpr int32_t kVarIntMaxSize = 5;
// WPG2 kept WPG1's record length form, its long form narrowed to 24 bits:
// both forms of a value below 2^24 are WPG1's.
static_assert(kVarIntEscape == kWpg1LengthEscape && kVarIntMaxSize == kWpg1MaxLengthSize &&
              kVarIntLongMark << 8 == kWpg1LongLengthFlag);
// Writes `value` (below 2^24) in the long form.
inline void encodeLongVarInt(uint8_t out[kVarIntMaxSize], uint32_t value) { encodeWpg1LongLength(out, value); }
// Writes `value` (below 2^24) in the shortest form that reads back as it;
// answers the bytes written.
inline int32_t encodeVarInt(uint8_t out[kVarIntMaxSize], uint32_t value) { return encodeWpg1Length(out, value); }

// The decoded header of the record being handled; one per load.
struct Wpg2RecordHeader {
    uint8_t recordClass = 0;
    uint8_t recordType = 0;
    int32_t extension = 0;
    int32_t length = 0;
    uint8_t* data = nullptr; // `length` bytes, the record loop's
    int32_t extensionSize = 0;
    int32_t lengthSize = 0;
    int32_t precision = 0; // 0: 16-bit coordinates; otherwise 32-bit
};

// One boolean per flag bit that has one: bits 0-5, 7, 9-15.
struct Wpg2ObjectFlags {
    int32_t bit0, bit1, bit2, bit3, bit4, bit5;
    int32_t bit7;
    int32_t bit9, bit10, bit11, bit12, bit13, bit14, bit15;
};

// Object flag bits the readers and writer use.
constexpr uint16_t kObjTaper = 0x0001;
constexpr uint16_t kObjTranslate = 0x0002;
constexpr uint16_t kObjSkew = 0x0004;
constexpr uint16_t kObjScale = 0x0008;
constexpr uint16_t kObjRotate = 0x0010;
constexpr uint16_t kObjIdentifier = 0x0020;
constexpr uint16_t kObjEditLock = 0x0080;
// In the object id's first word: a second word follows.
constexpr uint16_t kObjLongIdentifier = 0x8000;
constexpr uint16_t kObjFilled = 0x2000;
constexpr uint16_t kObjClosed = 0x4000;
constexpr uint16_t kObjOutline = 0x8000;

// Bits of a Layer record's flag word: the layer becomes the active one, is
// hidden, is locked.
constexpr uint16_t kLayerActive = 0x0001;
constexpr uint16_t kLayerHidden = 0x0002;
constexpr uint16_t kLayerLocked = 0x0004;

// Reads one variable-length integer at the file position: 1, or
// FLT_ERR_FILE_READ when a byte cannot be read.
int32_t readVarInt(ImgFile file, VarInt* out);

// Same decoding over a memory block (for tools and tests). Answers the
// number of bytes used, or 0 when the block ends inside the integer.
int32_t decodeVarInt(const uint8_t* bytes, uint32_t available, VarInt* out);

// Reads the next record header, not its data. Answers 1, or 0 at the end
// of the file, for a header cut short, a negative length or a length beyond
// the `bytesLeft` bytes the file holds from the header on. `data` is left
// null: the record loop gives the data a block of its own.
int32_t readWpg2RecordHeader(ImgFile file, Wpg2RecordHeader* header, int64_t bytesLeft = INT64_MAX);

void decodeObjectFlags(uint16_t word, Wpg2ObjectFlags* flags);

// Writes the numbers of the set bits, lowest first, into `list` (16 bytes);
// answers how many.
int32_t listSetBits(uint16_t word, uint8_t list[16]);

// The 8-byte record header the writer emits: class, type, a 1-byte
// extension, and the length in the 5-byte form. `length` must be below 2^24.
constexpr int32_t kWpg2WrittenHeaderSize = 8;
void encodeWpg2RecordHeader(uint8_t out[8], uint8_t recordClass, uint8_t recordType, uint8_t extension,
                            uint32_t length);

} // namespace wpg

#endif
