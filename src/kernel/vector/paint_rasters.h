// Rasters converted for painting: once per paint, before any band, into
// cairo's pixel format, and shared read-only by every band and thread (each
// wraps the same pixels in a cairo surface of its own). A raster much larger
// than it shows on the output is reduced to about twice its device size
// first, by box averages, so a small file declaring a huge bitmap costs the
// output's pixels, not the bitmap's, once it is read.
#ifndef WPG_KERNEL_VECTOR_PAINT_RASTERS_H
#define WPG_KERNEL_VECTOR_PAINT_RASTERS_H

#include <cstdint>
#include <vector>

#include "kernel/vector/view.h"
#include "wpg/records.h"

namespace wpg::vec {

struct PaintRaster {
    const VecObjectHeader* object = nullptr;
    uint32_t* pixels = nullptr; // width x height, cairo's RGB24, rows top-down
    int32_t width = 0;
    int32_t height = 0;
    int32_t reduce = 1; // each pixel is the mean of reduce x reduce of the bitmap's
};

class PaintRasters {
public:
    PaintRasters() = default;
    ~PaintRasters();
    PaintRasters(const PaintRasters&) = delete;
    PaintRasters& operator=(const PaintRasters&) = delete;

    // Converts every raster on a visible layer of the drawing, charging each
    // to the calling thread's pixel account before its block is taken. 1, or
    // FLT_ERR_NO_MEMORY (over the account, or no block) with nothing held.
    int32_t prepare(VectorHandle* drawing, const ViewTransform& view, bool antialias);
    // The converted form of `object`, or null.
    const PaintRaster* find(const VecObjectHeader* object) const;

private:
    void release();
    std::vector<PaintRaster> rasters_; // in the order of their objects' addresses
};

// How many bitmap pixels each side of a converted pixel averages for a
// bitmap of `width` x `height` shown over `deviceWidth` x `deviceHeight`
// pixels: 1 unless it is at least four times larger both ways.
int32_t rasterReduction(int32_t width, int32_t height, double deviceWidth, double deviceHeight);

} // namespace wpg::vec

#endif
