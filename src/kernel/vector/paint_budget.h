// What painting a drawing costs, estimated before any of it is painted, and
// the limit vecPaint holds it to: a few hundred bytes of records can ask for
// minutes of painting (thousands of full-page hatches, pens wider than the
// picture), so the work is reckoned from what each object covers on the
// output, clipped to it.
#ifndef WPG_KERNEL_VECTOR_PAINT_BUDGET_H
#define WPG_KERNEL_VECTOR_PAINT_BUDGET_H

#include <cstdint>

#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "wpg/records.h"

namespace wpg::vec {

// Hatch lines closer than this on the device are drawn this far apart, so a
// hatch finer than the output shows costs no more than this one.
constexpr double kMinHatchSpacingPixels = 2.0;

// The work of painting the drawing onto `picture` under `view`, in units
// of about a nanosecond of one core; counting stops once past `stopAbove`.
double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture, double stopAbove);

// 1, or FLT_ERR_WORK_LIMIT when the estimate is over this thread's limit.
int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture);

} // namespace wpg::vec

#endif
