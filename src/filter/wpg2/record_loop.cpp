// The WPG2 record loop: header positions, the current pen and brush, the
// layers, and the dispatch of every object record to its reader.
#include <algorithm>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/readers.h"
#include "filter/record_cursor.h"
#include "filter/wpg2/object_prefix.h"
#include "filter/wpg2/wpg2_readers.h"
#include "filter/wpg2_format/framing.h"
#include "filter/wpg2_format/pen_styles.h"
#include "filter/wpg2_format/record_types.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// A first-record position below this means the header has no file-length
// field: WordPerfect writes 16-byte headers whose bytes 16 on are already
// the first record.
constexpr uint32_t kLengthFieldEnd = 24;
constexpr uint32_t kShortHeaderSize = 16;

// The data blocks of the records. Every record of at most
// kSharedRecordBytes is read into one block, grown to the longest so far:
// a picture's thousand small records take one allocation, not a thousand.
// A longer one (a bitmap's rows) gets a block of its own, freed once it is
// handled, so between records no more is held than that one small block.
constexpr int32_t kSharedRecordBytes = 16 << 10;

struct RecordBlocks {
    uint8_t* shared = nullptr;
    int32_t capacity = 0;

    RecordBlocks() = default;
    RecordBlocks(const RecordBlocks&) = delete;
    RecordBlocks& operator=(const RecordBlocks&) = delete;
    ~RecordBlocks() { FLT_FREE(shared); }

    // A block of at least `length` bytes (its bytes past those the record
    // reads into are not cleared), or null without memory.
    uint8_t* take(int32_t length) {
        if (length > kSharedRecordBytes) return static_cast<uint8_t*>(FLT_ALLOC(length, 1));
        if (shared != nullptr && length <= capacity) return shared;
        const int32_t grown = std::max(length, std::min(kSharedRecordBytes, std::max(1024, 2 * capacity)));
        FLT_FREE(shared);
        shared = static_cast<uint8_t*>(FLT_ALLOC(grown, 1));
        capacity = shared != nullptr ? grown : 0;
        return shared;
    }
    void give(uint8_t* block) {
        if (block != shared) FLT_FREE(block);
    }
};

struct LoopState {
    ImgFile file = -1;
    VectorHandle* drawing = nullptr;
    LayerTable* layers = nullptr;
    int32_t nextLayer = 0;
    Wpg2RecordHeader header{};
    VecPen pen{};
    VecBrush brush{};
    Wpg2TextLineScratch textLine{};
    Wpg2BitmapScratch bitmap{};
    // Records still to come among Start WPG's settings.
    int32_t settingsLeft = 0;
    // The brush records among the settings make the page's colour, painted
    // over Start WPG's viewport under every object.
    VecBrush pageBrush{};
    bool pageBrushSet = false;
    LocalBox viewport;
    Wpg2Compound compound{};
    RecordBlocks blocks;

    LoopState() = default;
    LoopState(const LoopState&) = delete;
    LoopState& operator=(const LoopState&) = delete;
    ~LoopState() { releaseCompound(&compound); }
};

// The pen records among Start WPG's settings describe the picture's
// defaults, not the pen its objects start with.
bool isPenSetting(uint8_t type) {
    return type == kWpg2PenForeColor || type == kWpg2PenSize || type == kWpg2PenStyle || type == kWpg2LineJoin ||
        type == kWpg2LineCap;
}

// The brush records among them are the page's colour, not the brush the
// objects start with.
bool isBrushRecord(uint8_t type) {
    return type == kWpg2BrushForeColor || type == kWpg2BrushBackColor || type == kWpg2BrushGradient ||
        type == kWpg2BrushPattern;
}

void setLayerName(VecLayerDesc* desc, const char* name) {
    int32_t i = 0;
    for (; name[i] != '\0' && i < 63; ++i) desc->name[i] = static_cast<uint8_t>(name[i]);
    desc->name[i] = 0;
}

uint32_t colorFrom(const uint8_t* rgb) {
    return static_cast<uint32_t>(rgb[0]) | (static_cast<uint32_t>(rgb[1]) << 8) | (static_cast<uint32_t>(rgb[2]) << 16);
}

int32_t handleFormSettings(LoopState& s) {
    LayerEntry& entry = s.layers->entries[0];
    std::memset(&entry.desc, 0, sizeof entry.desc);
    entry.desc.size = static_cast<int32_t>(sizeof(VecLayerDesc));
    setLayerName(&entry.desc, "Default Layer");
    entry.desc.visible = 1;
    int32_t result = vecAddLayer(s.drawing, &entry.desc, &entry.handle, 0);
    if (result != FLT_SUCCESS) return result;
    return vecSetActiveLayer(s.drawing, &entry.handle);
}

// A table of ten entries leaves room for nine Layer records; any
// further one is passed over.
int32_t handleLayer(LoopState& s, RecordCursor& data) {
    if (s.nextLayer + 1 >= kLayerTableSize) return FLT_SUCCESS;
    data.seek(4);
    const uint16_t flags = data.u16();
    if (!data.ok()) return FLT_ERR_FILE_FORMAT;

    LayerEntry& entry = s.layers->entries[++s.nextLayer];
    std::memset(&entry.desc, 0, sizeof entry.desc);
    entry.desc.size = static_cast<int32_t>(sizeof(VecLayerDesc));
    setLayerName(&entry.desc, " ");
    entry.desc.visible = (flags & kLayerHidden) ? 0 : 1;
    entry.desc.locked = (flags & kLayerLocked) ? 1 : 0;
    int32_t result = vecAddLayer(s.drawing, &entry.desc, &entry.handle, 0);
    if (result != FLT_SUCCESS) return result;
    if (flags & kLayerActive) return vecSetActiveLayer(s.drawing, &entry.handle);
    return FLT_SUCCESS;
}

// Brush Fore Color: byte 0 is the gradient kind, 0 for a solid colour (red,
// green, blue, alpha). Any other kind is a gradient of a 16-bit count of
// such colours: the first and the second make the gradient, laid out by the
// last Brush Gradient. The brush stays until the next Brush Fore Color.
int32_t readBrushForeColor(RecordCursor& data, VecBrush* brush) {
    const uint8_t kind = data.u8();
    if (kind == VEC_GRADIENT_NONE) {
        const uint8_t* rgb = data.bytes(3);
        if (!rgb) return FLT_ERR_FILE_FORMAT;
        brush->color = colorFrom(rgb);
        brush->gradientKind = VEC_GRADIENT_NONE;
        return FLT_SUCCESS;
    }
    const uint16_t colors = data.u16();
    const uint8_t* first = data.bytes(3);
    if (!first) return FLT_ERR_FILE_FORMAT;
    if (colors == 0) return FLT_SUCCESS;
    data.skip(1); // alpha
    const uint8_t* second = colors >= 2 ? data.bytes(3) : nullptr;
    brush->color = colorFrom(first);
    brush->gradientKind = kind;
    brush->gradientColor = second ? colorFrom(second) : brush->color;
    return FLT_SUCCESS;
}

// Brush Gradient: an F32 angle, the centre as 16-bit fractions of the
// object's box, and a byte whose meaning is not known. Geometry only: the
// gradient Brush Fore Color after it brings the kind and the colours.
int32_t readBrushGradient(RecordCursor& data, VecBrush* brush) {
    const uint32_t angle = data.u32();
    const uint16_t centreX = data.u16();
    const uint16_t centreY = data.u16();
    if (!data.ok()) return FLT_ERR_FILE_FORMAT;
    brush->gradientAngle = static_cast<float>(decodeFixed32(angle));
    brush->gradientCentreX = centreX;
    brush->gradientCentreY = centreY;
    return FLT_SUCCESS;
}

// Brush Back Color: the second colour of a pattern (a gradient brings its
// own); a solid fill keeps its colour.
int32_t readBrushBackColor(RecordCursor& data, VecBrush* brush) {
    const uint8_t* rgb = data.bytes(3);
    if (!rgb) return FLT_ERR_FILE_FORMAT;
    brush->patternBackColor = colorFrom(rgb);
    return FLT_SUCCESS;
}

// Brush Pattern: a pattern number over the fore and back colours; 0 is
// solid. A record too short for its number is taken as 0.
int32_t readBrushPattern(RecordCursor& data, VecBrush* brush) {
    brush->size = static_cast<int32_t>(sizeof(VecBrush));
    brush->style = VEC_BRUSH_SOLID;
    brush->hatch = 0;
    brush->patternNumber = data.has(2) ? data.u16() : 0;
    return FLT_SUCCESS;
}

int32_t readBrushRecord(uint8_t type, RecordCursor& data, VecBrush* brush) {
    switch (type) {
    case kWpg2BrushForeColor: return readBrushForeColor(data, brush);
    case kWpg2BrushGradient: return readBrushGradient(data, brush);
    case kWpg2BrushBackColor: return readBrushBackColor(data, brush);
    default: return readBrushPattern(data, brush);
    }
}

// White paper needs no page colour.
bool isPlainWhite(const VecBrush& brush) {
    return brush.gradientKind == VEC_GRADIENT_NONE && brush.patternNumber == 0 && (brush.color & 0xFFFFFF) == 0xFFFFFF;
}

// Once the settings are read: a page brush that is not white paper goes
// over the viewport, a gradient laid out on the viewport itself.
int32_t finishPage(LoopState& s) {
    if (!s.pageBrushSet) return FLT_SUCCESS;
    s.pageBrushSet = false;
    const LocalBox& v = s.viewport;
    if (isPlainWhite(s.pageBrush) || !v.valid || v.x0 == v.x1 || v.y0 == v.y1) return FLT_SUCCESS;
    const VecBrush brush = placedBrush(s.pageBrush, v, Wpg2Transform{});
    const VecPoint a = makePoint(v.x0, v.y0);
    const VecPoint b = makePoint(v.x1, v.y1);
    return vecSetPageBrush(s.drawing, &brush, &a, &b);
}

int32_t handleRecord(LoopState& s);

// Every record after a Compound Polygon, up to its extension, is one of its
// children; a Polyline, Polyspline or Polycurve child gives a figure, any
// other record is handled as usual. The path is drawn once the last child
// is in.
int32_t handleRecordInGroups(LoopState& s) {
    Wpg2RecordHeader& h = s.header;
    const bool setting = s.settingsLeft > 0;
    if (setting) --s.settingsLeft;
    const bool child = s.compound.open;
    if (child) --s.compound.remaining;

    int32_t result = FLT_SUCCESS;
    if (setting && isPenSetting(h.recordType)) {
        // a picture default; the current pen stays
    } else if (setting && isBrushRecord(h.recordType)) {
        RecordCursor data(h.data, static_cast<uint32_t>(h.length));
        result = readBrushRecord(h.recordType, data, &s.pageBrush);
        s.pageBrushSet = s.pageBrushSet || h.recordType == kWpg2BrushForeColor;
    } else if (child &&
               (wpg2RecordKind(h.recordType).reader == Wpg2Reader::Polyline ||
                wpg2RecordKind(h.recordType).reader == Wpg2Reader::Polycurve)) {
        RecordCursor data(h.data, static_cast<uint32_t>(h.length));
        Wpg2ObjectPrefix prefix;
        result = readObjectPrefix(data, &prefix);
        if (!s.compound.styled) {
            s.compound.styled = true;
            s.compound.pen = s.pen;
            s.compound.brush = s.brush;
        }
        if (result == FLT_SUCCESS) result = readCompoundFigure(h, prefix, &s.compound);
    } else {
        result = handleRecord(s);
    }
    if (result != FLT_SUCCESS) return result;
    if (setting && s.settingsLeft == 0) {
        result = finishPage(s);
        if (result != FLT_SUCCESS) return result;
    }
    if (child && s.compound.open && s.compound.remaining <= 0) return finishCompound(s.drawing, &s.compound);
    return FLT_SUCCESS;
}

int32_t handleRecord(LoopState& s) {
    Wpg2RecordHeader& h = s.header;
    RecordCursor data(h.data, static_cast<uint32_t>(h.length));
    const Wpg2RecordKind& kind = wpg2RecordKind(h.recordType);
    Wpg2ObjectPrefix prefix;
    if (kind.objectPrefix) {
        const int32_t result = readObjectPrefix(data, &prefix);
        if (result != FLT_SUCCESS) return result;
    }

    switch (kind.reader) {
    case Wpg2Reader::StartWpg: {
        const uint16_t unitsX = data.u16();
        const uint16_t unitsY = data.u16();
        const uint8_t precision = data.u8();
        if (!data.ok()) return FLT_ERR_FILE_FORMAT;
        h.precision = precision;
        // The units its coordinates are in: every size in inches follows
        // them. Drawings are drawn alike along both axes, so the horizontal
        // unit is taken (the vertical one when it is 0); 0 declares none.
        if (unitsX > 0 || unitsY > 0) {
            const int32_t declared = vecSetUnitsPerInch(s.drawing, wpg2UnitsPerInch(unitsX > 0 ? unitsX : unitsY));
            if (declared != FLT_SUCCESS) return declared;
        }
        // The viewport, in the precision just set; a record too short for
        // it has none.
        const int32_t valueBytes = coordinateBytes(h);
        s.viewport = LocalBox{};
        if (data.has(4u * static_cast<uint32_t>(valueBytes))) {
            const int32_t x0 = readCoordinate(data, valueBytes);
            const int32_t y0 = readCoordinate(data, valueBytes);
            const int32_t x1 = readCoordinate(data, valueBytes);
            const int32_t y1 = readCoordinate(data, valueBytes);
            s.viewport.add(x0, y0);
            s.viewport.add(x1, y1);
            // The viewport is the page the picture is framed on; the kernel
            // passes over one of no area or beside the drawing.
            const VecPoint a = makePoint(s.viewport.x0, s.viewport.y0);
            const VecPoint b = makePoint(s.viewport.x1, s.viewport.y1);
            const int32_t framed = vecSetDeclaredFrame(s.drawing, &a, &b);
            if (framed != FLT_SUCCESS) return framed;
        }
        s.settingsLeft = h.extension > 0 ? h.extension : 0;
        s.pageBrush = s.brush;
        s.pageBrushSet = false;
        return FLT_SUCCESS;
    }
    case Wpg2Reader::FormSettings: return handleFormSettings(s);
    case Wpg2Reader::Layer: return handleLayer(s, data);
    case Wpg2Reader::PenForeColor: {
        const uint8_t* rgb = data.bytes(3);
        if (!rgb) return FLT_ERR_FILE_FORMAT;
        s.pen.size = static_cast<int32_t>(sizeof(VecPen));
        s.pen.style = VEC_PEN_SOLID;
        s.pen.color = colorFrom(rgb);
        return FLT_SUCCESS;
    }
    case Wpg2Reader::PenSize: {
        const int16_t width = data.i16();
        const int16_t height = data.i16();
        if (!data.ok()) return FLT_ERR_FILE_FORMAT;
        s.pen.width = width;
        s.pen.height = height;
        s.pen.style = VEC_PEN_SOLID;
        // Size 0 is the thinnest line the device draws, not an invisible one.
        if (width == 0) {
            s.pen.penFlags |= VEC_PEN_FLAG_HAIRLINE;
        } else {
            s.pen.penFlags &= static_cast<uint8_t>(~VEC_PEN_FLAG_HAIRLINE);
        }
        return FLT_SUCCESS;
    }
    case Wpg2Reader::PenStyle: {
        const uint16_t style = data.u16();
        if (!data.ok()) return FLT_ERR_FILE_FORMAT;
        applyPenStyle(&s.pen, style);
        return FLT_SUCCESS;
    }
    case Wpg2Reader::LineJoin: {
        // 1 bevel, 2 miter, 3 round: the kernel's own numbers.
        const uint8_t join = data.u8();
        if (!data.ok()) return FLT_ERR_FILE_FORMAT;
        s.pen.join = join <= VEC_JOIN_ROUND ? join : VEC_JOIN_DEFAULT;
        return FLT_SUCCESS;
    }
    case Wpg2Reader::LineCap: {
        // 0 butt, 1 round, 2 square: one below the kernel's numbers.
        const uint8_t cap = data.u8();
        if (!data.ok()) return FLT_ERR_FILE_FORMAT;
        s.pen.cap = cap + 1 <= VEC_CAP_SQUARE ? static_cast<uint8_t>(cap + 1) : VEC_CAP_DEFAULT;
        return FLT_SUCCESS;
    }
    case Wpg2Reader::Brush: return readBrushRecord(h.recordType, data, &s.brush);
    case Wpg2Reader::ColorPalette: return readColorPalette(h, &s.bitmap);
    case Wpg2Reader::BitmapData: return readBitmapData(s.drawing, h, &s.bitmap);
    case Wpg2Reader::TextData: return readTextData(s.drawing, h, &s.textLine, s.brush, s.pen);
    case Wpg2Reader::AxisLine: return readAxisLine(s.drawing, h, s.pen);
    case Wpg2Reader::Polyline: return readPolyline(s.drawing, h, prefix, s.brush, s.pen);
    case Wpg2Reader::Polycurve: return readPolycurve(s.drawing, h, prefix, s.brush, s.pen);
    case Wpg2Reader::Rectangle: return readRectangle(s.drawing, h, prefix, s.brush, s.pen);
    case Wpg2Reader::Arc: return readArc(s.drawing, h, prefix, s.brush, s.pen);
    case Wpg2Reader::CompoundPolygon: {
        // A group inside a group ends the outer one first.
        if (s.compound.open) {
            const int32_t finished = finishCompound(s.drawing, &s.compound);
            if (finished != FLT_SUCCESS) return finished;
        }
        beginCompound(&s.compound, prefix, h.extension);
        return FLT_SUCCESS;
    }
    case Wpg2Reader::Bitmap: s.bitmap = Wpg2BitmapScratch{}; return readBitmap(h, prefix, &s.bitmap);
    case Wpg2Reader::TextLine: s.textLine = Wpg2TextLineScratch{}; return readTextLine(h, prefix, &s.textLine);
    case Wpg2Reader::EndWpg:
    case Wpg2Reader::Group:
    case Wpg2Reader::Skipped: return FLT_SUCCESS;
    }
    return FLT_SUCCESS;
}

// A group cut short by the end of the file is drawn with what it has.
int32_t finishRun(LoopState& s) {
    const int32_t page = finishPage(s);
    if (page != FLT_SUCCESS) return page;
    if (!s.compound.open) return FLT_SUCCESS;
    return finishCompound(s.drawing, &s.compound);
}

} // namespace

namespace {

int32_t stopAt(RecordWatch* watch, int64_t record, RecordStop cause, int32_t result) {
    if (watch) {
        watch->stopRecord = record;
        watch->cause = cause;
    }
    return result;
}

} // namespace

int32_t readWpg2Records(ImgFile file, VectorHandle* drawing, LayerTable* layers, RecordWatch* watch) {
    if (!drawing || !layers) return FLT_ERR_INVALID_PARAMETER;
    LoopState s;
    s.file = file;
    s.drawing = drawing;
    s.layers = layers;

    uint8_t fileHeader[kWpg2HeaderSize];
    if (imgSeekFile(file, 0, IMG_SEEK_SET) != 0) return FLT_ERR_FILE_READ;
    const int32_t got = imgReadFile(file, fileHeader, kWpg2HeaderSize);
    if (got < static_cast<int32_t>(kShortHeaderSize))
        return stopAt(watch, -1, RecordStop::FileHeaderCut, FLT_ERR_FILE_READ);
    const uint32_t firstRecord = loadU32(fileHeader + 4);
    // Records never start inside the header.
    if (firstRecord < kShortHeaderSize)
        return stopAt(watch, firstRecord, RecordStop::FirstRecordInHeader, FLT_ERR_FILE_FORMAT);
    const bool shortHeader = firstRecord < kLengthFieldEnd;
    if (!shortHeader && got < kWpg2HeaderSize) return stopAt(watch, -1, RecordStop::FileHeaderCut, FLT_ERR_FILE_READ);
    const uint32_t fileLength = shortHeader ? 0 : loadU32(fileHeader + 20);
    // A length field of 0 (as pictures kept inside documents have it) means
    // the records run to the end of the data, as without a length field.
    const bool toTheEnd = shortHeader || fileLength == 0;
    if (watch) {
        watch->version = 2;
        watch->firstRecord = firstRecord;
        watch->lengthField = shortHeader ? -1 : fileLength;
    }

    // Without a length field the loop may also end where the file does; a
    // first record beyond the end is a file cut short (or no WPG file).
    const int64_t physicalEnd = imgSeekFile(file, 0, IMG_SEEK_END);
    if (physicalEnd < 0) return FLT_ERR_FILE_READ;
    if (firstRecord > physicalEnd || firstRecord > static_cast<uint32_t>(INT32_MAX))
        return stopAt(watch, firstRecord, RecordStop::FirstRecordBeyondEnd, FLT_ERR_FILE_READ);

    s.pen.size = static_cast<int32_t>(sizeof(VecPen));
    s.pen.style = VEC_PEN_NONE;
    s.brush.size = static_cast<int32_t>(sizeof(VecBrush));
    s.brush.brushType = VEC_BRUSH_TYPE_PLAIN;

    const int32_t start = imgSeekFile(file, static_cast<int32_t>(firstRecord), IMG_SEEK_SET);
    if (start < 0) return FLT_ERR_FILE_READ;
    int64_t position = start;
    if (watch) watch->endOffset = position;
    if (toTheEnd ? position == physicalEnd : position == fileLength) return FLT_SUCCESS;

    for (;;) {
        Wpg2RecordHeader& h = s.header;
        h.lengthSize = 0;
        const int64_t bytesLeft = physicalEnd - position;
        if (readWpg2RecordHeader(file, &h, bytesLeft) == 1) h.data = s.blocks.take(h.length);
        if (h.data == nullptr) {
            if (h.lengthSize == 0) {
                // A file that ends where a record should start ran past the
                // length the header gives.
                const RecordStop cause =
                    position >= physicalEnd && !toTheEnd ? RecordStop::NoRecordEndsAtLength : RecordStop::HeaderCut;
                return stopAt(watch, position, cause, FLT_ERR_FILE_READ);
            }
            if (h.length < 0) return stopAt(watch, position, RecordStop::NegativeLength, FLT_ERR_FILE_READ);
            if (watch && watch->seen)
                watch->seen(
                    watch->context,
                    {position, 2 + h.extensionSize + h.lengthSize, h.length, h.extension, h.recordClass, h.recordType});
            // A header read whole whose block could not be had is out of
            // memory, not a broken file.
            if (h.length > bytesLeft - 2 - h.extensionSize - h.lengthSize)
                return stopAt(watch, position, RecordStop::DataBeyondEnd, FLT_ERR_FILE_READ);
            return stopAt(watch, position, RecordStop::OutOfMemory, FLT_ERR_NO_MEMORY);
        }
        if (watch && watch->seen)
            watch->seen(
                watch->context,
                {position, 2 + h.extensionSize + h.lengthSize, h.length, h.extension, h.recordClass, h.recordType});
        if (imgReadFile(file, h.data, h.length) != h.length) {
            s.blocks.give(h.data);
            h.data = nullptr;
            return stopAt(watch, position, RecordStop::DataBeyondEnd, FLT_ERR_FILE_READ);
        }
        const int32_t result = handleRecordInGroups(s);
        s.blocks.give(h.data);
        h.data = nullptr;
        if (result != FLT_SUCCESS) return stopAt(watch, position, RecordStop::RefusedByReader, result);

        position += 2 + static_cast<int64_t>(h.extensionSize) + h.lengthSize + h.length;
        if (watch) watch->endOffset = position;
        if (toTheEnd) {
            if (h.recordType == kWpg2EndWpg || position >= physicalEnd) return finishRun(s);
        } else if (position == fileLength) {
            return finishRun(s);
        }
    }
}

} // namespace wpg
