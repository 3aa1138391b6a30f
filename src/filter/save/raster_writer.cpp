// Rasters as a Bitmap record that places the picture and a Bitmap Data
// record with its pixels: 24 bits, uncompressed, top row first.
#include <algorithm>
#include <cmath>

#include "filter/save/save_internal.h"
#include "filter/wpg2_format/bitmap_formats.h"
#include "kernel/imaging/pixels.h"

namespace wpg {

namespace {

// Bitmap Data's width and height are signed 16-bit fields.
constexpr int32_t kMaxBitmapSide = 32767;

void writeBitmapRecord(RecordWriter& w, const WrittenPrefix& prefix, const double corners[4], const ImgBitmap& bitmap) {
    putRecordHeader(w, kWpg2Bitmap, 1, static_cast<uint32_t>(prefixBytes(prefix) + 6 * w.coordBytes));
    putPrefix(w, prefix); // no outline, no fill
    for (int i = 0; i < 4; ++i) putCoord(w, corners[i]);
    putCoordCount(w, static_cast<uint16_t>(bitmap.resolutionX));
    putCoordCount(w, static_cast<uint16_t>(bitmap.resolutionY));
}

// Red, green, blue of each pixel of a stored row, whatever its depth.
void rowToRgb(const ImgBitmap& bitmap, const imaging::RowColors& colors, const uint8_t* row, uint8_t* rgb,
              int32_t width) {
    imaging::unpackRow(row, width, bitmap.bitsPerPixel, colors,
                       [rgb](int32_t x, uint8_t red, uint8_t green, uint8_t blue) {
                           uint8_t* out = rgb + 3 * x;
                           out[0] = red;
                           out[1] = green;
                           out[2] = blue;
                       });
}

// A turned, skewed or mirrored raster: its box in local units about as
// long as its world sides, placed by the prefix so that the image's
// top-left corner (the box's left x, top y) and its sides land where the
// placement puts them.
bool placedBox(const double m[6], WrittenPrefix* prefix, double corners[4]) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return false;
    const double lx = std::fmax(1.0, std::nearbyint(std::hypot(m[0], m[1])));
    const double ly = std::fmax(1.0, std::nearbyint(std::hypot(m[2], m[3])));
    prefix->placed = true;
    prefix->m11 = m[0] / lx;
    prefix->m21 = m[1] / lx;
    prefix->m12 = -m[2] / ly;
    prefix->m22 = -m[3] / ly;
    prefix->tx = m[4] + m[2];
    prefix->ty = m[5] + m[3];
    if (std::fabs(prefix->m11) > 32767 || std::fabs(prefix->m12) > 32767 || std::fabs(prefix->m21) > 32767 ||
        std::fabs(prefix->m22) > 32767)
        return false;
    corners[0] = 0;
    corners[1] = 0;
    corners[2] = lx;
    corners[3] = ly;
    return true;
}

// Rows `first` to `first + rows - 1` (top row 0) of columns `left` to
// `left + columns - 1` as a Bitmap record and its Bitmap Data.
int32_t writeTile(Wpg2WriteContext* context, const ImgBitmap& bitmap, const WrittenPrefix& prefix,
                  const double corners[4], int32_t left, int32_t columns, int32_t first, int32_t rows) {
    RecordWriter& w = *context->out;
    const int32_t width = bitmap.width, height = bitmap.height;
    const int64_t stored = height > 0 ? bitmap.bytesPerRow : 0;
    auto* block = static_cast<uint8_t*>(contextScratch(context, stored + 3 * static_cast<int64_t>(width)));
    if (!block) return FLT_ERR_NO_MEMORY;
    uint8_t* row = block;
    uint8_t* rgb = block + stored;

    // The colours the painter shows for the indices.
    imaging::RowColors colors;
    imaging::bitmapColors(bitmap.palette, bitmap.bitsPerPixel, colors);

    writeBitmapRecord(w, prefix, corners, bitmap);
    const int64_t length = 3 * (static_cast<int64_t>(columns) * rows + 2);
    putRecordHeader(w, kWpg2BitmapData, 0, static_cast<uint32_t>(length));
    putU16(w, static_cast<uint16_t>(columns));
    putU16(w, static_cast<uint16_t>(rows));
    putU8(w, wpg2FormatCode(24));
    putU8(w, kWpg2CompressionNone);

    // The file holds the top row first; a bottom-up bitmap stores it last.
    const bool bottomUp = bitmap.rowOrder == IMG_ROWS_BOTTOM_UP;
    for (int32_t r = first; r < first + rows && recordsOk(w); ++r) {
        const int32_t source = bottomUp ? height - 1 - r : r;
        const int32_t got = imgGetBitmapRows(const_cast<ImgBitmap*>(&bitmap), row, source, bitmap.bytesPerRow);
        if (got < 0) return got;
        rowToRgb(bitmap, colors, row, rgb, width);
        putBytes(w, rgb + 3 * static_cast<int64_t>(left), 3 * columns);
    }
    return FLT_SUCCESS;
}

} // namespace

int32_t writeRaster(Wpg2WriteContext* context, const VecRaster* raster) {
    const ImgBitmap& bitmap = raster->bitmap;
    const int32_t width = bitmap.width, height = bitmap.height, bpp = bitmap.bitsPerPixel;
    char object[96];
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 24) {
        setSaveFailure("%s has %d bits per pixel; the writer takes 1, 2, 4, 8 or 24",
                       describeObject(context, object, sizeof object), bpp);
        return FLT_ERR_NOT_WRITABLE;
    }
    // Width and height are 16-bit fields, and the pixels of one Bitmap
    // Data record must fit its length field: larger pictures go out as
    // tiles (bands of rows, and columns beyond 32,767), each placed where
    // its pixels belong.
    if (width < 0 || height < 0) return FLT_ERR_INVALID_PARAMETER;
    const int64_t rowBytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
    if (height > 0 && bitmap.bytesPerRow < rowBytes) return FLT_ERR_INVALID_PARAMETER;
    const int64_t tilePixels = kMaxRecordLength / 3 - 2;
    const int32_t tileColumns = std::min(width, kMaxBitmapSide);
    const int32_t tileRows =
        static_cast<int32_t>(std::min<int64_t>(kMaxBitmapSide, tilePixels / std::max(tileColumns, 1)));

    // The y values are crossed: (A.x, B.y) then (B.x, A.y).
    double corners[4] = {raster->cornerA.x, raster->cornerB.y, raster->cornerB.x, raster->cornerA.y};
    WrittenPrefix prefix;
    if (height <= tileRows && width <= tileColumns) {
        if (bitmap.placed && !placedBox(bitmap.placement, &prefix, corners)) prefix = WrittenPrefix{};
        return writeTile(context, bitmap, prefix, corners, 0, width, 0, height);
    }
    // Image space (u right, v down, 0..1) to the world, for the whole
    // picture and then for each tile.
    double m[6];
    if (bitmap.placed) {
        for (int i = 0; i < 6; ++i) m[i] = bitmap.placement[i];
    } else {
        const double left = std::fmin(raster->cornerA.x, raster->cornerB.x);
        const double right = std::fmax(raster->cornerA.x, raster->cornerB.x);
        const double top = std::fmax(raster->cornerA.y, raster->cornerB.y);
        const double bottom = std::fmin(raster->cornerA.y, raster->cornerB.y);
        const double whole[6] = {right - left, 0.0, 0.0, bottom - top, left, top};
        for (int i = 0; i < 6; ++i) m[i] = whole[i];
    }
    for (int32_t first = 0; first < height; first += tileRows) {
        const int32_t rows = std::min(tileRows, height - first);
        for (int32_t left = 0; left < width; left += tileColumns) {
            const int32_t columns = std::min(tileColumns, width - left);
            const double u0 = static_cast<double>(left) / width, du = static_cast<double>(columns) / width;
            const double v0 = static_cast<double>(first) / height, dv = static_cast<double>(rows) / height;
            const double tile[6] = {
                m[0] * du, m[1] * du, m[2] * dv, m[3] * dv, m[4] + m[0] * u0 + m[2] * v0, m[5] + m[1] * u0 + m[3] * v0};
            if (!bitmap.placed) {
                // Upright tiles go out as upright rasters, which is what they
                // read back as: a side between two tiles on the nearest whole
                // unit, which both tiles share, so that they meet and a
                // second conversion writes the same corners.
                const bool lastColumn = left + columns >= width, lastRow = first + rows >= height;
                const double x0 = left > 0 ? std::nearbyint(tile[4]) : tile[4];
                const double x1 = lastColumn ? tile[4] + tile[0] : std::nearbyint(tile[4] + tile[0]);
                const double top = first > 0 ? std::nearbyint(tile[5]) : tile[5];
                const double bottom = lastRow ? tile[5] + tile[3] : std::nearbyint(tile[5] + tile[3]);
                const double upright[4] = {x0, top, x1, bottom};
                const int32_t result = writeTile(context, bitmap, WrittenPrefix{}, upright, left, columns, first, rows);
                if (result != FLT_SUCCESS || !recordsOk(*context->out)) return result;
                continue;
            }
            WrittenPrefix placed;
            if (!placedBox(tile, &placed, corners)) {
                setSaveFailure("%s cannot be placed in tiles: its sides are beyond what a prefix scales",
                               describeObject(context, object, sizeof object));
                return FLT_ERR_NOT_WRITABLE;
            }
            const int32_t result = writeTile(context, bitmap, placed, corners, left, columns, first, rows);
            if (result != FLT_SUCCESS || !recordsOk(*context->out)) return result;
        }
    }
    return FLT_SUCCESS;
}

} // namespace wpg
