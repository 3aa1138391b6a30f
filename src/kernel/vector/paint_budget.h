// What painting a drawing costs, estimated before any of it is painted, and
// the limit vecPaint holds it to: a few hundred bytes of records can ask for
// minutes of painting (thousands of full-page hatches, pens wider than the
// picture), so the work is reckoned from what each object covers on the
// output, clipped to it.
#ifndef WPG_KERNEL_VECTOR_PAINT_BUDGET_H
#define WPG_KERNEL_VECTOR_PAINT_BUDGET_H

#include <atomic>
#include <cstdint>

#include "kernel/vector/paint_internal.h"
#include "kernel/vector/view.h"
#include "wpg/records.h"
#include "wpg/style.h"

namespace wpg::vec {

// Hatch lines closer than this on the device are counted this far apart:
// a hatch finer than the output shows is a tone rather than lines.
constexpr double kMinHatchSpacingPixels = 2.0;
// Hatch lines (one device pixel wide) at most this far apart on the device
// cover the whole area between them: the hatch is painted as a fill of its
// colour, one piece instead of thousands of lines.
constexpr double kSolidHatchSpacingPixels = 1.0;
// Dash patterns repeating within less than this many device pixels are
// drawn as their tone (the line solid at the share the dashes cover), so
// they cost what a solid line does.
constexpr double kToneDashPeriodPixels = 1.0;

// What the estimate counts, over the objects on the output (clipped to it,
// and to what a pen can reach into it), each term weighed in nanoseconds
// of one core as the cost benchmark measures cairo's image backend.
enum class WorkTerm {
    Objects, // objects looked at: state, path set-up
    Segments, // path segments built and clipped
    Curves, // cubic curves flattened
    EdgeRows, // device rows a filled path's edges cross, scan converted
    FillPixels, // pixels under a fill's box
    FillCrossings, // expected crossings of a fill's edges with each other
    StrokePixels, // pixels under a stroke (the union of its pieces)
    StrokeEdgeRows, // rows the stroke polygon's edges cross
    StrokeCrossings, // expected crossings of a stroke's pieces with each other
    Dashes, // dash pieces along the visible part of a broken line
    HatchPixels, // pixels along clipped hatch lines
    GradientPixels, // pixels of a gradient or pattern
    RasterSource, // raster pixels converted for painting
    RasterPixels, // device pixels a raster is scaled into
    Glyphs, // characters laid out into glyph outlines
    PicturePixels, // the output's pixels, once: surfaces, band copies
};
constexpr int kWorkTermCount = 16;

struct WorkTermInfo {
    WorkTerm term;
    double weight;
    const char* name;
};

constexpr WorkTermInfo kWorkTerms[kWorkTermCount] = {
    {WorkTerm::Objects, 2000.0, "objects"},
    {WorkTerm::Segments, 2300.0, "segments"},
    {WorkTerm::Curves, 200.0, "curves"},
    {WorkTerm::EdgeRows, 116.0, "fill edge rows"},
    {WorkTerm::FillPixels, 0.3, "fill pixels"},
    {WorkTerm::FillCrossings, 17.5, "fill crossings"},
    {WorkTerm::StrokePixels, 0.4, "stroke pixels"},
    {WorkTerm::StrokeEdgeRows, 100.0, "stroke edge rows"},
    {WorkTerm::StrokeCrossings, 98.0, "stroke crossings"},
    {WorkTerm::Dashes, 930.0, "dashes"},
    {WorkTerm::HatchPixels, 59.0, "hatch pixels"},
    {WorkTerm::GradientPixels, 32.0, "gradient pixels"},
    {WorkTerm::RasterSource, 8.9, "raster source pixels"},
    {WorkTerm::RasterPixels, 4.3, "raster device pixels"},
    {WorkTerm::Glyphs, 750.0, "glyphs"},
    {WorkTerm::PicturePixels, 0.05, "picture pixels"},
};
static_assert([] {
    for (int i = 0; i < kWorkTermCount; ++i)
        if (static_cast<int>(kWorkTerms[i].term) != i) return false;
    return true;
}());

// The terms of the drawing on `picture`, summed over its objects.
void paintWorkTerms(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                    double (&terms)[kWorkTermCount]);

// A drawing whose estimate passes the work limit by this factor is refused
// before anything is painted; the estimate is right within about three
// times either way, so a picture that would paint within the limit is not
// turned away for an estimate a little high.
constexpr double kEstimateGate = 1.5;
// Whatever the estimate said, painting stops once the CPU time really spent
// on it, on every thread, passes the limit by this factor.
constexpr double kSpentBackstop = 2.0;

// The work really spent on one paint: the CPU time of every thread painting
// it, summed, against a bound. Threads charge it through their own
// MeterClock; once one passes the bound, every thread sees it stopped.
class WorkMeter {
public:
    explicit WorkMeter(double bound) : bound_(bound) {}
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    void charge(int64_t nanoseconds, int64_t objects);
    double spent() const { return static_cast<double>(spent_.load(std::memory_order_relaxed)); }
    double bound() const { return bound_; }
    // Objects looked at so far, by every thread, and how many times each
    // object is looked at in all (once per band).
    int64_t objects() const { return objects_.load(std::memory_order_relaxed); }
    void setPasses(int32_t passes) { passes_ = passes; }
    int32_t passes() const { return passes_; }

private:
    double bound_;
    std::atomic<int64_t> spent_{0};
    std::atomic<int64_t> objects_{0};
    std::atomic<bool> stopped_{false};
    int32_t passes_ = 1;
};

// One thread's readings for a meter. The thread's CPU clock is slow to read
// (a system call, microseconds under load), so after an ordinary object it
// is read only once enough wall time has passed; after a costly piece of
// painting it is read at once.
class MeterClock {
public:
    explicit MeterClock(WorkMeter* meter);
    ~MeterClock() { charge(); }
    MeterClock(const MeterClock&) = delete;
    MeterClock& operator=(const MeterClock&) = delete;
    // After one object; false once painting must stop.
    bool tick();
    // After a costly piece of painting; false once painting must stop.
    bool charge();

private:
    WorkMeter* meter_;
    int64_t lastCpu_ = 0;
    int64_t lastWall_ = 0;
    int64_t objects_ = 0;
    int32_t sinceWall_ = 0;
};

// What the last vecPaint on this thread came to, for the words of a refusal.
struct PaintWorkRecord {
    double estimate = 0.0; // 0 when the estimate was not taken
    double objects = 0.0; // that the estimate counted
    double limit = 0.0;
    double spent = 0.0; // measured, when painting began
    double doneFraction = 0.0; // of the objects, when stopped while painting
    bool refused = false;
    bool stoppedWhilePainting = false;
};
PaintWorkRecord& lastPaintWork();

// The work limit for painting onto `picture` on this thread.
double workLimitFor(const PictureBox& picture);

// The work of one object, as estimatePaintWork counts it.
double objectPaintWork(const VecObjectHeader* object, const ViewTransform& view, const PictureBox& picture,
                       const VecLineLayout& layout);

// The work of painting the drawing onto `picture` under `view`, in units
// of about a nanosecond of one core; counting stops once past `stopAbove`.
// `objects`, when given, gets the number of objects counted.
double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture, double stopAbove,
                         double* objects = nullptr);

// 1, or FLT_ERR_WORK_LIMIT when the estimate is over this thread's limit by
// more than kEstimateGate; notes the estimate in lastPaintWork().
int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture);

} // namespace wpg::vec

#endif
