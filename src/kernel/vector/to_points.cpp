// Objects as paths of points and Windows path point kinds.
#include <cmath>
#include <cstring>

#include "kernel/vector/drawing_state.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/text_outline.h"

namespace wpg::vec {

namespace {

// Control-point distance of a cubic quarter arc of a unit circle.
constexpr double kKappa = 0.5522847498;

VecPoint at(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

int32_t allocList(VecPointList* list, int32_t count) {
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    if (count <= 0) return FLT_SUCCESS;
    auto* points = static_cast<VecPoint*>(VEC_ALLOC(count, static_cast<int32_t>(sizeof(VecPoint))));
    auto* kinds = static_cast<uint8_t*>(VEC_ALLOC(count, 1));
    if (!points || !kinds) {
        VEC_FREE(points);
        VEC_FREE(kinds);
        return FLT_ERR_NO_MEMORY;
    }
    list->count = count;
    list->points = points;
    list->kinds = kinds;
    return FLT_SUCCESS;
}

// The four corners A, (B.x, A.y), B, (A.x, B.y) as one closed figure.
int32_t rectanglePoints(const VecPoint& a, const VecPoint& b, VecPointList* list) {
    const int32_t r = allocList(list, 4);
    if (r != FLT_SUCCESS) return r;
    list->points[0] = at(a.x, a.y);
    list->points[1] = at(b.x, a.y);
    list->points[2] = at(b.x, b.y);
    list->points[3] = at(a.x, b.y);
    list->kinds[0] = VEC_PT_MOVE;
    list->kinds[1] = VEC_PT_LINE;
    list->kinds[2] = VEC_PT_LINE;
    list->kinds[3] = VEC_PT_CLOSE;
    return FLT_SUCCESS;
}

int32_t copyPoints(const VecPoint* points, int32_t count, VecPointList* list) {
    if (count > 0 && !points) return FLT_ERR_INVALID_PARAMETER;
    const int32_t r = allocList(list, count);
    if (r != FLT_SUCCESS || count <= 0) return r;
    for (int32_t i = 0; i < count; ++i) list->points[i] = at(points[i].x, points[i].y);
    return FLT_SUCCESS;
}

// Polyline or polygon: a move, then straight segments; a polygon's last
// segment closes the figure.
int32_t linePoints(const VecPoint* points, int32_t count, bool closed, VecPointList* list) {
    const int32_t r = copyPoints(points, count, list);
    if (r != FLT_SUCCESS || list->count <= 0) return r;
    list->kinds[0] = VEC_PT_MOVE;
    for (int32_t i = 1; i < list->count; ++i) list->kinds[i] = VEC_PT_LINE;
    if (closed && list->count > 1) list->kinds[list->count - 1] = VEC_PT_CLOSE;
    return FLT_SUCCESS;
}

int32_t bezierPoints(const VecPoint* points, int32_t count, VecPointList* list) {
    // A trailing group of fewer than three points is no curve segment; it
    // is left out so every consumer sees whole groups.
    const int32_t usable = count > 0 ? 1 + ((count - 1) / 3) * 3 : 0;
    const int32_t r = copyPoints(points, usable, list);
    if (r != FLT_SUCCESS || list->count <= 0) return r;
    list->kinds[0] = VEC_PT_MOVE;
    for (int32_t i = 1; i < list->count; ++i) list->kinds[i] = VEC_PT_BEZIER;
    return FLT_SUCCESS;
}

int32_t ellipsePoints(const VecEllipse& e, VecPointList* list) {
    const int32_t r = allocList(list, 13);
    if (r != FLT_SUCCESS) return r;
    const double cx = e.centre.x, cy = e.centre.y;
    const double rx = std::fabs(e.radiusX), ry = std::fabs(e.radiusY);
    const double kx = kKappa * rx, ky = kKappa * ry;
    // Counter-clockwise (y up) from the point on the positive x axis.
    const VecPoint pts[13] = {
        at(cx + rx, cy),
        at(cx + rx, cy + ky), at(cx + kx, cy + ry), at(cx, cy + ry),
        at(cx - kx, cy + ry), at(cx - rx, cy + ky), at(cx - rx, cy),
        at(cx - rx, cy - ky), at(cx - kx, cy - ry), at(cx, cy - ry),
        at(cx + kx, cy - ry), at(cx + rx, cy - ky), at(cx + rx, cy),
    };
    for (int32_t i = 0; i < 13; ++i) {
        list->points[i] = pts[i];
        list->kinds[i] = VEC_PT_BEZIER;
    }
    list->kinds[0] = VEC_PT_MOVE;
    list->kinds[12] = VEC_PT_BEZIER_CLOSE;
    return FLT_SUCCESS;
}

int32_t pathPoints(const VecPath& p, VecPointList* list) {
    if (p.pointCount > 0 && !p.pointKinds) return FLT_ERR_INVALID_PARAMETER;
    const int32_t r = copyPoints(p.points, p.pointCount, list);
    if (r != FLT_SUCCESS || list->count <= 0) return r;
    std::memcpy(list->kinds, p.pointKinds, static_cast<size_t>(list->count));
    return FLT_SUCCESS;
}

int32_t objectToPoints(const VecObjectHeader* header, VecPointList* list) {
    const KindFields* fields = fieldsOf(header);
    if (!fields || header->size != fields->recordSize) return FLT_ERR_INVALID_PARAMETER;
    switch (fields->kind) {
    case ObjectKind::Line: {
        const auto* r = reinterpret_cast<const VecLine*>(header);
        const int32_t a = allocList(list, 2);
        if (a != FLT_SUCCESS) return a;
        list->points[0] = at(r->from.x, r->from.y);
        list->points[1] = at(r->to.x, r->to.y);
        list->kinds[0] = VEC_PT_MOVE;
        list->kinds[1] = VEC_PT_LINE;
        return FLT_SUCCESS;
    }
    case ObjectKind::Rectangle: {
        const auto* r = reinterpret_cast<const VecRectangle*>(header);
        return rectanglePoints(r->cornerA, r->cornerB, list);
    }
    case ObjectKind::Polyline: {
        const auto* r = reinterpret_cast<const VecPolyline*>(header);
        return r->pointCount < 0 ? FLT_ERR_INVALID_PARAMETER : linePoints(r->points, r->pointCount, false, list);
    }
    case ObjectKind::PolyBezier: {
        const auto* r = reinterpret_cast<const VecPolyBezier*>(header);
        return r->pointCount < 0 ? FLT_ERR_INVALID_PARAMETER : bezierPoints(r->points, r->pointCount, list);
    }
    case ObjectKind::Polygon: {
        const auto* r = reinterpret_cast<const VecPolygon*>(header);
        return r->pointCount < 0 ? FLT_ERR_INVALID_PARAMETER : linePoints(r->points, r->pointCount, true, list);
    }
    case ObjectKind::Ellipse: return ellipsePoints(*reinterpret_cast<const VecEllipse*>(header), list);
    case ObjectKind::Path: {
        const auto* r = reinterpret_cast<const VecPath*>(header);
        return r->pointCount < 0 ? FLT_ERR_INVALID_PARAMETER : pathPoints(*r, list);
    }
    case ObjectKind::Text: return textToPoints(reinterpret_cast<const VecText*>(header), list);
    case ObjectKind::Raster: {
        const auto* r = reinterpret_cast<const VecRaster*>(header);
        return rectanglePoints(r->cornerA, r->cornerB, list);
    }
    }
    return FLT_ERR_INVALID_PARAMETER;
}

} // namespace

} // namespace wpg::vec

using namespace wpg::vec;

extern "C" {

int32_t vecObjectToPoints(const void* record, VecPointList* list) {
    if (!list) return FLT_ERR_INVALID_PARAMETER;
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    if (!record) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t { return objectToPoints(static_cast<const VecObjectHeader*>(record), list); });
}

int32_t vecFreePoints(VecPointList* list) {
    if (!list) return FLT_ERR_INVALID_PARAMETER;
    VEC_FREE(list->points);
    VEC_FREE(list->kinds);
    list->count = 0;
    list->points = nullptr;
    list->kinds = nullptr;
    return FLT_SUCCESS;
}

} // extern "C"
