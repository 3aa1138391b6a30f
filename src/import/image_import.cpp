// What every decoder shares: checking a declared size against the budgets,
// flattening rows over the background into a 24-bit bitmap, and placing
// that bitmap in the drawing at its real size.
#include "import/image_import.h"

#include <cstring>

#include "import/import_internal.h"
#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/result.h"

namespace wpg::import {

// importImage picks a decoder by content, and the decoder comes back here for the shared steps. It
// has its size checked, calls begin once to allocate the bitmap, writes rows into it and ends with
// place. The row writers rely on a begin that succeeded and test nothing themselves. Until place
// succeeds the builder owns the bitmap, so a decoder may return early at any point and leave the
// freeing to the destructor.
int32_t checkDeclaredSize(ImageKind kind, int64_t width, int64_t height, int32_t workingCopies, std::string* problem) {
    const std::string name = imageKindName(kind);
    if (width <= 0 || height <= 0) {
        *problem = "the " + name + " declares an empty picture (" + std::to_string(width) + " x " +
            std::to_string(height) + " pixels)";
        return FLT_ERR_FILE_FORMAT;
    }
    if (width > kLargestImportSide || height > kLargestImportSide) {
        *problem = "the " + name + " declares " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a raster has at most " + std::to_string(kLargestImportSide) + " pixels a side";
        return FLT_ERR_PIXEL_BUDGET;
    }
    // Both sides are at most 32767 here, so the products fit.
    const int64_t needed = width * height * (1 + workingCopies);
    // The 1 stands for the raster itself: an interlaced PNG of 1000 x 1000 with one working copy
    // needs 2000000 pixels. Nothing is charged here, so a later allocation can still be refused.
    const int64_t left = imgPixelsLeft();
    if (needed > left) {
        *problem = "the " + name + " declares " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; reading it needs " + std::to_string(needed) + " pixels and the pixel budget has " +
            std::to_string(left) + " left";
        return FLT_ERR_PIXEL_BUDGET;
    }
    return FLT_SUCCESS;
}

int32_t RasterBuilder::begin(int32_t width, int32_t height) {
    std::memset(&raster_, 0, sizeof raster_);
    int32_t result = vecInitObject(&raster_, VEC_KIND_RASTER);
    if (result != FLT_SUCCESS) return result;
    raster_.header.size = static_cast<int32_t>(sizeof(VecRaster));
    raster_.header.kind = VEC_KIND_RASTER;
    raster_.bitmapRecordSize = static_cast<int32_t>(sizeof(int32_t) + sizeof(ImgBitmap));
    result = imgCreateBitmap(&raster_.bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), 1, width, height, 24, 1, 0,
                             IMG_ROWS_TOP_DOWN, 0, 0);
    if (result != FLT_SUCCESS) return result;
    // The row writers use this pointer unchecked, so success without pixels must also end here.
    if (!raster_.bitmap.pixels) return FLT_ERR_NO_MEMORY;
    raster_.bitmap.rowOrder = IMG_ROWS_TOP_DOWN;
    created_ = true;
    return FLT_SUCCESS;
}

RasterBuilder::~RasterBuilder() {
    // After a successful place both pointers are null and nothing is freed twice.
    if (created_ && (raster_.bitmap.pixels || raster_.bitmap.palette)) imgFreeBitmap(&raster_.bitmap);
}

void RasterBuilder::putRgbaRow(int32_t row, const uint8_t* rgba, const ImportOptions& options) {
    ImgBitmap& bitmap = raster_.bitmap;
    // Rows are bytesPerRow apart, which need not equal width * 3. The row must lie in 0 to height
    // - 1.
    uint8_t* out = bitmap.pixels + static_cast<size_t>(row) * static_cast<size_t>(bitmap.bytesPerRow);
    for (int32_t x = 0; x < bitmap.width; ++x, rgba += 4, out += 3) {
        const unsigned alpha = rgba[3];
        const auto over = [alpha](unsigned value, unsigned back) {
            // Adding 127 rounds to the nearest value: 10 at alpha 127 over 0 gives (1270 + 127) /
            // 255 = 5, where plain division gives 4. Alpha 255 keeps the value and alpha 0 the
            // background exactly.
            return static_cast<uint8_t>((value * alpha + back * (255 - alpha) + 127) / 255);
        };
        // The bitmap stores blue first, so red and blue change places.
        out[0] = over(rgba[2], options.backgroundBlue);
        out[1] = over(rgba[1], options.backgroundGreen);
        out[2] = over(rgba[0], options.backgroundRed);
    }
}

void RasterBuilder::putRgbRow(int32_t row, const uint8_t* rgb) {
    ImgBitmap& bitmap = raster_.bitmap;
    uint8_t* out = bitmap.pixels + static_cast<size_t>(row) * static_cast<size_t>(bitmap.bytesPerRow);
    for (int32_t x = 0; x < bitmap.width; ++x, rgb += 3, out += 3) {
        out[0] = rgb[2];
        out[1] = rgb[1];
        out[2] = rgb[0];
    }
}

int32_t RasterBuilder::place(VectorHandle* drawing, double pixelsPerInchX, double pixelsPerInchY) {
    // Written as a negated test so that NaN also takes the default, as does the 0 decoders pass
    // when no resolution is known.
    if (!(pixelsPerInchX > 0)) pixelsPerInchX = kDefaultPixelsPerInch;
    if (!(pixelsPerInchY > 0)) pixelsPerInchY = kDefaultPixelsPerInch;
    ImgBitmap& bitmap = raster_.bitmap;
    raster_.cornerA.x = 0;
    raster_.cornerA.y = 0;
    // At its real size in the drawing's own units.
    double units = VEC_DEFAULT_UNITS_PER_INCH;
    vecGetUnitsPerInch(drawing, &units);
    // 192 pixels at 96 per inch make 2 inches, so the corner lies at 2 * units.
    raster_.cornerB.x = bitmap.width * units / pixelsPerInchX;
    raster_.cornerB.y = bitmap.height * units / pixelsPerInchY;
    // Only the stored resolution is rounded, 72.009 to 72; the box above uses the exact figure.
    bitmap.resolutionX = static_cast<int32_t>(pixelsPerInchX + 0.5);
    bitmap.resolutionY = static_cast<int32_t>(pixelsPerInchY + 0.5);
    const int32_t result = vecAddObject(drawing, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, &raster_, nullptr);
    // Added, the drawing holds these very pixels.
    if (result == FLT_SUCCESS) {
        // Cleared so the destructor leaves the drawing's pixels alone; after a failure they stay
        // here and are freed.
        bitmap.pixels = nullptr;
        bitmap.palette = nullptr;
    }
    return result;
}

int32_t importImage(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                    std::string* problem) {
    std::string ignored;
    // Decoders write their words without a null check, so they need a string to write to.
    if (!problem) problem = &ignored;
    if (!bytes || !drawing) return FLT_ERR_INVALID_PARAMETER;
    switch (sniffImage(bytes, size)) {
    case ImageKind::Png: return importPng(bytes, size, options, drawing, problem);
    case ImageKind::Jpeg: return importJpeg(bytes, size, options, drawing, problem);
    case ImageKind::Svg: return importSvg(bytes, size, options, drawing, problem);
    case ImageKind::Unknown: break;
    }
    *problem = "not a PNG, JPEG or SVG picture";
    return FLT_ERR_FILE_FORMAT;
}

} // namespace wpg::import
