#include "kernel/vector/paint_budget.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kernel/vector/band_paint.h"
#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
#include "kernel/vector/paint_rasters.h"
#include "kernel/vector/style.h"
#include "wpg/style.h"
#include "wpg/vector.h"

namespace wpg::vec {

namespace {

thread_local int64_t t_workLimit = 0;

// Device box of what a path reaches.
struct DeviceBox {
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    void add(double x, double y) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    // Empty only when neither side has extent (nothing added, or all of it
    // at one point): a level or upright straight line has a box of no
    // area, yet its pen paints it, so its terms must still be counted.
    bool empty() const { return !(x2 > x1) && !(y2 > y1); }
    DeviceBox grown(double by) const { return {x1 - by, y1 - by, x2 + by, y2 + by}; }
    double widthWithin(const PictureBox& p) const { return std::fmax(0.0, std::fmin(x2, p.x2) - std::fmax(x1, p.x1)); }
    double heightWithin(const PictureBox& p) const { return std::fmax(0.0, std::fmin(y2, p.y2) - std::fmax(y1, p.y1)); }
    double areaWithin(const PictureBox& p) const { return widthWithin(p) * heightWithin(p); }
};

// A length without a square root or a division: within 6% of the true
// one.
double roughLength(double dx, double dy) {
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return std::max(dx, dy) + 0.34 * std::min(dx, dy);
}

// Walks an outline on the device: its box, its segments, the rows they
// cross and their length within the picture (a cubic as its control
// polygon, which bounds the curve).
struct PathTerms {
    const ViewTransform& view;
    const PictureBox& visible; // the picture grown by the pen's reach
    DeviceBox box;
    double segments = 0.0;
    double visibleSegments = 0.0;
    double rows = 0.0;
    double length = 0.0;
    double curves = 0.0;
    double lastX = 0.0, lastY = 0.0, startX = 0.0, startY = 0.0;

    PathTerms(const ViewTransform& v, const PictureBox& within) : view(v), visible(within) {}
    // Clamped as the painter clamps them, so the walk compares plain numbers.
    double X(double x) const { return clampCoord(view.offsetX + x * view.scale); }
    double Y(double y) const { return clampCoord(view.offsetY - y * view.scale); }

    void to(double x, double y) {
        box.add(x, y);
        const double top = std::min(lastY, y), bottom = std::max(lastY, y);
        const double left = std::min(lastX, x), right = std::max(lastX, x);
        segments += 1.0;
        if (bottom >= visible.y1 && top <= visible.y2 && right >= visible.x1 && left <= visible.x2) {
            const double rowsIn = std::min(bottom, visible.y2) - std::max(top, visible.y1);
            const double colsIn = std::min(right, visible.x2) - std::max(left, visible.x1);
            visibleSegments += 1.0;
            rows += rowsIn;
            length += roughLength(colsIn, rowsIn);
        }
        lastX = x;
        lastY = y;
    }
    void moveTo(double x, double y) {
        lastX = startX = X(x);
        lastY = startY = Y(y);
        box.add(lastX, lastY);
    }
    void lineTo(double x, double y) { to(X(x), Y(y)); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        curves += 1.0;
        to(X(x1), Y(y1));
        to(X(x2), Y(y2));
        to(X(x3), Y(y3));
    }
    void close() { to(startX, startY); }
};

// Pi as the crossing terms were written when kWorkTerms' weights were
// fitted to them: kPi moves every estimate with crossings in its seventh
// digit, and vecEstimatePaintWork's answer by a unit here and there.
constexpr double kFittedPi = 3.14159;

// Crossings of the edges of a path with each other, expected for segments
// of that total length laid at random over its box.
double crossings(double length, double area) { return length * length / (kFittedPi * std::fmax(area, 64.0)); }

// What the scan converter does with a path's edges over `rowsSpanned` rows.
// Where no edge starts, ends or crosses another, a row costs little; a busy
// row is stepped in sub-rows, and the edges are sorted again after each
// step, at a cost that grows with the log of the crossings in the row.
struct ScanTerms {
    double busyEdgeRows = 0.0;
    double sorting = 0.0;
};
ScanTerms scanTerms(double edgeRows, double events, double crossed, double rowsSpanned) {
    const double rows = std::fmax(rowsSpanned, 1.0);
    ScanTerms s;
    s.busyEdgeRows = edgeRows * std::fmin(1.0, events / rows);
    s.sorting = s.busyEdgeRows * std::log2(1.0 + crossed / rows);
    return s;
}

double penPixels(const VecResolvedPen& rp, double scale) {
    // Thin pens paint a pixel wide with less ink, at the cost of a pixel.
    return deviceStroke(rp, scale, INFINITY).width;
}

struct Terms {
    double t[kWorkTermCount] = {};
    void add(WorkTerm term, double v) { t[static_cast<int>(term)] += v; }
    double work() const {
        double sum = 0.0;
        for (const WorkTermInfo& info : kWorkTerms) sum += info.weight * t[static_cast<int>(info.term)];
        return sum;
    }
};

// A side of the picture in the whole pixels the band and limit rules take,
// a picture past a billion pixels as a billion.
int32_t wholePixels(double side) { return static_cast<int32_t>(std::fmin(side, 1.0e9)); }

// The output an estimate is for: the picture, the bands it is painted in
// and the drawing's layout of hatches and dashes.
struct Output {
    PictureBox picture;
    VecLineLayout layout;
    double bandRows = 1.0;
    double bands = 1.0;
    Output(const PictureBox& p, const VecLineLayout& l) : picture(p), layout(l) {
        bandRows = std::fmax(bandRowsFor(wholePixels(p.width()), wholePixels(p.height())), 1);
        bands = std::fmax(std::ceil(p.height() / bandRows), 1.0);
    }
    // The bands that rows top to bottom reach into (each replays the
    // object), at least one.
    double passes(double top, double bottom) const {
        const double last = bands - 1.0;
        const double first = std::clamp(std::floor((top - picture.y1) / bandRows), 0.0, last);
        const double end = std::clamp(std::floor((bottom - picture.y1) / bandRows), 0.0, last);
        return end >= first ? end - first + 1.0 : 1.0;
    }
};

void hatchTerms(const VecResolvedBrush& fill, const DeviceBox& box, const PictureBox& picture, double scale,
                const VecLineLayout& layout, Terms& terms) {
    // Lines across the box, each at most its diagonal long, as the drawing
    // lays them out; a spacing under two pixels costs what two pixels' does.
    const double w = box.widthWithin(picture), h = box.heightWithin(picture);
    if (!(w > 0) || !(h > 0)) return;
    // Lines no further apart than a pixel are painted as one fill.
    const double laidOut = std::fmax(fill.hatchSpacing, layout.hatchMinSpacing) * scale;
    if (!(laidOut > kSolidHatchSpacingPixels)) {
        terms.add(WorkTerm::FillPixels, w * h);
        return;
    }
    double spacing = std::fmax(laidOut, kMinHatchSpacingPixels);
    if (!std::isfinite(spacing)) spacing = kMinHatchSpacingPixels;
    const double lines = std::fmin((w + h) / spacing + 1.0, 20000.0) * (fill.hatchCrossed ? 2.0 : 1.0);
    terms.add(WorkTerm::HatchPixels, lines * roughLength(w, h));
}

// What an object's further passes replay: each band it reaches into, and
// each strip of those, builds its path again.
struct Replays {
    double top = 0.0, bottom = -1.0; // device rows the object reaches
    double segmentsPerPass = 0.0; // built for its fill and for its pen
    double glyphs = 0.0;
};

void textTerms(const VecText& t, const ViewTransform& view, const PictureBox& picture, Terms& terms, Replays& replays) {
    // Laid out glyph by glyph, filled as one path; what shows costs with
    // the rows of its glyphs.
    double glyphs = 0.0;
    if (t.text != nullptr)
        for (const uint16_t* c = t.text; *c != 0; ++c) glyphs += 1.0;
    terms.add(WorkTerm::Glyphs, glyphs);
    replays.glyphs = glyphs;
    const Box* b = storedTextBox(&t.header);
    if (!b->valid || glyphs == 0.0) return;
    DeviceBox d;
    d.add(view.offsetX + b->minX * view.scale, view.offsetY - b->minY * view.scale);
    d.add(view.offsetX + b->maxX * view.scale, view.offsetY - b->maxY * view.scale);
    const double w = d.x2 - d.x1, h = d.y2 - d.y1;
    const double shown = std::fmin(d.areaWithin(picture) / std::fmax(w * h, 1e-9), 1.0);
    const double rows = std::fmin(std::fmax(h, 1.0), picture.y2 - picture.y1);
    terms.add(WorkTerm::GlyphRows, glyphs * shown * rows);
    // The line is filled as one path: cairo keeps the edges of the glyphs
    // beside the output (as edges on its side) in every row the line
    // crosses, and there each row's work grows with all the line's glyphs:
    // measured, a long line costs with the square of its length.
    terms.add(WorkTerm::TextCrowding, glyphs * glyphs / 1000.0 * d.heightWithin(picture));
    terms.add(WorkTerm::FillPixels, d.areaWithin(picture));
    replays.top = d.y1;
    replays.bottom = d.y2;
}

// Pieces a round join of a pen `width` pixels wide adds where it turns: the
// pen is a polygon within cairo's tolerance of its circle, and a join is
// on average a quarter of it.
double roundJoinPieces(double width) { return 0.25 * 7.0 * std::sqrt(std::fmax(width, 1.0) / 2.0); }

void rasterTerms(const VecRaster& r, const DeviceBox& box, const PictureBox& picture, Terms& terms) {
    // Converted once (a raster far larger than it shows is averaged down
    // first), then scaled into its device pixels; shown smaller than its
    // converted pixels it is filtered, at a cost that follows those.
    const double w = std::fmax(r.bitmap.width, 0), h = std::fmax(r.bitmap.height, 0);
    terms.add(WorkTerm::RasterSource, w * h);
    const double deviceW = box.x2 - box.x1, deviceH = box.y2 - box.y1;
    const double shown = box.areaWithin(picture);
    terms.add(WorkTerm::RasterPixels, shown);
    const double k = rasterReduction(r.bitmap.width, r.bitmap.height, deviceW, deviceH);
    const double converted = (w / k) * (h / k);
    const double all = std::fmax(deviceW * deviceH, 1.0);
    if (converted > all) terms.add(WorkTerm::RasterFiltered, converted * std::fmin(shown / all, 1.0));
}

void oneObjectTerms(const VecObjectHeader* o, const KindFields& f, const ViewTransform& view, const PictureBox& picture,
                    const VecLineLayout& layout, Terms& terms, Replays& replays) {
    terms.add(WorkTerm::Objects, 1.0);
    if (f.kind == ObjectKind::Text) {
        textTerms(*reinterpret_cast<const VecText*>(o), view, picture, terms, replays);
        return;
    }
    const double area = picture.area();
    VecResolvedPen rp{};
    const VecPen* pen = f.kind == ObjectKind::Raster ? nullptr : penOf(o);
    const bool stroked = pen != nullptr && vecResolvePen(pen, &rp) == FLT_SUCCESS && rp.visible;
    const double width = stroked ? penPixels(rp, view.scale) : 0.0;
    // What lies further from the picture than the pen reaches paints nothing.
    const double reach = width / 2.0 * (rp.join == VEC_JOIN_MITER ? 10.0 : 1.0) + 2.0;
    const PictureBox visible{picture.x1 - reach, picture.y1 - reach, picture.x2 + reach, picture.y2 + reach};
    PathTerms path{view, visible};
    if (walkOutline(o, path) != FLT_SUCCESS || path.box.empty()) return;
    const DeviceBox reached = path.box.grown(width / 2.0);
    replays.top = reached.y1;
    replays.bottom = reached.y2;
    terms.add(WorkTerm::Curves, path.curves);
    const double boxArea = path.box.areaWithin(picture);
    if (f.kind == ObjectKind::Raster) {
        rasterTerms(*reinterpret_cast<const VecRaster*>(o), path.box, picture, terms);
        return;
    }
    const VecBrush* brush = brushOf(o);
    VecResolvedBrush fill{};
    fill.fill = VEC_FILL_NONE;
    if (brush != nullptr) vecResolveBrush(brush, &fill);
    const bool filled = fill.fill != VEC_FILL_NONE;
    replays.segmentsPerPass = path.segments * ((filled ? 1.0 : 0.0) + (stroked ? 1.0 : 0.0));
    if (filled) {
        const double crossed = crossings(path.length, boxArea);
        const ScanTerms scan =
            scanTerms(path.rows, path.visibleSegments + crossed, crossed, path.box.heightWithin(picture));
        terms.add(WorkTerm::FillSegments, path.segments);
        terms.add(WorkTerm::EdgeRows, path.rows);
        terms.add(WorkTerm::BusyEdgeRows, scan.busyEdgeRows);
        terms.add(WorkTerm::FillSorting, scan.sorting);
        terms.add(WorkTerm::FillCrossings, crossed);
        terms.add(WorkTerm::FillPixels, boxArea);
        if (fill.fill == VEC_FILL_HATCH) hatchTerms(fill, path.box, picture, view.scale, layout, terms);
        if (fill.fill == VEC_FILL_GRADIENT || fill.fill == VEC_FILL_PATTERN)
            terms.add(WorkTerm::GradientPixels, boxArea);
    }
    if (stroked) {
        // The stroke is one polygon, filled once: its pixels are the union
        // of its pieces, never more than its box shows; its edges are both
        // sides of every segment, as tall as the segment and the pen.
        const double grownArea = reached.areaWithin(picture);
        terms.add(WorkTerm::StrokeSegments, path.segments);
        terms.add(WorkTerm::StrokePixels, std::fmin((path.length + width) * width, grownArea));
        // A pen much wider than the picture has its sides and joins mostly
        // outside it, where cairo clips them away.
        const double side = std::fmin(width, 0.25 * (picture.y2 - picture.y1));
        const double edgeRows = 2.0 * path.rows + path.visibleSegments * side;
        // Both sides of one piece cross both sides of another.
        const double crossed = 4.0 * crossings(path.length, std::fmin(std::fmax(grownArea, 64.0), area));
        const double pieces = 3.0 + (rp.join == VEC_JOIN_ROUND ? roundJoinPieces(std::fmin(side, width)) : 0.0);
        const ScanTerms scan =
            scanTerms(edgeRows, pieces * path.visibleSegments + crossed, crossed, reached.heightWithin(picture));
        terms.add(WorkTerm::StrokeEdgeRows, edgeRows);
        terms.add(WorkTerm::StrokeBusyEdgeRows, scan.busyEdgeRows);
        terms.add(WorkTerm::StrokeSorting, scan.sorting);
        terms.add(WorkTerm::StrokeCrossings, crossed);
        double dashes[VEC_PEN_MAX_DASHES];
        const int32_t dashCount = vecWorldDashes(&rp, &layout, dashes);
        if (dashCount > 0) {
            double period = 0.0;
            for (int32_t i = 0; i < dashCount; ++i) period += dashes[i] * view.scale;
            if (period >= kToneDashPeriodPixels && std::isfinite(period))
                terms.add(WorkTerm::Dashes, path.length / period * std::fmax(rp.dashCount, 2) / 2.0);
        }
    }
}

// The object's terms on one pass, and with `withReplays`, those of the
// passes its bands and strips add. `stripWork`, when given, gets the work
// on one pass of an object that may be painted in strips, else 0.
Terms objectTerms(const VecObjectHeader* o, const ViewTransform& view, const Output& out, bool withReplays,
                  double* stripWork = nullptr) {
    Terms terms;
    if (stripWork != nullptr) *stripWork = 0.0;
    const KindFields* f = fieldsOf(o);
    if (!f) return terms;
    Replays replays;
    oneObjectTerms(o, *f, view, out.picture, out.layout, terms, replays);
    const double onePass = mayNeedStrips(o) ? terms.work() : 0.0;
    if (stripWork != nullptr) *stripWork = onePass;
    if (withReplays && replays.bottom >= replays.top) {
        double passes = out.passes(replays.top, replays.bottom);
        if (onePass > kStripWork) {
            const double pictureRows = out.picture.y2 - out.picture.y1;
            passes *= stripsFor(onePass, std::fmin(out.bandRows, pictureRows), pictureRows);
        }
        const double again = passes - 1.0;
        terms.add(WorkTerm::Objects, again);
        terms.add(WorkTerm::ReplaySegments, replays.segmentsPerPass * again);
        terms.add(WorkTerm::Glyphs, replays.glyphs * again);
    }
    return terms;
}

int64_t clockNanos(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The thread's CPU clock is read at most this often after ordinary objects.
constexpr int64_t kCpuReadEveryNanos = 2000000;
// Objects between two looks at the wall clock.
constexpr int32_t kObjectsPerWallRead = 8;

thread_local PaintWorkRecord t_lastPaint;

} // namespace

void WorkMeter::setStripWork(std::vector<StripWork> costly) {
    std::sort(costly.begin(), costly.end(),
              [](const StripWork& a, const StripWork& b) { return std::less<>()(a.object, b.object); });
    costly_ = std::move(costly);
    knowsCostly_ = true;
}

double WorkMeter::stripWorkOf(const VecObjectHeader* object) const {
    if (!knowsCostly_) return -1.0;
    const auto at =
        std::lower_bound(costly_.begin(), costly_.end(), object,
                         [](const StripWork& a, const VecObjectHeader* o) { return std::less<>()(a.object, o); });
    return at != costly_.end() && at->object == object ? at->work : 0.0;
}

void WorkMeter::charge(int64_t nanoseconds, int64_t objects) {
    objects_.fetch_add(objects, std::memory_order_relaxed);
    const int64_t total = spent_.fetch_add(nanoseconds, std::memory_order_relaxed) + nanoseconds;
    if (static_cast<double>(total) > bound_) stopped_.store(true, std::memory_order_relaxed);
}

MeterClock::MeterClock(WorkMeter* meter) : meter_(meter) {
    if (meter_ == nullptr) return;
    lastCpu_ = clockNanos(CLOCK_THREAD_CPUTIME_ID);
    lastWall_ = clockNanos(CLOCK_MONOTONIC);
}

bool MeterClock::tick() {
    if (meter_ == nullptr) return true;
    ++objects_;
    if (++sinceWall_ < kObjectsPerWallRead) return !meter_->stopped();
    sinceWall_ = 0;
    const int64_t wall = clockNanos(CLOCK_MONOTONIC);
    if (wall - lastWall_ < kCpuReadEveryNanos) return !meter_->stopped();
    return charge();
}

bool MeterClock::charge() {
    if (meter_ == nullptr) return true;
    const int64_t cpu = clockNanos(CLOCK_THREAD_CPUTIME_ID);
    lastWall_ = clockNanos(CLOCK_MONOTONIC);
    meter_->charge(std::max<int64_t>(cpu - lastCpu_, 0), objects_);
    lastCpu_ = cpu;
    objects_ = 0;
    return !meter_->stopped();
}

PaintWorkRecord& lastPaintWork() { return t_lastPaint; }

namespace {

// The terms of painting the output once, whatever is on it.
void outputTerms(const Output& out, Terms& terms) {
    terms.add(WorkTerm::Bands, out.bands);
    terms.add(WorkTerm::PicturePixels, out.picture.area());
}

// What the estimate's one walk over a drawing sums: the terms of the
// output and of every object, and the work, added object by object.
struct DrawingTerms {
    Terms terms;
    double work = 0.0;
    double objects = 0.0;
};

struct Tally {
    const ViewTransform* view;
    const Output* out;
    std::vector<StripWork>* costly;
    DrawingTerms sum;
};

int32_t tallyOne(VectorHandle*, const VecObjectHeader* object, void* user) {
    auto* t = static_cast<Tally*>(user);
    double stripWork = 0.0;
    const Terms one = objectTerms(object, *t->view, *t->out, true, &stripWork);
    t->sum.work += one.work();
    for (int i = 0; i < kWorkTermCount; ++i) t->sum.terms.t[i] += one.t[i];
    if (t->costly != nullptr && stripWork > kStripWork) t->costly->push_back({object, stripWork});
    t->sum.objects += 1.0;
    return 1;
}

DrawingTerms tallyDrawing(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                          std::vector<StripWork>* costly) {
    VecLineLayout layout{};
    vecGetLineLayout(drawing, &layout);
    const Output out(picture, layout);
    if (costly != nullptr) costly->clear();
    Tally tally{&view, &out, costly, {}};
    outputTerms(out, tally.sum.terms);
    tally.sum.work = tally.sum.terms.work();
    vecEnumObjects(drawing, &tallyOne, &tally, 0);
    return tally.sum;
}

} // namespace

bool mayNeedStrips(const VecObjectHeader* object) {
    const KindFields* f = fieldsOf(object);
    if (f == nullptr) return false;
    if (f->points != kNoField) return fieldAt<int32_t>(object, f->pointCount) >= kStripCheckPoints;
    return f->kind == ObjectKind::Text;
}

double stripsFor(double work, double rows, double pictureRows) {
    const double share = work * std::fmin(rows / std::fmax(pictureRows, 1.0), 1.0);
    const double most = std::fmax(1.0, std::floor(rows / kMinStripRows));
    return std::clamp(std::ceil(share / kStripWork), 1.0, most);
}

double objectPaintWork(const VecObjectHeader* object, const ViewTransform& view, const PictureBox& picture,
                       const VecLineLayout& layout) {
    return objectTerms(object, view, Output(picture, layout), false).work();
}

void paintWorkTerms(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                    double (&terms)[kWorkTermCount]) {
    const DrawingTerms sum = tallyDrawing(drawing, view, picture, nullptr);
    for (int i = 0; i < kWorkTermCount; ++i) terms[i] = sum.terms.t[i];
}

double workLimitFor(const PictureBox& picture) {
    return static_cast<double>(vecPaintWorkLimitFor(wholePixels(picture.width()), wholePixels(picture.height())));
}

double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture, double* objects,
                         std::vector<StripWork>* costly) {
    const DrawingTerms sum = tallyDrawing(drawing, view, picture, costly);
    if (objects != nullptr) *objects = sum.objects;
    return sum.work;
}

int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                       std::vector<StripWork>* costly) {
    PaintWorkRecord& record = lastPaintWork();
    record = PaintWorkRecord{};
    record.limit = workLimitFor(picture);
    record.estimate = estimatePaintWork(drawing, view, picture, &record.objects, costly);
    record.refused = record.estimate > kEstimateGate * record.limit;
    return record.refused ? FLT_ERR_WORK_LIMIT : FLT_SUCCESS;
}

} // namespace wpg::vec

extern "C" {

int64_t vecSetPaintWorkLimit(int64_t units) {
    const int64_t previous = wpg::vec::t_workLimit;
    wpg::vec::t_workLimit = units > 0 ? units : 0;
    return previous;
}

int64_t vecGetPaintWorkLimit(void) { return wpg::vec::t_workLimit; }

int64_t vecPaintWorkLimitFor(int32_t width, int32_t height) {
    if (wpg::vec::t_workLimit > 0) return wpg::vec::t_workLimit;
    // Bigger outputs take more painting for the same picture. Small ones
    // still pay a picture's fixed costs (laying out its text, walking its
    // outlines), so the limit keeps a floor; a fifth of a megapixel keeps a
    // thumbnail's backstop under a second of one core.
    const double megapixels = std::fmax(wpg::vec::kSmallestLimitMegapixels,
                                        static_cast<double>(std::max(width, 0)) * std::max(height, 0) / 1048576.0);
    const double limit = megapixels * static_cast<double>(VEC_DEFAULT_PAINT_WORK);
    return limit < 9.0e18 ? static_cast<int64_t>(limit) : INT64_MAX;
}

int64_t vecPaintWorkNeeded(void) {
    const wpg::vec::PaintWorkRecord& r = wpg::vec::lastPaintWork();
    if (!r.refused) return 0;
    // A limit under which the estimate passes and the backstop leaves room
    // for three times the estimate (the model is right within that), or for
    // the work projected from what was spent: never less than what was
    // spent, so that the backstop leaves as much again as went before it.
    double needed = 1.5 * r.estimate;
    if (r.stoppedWhilePainting) {
        const double projected = r.spent / std::clamp(r.doneFraction, 0.01, 1.0);
        needed = std::fmax(needed, std::fmax(1.5 * projected / wpg::vec::kSpentBackstop, r.spent));
    }
    needed = std::fmax(std::ceil(needed), r.limit + 1.0);
    return needed < 9.0e18 ? static_cast<int64_t>(needed) : INT64_MAX;
}

int64_t vecPaintWorkSpent(void) {
    const wpg::vec::PaintWorkRecord& r = wpg::vec::lastPaintWork();
    if (!r.stoppedWhilePainting) return 0;
    return r.spent < 9.0e18 ? static_cast<int64_t>(r.spent) : INT64_MAX;
}

int64_t vecEstimatePaintWork(VectorHandle* drawing, int32_t width, int32_t height) {
    if (!wpg::vec::drawingState(drawing) || width <= 0 || height <= 0) return 0;
    const wpg::vec::PictureBox picture{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const double work = wpg::vec::estimatePaintWork(drawing, wpg::vec::drawingView(drawing), picture);
    return work < 9.0e18 ? static_cast<int64_t>(work) : INT64_MAX;
}

} // extern "C"
