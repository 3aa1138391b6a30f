// The reach of stroked outlines, for the extent.
#include "kernel/vector/stroke_reach.h"

#include <cmath>

#include "kernel/vector/kinds.h"
#include "wpg/style.h"

namespace wpg::vec {

namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

} // namespace

StrokeShape strokeShapeOf(const VecPen& pen) {
    StrokeShape s;
    VecResolvedPen rp;
    if (vecResolvePen(&pen, &rp) != FLT_SUCCESS || !rp.visible || rp.hairline) return s;
    s.halfWidth = rp.width / 2.0;
    s.miter = rp.join == VEC_JOIN_MITER;
    s.squareCaps = rp.cap == VEC_CAP_SQUARE;
    return s;
}

void StrokeReach::around(double x, double y) {
    // A square cap's corner lies half a width along and half a width
    // across the outline: the diagonal covers it in any direction.
    const double h = shape_.squareCaps ? shape_.halfWidth * kSqrt2 : shape_.halfWidth;
    box_.add(x - h, y - h);
    box_.add(x + h, y + h);
}

void StrokeReach::moveTo(double x, double y) {
    if (open_) endFigure(false);
    open_ = true;
    hasDirection_ = false;
    startX_ = x_ = x;
    startY_ = y_ = y;
    around(x, y);
}

void StrokeReach::join(double inX, double inY, double outX, double outY, double x, double y) {
    if (!shape_.miter) return; // round and bevel joins stay within the half width
    const double inLength = std::hypot(inX, inY), outLength = std::hypot(outX, outY);
    if (!(inLength > 0.0) || !(outLength > 0.0)) return;
    const double ax = inX / inLength, ay = inY / inLength;
    const double bx = outX / outLength, by = outY / outLength;
    // The miter reaches halfWidth / sin(theta / 2) from the corner, theta
    // being the angle between the two segments there.
    const double sinHalf = std::sqrt(std::fmax(0.0, (1.0 + ax * bx + ay * by) / 2.0));
    if (!(sinHalf * kMiterLimit >= 1.0)) return; // beveled
    const double mx = ax - bx, my = ay - by;
    const double m = std::hypot(mx, my);
    if (!(m > 0.0)) return; // straight on
    const double reach = shape_.halfWidth / sinHalf;
    box_.add(x + mx / m * reach, y + my / m * reach);
}

void StrokeReach::segment(double dx, double dy, double ex, double ey, double x, double y) {
    if (!open_) moveTo(x_, y_);
    if (dx != 0.0 || dy != 0.0) {
        if (hasDirection_) {
            join(lastDX_, lastDY_, dx, dy, x_, y_);
        } else {
            firstDX_ = dx;
            firstDY_ = dy;
            hasDirection_ = true;
        }
        lastDX_ = ex;
        lastDY_ = ey;
    }
    x_ = x;
    y_ = y;
    around(x, y);
}

void StrokeReach::lineTo(double x, double y) { segment(x - x_, y - y_, x - x_, y - y_, x, y); }

void StrokeReach::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Tangents at the ends: towards the first control point that differs
    // from the end point.
    double dx = x1 - x_, dy = y1 - y_;
    if (dx == 0.0 && dy == 0.0) dx = x2 - x_, dy = y2 - y_;
    if (dx == 0.0 && dy == 0.0) dx = x3 - x_, dy = y3 - y_;
    double ex = x3 - x2, ey = y3 - y2;
    if (ex == 0.0 && ey == 0.0) ex = x3 - x1, ey = y3 - y1;
    if (ex == 0.0 && ey == 0.0) ex = x3 - x_, ey = y3 - y_;
    around(x1, y1);
    around(x2, y2);
    segment(dx, dy, ex, ey, x3, y3);
}

void StrokeReach::close() {
    if (!open_) return;
    if (x_ != startX_ || y_ != startY_) lineTo(startX_, startY_);
    endFigure(true);
}

void StrokeReach::endFigure(bool closed) {
    if (open_ && hasDirection_ && (closed || (x_ == startX_ && y_ == startY_)))
        join(lastDX_, lastDY_, firstDX_, firstDY_, startX_, startY_);
    open_ = false;
    hasDirection_ = false;
    x_ = startX_;
    y_ = startY_;
}

void StrokeReach::finish() {
    if (open_) endFigure(false);
}

namespace {

template <typename Points>
void polyline(StrokeReach& reach, const Points* points, int32_t count, bool closed) {
    if (!points || count <= 0) return;
    reach.moveTo(points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i) reach.lineTo(points[i].x, points[i].y);
    if (closed) reach.close();
}

void pathFigures(StrokeReach& reach, const VecPath& p) {
    if (!p.points || !p.pointKinds) return;
    const VecPoint* q = p.points;
    for (int32_t i = 0; i < p.pointCount; ++i) {
        const uint8_t k = p.pointKinds[i];
        if ((k & 6) == 6) {
            reach.moveTo(q[i].x, q[i].y);
            continue;
        }
        if (k & 4) {
            if (i + 2 >= p.pointCount) break;
            reach.curveTo(q[i].x, q[i].y, q[i + 1].x, q[i + 1].y, q[i + 2].x, q[i + 2].y);
            const bool close = ((p.pointKinds[i] | p.pointKinds[i + 1] | p.pointKinds[i + 2]) & 1) != 0;
            i += 2;
            if (close) reach.close();
            continue;
        }
        reach.lineTo(q[i].x, q[i].y);
        if (k & 1) reach.close();
    }
}

} // namespace

void addStrokeReach(const VecObjectHeader* record, Box* box) {
    const KindFields* fields = fieldsOf(record);
    const VecPen* pen = penOf(record);
    if (!fields || !pen) return;
    const StrokeShape shape = strokeShapeOf(*pen);
    if (!(shape.halfWidth > 0.0) || !box->valid) return;
    Box reached;
    StrokeReach reach(shape, reached);
    switch (fields->kind) {
    case ObjectKind::Line: {
        const auto& r = *reinterpret_cast<const VecLine*>(record);
        reach.moveTo(r.from.x, r.from.y);
        reach.lineTo(r.to.x, r.to.y);
        break;
    }
    case ObjectKind::Rectangle: {
        const auto& r = *reinterpret_cast<const VecRectangle*>(record);
        reach.moveTo(r.cornerA.x, r.cornerA.y);
        reach.lineTo(r.cornerB.x, r.cornerA.y);
        reach.lineTo(r.cornerB.x, r.cornerB.y);
        reach.lineTo(r.cornerA.x, r.cornerB.y);
        reach.close();
        break;
    }
    case ObjectKind::Polyline: {
        const auto& r = *reinterpret_cast<const VecPolyline*>(record);
        polyline(reach, r.points, r.pointCount, false);
        break;
    }
    case ObjectKind::PolyBezier: {
        const auto& r = *reinterpret_cast<const VecPolyBezier*>(record);
        if (!r.points || r.pointCount <= 0) break;
        reach.moveTo(r.points[0].x, r.points[0].y);
        for (int32_t i = 1; i + 2 < r.pointCount; i += 3)
            reach.curveTo(r.points[i].x, r.points[i].y, r.points[i + 1].x, r.points[i + 1].y, r.points[i + 2].x,
                          r.points[i + 2].y);
        break;
    }
    case ObjectKind::Polygon: {
        const auto& r = *reinterpret_cast<const VecPolygon*>(record);
        polyline(reach, r.points, r.pointCount, true);
        break;
    }
    case ObjectKind::Ellipse: {
        // A smooth outline: half the width around its box.
        reach.moveTo(box->minX, box->minY);
        reach.moveTo(box->maxX, box->maxY);
        break;
    }
    case ObjectKind::Path: pathFigures(reach, *reinterpret_cast<const VecPath*>(record)); break;
    case ObjectKind::Text: // filled glyphs, no outline
    case ObjectKind::Raster: break;
    }
    reach.finish();
    box->add(reached);
}

} // namespace wpg::vec
