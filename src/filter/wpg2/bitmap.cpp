// Bitmap (0x1B), Color Palette (0x0C) and Bitmap Data (0x0E) records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/raster_budget.h"
#include "filter/wpg2/wpg2_readers.h"
#include "filter/wpg2_format/bitmap_formats.h"
#include "kernel/imaging/pixels.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr uint32_t kPaletteEntries = 256;

// The FLT_ALLOC'd working rows of one Bitmap Data record.
struct Blocks {
    uint8_t* current = nullptr; // file row being decoded
    uint8_t* previous = nullptr; // the last complete file row (XOR rows, repeats)
    uint8_t* output = nullptr; // one bitmap row: blue, green, red per pixel
    ~Blocks() {
        FLT_FREE(current);
        FLT_FREE(previous);
        FLT_FREE(output);
    }
};

// Complete file rows become bitmap rows, top row first; writes beyond the
// last row are dropped.
struct RowSink {
    ImgBitmap* bitmap = nullptr;
    const Wpg2BitmapScratch* scratch = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    // The Color Palette's colours; without one the indexes are a grey ramp
    // (1-bit pictures black and white).
    imaging::RowColors colors;
    uint32_t rowBytes = 0;
    Blocks* rows = nullptr;
    uint32_t filled = 0; // bytes of the current row
    int32_t row = 0; // next bitmap row
    bool xorThis = false; // the current row is XORed with the one above
    bool xorNext = false;
    int32_t error = FLT_SUCCESS;

    bool done() const { return row >= height || error != FLT_SUCCESS; }

    void emit(const uint8_t* fileRow) {
        uint8_t* out = rows->output;
        if (bits == 24) {
            imaging::reverseTriples(fileRow, out, width);
        } else {
            imaging::unpackRow(fileRow, width, bits, colors,
                               [out](int32_t x, uint8_t red, uint8_t green, uint8_t blue) {
                                   out[3 * x] = blue;
                                   out[3 * x + 1] = green;
                                   out[3 * x + 2] = red;
                               });
        }
        const int32_t stored = imgPutBitmapRows(bitmap, out, row, 3 * width);
        if (stored != FLT_SUCCESS) error = stored < 0 ? stored : FLT_ERR_NO_MEMORY;
        ++row;
    }

    void put(uint8_t value) {
        if (done()) return;
        rows->current[filled++] = value;
        if (filled < rowBytes) return;
        if (xorThis) {
            for (uint32_t i = 0; i < rowBytes; ++i) rows->current[i] ^= rows->previous[i];
        }
        emit(rows->current);
        std::memcpy(rows->previous, rows->current, rowBytes);
        filled = 0;
        xorThis = xorNext;
        xorNext = false;
    }

    // A stream that stops inside a row still shows what it gave of it; the
    // rest of that row stays black like the rows after it.
    void finishPartialRow() {
        if (done() || filled == 0) return;
        if (xorThis) {
            for (uint32_t i = 0; i < filled; ++i) rows->current[i] ^= rows->previous[i];
        }
        std::memset(rows->current + filled, 0, rowBytes - filled);
        emit(rows->current);
        filled = 0;
    }

    // The XOR mark belongs to a row start; met inside a row it waits for
    // the next one.
    void markXor() {
        if (filled == 0) {
            xorThis = true;
        } else {
            xorNext = true;
        }
    }

    // Repeats stand at a row start; inside a row there is no complete row
    // to place, and the code is passed over.
    void repeatRow(uint32_t times) {
        if (filled != 0) return;
        for (uint32_t k = 0; k < times && !done(); ++k) emit(rows->previous);
    }
};

// The run-length code: runs and literals of a unit of bytes, XOR rows and
// row repeats. A stream that ends early leaves the rows it did not reach
// black.
void decodeRle(RecordCursor& cursor, RowSink& sink, uint32_t unit) {
    uint8_t run[255] = {};
    while (!sink.done()) {
        const uint8_t code = cursor.u8();
        if (!cursor.ok()) return;
        if (code == 0x7E) {
            sink.markXor();
            continue;
        }
        if (code >= 0x80 && code <= 0xFC) {
            const uint8_t* value = cursor.bytes(unit);
            if (!value) return;
            std::memcpy(run, value, unit);
            const uint32_t count = (code & 0x7Fu) + 1;
            for (uint32_t k = 0; k < count && !sink.done(); ++k)
                for (uint32_t i = 0; i < unit; ++i) sink.put(run[i]);
            continue;
        }
        if (code <= 0x7C) {
            const uint64_t length = (static_cast<uint64_t>(code) + 1) * unit;
            const uint8_t* literal = cursor.bytes(length);
            if (!literal) {
                // Whatever of the literal is there still counts.
                const uint32_t left = cursor.remaining();
                for (uint32_t i = 0; i < left; ++i) sink.put(cursor.data[cursor.position + i]);
                return;
            }
            for (uint64_t i = 0; i < length; ++i) sink.put(literal[i]);
            std::memset(run, 0, sizeof run);
            continue;
        }
        const uint8_t n = cursor.u8();
        if (!cursor.ok()) return;
        const uint32_t count = static_cast<uint32_t>(n) + 1;
        switch (code) {
        case 0x7D: unit = n; break;
        case 0x7F:
        case 0xFF: std::memset(run, code == 0xFF ? 0xFF : 0x00, sizeof run); [[fallthrough]];
        case 0xFD:
            for (uint32_t k = 0; k < count && !sink.done(); ++k)
                for (uint32_t i = 0; i < unit; ++i) sink.put(run[i]);
            break;
        case 0xFE: sink.repeatRow(count); break;
        default: break;
        }
    }
}

} // namespace

int32_t readBitmap(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2BitmapScratch* scratch) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t x1 = readCoordinate(cursor, valueBytes);
    const int32_t y1 = readCoordinate(cursor, valueBytes);
    const int32_t x2 = readCoordinate(cursor, valueBytes);
    const int32_t y2 = readCoordinate(cursor, valueBytes);
    // The horizontal and vertical resolution: not used for drawing.
    scratch->resolutionX = readCoordinate(cursor, valueBytes);
    scratch->resolutionY = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    const Wpg2Transform& t = prefix.transform;
    const bool mirrors = t.m11 < 0.0 || t.m22 < 0.0;
    if (!turnsOrShears(t) && !mirrors) {
        scratch->first = mappedPoint(t, x1, y1);
        scratch->second = mappedPoint(t, x2, y2);
        return FLT_SUCCESS;
    }
    // The image's top-left corner is the box's left x and top y (y grows
    // upwards); u runs along the width, v down the height, both through the
    // whole matrix.
    const double left = std::min(x1, x2), top = std::max(y1, y2);
    const double width = std::fabs(static_cast<double>(x2) - x1), height = std::fabs(static_cast<double>(y2) - y1);
    scratch->placed = true;
    const double placement[6] = {t.m11 * width,
                                 t.m21 * width,
                                 -t.m12 * height,
                                 -t.m22 * height,
                                 t.m11 * left + t.m12 * top + t.tx,
                                 t.m21 * left + t.m22 * top + t.ty};
    // A zero axis term stays +0, not the -0 of a negated zero.
    for (int32_t i = 0; i < 6; ++i) scratch->placement[i] = placement[i] == 0.0 ? 0.0 : placement[i];
    const VecPoint corners[4] = {mappedPoint(t, x1, y1), mappedPoint(t, x2, y1), mappedPoint(t, x2, y2),
                                 mappedPoint(t, x1, y2)};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const VecPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    scratch->first = makePoint(minX, minY);
    scratch->second = makePoint(maxX, maxY);
    return FLT_SUCCESS;
}

int32_t readColorPalette(const Wpg2RecordHeader& header, Wpg2BitmapScratch* scratch) {
    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    const uint16_t start = cursor.u16();
    const uint16_t count = cursor.u16();
    const uint8_t* entries = cursor.bytes(4u * count);
    if (!entries) return FLT_ERR_FILE_FORMAT;
    if (!scratch->hasPalette) std::memset(scratch->palette, 0, sizeof scratch->palette);
    scratch->hasPalette = true;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t index = static_cast<uint32_t>(start) + k;
        if (index >= kPaletteEntries) break; // no pixel can name it
        // Red, green, blue; the fourth byte (transparency) is not drawn.
        std::memcpy(scratch->palette + 3 * index, entries + 4 * k, 3);
    }
    return FLT_SUCCESS;
}

namespace {

// The raster of a drawing made to be described: its size and placement,
// the coded rows left as they are.
int32_t addRasterSize(VectorHandle* drawing, VecRaster* raster, int32_t width, int32_t height,
                      const Wpg2BitmapScratch* scratch) {
    int32_t result = imgInitBitmap(&raster->bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), width, height, 24);
    if (result != FLT_SUCCESS) return result;
    raster->bitmap.resolutionX = scratch->resolutionX;
    raster->bitmap.resolutionY = scratch->resolutionY;
    if (scratch->placed) {
        raster->bitmap.placed = 1;
        std::memcpy(raster->bitmap.placement, scratch->placement, sizeof raster->bitmap.placement);
    }
    result = vecAddObject(drawing, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, raster, nullptr);
    return result == FLT_SUCCESS ? vecUpdateDrawing(drawing) : result;
}

} // namespace

int32_t readBitmapData(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2BitmapScratch* scratch) {
    VecRaster raster;
    int32_t result = initObjectRecord(&raster, VEC_KIND_RASTER);
    if (result != FLT_SUCCESS) return result;
    // The y values cross: the raster writer writes its Bitmap record the
    // same way, so a raster keeps its corners through a save and a load.
    raster.cornerA.x = scratch->first.x;
    raster.cornerA.y = scratch->second.y;
    raster.cornerB.x = scratch->second.x;
    raster.cornerB.y = scratch->first.y;
    raster.bitmapRecordSize = static_cast<int32_t>(sizeof(int32_t) + sizeof(ImgBitmap));

    RecordCursor cursor(header.data, static_cast<uint32_t>(header.length));
    const int16_t width = cursor.i16();
    const int16_t height = cursor.i16();
    const uint8_t format = cursor.u8();
    const uint8_t compression = cursor.u8();
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    const int32_t bits = wpg2FormatBits(format);
    if (bits == 0 || (compression != kWpg2CompressionNone && compression != kWpg2CompressionRle))
        return FLT_ERR_UNSUPPORTED_BITMAP;
    if (width <= 0 || height <= 0) return FLT_ERR_FILE_FORMAT;
    // At most 32767 x 3 bytes a row: the sizes fit 64 bits with room.
    const uint32_t rowBytes = static_cast<uint32_t>((static_cast<int64_t>(width) * bits + 7) / 8);
    if (compression == kWpg2CompressionNone &&
        !cursor.has(static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height)))
        return FLT_ERR_FILE_FORMAT;

    if (vecKeepsRasterSizesOnly(drawing) == 1) return addRasterSize(drawing, &raster, width, height, scratch);
    if (!rasterFits(drawing, width, height, 24)) return FLT_ERR_PIXEL_BUDGET;
    Blocks rows;
    rows.current = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(rowBytes), 1));
    rows.previous = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(rowBytes), 1));
    rows.output = static_cast<uint8_t*>(FLT_ALLOC(3 * static_cast<int32_t>(width), 1));
    if (!rows.current || !rows.previous || !rows.output) return FLT_ERR_NO_MEMORY;
    std::memset(rows.previous, 0, rowBytes);
    // The storage starts black, which is what rows a short stream misses show.
    result = imgCreateBitmap(&raster.bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), 1, width, height, 24, 1, 0,
                             IMG_ROWS_TOP_DOWN, scratch->resolutionX, scratch->resolutionY);
    if (result != FLT_SUCCESS) return result;
    if (scratch->placed) {
        raster.bitmap.placed = 1;
        std::memcpy(raster.bitmap.placement, scratch->placement, sizeof raster.bitmap.placement);
    }

    RowSink sink;
    sink.bitmap = &raster.bitmap;
    sink.scratch = scratch;
    sink.width = width;
    sink.height = height;
    sink.bits = bits;
    if (scratch->hasPalette) imaging::colorsFromRgb(scratch->palette, imaging::kIndexedColors, sink.colors);
    else imaging::greyRampColors(bits, sink.colors);
    sink.rowBytes = rowBytes;
    sink.rows = &rows;
    if (compression == kWpg2CompressionNone) {
        for (int32_t r = 0; r < height && !sink.done(); ++r) sink.emit(cursor.bytes(rowBytes));
    } else {
        decodeRle(cursor, sink, bits == 24 ? 3u : 1u);
        sink.finishPartialRow();
    }
    result = sink.error;

    VecObjectRef ref{};
    if (result == FLT_SUCCESS) result = vecAddObject(drawing, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, &raster, &ref);
    // Added, the drawing holds these very pixels; otherwise they are freed.
    if (result == FLT_SUCCESS) {
        raster.bitmap.pixels = nullptr;
        raster.bitmap.palette = nullptr;
    }
    imgFreeBitmap(&raster.bitmap);
    if (result != FLT_SUCCESS) return result;

    // The corners already hold the Bitmap record's translation.
    const VecPoint offset = makePoint(0.0, 0.0);
    result = vecTranslateObject(drawing, &offset, ref, 1);
    if (result != FLT_SUCCESS) return result;
    return vecUpdateDrawing(drawing);
}

} // namespace wpg
