// What a raster record costs the load before it is decoded: pixels of its
// account (the decoded bitmap, which the drawing keeps, and the image
// painting makes of it) and bytes of the drawing's decoded rasters.
#ifndef WPG_FILTER_RASTER_BUDGET_H
#define WPG_FILTER_RASTER_BUDGET_H

#include <cstdint>

#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg {

// The bytes a load's decoded rasters may hold in all: half a byte for each
// pixel of the budget (128 MiB at the default 2^28), never less than 64 MiB.
// A pixel of a 24-bit raster takes three bytes, so the budget's pixels
// alone would let a few hundred bytes of records hold gigabytes.
inline int64_t rasterByteBudget() {
    const int64_t half = imgGetPixelBudget() / 2;
    return half > (int64_t{64} << 20) ? half : int64_t{64} << 20;
}

// True when a width x height raster of `bitsPerPixel` can be decoded and
// painted without taking the load past its pixels or the drawing's rasters
// past their bytes, so that a raster that cannot be kept is refused before
// any of its pixels are allocated.
inline bool rasterFits(const VectorHandle* drawing, int32_t width, int32_t height, int32_t bitsPerPixel) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    // Rows padded to four bytes, as the kernel stores them.
    const int64_t bytes = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4 * height;
    return pixels >= 0 && 2 * pixels <= imgPixelsLeft() && vecRasterBytes(drawing) + bytes <= rasterByteBudget();
}

} // namespace wpg

#endif
