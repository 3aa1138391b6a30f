// Bitmap (0x1B) and Bitmap Data (0x0E) records.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr uint8_t kColorFormatRgb24 = 8;
constexpr uint8_t kCompressionNone = 0;
constexpr uint32_t kBitmapDataHeader = 6;

} // namespace

int32_t readBitmap(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                   Wpg2BitmapScratch* scratch) {
    if (prefix.flags.bit1) {
        scratch->offsetX = prefix.translateX * kBitmapTranslationScale;
        scratch->offsetY = prefix.translateY * kBitmapTranslationScale;
    }
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t x1 = readCoordinate(cursor, valueBytes);
    const int32_t y1 = readCoordinate(cursor, valueBytes);
    const int32_t x2 = readCoordinate(cursor, valueBytes);
    const int32_t y2 = readCoordinate(cursor, valueBytes);
    // The horizontal and vertical resolution: part of the record, not used.
    cursor.skip(2u * static_cast<uint32_t>(valueBytes));
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    scratch->first = makePoint(x1, y1);
    scratch->second = makePoint(x2, y2);
    return FLT_SUCCESS;
}

int32_t readBitmapData(VectorHandle* drawing, const Wpg2RecordHeader& header,
                       const Wpg2BitmapScratch* scratch) {
    VecRaster raster;
    int32_t result = vecInitObject(&raster, VEC_KIND_RASTER);
    if (result != FLT_SUCCESS) return result;
    raster.header.size = static_cast<int32_t>(sizeof(VecRaster));
    raster.header.kind = VEC_KIND_RASTER;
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
    if (format != kColorFormatRgb24 || compression != kCompressionNone) return FLT_ERR_UNSUPPORTED_BITMAP;
    if (width <= 0 || height <= 0) return FLT_ERR_FILE_FORMAT;
    // At most 32767 x 32767 x 3 bytes: the sizes fit 64 bits with room.
    const int64_t rowBytes = 3 * static_cast<int64_t>(width);
    if (!cursor.has(static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height))) return FLT_ERR_FILE_FORMAT;

    auto* row = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(rowBytes), 1));
    if (!row) return FLT_ERR_NO_MEMORY;
    if (imgCreateBitmap(&raster.bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), 1, width, height, 24, 1,
                        0, IMG_ROWS_TOP_DOWN, 0, 0) != FLT_SUCCESS) {
        FLT_FREE(row);
        return FLT_ERR_NO_MEMORY;
    }

    // File row r is bitmap row r; the first and third byte of each pixel
    // change places.
    result = FLT_SUCCESS;
    for (int32_t r = 0; r < height && result == FLT_SUCCESS; ++r) {
        const uint8_t* in = cursor.bytes(static_cast<uint64_t>(rowBytes));
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = in[3 * x + 2];
            row[3 * x + 1] = in[3 * x + 1];
            row[3 * x + 2] = in[3 * x];
        }
        const int32_t stored = imgPutBitmapRows(&raster.bitmap, row, r, static_cast<int32_t>(rowBytes));
        if (stored != FLT_SUCCESS) result = stored < 0 ? stored : FLT_ERR_NO_MEMORY;
    }
    FLT_FREE(row);

    VecObjectRef ref{};
    if (result == FLT_SUCCESS) result = vecAddObject(drawing, 0, VEC_KIND_RASTER, &raster, &ref);
    // The drawing keeps its own copy of the pixels.
    imgFreeBitmap(&raster.bitmap);
    if (result != FLT_SUCCESS) return result;

    const VecPoint offset = makePoint(scratch->offsetX, scratch->offsetY);
    result = vecTranslateObject(drawing, &offset, ref, 1);
    if (result != FLT_SUCCESS) return result;
    return vecUpdateDrawing(drawing);
}

} // namespace wpg
