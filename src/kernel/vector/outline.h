// Every object kind as one outline: move, line, cubic and close commands in
// world coordinates. The painter, vecObjectToPoints, the extent and the
// stroke reach all build their paths from this walk, so an object is drawn,
// measured and saved from the same figures.
#ifndef WPG_KERNEL_VECTOR_OUTLINE_H
#define WPG_KERNEL_VECTOR_OUTLINE_H

#include <cmath>
#include <cstdint>

#include "kernel/vector/ellipse_arcs.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/text_outline.h"
#include "wpg/result.h"

namespace wpg::vec {

// A Sink has moveTo(x, y), lineTo(x, y), curveTo(x1, y1, x2, y2, x3, y3)
// and close().

// Windows path point codes are flags: 4 Bezier, 2 line, 6 move, and bit 0
// closes the figure after the point. An incomplete curve ends the path.
template <typename Sink>
void walkPathPoints(const VecPoint* p, const uint8_t* kinds, int32_t n, Sink& sink) {
    if (!p || !kinds) return;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t k = kinds[i];
        if ((k & 6) == 6) {
            sink.moveTo(p[i].x, p[i].y);
            continue;
        }
        if (k & 4) {
            if (i + 2 >= n) break;
            sink.curveTo(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
            const bool close = ((kinds[i] | kinds[i + 1] | kinds[i + 2]) & 1) != 0;
            i += 2;
            if (close) sink.close();
            continue;
        }
        sink.lineTo(p[i].x, p[i].y);
        if (k & 1) sink.close();
    }
}

template <typename Sink>
void walkPoints(const VecPoint* p, int32_t n, bool close, Sink& sink) {
    if (!p || n <= 0) return;
    sink.moveTo(p[0].x, p[0].y);
    for (int32_t i = 1; i < n; ++i) sink.lineTo(p[i].x, p[i].y);
    if (close) sink.close();
}

// A start point, then whole groups of two control points and an end point.
template <typename Sink>
void walkBezierPoints(const VecPoint* p, int32_t n, Sink& sink) {
    if (!p || n <= 0) return;
    sink.moveTo(p[0].x, p[0].y);
    for (int32_t i = 1; i + 2 < n; i += 3) sink.curveTo(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
}

template <typename Sink>
void walkBox(const VecPoint& a, const VecPoint& b, Sink& sink) {
    sink.moveTo(a.x, a.y);
    sink.lineTo(b.x, a.y);
    sink.lineTo(b.x, b.y);
    sink.lineTo(a.x, b.y);
    sink.close();
}

template <typename Sink>
void walkEllipse(double cx, double cy, double rx, double ry, Sink& sink) {
    double p[kEllipsePoints][2];
    ellipseCubics(cx, cy, std::fabs(rx), std::fabs(ry), p);
    sink.moveTo(p[0][0], p[0][1]);
    for (int32_t i = 1; i + 2 < kEllipsePoints; i += 3)
        sink.curveTo(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], p[i + 2][0], p[i + 2][1]);
    sink.close();
}

// Glyph outline points (text_outline.h) into commands.
template <typename Sink>
struct TextOutlineDecoder {
    Sink* sink;
    double c[4] = {0, 0, 0, 0}; // pending Bezier control points
    int pending = 0;

    static void point(void* user, double x, double y, uint8_t kind) {
        auto* t = static_cast<TextOutlineDecoder*>(user);
        switch (kind) {
        case VEC_PT_MOVE: t->sink->moveTo(x, y); break;
        case VEC_PT_BEZIER:
        case VEC_PT_BEZIER_CLOSE:
            if (t->pending < 2) {
                t->c[2 * t->pending] = x;
                t->c[2 * t->pending + 1] = y;
                ++t->pending;
                break;
            }
            t->sink->curveTo(t->c[0], t->c[1], t->c[2], t->c[3], x, y);
            t->pending = 0;
            if (kind == VEC_PT_BEZIER_CLOSE) t->sink->close();
            break;
        default:
            t->sink->lineTo(x, y);
            if (kind & 1) t->sink->close();
            break;
        }
    }
};

// The outline of any object. Answers 1, FLT_ERR_INVALID_PARAMETER for a
// record of no kind or a text the outline code cannot lay out; a text may
// throw std::bad_alloc. A raster gives its corner box.
template <typename Sink>
int32_t walkOutline(const VecObjectHeader* record, Sink& sink) {
    const KindFields* f = fieldsOf(record);
    if (!f) return FLT_ERR_INVALID_PARAMETER;
    switch (f->kind) {
    case ObjectKind::Line: {
        const auto& r = *reinterpret_cast<const VecLine*>(record);
        sink.moveTo(r.from.x, r.from.y);
        sink.lineTo(r.to.x, r.to.y);
        return FLT_SUCCESS;
    }
    case ObjectKind::Rectangle: {
        const auto& r = *reinterpret_cast<const VecRectangle*>(record);
        walkBox(r.cornerA, r.cornerB, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::Polyline: {
        const auto& r = *reinterpret_cast<const VecPolyline*>(record);
        walkPoints(r.points, r.pointCount, false, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::PolyBezier: {
        const auto& r = *reinterpret_cast<const VecPolyBezier*>(record);
        walkBezierPoints(r.points, r.pointCount, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::Polygon: {
        const auto& r = *reinterpret_cast<const VecPolygon*>(record);
        walkPoints(r.points, r.pointCount, true, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::Ellipse: {
        const auto& r = *reinterpret_cast<const VecEllipse*>(record);
        walkEllipse(r.centre.x, r.centre.y, r.radiusX, r.radiusY, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::Path: {
        const auto& r = *reinterpret_cast<const VecPath*>(record);
        walkPathPoints(r.points, r.pointKinds, r.pointCount, sink);
        return FLT_SUCCESS;
    }
    case ObjectKind::Text: {
        TextOutlineDecoder<Sink> decoder{&sink};
        return walkTextOutline(reinterpret_cast<const VecText*>(record), &TextOutlineDecoder<Sink>::point, &decoder);
    }
    case ObjectKind::Raster: {
        const auto& r = *reinterpret_cast<const VecRaster*>(record);
        walkBox(r.cornerA, r.cornerB, sink);
        return FLT_SUCCESS;
    }
    }
    return FLT_ERR_INVALID_PARAMETER;
}

} // namespace wpg::vec

#endif
