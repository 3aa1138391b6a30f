// What painting a drawing costs, estimated before any of it is painted, and
// the limit vecPaint holds it to: a few hundred bytes of records can ask for
// minutes of painting (thousands of full-page hatches, pens wider than the
// picture), so the work is reckoned from what each object covers on the
// output, clipped to it.
#ifndef WPG_KERNEL_VECTOR_PAINT_BUDGET_H
#define WPG_KERNEL_VECTOR_PAINT_BUDGET_H

#include <atomic>
#include <cstdint>
#include <iterator>
#include <vector>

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
// of one core as the cost benchmark measures cairo's image backend. A large
// output is painted in bands and each band replays every object that
// reaches into it, so an object's passes are the bands its rows span.
enum class WorkTerm {
    Objects, // object passes: state, path set-up, cairo's calls
    Bands, // bands of the output: a context and its surface each
    FillSegments, // segments of a filled path, turned into edges once
    StrokeSegments, // segments of a stroked path: faces, joins, caps
    ReplaySegments, // segments built again by every further pass
    Curves, // cubic curves flattened
    EdgeRows, // device rows a filled path's edges cross, scan converted
    BusyEdgeRows, // those of rows where edges start, end or cross
    FillSorting, // busy edge rows x log2 of the crossings in a row
    FillCrossings, // expected crossings of a fill's edges with each other
    FillPixels, // pixels under a fill's box
    StrokePixels, // pixels under a stroke (the union of its pieces)
    StrokeEdgeRows, // rows the stroke polygon's edges cross
    StrokeBusyEdgeRows, // those of rows where the polygon's edges meet
    StrokeSorting, // the stroke's busy edge rows x log2 of its crossings
    StrokeCrossings, // expected crossings of the stroke polygon's edges
    Dashes, // dash pieces along the visible part of a broken line
    HatchPixels, // pixels along clipped hatch lines
    GradientPixels, // pixels of a gradient or pattern
    RasterSource, // raster pixels converted for painting
    RasterPixels, // device pixels a raster is scaled into
    RasterFiltered, // converted pixels of a raster shown smaller, filtered
    Glyphs, // characters laid out into glyph outlines, on every pass
    GlyphRows, // rows of the glyphs that show, times the glyphs
    TextCrowding, // rows of a text's line on the output, times its glyphs squared over 1000
    PicturePixels, // the output's pixels, once: surfaces, band copies
};

struct WorkTermInfo {
    WorkTerm term;
    double weight;
    const char* name;
};

// Each term's row, in the order of WorkTerm.
constexpr WorkTermInfo kWorkTerms[] = {
    {WorkTerm::Objects, 0.0, "objects"},
    {WorkTerm::Bands, 2680.0, "bands"},
    {WorkTerm::FillSegments, 0.0, "fill segments"},
    {WorkTerm::StrokeSegments, 326.0, "stroke segments"},
    {WorkTerm::ReplaySegments, 101.0, "replayed segments"},
    {WorkTerm::Curves, 144.0, "curves"},
    {WorkTerm::EdgeRows, 0.525, "fill edge rows"},
    {WorkTerm::BusyEdgeRows, 158.0, "fill busy edge rows"},
    {WorkTerm::FillSorting, 6.26, "fill sorting"},
    {WorkTerm::FillCrossings, 0.0, "fill crossings"},
    {WorkTerm::FillPixels, 0.0863, "fill pixels"},
    {WorkTerm::StrokePixels, 0.393, "stroke pixels"},
    {WorkTerm::StrokeEdgeRows, 24.0, "stroke edge rows"},
    {WorkTerm::StrokeBusyEdgeRows, 181.0, "stroke busy edge rows"},
    {WorkTerm::StrokeSorting, 0.0, "stroke sorting"},
    {WorkTerm::StrokeCrossings, 6.25, "stroke crossings"},
    {WorkTerm::Dashes, 548.0, "dashes"},
    {WorkTerm::HatchPixels, 79.2, "hatch pixels"},
    {WorkTerm::GradientPixels, 28.2, "gradient pixels"},
    {WorkTerm::RasterSource, 3.49, "raster source pixels"},
    {WorkTerm::RasterPixels, 1.23, "raster device pixels"},
    {WorkTerm::RasterFiltered, 9.6, "raster filtered pixels"},
    {WorkTerm::Glyphs, 1060.0, "glyphs"},
    {WorkTerm::GlyphRows, 303.0, "glyph rows"},
    {WorkTerm::TextCrowding, 61.9, "text crowding"},
    {WorkTerm::PicturePixels, 0.00135, "picture pixels"},
};
constexpr int kWorkTermCount = static_cast<int>(std::size(kWorkTerms));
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
// The default limit is never that of an output smaller than this many
// megapixels.
constexpr double kSmallestLimitMegapixels = 0.2;
// Whatever the estimate said, painting stops once the CPU time really spent
// on it, on every thread, passes the limit by this factor.
constexpr double kSpentBackstop = 2.0;

// An object the estimate found costly enough to paint in strips, with its
// work on one pass.
struct StripWork {
    const VecObjectHeader* object;
    double work;
};

// The work really spent on one paint: the CPU time of every thread painting
// it, summed, against a bound. Threads charge it through their own
// MeterClock; once one passes the bound, every thread sees it stopped.
class WorkMeter {
public:
    explicit WorkMeter(double bound) : bound_(bound) {}
    // The objects of this paint to paint in strips, from its estimate: every
    // band then looks them up instead of estimating each object again.
    void setStripWork(std::vector<StripWork> costly);
    // The one-pass work of `object` in strips; -1 when the estimate did not
    // say (the painter then reckons it), 0 when it is painted whole.
    double stripWorkOf(const VecObjectHeader* object) const;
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
    std::vector<StripWork> costly_; // by address
    bool knowsCostly_ = false;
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
    // An object this pass does not paint (outside its band, on a hidden
    // layer), counted among those looked at.
    void passedOver() { ++objects_; }
    const WorkMeter* meter() const { return meter_; }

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

// An object whose work on one pass passes this is painted in strips of
// rows, each clipped to its rows, with the work charged after each: cairo
// leaves out what lies outside a strip cheaply, the pixels are those of one
// pass (the clips fall on pixel edges), and no one long outline or huge fill
// can run far past the work limit before the meter sees it.
constexpr double kStripWork = 2.0e7;
constexpr int32_t kMinStripRows = 8;
// Objects with fewer points than this are never that costly.
constexpr int32_t kStripCheckPoints = 64;

// Whether `object` may be costly enough to paint in strips: only many
// points or a text make it so.
bool mayNeedStrips(const VecObjectHeader* object);
// The strips an object of `work` (on one pass over the whole picture,
// `pictureRows` high) is painted in over `rows` rows of it: each strip about
// kStripWork, none under kMinStripRows rows.
double stripsFor(double work, double rows, double pictureRows);

// The work of one object on one pass over the picture, as estimatePaintWork
// counts it before the replays of bands and strips.
double objectPaintWork(const VecObjectHeader* object, const ViewTransform& view, const PictureBox& picture,
                       const VecLineLayout& layout);

// The work of painting the drawing onto `picture` under `view`, in units
// of about a nanosecond of one core, over every object.
// `objects`, when given, gets the number of objects counted.
// `costly`, when given, gets the objects to paint in strips.
double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                         double* objects = nullptr, std::vector<StripWork>* costly = nullptr);

// 1, or FLT_ERR_WORK_LIMIT when the estimate is over this thread's limit by
// more than kEstimateGate; notes the estimate in lastPaintWork() and, when
// `costly` is given, the objects to paint in strips.
int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                       std::vector<StripWork>* costly = nullptr);

} // namespace wpg::vec

#endif
