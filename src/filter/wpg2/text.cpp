// Text Line (0x1C) and Text Data (0x0F) records.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg2/wp6_text.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// Text Data layout: the face name's 16-bit units start at byte 68; with n
// units the height sits at 99 + 2n and the characters start at 104 + 2n.
constexpr uint32_t kFaceNameStart = 68;
constexpr uint32_t kHeightBase = 99;
constexpr uint32_t kTextBase = 104;
constexpr int32_t kFaceNameUnits = 32;
// One unit of lfFaceName stays free for its terminating zero.
constexpr int32_t kFaceNameKept = 31;

uint32_t alignmentFlags(uint8_t horizontal, uint8_t vertical) {
    uint32_t flags = 0;
    if (horizontal & 0x02) flags |= VEC_ALIGN_CENTER;
    if (horizontal & 0x04) flags |= VEC_ALIGN_RIGHT;
    if (vertical & 0x10) flags |= VEC_ALIGN_MIDDLE;
    if (vertical & 0x0C) flags |= VEC_ALIGN_BASELINE;
    return flags;
}

} // namespace

int32_t readTextLine(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2TextLineScratch* scratch) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    cursor.skip(2);
    const int32_t x = readCoordinate(cursor, valueBytes);
    const int32_t y = readCoordinate(cursor, valueBytes);
    const uint8_t horizontal = cursor.u8();
    const uint8_t vertical = cursor.u8();
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;

    // The transform works in the file's own units; 32-bit text positions
    // are scaled after it, so a translation moves them as far as their own
    // coordinates would.
    const double scale = header.precision == 0 ? 1.0 : kTextUnitScale;
    const VecPoint placed = mappedPoint(prefix.transform, x, y);
    scratch->position = makePoint(placed.x * scale, placed.y * scale);
    scratch->alignment = alignmentFlags(horizontal, vertical);
    return FLT_SUCCESS;
}

namespace {

constexpr double kWp6SizeUnitsPerInch = 3600.0;
constexpr int32_t kBoldWeight = 700;

// Adds the text, moves it (its position already holds the translation) and
// publishes the extent.
int32_t addText(VectorHandle* drawing, VecText* text) {
    VecObjectRef ref{};
    int32_t result = vecAddObject(drawing, 0, VEC_KIND_TEXT, text, &ref);
    if (result == FLT_SUCCESS) {
        const VecPoint offset = makePoint(0.0, 0.0);
        result = vecTranslateObject(drawing, &offset, ref, 1);
    }
    if (result == FLT_SUCCESS) result = vecUpdateDrawing(drawing);
    return result;
}

// A Text Data record holding a WordPerfect 6 stream: the text as read, in
// the face and size of its font change, bold or italic as its attributes
// are at the first character.
int32_t addWp6Text(VectorHandle* drawing, VecText* text, const Wp6Text& stream, Wpg2TextLineScratch* scratch) {
    std::memcpy(text->font.lfFaceName, stream.faceName, sizeof stream.faceName);
    text->font.lfWeight = stream.bold ? kBoldWeight : 0;
    text->font.lfItalic = stream.italic ? 1 : 0;
    text->font.lfUnderline = stream.underline ? 1 : 0;
    // The size is in inches; the height is in the picture's own units.
    double unitsPerInch = VEC_DEFAULT_UNITS_PER_INCH;
    vecGetUnitsPerInch(drawing, &unitsPerInch);
    scratch->height = stream.size * unitsPerInch / kWp6SizeUnitsPerInch;
    text->position = scratch->position;
    text->text = stream.text;
    text->alignment = static_cast<int32_t>(scratch->alignment);
    text->height = scratch->height;
    text->secondDouble = 0.0;
    const int32_t result = addText(drawing, text);
    FLT_FREE(stream.text);
    return result;
}

} // namespace

int32_t readTextData(VectorHandle* drawing, const Wpg2RecordHeader& header, Wpg2TextLineScratch* scratch,
                     VecBrush brush, VecPen pen) {
    VecText text;
    std::memset(&text, 0, sizeof text);
    int32_t result = initObjectRecord(&text, VEC_KIND_TEXT);
    if (result != FLT_SUCCESS) return result;
    text.pen = pen;
    text.brush = brush;
    std::memset(&text.font, 0, sizeof text.font);
    text.font.size = static_cast<int32_t>(sizeof(VecFont));

    Wp6Text stream;
    switch (readWp6Text(header.data, static_cast<uint32_t>(header.length), &stream)) {
    case Wp6Result::kText: return addWp6Text(drawing, &text, stream, scratch);
    case Wp6Result::kNoMemory: return FLT_ERR_NO_MEMORY;
    case Wp6Result::kNotWp6: break;
    }

    // The fixed layout.
    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    cursor.seek(kFaceNameStart);
    // The name's units are counted as the file holds them, for the positions
    // after it; lfFaceName keeps as many as leave it terminated. Its bytes
    // are Latin-1.
    int32_t units = 0;
    while (units < kFaceNameUnits) {
        const uint16_t unit = cursor.u16();
        if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
        const uint8_t character = static_cast<uint8_t>(unit & 0xFF);
        if (character == 0) break;
        if (units < kFaceNameKept) text.font.lfFaceName[units] = character;
        ++units;
    }
    text.font.lfFaceName[units < kFaceNameKept ? units : kFaceNameKept] = 0;

    cursor.seek(kHeightBase + 2u * static_cast<uint32_t>(units));
    const int16_t fileHeight = cursor.i16();
    const uint32_t textStart = kTextBase + 2u * static_cast<uint32_t>(units);
    if (!cursor.ok() || static_cast<uint32_t>(header.length) < textStart) return FLT_ERR_FILE_FORMAT;
    const int32_t count = header.length - static_cast<int32_t>(textStart);
    cursor.seek(textStart);
    const uint8_t* bytes = cursor.bytes(static_cast<uint32_t>(count));
    if (!bytes) return FLT_ERR_FILE_FORMAT;

    scratch->height = fileHeight * kTextUnitScale;
    if (count >= INT32_MAX / 2) return FLT_ERR_FILE_FORMAT;
    auto* string = static_cast<uint16_t*>(FLT_ALLOC(count + 1, 2));
    if (!string) return FLT_ERR_NO_MEMORY;
    // Only printable ASCII is kept; every other byte stands for a space.
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        string[i] = (b >= 0x21 && b <= 0x7E) ? b : 0x20;
    }
    string[count] = 0;

    text.position = scratch->position;
    text.text = string;
    text.alignment = static_cast<int32_t>(scratch->alignment);
    text.height = scratch->height;
    text.secondDouble = 0.0;

    result = addText(drawing, &text);
    FLT_FREE(string);
    return result;
}

} // namespace wpg
