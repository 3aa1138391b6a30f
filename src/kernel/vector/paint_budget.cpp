#include "kernel/vector/paint_budget.h"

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

// Nanoseconds of one core, roughly, as measured on cairo's image backend.
constexpr double kObjectWork = 400.0; // setting up one object's path and state
constexpr double kSegmentWork = 30.0; // one segment of a path, tessellated
constexpr double kEdgeRowWork = 60.0; // one device row an edge crosses, scan converted
constexpr double kFillPixelWork = 0.07; // one device pixel under a solid fill
constexpr double kGradientPixelWork = 2.0; // one pixel of a gradient or pattern
constexpr double kHatchPixelWork = 80.0; // one pixel along a clipped one-pixel hatch line
constexpr double kStrokePixelWork = 0.6; // one device pixel under a stroke
constexpr double kRasterSourceWork = 2.0; // one raster pixel converted for painting
constexpr double kRasterPixelWork = 4.0; // one device pixel of a scaled raster
constexpr double kTextWork = 50000.0; // laying out and filling one text's glyphs

thread_local int64_t t_workLimit = 0;

struct Box {
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    void add(double x, double y) {
        x1 = std::fmin(x1, x);
        y1 = std::fmin(y1, y);
        x2 = std::fmax(x2, x);
        y2 = std::fmax(y2, y);
    }
    bool empty() const { return !(x2 > x1) || !(y2 > y1); }
    Box grown(double by) const { return {x1 - by, y1 - by, x2 + by, y2 + by}; }
    // Pixels of the box inside the picture.
    double areaWithin(const PictureBox& p) const {
        const double w = std::fmin(x2, p.x2) - std::fmax(x1, p.x1);
        const double h = std::fmin(y2, p.y2) - std::fmax(y1, p.y1);
        return w > 0 && h > 0 ? w * h : 0.0;
    }
};

// Device bounding box, segment count and, for a pen `penWidth` pixels wide,
// the pixels its stroke covers: each segment's length times the width, but
// never more than the segment's own box within the picture.
struct CostSink {
    const ViewTransform& view;
    const PictureBox& picture;
    double penWidth = 0.0; // 0: no stroke
    Box box;
    double segments = 0.0;
    double edgeRows = 0.0; // rows of the picture the segments cross
    double strokePixels = 0.0;
    double lastX = 0.0, lastY = 0.0, startX = 0.0, startY = 0.0;

    double X(double x) const { return view.offsetX + x * view.scale; }
    double Y(double y) const { return view.offsetY - y * view.scale; }

    void segment(std::initializer_list<double> xy) {
        Box s;
        s.add(lastX, lastY);
        double length = 0.0, px = lastX, py = lastY;
        for (auto it = xy.begin(); it != xy.end(); it += 2) {
            s.add(it[0], it[1]);
            box.add(it[0], it[1]);
            length += std::hypot(it[0] - px, it[1] - py);
            px = it[0];
            py = it[1];
        }
        segments += 1.0;
        edgeRows += std::fmax(0.0, std::fmin(s.y2, picture.y2) - std::fmax(s.y1, picture.y1));
        if (penWidth > 0.0) {
            const double covered = (length + penWidth) * penWidth;
            strokePixels += std::fmin(covered, s.grown(penWidth / 2.0).areaWithin(picture));
        }
        lastX = px;
        lastY = py;
    }
    void moveTo(double x, double y) {
        lastX = startX = X(x);
        lastY = startY = Y(y);
        box.add(lastX, lastY);
    }
    void lineTo(double x, double y) { segment({X(x), Y(y)}); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        segment({X(x1), Y(y1), X(x2), Y(y2), X(x3), Y(y3)});
    }
    void close() { segment({startX, startY}); }
};

double penPixels(const VecPen* pen, double scale) {
    if (!pen) return 0.0;
    VecResolvedPen rp;
    vecResolvePen(pen, &rp);
    if (!rp.visible) return 0.0;
    // Thin pens paint a pixel wide with less ink, at the cost of a pixel.
    return deviceStroke(rp, scale, INFINITY).width;
}

double fillWork(const VecBrush* brush, const Box& box, const PictureBox& picture, double scale) {
    if (!brush) return 0.0;
    VecResolvedBrush fill;
    vecResolveBrush(brush, &fill);
    const double area = box.areaWithin(picture);
    switch (fill.fill) {
    case VEC_FILL_NONE: return 0.0;
    case VEC_FILL_HATCH: {
        // Lines across the box, each at most its diagonal long; a spacing
        // finer than the device shows is drawn at the device's.
        const double w = std::fmin(box.x2, picture.x2) - std::fmax(box.x1, picture.x1);
        const double h = std::fmin(box.y2, picture.y2) - std::fmax(box.y1, picture.y1);
        if (!(w > 0) || !(h > 0)) return 0.0;
        const double spacing = std::fmax(fill.hatchSpacing * scale, kMinHatchSpacingPixels);
        const double lines = (w + h) / (std::isfinite(spacing) ? spacing : kMinHatchSpacingPixels) + 1.0;
        const double work = lines * std::hypot(w, h) * kHatchPixelWork;
        return fill.hatchCrossed ? 2.0 * work : work;
    }
    case VEC_FILL_GRADIENT:
    case VEC_FILL_PATTERN: return area * kGradientPixelWork;
    default: return area * kFillPixelWork;
    }
}

double objectWork(const VecObjectHeader* o, const ViewTransform& view, const PictureBox& picture) {
    const KindFields* f = fieldsOf(o);
    if (!f) return 0.0;
    if (f->kind == ObjectKind::Text) return kTextWork;
    CostSink sink{view, picture, 0.0, Box{}, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const bool stroked = f->kind != ObjectKind::Raster;
    if (stroked) sink.penWidth = penPixels(penOf(o), view.scale);
    if (walkOutline(o, sink) != FLT_SUCCESS || sink.box.empty()) return kObjectWork;
    double work = kObjectWork + sink.segments * kSegmentWork + sink.edgeRows * kEdgeRowWork +
        sink.strokePixels * kStrokePixelWork;
    if (f->kind == ObjectKind::Raster) {
        const auto& r = *reinterpret_cast<const VecRaster*>(o);
        work += static_cast<double>(r.bitmap.width) * std::fmax(r.bitmap.height, 0) * kRasterSourceWork;
        work += sink.box.areaWithin(picture) * kRasterPixelWork;
    } else {
        work += fillWork(brushOf(o), sink.box, picture, view.scale);
    }
    return work;
}

struct Tally {
    const ViewTransform* view;
    const PictureBox* picture;
    double stopAbove;
    double work = 0.0;
};

int32_t tallyOne(VectorHandle*, const VecObjectHeader* object, void* user) {
    auto* t = static_cast<Tally*>(user);
    t->work += objectWork(object, *t->view, *t->picture);
    // Past the limit the sum is not needed: stop the walk.
    return t->work > t->stopAbove ? 0 : 1;
}

} // namespace

double estimatePaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture,
                         double stopAbove) {
    Tally tally{&view, &picture, stopAbove};
    vecEnumObjects(drawing, &tallyOne, &tally, 0);
    return tally.work;
}

int32_t checkPaintWork(VectorHandle* drawing, const ViewTransform& view, const PictureBox& picture) {
    const double w = std::fmax(picture.x2 - picture.x1, 0.0), h = std::fmax(picture.y2 - picture.y1, 0.0);
    const double limit = static_cast<double>(
        vecPaintWorkLimitFor(static_cast<int32_t>(std::fmin(w, 1.0e9)), static_cast<int32_t>(std::fmin(h, 1.0e9))));
    return estimatePaintWork(drawing, view, picture, limit) > limit ? FLT_ERR_WORK_LIMIT : FLT_SUCCESS;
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

int64_t vecEstimatePaintWork(VectorHandle* drawing, int32_t width, int32_t height) {
    if (!wpg::vec::drawingState(drawing) || width <= 0 || height <= 0) return 0;
    const wpg::vec::PictureBox picture{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const double work = wpg::vec::estimatePaintWork(drawing, wpg::vec::drawingView(drawing), picture, 9.0e18);
    return work < 9.0e18 ? static_cast<int64_t>(work) : INT64_MAX;
}

} // extern "C"
