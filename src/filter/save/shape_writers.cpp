// Lines and polylines as Polyline records, rectangles and polygons as
// Polycurve records of straight segments.
#include <cmath>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

uint16_t outlineFlag(bool penVisible) { return penVisible ? kObjOutline : 0; }

void putPolylineRecord(RecordWriter& w, uint16_t flags, const VecPoint* points, int64_t count) {
    putPolylineStart(w, WrittenPrefix{flags}, count);
    for (int64_t i = 0; i < count && recordsOk(w); ++i) {
        putCoord(w, points[i].x);
        putCoord(w, points[i].y);
    }
}

// The closed figure through `count` points as corner nodes, in a working
// block of the context (null when memory runs out), and their number in
// *nodeCount. The first point is repeated at the end unless the points
// already come back to it: a polygon read back from such a record holds
// that closing point, and writing it again must not add another.
CurveNode* closedCornerNodes(Wpg2WriteContext* context, const VecPoint* points, int64_t count, int64_t* nodeCount) {
    const bool closed = points[count - 1].x == points[0].x && points[count - 1].y == points[0].y;
    const int64_t n = count + (closed ? 0 : 1);
    auto* nodes = static_cast<CurveNode*>(contextScratch(context, n * static_cast<int64_t>(sizeof(CurveNode))));
    if (!nodes) return nullptr;
    for (int64_t i = 0; i < count; ++i) nodes[i] = cornerNode(points[i].x, points[i].y);
    if (!closed) nodes[count] = nodes[0];
    *nodeCount = n;
    return nodes;
}

// The hatch of the brush over one figure, before the shape itself.
int32_t hatchShape(Wpg2WriteContext* context, const VecBrush* brush, const CurveNode* nodes, int64_t count) {
    const VecResolvedBrush resolved = resolvedBrushOf(brush);
    if (resolved.fill != VEC_FILL_HATCH) return FLT_SUCCESS;
    const NodeFigure figure{nodes, count};
    return writeHatch(context, resolved, &figure, 1);
}

// A polygon's corners as one closed Polycurve, hollow ones with the closed
// flag.
int32_t writeClosedFigure(Wpg2WriteContext* context, const VecPoint* points, int64_t pointCount, const VecPen* pen,
                          const VecBrush* brush) {
    int64_t count = 0;
    CurveNode* nodes = closedCornerNodes(context, points, pointCount, &count);
    if (!nodes) return FLT_ERR_NO_MEMORY;
    const int32_t hatched = hatchShape(context, brush, nodes, count);
    if (hatched != FLT_SUCCESS) return hatched;
    VecResolvedBrush resolved = resolvedBrushOf(brush);
    const bool hollow = !brushFills(resolved);
    const bool split = splitFigure(*context->out, count);
    // Split, a filled figure's pen records follow its area, and an
    // unfilled one's straight pieces carry no brush.
    bool drawn;
    if (split && !hollow) {
        drawn = penDraws(pen);
        context->piecePen = drawn ? pen : nullptr;
    } else {
        drawn = writePenStep(context, pen, false);
    }
    if (!(split && hollow)) writeBrushStep(context, brush, &resolved);
    WrittenPrefix prefix = gradientPlacement(resolved);
    nodesToLocal(prefix, nodes, count);
    prefix.flags = static_cast<uint16_t>(outlineFlag(drawn) | (hollow ? kObjClosed : kObjFilled));
    writeFigure(context, prefix, nodes, count, false);
    return FLT_SUCCESS;
}

// Whether a Polyline of these points reads back as a closed outline: more
// than two points, the last written where the first is.
bool comesBackToStart(const VecPoint* points, int64_t count) {
    return count > 2 && std::trunc(points[0].x) == std::trunc(points[count - 1].x) &&
        std::trunc(points[0].y) == std::trunc(points[count - 1].y);
}

} // namespace

int32_t writeLine(Wpg2WriteContext* context, const VecLine* line, const VecPen* linePen) {
    const bool pen = writePenStep(context, linePen, false);
    const VecPoint ends[2] = {line->from, line->to};
    putPolylineRecord(*context->out, outlineFlag(pen), ends, 2);
    return FLT_SUCCESS;
}

int32_t writePolyline(Wpg2WriteContext* context, const VecPolyline* polyline, const VecPen* pen) {
    // Read back, such a polyline is the hollow polygon of its points; it is
    // written as that polygon is, so that saving what was read writes the
    // same bytes again.
    RecordWriter& w = *context->out;
    if (polyline->points && polyline->pointCount > 0 && polyline->pointCount <= maxPolylinePoints(w)) {
        // Points in a unit finer than whole ones (a lone hatch line or dash
        // read back) go out in that unit again.
        const double scale = fineScaleOf(w, polyline->pointCount, [&](int64_t i) { return polyline->points[i]; });
        if (scale > 1.0) {
            const bool drawn = writePenStep(context, pen, false);
            WrittenPrefix piece;
            beginFineLineGroup(context, nullptr, 1, scale, outlineFlag(drawn), "a polyline of", "points", &piece);
            putPolylineStart(w, piece, polyline->pointCount);
            for (int64_t i = 0; i < polyline->pointCount; ++i) {
                putCoord(w, polyline->points[i].x * scale);
                putCoord(w, polyline->points[i].y * scale);
            }
            return FLT_SUCCESS;
        }
    }
    if (polyline->points && comesBackToStart(polyline->points, polyline->pointCount)) {
        VecBrush hollow{};
        hollow.size = static_cast<int32_t>(sizeof hollow);
        hollow.style = VEC_BRUSH_HOLLOW;
        return writeClosedFigure(context, polyline->points, polyline->pointCount, pen, &hollow);
    }
    const bool drawn = writePenStep(context, pen, false);
    const int64_t count = polyline->points && polyline->pointCount > 0 ? polyline->pointCount : 0;
    const int64_t k = maxPolylinePoints(w);
    for (int64_t start = 0;;) {
        const int64_t n = count - start < k ? count - start : k;
        // Each piece reads back as a polyline of its own, which goes out
        // with its pen records: so does the piece.
        if (start > 0) writePenStep(context, pen, false);
        putPolylineRecord(w, outlineFlag(drawn), polyline->points + start, n);
        if (start + n >= count || !recordsOk(w)) break;
        start += n - 1; // the next piece starts where this one ends
    }
    return FLT_SUCCESS;
}

int32_t writeRectangle(Wpg2WriteContext* context, const VecRectangle* rectangle, const VecPen* pen) {
    const double ax = rectangle->cornerA.x, ay = rectangle->cornerA.y;
    const double bx = rectangle->cornerB.x, by = rectangle->cornerB.y;
    CurveNode nodes[5] = {cornerNode(ax, ay), cornerNode(bx, ay), cornerNode(bx, by), cornerNode(ax, by),
                          cornerNode(ax, ay)};
    const int32_t hatched = hatchShape(context, &rectangle->brush, nodes, 5);
    if (hatched != FLT_SUCCESS) return hatched;
    const bool drawn = writePenStep(context, pen, false);
    VecResolvedBrush brush;
    writeBrushStep(context, &rectangle->brush, &brush);
    WrittenPrefix prefix = gradientPlacement(brush);
    nodesToLocal(prefix, nodes, 5);
    // A hollow rectangle is a closed outline, joined at its first corner.
    prefix.flags = static_cast<uint16_t>(outlineFlag(drawn) | (brushFills(brush) ? kObjFilled : kObjClosed));
    writeFigure(context, prefix, nodes, 5, false);
    return FLT_SUCCESS;
}

int32_t writePolygon(Wpg2WriteContext* context, const VecPolygon* polygon, const VecPen* pen) {
    // Without points there is no figure to draw.
    if (!polygon->points || polygon->pointCount <= 0) return FLT_SUCCESS;
    return writeClosedFigure(context, polygon->points, polygon->pointCount, pen, &polygon->brush);
}

} // namespace wpg
