// Painting onto an image surface in horizontal bands of fixed height, on
// several threads at once: each band replays the drawing onto its own cairo
// context clipped to its own rows. The bands do not depend on the thread
// count, so neither do the pixels.
#ifndef WPG_KERNEL_VECTOR_BAND_PAINT_H
#define WPG_KERNEL_VECTOR_BAND_PAINT_H

#include <cairo.h>

#include <cstdint>

#include "kernel/vector/view.h"
#include "wpg/records.h"
#include "wpg/vector.h"

namespace wpg::vec {

class WorkMeter;
struct PaintShared;

// The band geometry depends on the output's size alone, so the pixels are
// the same whatever the thread count, the drawing or the machine. A picture
// of at most kOneBandPixels (a thumbnail, clipart in a batch) is one band,
// painted straight onto its surface: every extra band replays each object
// that crosses into it, and on one thread that is pure cost. A larger one
// has at most kMaxBands bands of at least kMinBandRows rows: taller bands
// cost less to replay, and a few more bands than cores keep every core
// busy to the end.
constexpr int64_t kOneBandPixels = int64_t{512} * 512;
constexpr int32_t kMinBandRows = 64;
constexpr int32_t kMaxBands = 32;
// Each thread beyond the first is worth this much estimated work.
constexpr double kMicrosPerThread = 1500.0;
// More band threads than this are never started.
constexpr int32_t kMaxPaintThreads = 256;

// The threads vecPaint uses on this thread: the vecSetPaintThreads setting,
// or else WPG_THREADS from the environment, or else the cores this process
// may run on. At least 1.
int32_t paintThreads();
// The cores this process may run on, at least 1.
int32_t availableCores();

// True when `cr` draws straight onto a whole image surface (no transform,
// clip, group or operator of its own), so that painting it in bands gives
// what painting it at once would.
bool paintsOntoWholeImage(cairo_t* cr);

// A rough cost of painting, in microseconds of one core, from what is
// known before painting: the picture's pixels and each object's kind. It
// decides only how many threads are worth starting, never the bands.
double paintCostMicros(int32_t width, int32_t height, int32_t objects, int32_t rasters);
// The band height of a width x height output: the whole picture when it is
// small, otherwise the height over kMaxBands, kMinBandRows at least.
int32_t bandRowsFor(int32_t width, int32_t height);

// Told of rows of the painted image surface once they are final: from the
// top, in order, every row once, never two calls at a time (but on whichever
// painting thread finished them, while the others paint on). An answer
// other than FLT_SUCCESS stops the painting, which then answers it.
struct RowsPainted {
    VecRowsPainted call = nullptr;
    void* user = nullptr;
};

// Paints the drawing onto the image surface that `cr` targets, in bands of
// `bandRows` (0: bandRowsFor the surface) on up to `threads` threads (the
// calling one included), telling `rows` (when given) of each run of
// finished bands. The surface's pixels are composited over, as one
// paintDrawing on `cr` would. 1 or the first failure of a band.
int32_t paintInBands(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, int32_t threads,
                     int32_t bandRows = 0, const PaintShared* shared = nullptr,
                     const RowsPainted* rows = nullptr) noexcept;

// What vecPaint does with a context's cairo_t: bands on paintThreads()
// threads onto a whole image surface, one replay onto anything else (SVG,
// PDF, recording surfaces, a caller's transformed or clipped context),
// after which `rows` hears of every row of an image surface at once.
// The rasters are converted once, before any band, on the calling thread's
// pixel account; every thread charges `meter` (when given) and stops once it
// is over.
int32_t paintOnto(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, WorkMeter* meter = nullptr,
                  const RowsPainted* rows = nullptr) noexcept;
// After painting at once: tells `rows` (when given) of every row of the
// image surface `cr` targets in one call; nothing of any other target.
int32_t tellEveryRow(cairo_t* cr, const RowsPainted* rows) noexcept;

} // namespace wpg::vec

#endif
