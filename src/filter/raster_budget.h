// What a raster record costs the load's pixel account before it is decoded:
// the decoded bitmap (which the drawing keeps) and the image painting makes
// of it.
#ifndef WPG_FILTER_RASTER_BUDGET_H
#define WPG_FILTER_RASTER_BUDGET_H

#include <cstdint>

#include "wpg/imaging.h"

namespace wpg {

// True when a width x height raster can be decoded and painted without
// taking the load past its pixels, so that a raster that cannot be kept is
// refused before any of its pixels are allocated.
inline bool rasterFits(int32_t width, int32_t height) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    return pixels >= 0 && 2 * pixels <= imgPixelsLeft();
}

} // namespace wpg

#endif
