// The reach of stroked outlines, for the extent.
#include "kernel/vector/stroke_reach.h"

#include <cmath>

#include "kernel/vector/kinds.h"
#include "kernel/vector/outline.h"
#include "wpg/style.h"

namespace wpg::vec {

namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

// How far the stroke reaches from any point of the outline, joins aside.
// A square cap's corner lies half a width along and half a width across
// the outline: the diagonal covers it in any direction.
double pointReach(const StrokeShape& shape) { return shape.squareCaps ? shape.halfWidth * kSqrt2 : shape.halfWidth; }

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
    const double h = pointReach(shape_);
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

void addStrokeReach(const VecObjectHeader* record, Box* box) {
    const KindFields* fields = fieldsOf(record);
    const VecPen* pen = penOf(record);
    if (!fields || !pen) return;
    const StrokeShape shape = strokeShapeOf(*pen);
    if (!(shape.halfWidth > 0.0) || !box->valid) return;
    if (fields->kind == ObjectKind::Text || fields->kind == ObjectKind::Raster) return; // no outline
    if (!shape.miter) {
        // Without miters nothing reaches further than pointReach from some
        // point, and a curve stays inside its control points: the box of
        // the points, grown, is the reach, with no walk of the outline.
        const double h = pointReach(shape);
        const Box points = *box;
        box->add(points.minX - h, points.minY - h);
        box->add(points.maxX + h, points.maxY + h);
        return;
    }
    Box reached;
    StrokeReach reach(shape, reached);
    switch (fields->kind) {
    case ObjectKind::Ellipse:
        // A smooth outline: half the width around its box.
        reach.moveTo(box->minX, box->minY);
        reach.moveTo(box->maxX, box->maxY);
        break;
    case ObjectKind::Text: // filled glyphs, no outline
    case ObjectKind::Raster: break;
    case ObjectKind::Line:
    case ObjectKind::Rectangle:
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier:
    case ObjectKind::Polygon:
    case ObjectKind::Path: walkOutline(record, reach); break;
    }
    reach.finish();
    box->add(reached);
}

} // namespace wpg::vec
