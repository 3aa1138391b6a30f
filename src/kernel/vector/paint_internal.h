// Painting a drawing through cairo: shared by vecPaint (bitmap and cairo
// paint contexts) and anything else that holds a cairo_t.
#ifndef WPG_KERNEL_VECTOR_PAINT_INTERNAL_H
#define WPG_KERNEL_VECTOR_PAINT_INTERNAL_H

#include <cairo.h>

#include <cmath>
#include <cstdint>

#include "kernel/imaging/imaging_internal.h"
#include "kernel/vector/view.h"
#include "wpg/records.h"

namespace wpg::vec {

class WorkMeter;
class PaintRasters;

// What every part of one paint shares, read-only: the meter its work is
// charged to (or none), the rasters converted for it (or none: the paint
// converts its own) and how texts are shown.
struct PaintShared {
    WorkMeter* meter = nullptr;
    const PaintRasters* rasters = nullptr;
    const imaging::TextShowing* text = nullptr; // how texts are shown (null: as outlines)
};

// Paints every object of the drawing on visible layers, in drawing order,
// onto `cr`, whose user space is the device (y down): `view` maps world
// coordinates into it. The drawing's paintOption 1 turns antialiasing off
// (and smooth raster scaling with it). The state of `cr` is left as found.
// 1, or FLT_ERR_NO_MEMORY / FLT_ERR_INVALID_PARAMETER; objects that cannot
// be painted (a raster larger than a cairo image) are left out silently.
int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view) noexcept;

// cairo keeps coordinates in 24.8 fixed point; beyond about 8 million they
// wrap around. Device coordinates are clamped to this, far-off points kept
// far off (NaN goes to the lower limit), by the painter and the estimate.
constexpr double kCoordLimit = 4.0e6;
inline double clampCoord(double v) { return v > -kCoordLimit ? (v < kCoordLimit ? v : kCoordLimit) : -kCoordLimit; }

// User-space box of the whole picture.
struct PictureBox {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    // Its size in pixels, nothing for a box turned inside out.
    double width() const { return std::fmax(x2 - x1, 0.0); }
    double height() const { return std::fmax(y2 - y1, 0.0); }
    double area() const { return width() * height(); }
};
// The objects a part of the picture needs: `wanted` answers false for an
// object (counted in drawing order from 0, hidden layers included) that
// paints nothing there.
struct ObjectFilter {
    bool (*wanted)(const void* user, uint32_t index);
    const void* user;
};
// The same onto `cr` that shows only part of the picture (a band): what is
// laid out across the picture (hatch lines) is laid out over `picture`, so
// that every part paints it alike, and objects `filter` does not want are
// left out. The form above takes the clip's extents and paints every object.
// With a meter in `shared`, the work is charged to it as it is spent, and
// painting stops with FLT_ERR_WORK_LIMIT once it is over its bound.
int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                     const ObjectFilter* filter = nullptr, const PaintShared* shared = nullptr) noexcept;

} // namespace wpg::vec

#endif
