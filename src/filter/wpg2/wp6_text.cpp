#include "filter/wpg2/wp6_text.h"

#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/record_cursor.h"

namespace wpg {

namespace {

// Byte ranges of the stream.
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kFirstSingleByteFunction = 0x80;
constexpr uint8_t kFirstVariableFunction = 0xD0;
constexpr uint8_t kLastVariableFunction = 0xEF;

// Single-byte functions that show as a character.
constexpr uint8_t kSoftSpace = 0x80;
constexpr uint8_t kHardSpace = 0x81;
constexpr uint8_t kHardHyphen = 0x83;
constexpr uint8_t kSoftHyphen = 0x84;

// Fixed-length functions whose length is known.
constexpr uint8_t kExtendedCharacter = 0xF0; // F0 character set F0
constexpr uint8_t kFixedF1 = 0xF1;
constexpr uint8_t kAttributeOn = 0xF2; // F2 attribute F2
constexpr uint8_t kAttributeOff = 0xF3;
constexpr uint32_t kExtendedCharacterBytes = 4;
constexpr uint32_t kFixedF1Bytes = 5;
constexpr uint32_t kAttributeBytes = 3;

constexpr uint8_t kAttributeItalic = 8;
constexpr uint8_t kAttributeBold = 12;
constexpr uint8_t kAttributeUnderline = 14;

// Variable-length function D4 1A: a font change.
constexpr uint8_t kPageGroup = 0xD4;
constexpr uint8_t kFontChange = 0x1A;
// Group, subfunction, size, flags; the size again and the group close it.
constexpr uint32_t kVariableHead = 5;
constexpr uint32_t kVariableTail = 3;
constexpr uint8_t kHasPrefixIds = 0x80;

struct Walk {
    Wp6Text* out;
    bool closedFunction = false;
    bool bold = false, italic = false, underline = false;
    bool fontSeen = false;

    void character(uint16_t unit) {
        if (out->length == 0) {
            out->bold = bold;
            out->italic = italic;
            out->underline = underline;
        }
        out->text[out->length++] = unit;
    }

    void attribute(uint8_t which, bool on) {
        if (which == kAttributeItalic) italic = on;
        if (which == kAttributeBold) bold = on;
        if (which == kAttributeUnderline) underline = on;
    }
};

// The face name in a font change's skippable part: the first run of at
// least two UTF-16 units of printable ASCII, wherever it starts.
void takeFaceName(RecordCursor cursor, uint32_t end, uint16_t* face) {
    for (uint32_t start = cursor.position; start + 4 <= end; ++start) {
        RecordCursor at = cursor;
        at.seek(start);
        int32_t units = 0;
        uint16_t name[kWp6FaceNameUnits] = {};
        while (units < kWp6FaceNameUnits && at.position + 2 <= end) {
            const uint16_t unit = at.u16();
            if (unit < kFirstPrintable || unit > kLastPrintable) break;
            name[units++] = unit;
        }
        if (units >= 2) {
            std::memcpy(face, name, sizeof name);
            face[units] = 0;
            return;
        }
    }
}

// One variable-length function from the cursor's position (its group
// byte). False when it does not close where its size says.
bool walkVariableFunction(RecordCursor& cursor, Walk& walk) {
    const uint32_t start = cursor.position;
    const uint8_t group = cursor.u8();
    const uint8_t subfunction = cursor.u8();
    const uint16_t size = cursor.u16();
    const uint8_t flags = cursor.u8();
    if (!cursor.ok() || size < kVariableHead + 2 + kVariableTail || !cursor.has(size - kVariableHead)) return false;
    const uint32_t tail = start + size - kVariableTail;
    if (flags & kHasPrefixIds) {
        const uint8_t ids = cursor.u8();
        cursor.skip(2u * ids);
    }
    const uint16_t fixedSize = cursor.u16();
    const uint32_t fixedStart = cursor.position;
    if (!cursor.ok() || static_cast<uint64_t>(fixedStart) + fixedSize > tail) return false;

    RecordCursor closing = cursor;
    closing.seek(tail);
    const uint16_t closingSize = closing.u16();
    const uint8_t closingGroup = closing.u8();
    if (!closing.ok() || closingSize != size || closingGroup != group) return false;

    if (group == kPageGroup && subfunction == kFontChange && !walk.fontSeen && fixedSize >= 2) {
        walk.fontSeen = true;
        walk.out->size = cursor.u16();
        RecordCursor rest = cursor;
        rest.seek(fixedStart + fixedSize);
        takeFaceName(rest, tail, walk.out->faceName);
    }
    cursor.seek(start + size);
    walk.closedFunction = true;
    return cursor.ok();
}

// A fixed-length function of `bytes` bytes that ends with its first byte
// again; the middle bytes are handed to `use`.
template <typename Use>
bool walkFixedFunction(RecordCursor& cursor, uint32_t bytes, Use use) {
    const uint8_t* p = cursor.bytes(bytes);
    if (!p || p[bytes - 1] != p[0]) return false;
    use(p);
    return true;
}

bool walkStream(RecordCursor& cursor, Walk& walk) {
    while (cursor.remaining() > 0) {
        RecordCursor peek = cursor;
        const uint8_t b = peek.u8();
        if (b >= kFirstPrintable && b <= kLastPrintable) {
            cursor.skip(1);
            walk.character(b);
        } else if (b >= kFirstSingleByteFunction && b < kFirstVariableFunction) {
            cursor.skip(1);
            if (b == kSoftSpace || b == kHardSpace) walk.character(u' ');
            if (b == kHardHyphen || b == kSoftHyphen) walk.character(u'-');
        } else if (b >= kFirstVariableFunction && b <= kLastVariableFunction) {
            if (!walkVariableFunction(cursor, walk)) return false;
        } else if (b == kExtendedCharacter) {
            // Only the ASCII set (0) is known; another set's character
            // shows as a question mark.
            if (!walkFixedFunction(cursor, kExtendedCharacterBytes, [&](const uint8_t* p) {
                    walk.character(p[2] == 0 && p[1] >= kFirstPrintable && p[1] <= kLastPrintable ? p[1] : u'?');
                }))
                return false;
        } else if (b == kFixedF1) {
            if (!walkFixedFunction(cursor, kFixedF1Bytes, [](const uint8_t*) {})) return false;
        } else if (b == kAttributeOn || b == kAttributeOff) {
            if (!walkFixedFunction(cursor, kAttributeBytes,
                                   [&](const uint8_t* p) { walk.attribute(p[1], b == kAttributeOn); }))
                return false;
        } else if (b < kFirstPrintable || b == kDelete) {
            // Control bytes show nothing; passing over them keeps a stream
            // with padding or a stray code readable. Whether the record is a
            // stream at all is still decided by its functions closing in step.
            cursor.skip(1);
        } else {
            // Fixed-length functions whose length is not known: not a stream
            // this walk can follow.
            return false;
        }
    }
    return true;
}

} // namespace

Wp6Result readWp6Text(const uint8_t* data, uint32_t length, Wp6Text* out, bool requireFunction) {
    *out = Wp6Text{};
    if (length == 0 || length >= static_cast<uint32_t>(INT32_MAX / 2)) return Wp6Result::kNotWp6;
    // No more characters than bytes.
    auto* text = static_cast<uint16_t*>(FLT_ALLOC(static_cast<int32_t>(length) + 1, 2));
    if (!text) return Wp6Result::kNoMemory;
    out->text = text;
    Walk walk{out};
    RecordCursor cursor(data, length);
    if (!walkStream(cursor, walk) || (requireFunction && !walk.closedFunction)) {
        FLT_FREE(text);
        *out = Wp6Text{};
        return Wp6Result::kNotWp6;
    }
    text[out->length] = 0;
    return Wp6Result::kText;
}

} // namespace wpg
