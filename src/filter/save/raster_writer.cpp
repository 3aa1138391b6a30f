// Rasters as a Bitmap record that places the picture and a Bitmap Data
// record with its pixels: 24 bits, uncompressed, top row first.
#include <algorithm>
#include <cmath>

#include "filter/save/save_internal.h"
#include "kernel/imaging/pixels.h"

namespace wpg {

namespace {

constexpr uint8_t kObjectClass = 0x04;

void writeBitmapRecord(RecordWriter& w, const WrittenPrefix& prefix, const double corners[4],
                       const ImgBitmap& bitmap) {
    putRecordHeader(w, kObjectClass, kWpg2Bitmap, 1, static_cast<uint32_t>(prefixBytes(prefix) + 6 * w.coordBytes));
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

// Rows `first` to `first + rows - 1` (top row 0) as a Bitmap record and
// its Bitmap Data.
int32_t writeRows(Wpg2WriteContext* context, const ImgBitmap& bitmap, const WrittenPrefix& prefix,
                  const double corners[4], int32_t first, int32_t rows) {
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
    const int64_t length = 3 * (static_cast<int64_t>(width) * rows + 2);
    putRecordHeader(w, kObjectClass, kWpg2BitmapData, 0, static_cast<uint32_t>(length));
    putU16(w, static_cast<uint16_t>(width));
    putU16(w, static_cast<uint16_t>(rows));
    putU8(w, 8); // 24 bits per pixel
    putU8(w, 0); // uncompressed

    // The file holds the top row first; a bottom-up bitmap stores it last.
    const bool bottomUp = bitmap.rowOrder == IMG_ROWS_BOTTOM_UP;
    for (int32_t r = first; r < first + rows && recordsOk(w); ++r) {
        const int32_t source = bottomUp ? height - 1 - r : r;
        const int32_t got = imgGetBitmapRows(const_cast<ImgBitmap*>(&bitmap), row, source, bitmap.bytesPerRow);
        if (got < 0) return got;
        rowToRgb(bitmap, colors, row, rgb, width);
        putBytes(w, rgb, 3 * width);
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
    // The width is a 16-bit field; the height too, and the pixels of one
    // Bitmap Data record must fit its length field: taller pictures go
    // out as bands of rows, each placed where its rows belong.
    if (width < 0 || height < 0 || width > 32767) {
        setSaveFailure("%s is %d x %d pixels; a WPG2 Bitmap Data record holds at most 32767 pixels across; "
                       "scale the picture down before saving",
                       describeObject(context, object, sizeof object), width, height);
        return FLT_ERR_NOT_WRITABLE;
    }
    const int64_t rowBytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
    if (height > 0 && bitmap.bytesPerRow < rowBytes) return FLT_ERR_INVALID_PARAMETER;
    const int64_t bandPixels = kMaxRecordLength / 3 - 2;
    const int64_t bandRows = std::min<int64_t>(32767, bandPixels / std::max(width, 1));

    // The y values are crossed: (A.x, B.y) then (B.x, A.y).
    double corners[4] = {raster->cornerA.x, raster->cornerB.y, raster->cornerB.x, raster->cornerA.y};
    WrittenPrefix prefix;
    if (height <= bandRows) {
        if (bitmap.placed && !placedBox(bitmap.placement, &prefix, corners)) prefix = WrittenPrefix{};
        return writeRows(context, bitmap, prefix, corners, 0, height);
    }
    // Image space (u right, v down, 0..1) to the world, for the whole
    // picture and then for each band.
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
    for (int32_t first = 0; first < height; first += static_cast<int32_t>(bandRows)) {
        const int32_t rows = static_cast<int32_t>(std::min<int64_t>(bandRows, height - first));
        const double from = static_cast<double>(first) / height, share = static_cast<double>(rows) / height;
        const double band[6] = {m[0], m[1], m[2] * share, m[3] * share, m[4] + m[2] * from, m[5] + m[3] * from};
        WrittenPrefix placed;
        if (!placedBox(band, &placed, corners)) {
            setSaveFailure("%s cannot be placed in bands of rows: its sides are beyond what a prefix scales",
                           describeObject(context, object, sizeof object));
            return FLT_ERR_NOT_WRITABLE;
        }
        const int32_t result = writeRows(context, bitmap, placed, corners, first, rows);
        if (result != FLT_SUCCESS || !recordsOk(*context->out)) return result;
    }
    return FLT_SUCCESS;
}

} // namespace wpg
