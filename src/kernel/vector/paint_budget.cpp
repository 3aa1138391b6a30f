#include "kernel/vector/paint_budget.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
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
        x1 = std::fmin(x1, x);
        y1 = std::fmin(y1, y);
        x2 = std::fmax(x2, x);
        y2 = std::fmax(y2, y);
    }
    bool empty() const { return !(x2 > x1) && !(y2 > y1); }
    DeviceBox grown(double by) const { return {x1 - by, y1 - by, x2 + by, y2 + by}; }
    double widthWithin(const PictureBox& p) const { return std::fmax(0.0, std::fmin(x2, p.x2) - std::fmax(x1, p.x1)); }
    double heightWithin(const PictureBox& p) const { return std::fmax(0.0, std::fmin(y2, p.y2) - std::fmax(y1, p.y1)); }
    double areaWithin(const PictureBox& p) const { return widthWithin(p) * heightWithin(p); }
};

// A length without a square root: within 4% of the true one.
double roughLength(double dx, double dy) {
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    const double big = std::fmax(dx, dy), small = std::fmin(dx, dy);
    return big + 0.41 * small * small / std::fmax(big, 1e-300);
}

// Walks an outline on the device: its box, its segments, the rows they
// cross and their length within the picture (a cubic as its control
// polygon, which bounds the curve).
struct PathTerms {
    const ViewTransform& view;
    const PictureBox& visible; // the picture grown by the pen's reach
    DeviceBox box;
    double segments = 0.0;
    double rows = 0.0;
    double length = 0.0;
    double curves = 0.0;
    double lastX = 0.0, lastY = 0.0, startX = 0.0, startY = 0.0;

    PathTerms(const ViewTransform& v, const PictureBox& within) : view(v), visible(within) {}
    double X(double x) const { return view.offsetX + x * view.scale; }
    double Y(double y) const { return view.offsetY - y * view.scale; }

    void to(double x, double y) {
        box.add(x, y);
        const double top = std::fmin(lastY, y), bottom = std::fmax(lastY, y);
        const double left = std::fmin(lastX, x), right = std::fmax(lastX, x);
        segments += 1.0;
        if (bottom >= visible.y1 && top <= visible.y2 && right >= visible.x1 && left <= visible.x2) {
            const double rowsIn = std::fmin(bottom, visible.y2) - std::fmax(top, visible.y1);
            const double colsIn = std::fmin(right, visible.x2) - std::fmax(left, visible.x1);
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

// Crossings of the edges of a path with each other, expected for segments
// of that total length laid at random over its box: the scan converter
// sorts its edges again at every crossing, so long outlines that cross
// themselves cost with the square of their length.
double crossings(double length, double area) { return length * length / (3.14159 * std::fmax(area, 64.0)); }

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

void hatchTerms(const VecResolvedBrush& fill, const DeviceBox& box, const PictureBox& picture, double scale,
                const VecLineLayout& layout, Terms& terms) {
    // Lines across the box, each at most its diagonal long, as the drawing
    // lays them out; a spacing finer than a pixel costs what a pixel's does.
    const double w = box.widthWithin(picture), h = box.heightWithin(picture);
    if (!(w > 0) || !(h > 0)) return;
    double spacing = std::fmax(std::fmax(fill.hatchSpacing, layout.hatchMinSpacing) * scale, kMinHatchSpacingPixels);
    if (!std::isfinite(spacing)) spacing = kMinHatchSpacingPixels;
    const double lines = std::fmin((w + h) / spacing + 1.0, 20000.0) * (fill.hatchCrossed ? 2.0 : 1.0);
    terms.add(WorkTerm::HatchPixels, lines * roughLength(w, h));
}

void objectTerms(const VecObjectHeader* o, const ViewTransform& view, const PictureBox& picture,
                 const VecLineLayout& layout, Terms& terms) {
    const KindFields* f = fieldsOf(o);
    if (!f) return;
    terms.add(WorkTerm::Objects, 1.0);
    const double area = std::fmax(picture.x2 - picture.x1, 0.0) * std::fmax(picture.y2 - picture.y1, 0.0);
    if (f->kind == ObjectKind::Text) {
        // Laid out glyph by glyph, filled as one path over the text's box.
        const auto& t = *reinterpret_cast<const VecText*>(o);
        double glyphs = 0.0;
        if (t.text != nullptr)
            for (const uint16_t* c = t.text; *c != 0; ++c) glyphs += 1.0;
        terms.add(WorkTerm::Glyphs, glyphs);
        const Box* b = storedTextBox(o);
        if (b->valid) {
            DeviceBox d;
            d.add(view.offsetX + b->minX * view.scale, view.offsetY - b->minY * view.scale);
            d.add(view.offsetX + b->maxX * view.scale, view.offsetY - b->maxY * view.scale);
            terms.add(WorkTerm::FillPixels, d.areaWithin(picture));
            terms.add(WorkTerm::EdgeRows, glyphs * 8.0 * std::fmin(d.heightWithin(picture), picture.y2 - picture.y1));
        }
        return;
    }
    VecResolvedPen rp{};
    const VecPen* pen = f->kind == ObjectKind::Raster ? nullptr : penOf(o);
    const bool stroked = pen != nullptr && vecResolvePen(pen, &rp) == FLT_SUCCESS && rp.visible;
    const double width = stroked ? penPixels(rp, view.scale) : 0.0;
    // What lies further from the picture than the pen reaches paints nothing.
    const double reach = width / 2.0 * (rp.join == VEC_JOIN_MITER ? 10.0 : 1.0) + 2.0;
    const PictureBox visible{picture.x1 - reach, picture.y1 - reach, picture.x2 + reach, picture.y2 + reach};
    PathTerms path{view, visible};
    if (walkOutline(o, path) != FLT_SUCCESS || path.box.empty()) return;
    terms.add(WorkTerm::Segments, path.segments);
    terms.add(WorkTerm::Curves, path.curves);
    const double boxArea = path.box.areaWithin(picture);
    if (f->kind == ObjectKind::Raster) {
        const auto& r = *reinterpret_cast<const VecRaster*>(o);
        terms.add(WorkTerm::RasterSource, static_cast<double>(r.bitmap.width) * std::fmax(r.bitmap.height, 0));
        terms.add(WorkTerm::RasterPixels, boxArea);
        return;
    }
    const VecBrush* brush = brushOf(o);
    VecResolvedBrush fill{};
    fill.fill = VEC_FILL_NONE;
    if (brush != nullptr) vecResolveBrush(brush, &fill);
    if (fill.fill != VEC_FILL_NONE) {
        terms.add(WorkTerm::EdgeRows, path.rows);
        terms.add(WorkTerm::FillPixels, boxArea);
        terms.add(WorkTerm::FillCrossings, crossings(path.length, boxArea));
        if (fill.fill == VEC_FILL_HATCH) hatchTerms(fill, path.box, picture, view.scale, layout, terms);
        if (fill.fill == VEC_FILL_GRADIENT || fill.fill == VEC_FILL_PATTERN)
            terms.add(WorkTerm::GradientPixels, boxArea);
    }
    if (stroked) {
        // The stroke is one polygon, filled once: its pixels are the union
        // of its pieces, never more than its box shows; its edges are both
        // sides of every segment, as tall as the segment and the pen.
        const double grownArea = path.box.grown(width / 2.0).areaWithin(picture);
        terms.add(WorkTerm::StrokePixels, std::fmin((path.length + width) * width, grownArea));
        // A pen much wider than the picture has its sides and joins mostly
        // outside it, where cairo clips them away.
        const double side = std::fmin(width, 0.25 * (picture.y2 - picture.y1));
        terms.add(WorkTerm::StrokeEdgeRows, 2.0 * path.rows + path.segments * side * (path.rows > 0.0));
        const double strokeArea = std::fmin(std::fmax(grownArea, 64.0), area);
        terms.add(WorkTerm::StrokeCrossings, crossings(path.length, strokeArea));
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

double objectWork(const VecObjectHeader* o, const ViewTransform& view, const PictureBox& picture,
                  const VecLineLayout& layout) {
    Terms terms;
    objectTerms(o, view, picture, layout, terms);
    return terms.work();
}

struct Tally {
    const ViewTransform* view;
    const PictureBox* picture;
    VecLineLayout layout;
    double stopAbove;
    double work = 0.0;
    double objects = 0.0;
};

int32_t tallyOne(VectorHandle*, const VecObjectHeader* object, void* user) {
    auto* t = static_cast<Tally*>(user);
    t->work += objectWork(object, *t->view, *t->picture, t->layout);
    t->objects += 1.0;
    // Past the limit the sum is not needed: stop the walk.
    return t->work > t->stopAbove ? 0 : 1;
}

} // namespace

double objectPaintWork(const VecObjectHeader* object, const ViewTransform& view, const PictureBox& picture,
                       const VecLineLayout& layout) {
    return objectWork(object, view, picture, layout);
}

void paintWorkTerms(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                    double (&terms)[kWorkTermCount]) {
    struct Sum {
        const ViewTransform* view;
        const PictureBox* picture;
        VecLineLayout layout;
        Terms terms;
    } sum{&view, &picture, {}, {}};
    vecGetLineLayout(drawing, &sum.layout);
    vecEnumObjects(
        drawing,
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            auto* s = static_cast<Sum*>(user);
            objectTerms(object, *s->view, *s->picture, s->layout, s->terms);
            return 1;
        },
        &sum, 0);
    sum.terms.add(WorkTerm::PicturePixels,
                  std::fmax(picture.x2 - picture.x1, 0.0) * std::fmax(picture.y2 - picture.y1, 0.0));
    for (int i = 0; i < kWorkTermCount; ++i) terms[i] = sum.terms.t[i];
}

double workLimitFor(const PictureBox& picture) {
    const double w = std::fmax(picture.x2 - picture.x1, 0.0), h = std::fmax(picture.y2 - picture.y1, 0.0);
    return static_cast<double>(
        vecPaintWorkLimitFor(static_cast<int32_t>(std::fmin(w, 1.0e9)), static_cast<int32_t>(std::fmin(h, 1.0e9))));
}

double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture, double stopAbove,
                         double* objects) {
    Tally tally{&view, &picture, {}, stopAbove};
    vecGetLineLayout(drawing, &tally.layout);
    Terms once;
    once.add(WorkTerm::PicturePixels,
             std::fmax(picture.x2 - picture.x1, 0.0) * std::fmax(picture.y2 - picture.y1, 0.0));
    tally.work = once.work();
    vecEnumObjects(drawing, &tallyOne, &tally, 0);
    if (objects != nullptr) *objects = tally.objects;
    return tally.work;
}

int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture) {
    PaintWorkRecord& record = lastPaintWork();
    record = PaintWorkRecord{};
    record.limit = workLimitFor(picture);
    record.estimate = estimatePaintWork(drawing, view, picture, kEstimateGate * record.limit, &record.objects);
    record.refused = record.estimate > kEstimateGate * record.limit;
    // A refusal names the whole work: the walk goes on to the end.
    if (record.refused) record.estimate = estimatePaintWork(drawing, view, picture, INFINITY, &record.objects);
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
    // Bigger outputs take more painting for the same picture.
    const double megapixels = std::fmax(1.0, static_cast<double>(std::max(width, 0)) * std::max(height, 0) / 1048576.0);
    const double limit = megapixels * static_cast<double>(VEC_DEFAULT_PAINT_WORK);
    return limit < 9.0e18 ? static_cast<int64_t>(limit) : INT64_MAX;
}

int64_t vecPaintWorkNeeded(void) {
    const wpg::vec::PaintWorkRecord& r = wpg::vec::lastPaintWork();
    if (!r.refused) return 0;
    // A limit under which the estimate passes and the backstop leaves room
    // for three times the estimate (the model is right within that), or for
    // the work projected from what was spent.
    double needed = 1.5 * r.estimate;
    if (r.stoppedWhilePainting) {
        const double projected = r.spent / std::clamp(r.doneFraction, 0.01, 1.0);
        needed = std::fmax(needed, 1.5 * projected / wpg::vec::kSpentBackstop);
    }
    needed = std::fmax(std::ceil(needed), r.limit + 1.0);
    return needed < 9.0e18 ? static_cast<int64_t>(needed) : INT64_MAX;
}

int64_t vecEstimatePaintWork(VectorHandle* drawing, int32_t width, int32_t height) {
    if (!wpg::vec::drawingState(drawing) || width <= 0 || height <= 0) return 0;
    const wpg::vec::PictureBox picture{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const double work = wpg::vec::estimatePaintWork(drawing, wpg::vec::drawingView(drawing), picture, 9.0e18);
    return work < 9.0e18 ? static_cast<int64_t>(work) : INT64_MAX;
}

} // extern "C"
