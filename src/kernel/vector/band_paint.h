// Painting onto an image surface in horizontal bands of fixed height, on
// several threads at once: each band replays the drawing onto its own cairo
// context and keeps only its own rows. The bands do not depend on the thread
// count, so neither do the pixels.
#ifndef WPG_KERNEL_VECTOR_BAND_PAINT_H
#define WPG_KERNEL_VECTOR_BAND_PAINT_H

#include <cairo.h>

#include <cstdint>

#include "kernel/vector/view.h"
#include "wpg/records.h"

namespace wpg::vec {

// Rows of one band.
constexpr int32_t kBandRows = 64;
// Rows painted above and below a band and thrown away: cairo treats shapes
// that cross a surface's edge differently from those inside it, so the rows
// next to an edge are not kept.
constexpr int32_t kBandGuardRows = 2;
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

// Paints the drawing onto the image surface that `cr` targets, in bands of
// kBandRows on `threads` threads (the calling one included). The surface's
// pixels are composited over, as one paintDrawing on `cr` would. 1 or the
// first failure of a band.
int32_t paintInBands(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view, int32_t threads) noexcept;

// What vecPaint does with a context's cairo_t: bands on paintThreads()
// threads onto a whole image surface, one replay onto anything else (SVG,
// PDF, recording surfaces, a caller's transformed or clipped context).
int32_t paintOnto(cairo_t* cr, VectorHandle* drawing, const ViewTransform& view) noexcept;

} // namespace wpg::vec

#endif
