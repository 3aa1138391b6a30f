/*
 * Turns the bitmaps of a drawing's raster objects into blocks of 32-bit pixels and hands them out
 * again by object. prepare walks the objects, passes over those that will not be drawn, chooses a
 * reduction from the size on the device, then charges, allocates and fills a block for each
 * remaining raster. Once the walk is done it sorts the list by object address, and find searches
 * by that order, so look-ups come after prepare. The list owns the blocks, so a result of find
 * must not outlive its PaintRasters.
 */
#include "kernel/vector/paint_rasters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/imaging/pixels.h"
#include "kernel/vector/drawing_state.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg::vec {

namespace {

// Whether painting can draw the bitmap at all.
bool paintable(const ImgBitmap& b) {
    const int32_t bpp = b.bitsPerPixel;
    if (b.pixels == nullptr || b.width <= 0 || b.height <= 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
    if (b.width > IMG_MAX_PAINT_SIDE || b.height > IMG_MAX_PAINT_SIDE) return false;
    // A row needs its bits rounded up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2
    // bytes. A shorter stride, or a negative one, is refused, since reading a row would run past
    // it.
    return b.bytesPerRow >= (static_cast<int64_t>(b.width) * bpp + 7) / 8;
}

// The device size the bitmap is shown at.
void deviceSize(const VecRaster& r, const ViewTransform& view, double* w, double* h) {
    // A placed bitmap is measured by the lengths of its two placement vectors, so turning it does
    // not change the result. Otherwise the corners may come in either order, hence the absolute
    // differences.
    if (r.bitmap.placed != 0) {
        const double* m = r.bitmap.placement;
        *w = std::hypot(m[0], m[1]) * view.scale;
        *h = std::hypot(m[2], m[3]) * view.scale;
    } else {
        *w = std::fabs(r.cornerB.x - r.cornerA.x) * view.scale;
        *h = std::fabs(r.cornerB.y - r.cornerA.y) * view.scale;
    }
}

// Fills `out` (ceil(w / k) x ceil(h / k)) with the bitmap's colours, each
// pixel the mean of up to k x k of the bitmap's.
void convert(const ImgBitmap& b, int32_t k, uint32_t* out, std::vector<uint32_t>& sums) {
    const int32_t w = b.width, h = b.height;
    const int32_t ow = (w + k - 1) / k, oh = (h + k - 1) / k;
    imaging::RowColors colors;
    imaging::bitmapColors(b.palette, b.bitsPerPixel, colors);
    auto storedRow = [&](int32_t y) {
        // Stored row 0 is the top of a top-down bitmap, the bottom of a
        // bottom-up one.
        const int32_t stored = b.rowOrder == IMG_ROWS_BOTTOM_UP ? h - 1 - y : y;
        return b.pixels + static_cast<size_t>(stored) * static_cast<size_t>(b.bytesPerRow);
    };
    // Without reduction each pixel is copied straight across and `sums` is not touched, so it may
    // be empty here.
    if (k == 1) {
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(w);
            imaging::unpackRow(
                storedRow(y), w, b.bitsPerPixel, colors, [dst](int32_t x, uint8_t red, uint8_t green, uint8_t blue) {
                    dst[x] = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
                });
        }
        return;
    }
    for (int32_t oy = 0; oy < oh; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int32_t y0 = oy * k, y1 = std::min(h, y0 + k);
        for (int32_t y = y0; y < y1; ++y)
            imaging::unpackRow(storedRow(y), w, b.bitsPerPixel, colors,
                               [&sums, k](int32_t x, uint8_t red, uint8_t green, uint8_t blue) {
                                   // Column x adds to the block it falls in: with k = 4, x = 9
                                   // goes to block 2, whose three sums start at index 6.
                                   uint32_t* s = &sums[static_cast<size_t>(x / k) * 3];
                                   s[0] += red;
                                   s[1] += green;
                                   s[2] += blue;
                               });
        uint32_t* dst = out + static_cast<size_t>(oy) * static_cast<size_t>(ow);
        for (int32_t ox = 0; ox < ow; ++ox) {
            // Blocks at the right and bottom edges can be smaller than k x k, so the divisor
            // counts the pixels really added: with w = 10 and k = 4, the last block is 10 - 8 = 2
            // columns wide.
            const uint32_t n = static_cast<uint32_t>((std::min(w, ox * k + k) - ox * k) * (y1 - y0));
            const uint32_t* s = &sums[static_cast<size_t>(ox) * 3];
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
            dst[ox] = (((s[0] + n / 2) / n) << 16) | (((s[1] + n / 2) / n) << 8) | ((s[2] + n / 2) / n);
        }
    }
}

} // namespace

int32_t rasterReduction(int32_t width, int32_t height, double deviceWidth, double deviceHeight) {
    const double across = width / std::fmax(deviceWidth, 1.0), down = height / std::fmax(deviceHeight, 1.0);
    // The less reduced direction decides: 1000 x 800 shown at 100 x 100 gives ratios 10 and 8, so
    // k = 4.
    const double k = std::floor(std::fmin(across, down) / 2.0);
    if (!(k >= 2.0)) return 1;
    // The cap also keeps convert's 32-bit sums from wrapping: 4096 x 4096 pixels of 255 add up to
    // 4278190080, which still fits with the rounding term added.
    return static_cast<int32_t>(std::fmin(k, 4096.0));
}

PaintRasters::~PaintRasters() { release(); }

void PaintRasters::release() {
    // Clearing the list after freeing lets the destructor run later without freeing a block twice.
    for (PaintRaster& r : rasters_) VEC_FREE(r.pixels);
    rasters_.clear();
}

int32_t PaintRasters::prepare(VectorHandle* drawing, const ViewTransform& view, bool antialias) {
    struct Walk {
        PaintRasters* self;
        VectorHandle* drawing;
        const ViewTransform* view;
        bool antialias;
        std::vector<uint8_t> hidden;
        std::vector<uint32_t> sums;
    } walk{this, drawing, &view, antialias, {}, {}};
    // Callers paint inside noexcept functions: a failed block is an answer.
    try {
        for (int32_t i = 0, n = vecLayerCount(drawing); i < n; ++i) {
            VecLayerDesc desc;
            // A layer whose description cannot be read counts as visible.
            walk.hidden.push_back(vecGetLayerDesc(drawing, i, &desc) == FLT_SUCCESS && desc.visible == 0);
        }
    } catch (...) {
        return FLT_ERR_NO_MEMORY;
    }
    const int32_t result = vecEnumObjects(
        drawing,
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            auto* w = static_cast<Walk*>(user);
            if (object->kind != VEC_KIND_RASTER) return FLT_SUCCESS;
            const int32_t layer = vecGetObjectLayer(w->drawing, object);
            if (layer >= 0 && static_cast<size_t>(layer) < w->hidden.size() && w->hidden[static_cast<size_t>(layer)])
                return FLT_SUCCESS;
            const auto& r = *reinterpret_cast<const VecRaster*>(object);
            // Skipping with success lets the walk go on; find then returns null for this object.
            if (!paintable(r.bitmap)) return FLT_SUCCESS;
            double dw = 0.0, dh = 0.0;
            deviceSize(r, *w->view, &dw, &dh);
            // Unsmoothed painting picks single pixels: averages would change them.
            const int32_t k = w->antialias ? rasterReduction(r.bitmap.width, r.bitmap.height, dw, dh) : 1;
            PaintRaster p;
            p.object = object;
            p.reduce = k;
            p.width = (r.bitmap.width + k - 1) / k;
            p.height = (r.bitmap.height + k - 1) / k;
            const int32_t charged = imgChargePixels(int64_t{p.width} * p.height);
            if (charged != FLT_SUCCESS) return charged;
            p.pixels = static_cast<uint32_t*>(VEC_ALLOC(p.width * p.height, 4));
            if (p.pixels == nullptr) return FLT_ERR_NO_MEMORY;
            try {
                w->self->rasters_.push_back(p);
                if (k > 1) w->sums.assign(static_cast<size_t>(p.width) * 3, 0u);
            } catch (...) {
                VEC_FREE(p.pixels);
                return FLT_ERR_NO_MEMORY;
            }
            convert(r.bitmap, k, p.pixels, w->sums);
            return FLT_SUCCESS;
        },
        &walk, 0);
    if (result != FLT_SUCCESS) {
        release();
        return result;
    }
    // std::less orders any two pointers, which a plain < does not promise for separate objects.
    // find must compare the same way.
    std::sort(rasters_.begin(), rasters_.end(),
              [](const PaintRaster& a, const PaintRaster& b) { return std::less<const void*>()(a.object, b.object); });
    return FLT_SUCCESS;
}

const PaintRaster* PaintRasters::find(const VecObjectHeader* object) const {
    const auto at =
        std::lower_bound(rasters_.begin(), rasters_.end(), object, [](const PaintRaster& r, const VecObjectHeader* o) {
            return std::less<const void*>()(r.object, o);
        });
    // lower_bound stops at the first address not below the wanted one, which may belong to another
    // object, so equality is checked.
    return at != rasters_.end() && at->object == object ? &*at : nullptr;
}

} // namespace wpg::vec
