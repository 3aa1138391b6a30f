// Lines and polylines as Polyline records, rectangles and polygons as
// Polycurve records of straight segments.
#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

uint16_t outlineFlag(bool penVisible) { return penVisible ? kObjOutline : 0; }

void putPolylineRecord(RecordWriter& w, uint16_t flags, const VecPoint* points, int64_t count) {
    putRecordHeader(w, kWpg2Polyline, 0, static_cast<uint32_t>(2 + w.coordBytes + 2 * w.coordBytes * count));
    putU16(w, flags);
    putCoordCount(w, count);
    for (int64_t i = 0; i < count && recordsOk(w); ++i) {
        putCoord(w, points[i].x);
        putCoord(w, points[i].y);
    }
}

// Straight segments through `count` points as corner nodes, in a working
// block of the context; null when memory runs out.
CurveNode* cornerNodes(Wpg2WriteContext* context, const VecPoint* points, int64_t count, bool closeIt) {
    const int64_t n = count + (closeIt ? 1 : 0);
    auto* nodes = static_cast<CurveNode*>(contextScratch(context, n * static_cast<int64_t>(sizeof(CurveNode))));
    if (!nodes) return nullptr;
    for (int64_t i = 0; i < count; ++i) nodes[i] = cornerNode(points[i].x, points[i].y);
    if (closeIt) nodes[count] = nodes[0];
    return nodes;
}

// The hatch of the brush over one figure, before the shape itself.
int32_t hatchShape(Wpg2WriteContext* context, const VecBrush* brush, const CurveNode* nodes, int64_t count) {
    const VecResolvedBrush resolved = resolvedBrushOf(brush);
    if (resolved.fill != VEC_FILL_HATCH) return FLT_SUCCESS;
    const NodeFigure figure{nodes, count};
    return writeHatch(context, resolved, &figure, 1);
}

} // namespace

int32_t writeLine(Wpg2WriteContext* context, const VecLine* line) {
    const bool pen = writePenStep(context, &line->pen, false);
    const VecPoint ends[2] = {line->from, line->to};
    putPolylineRecord(*context->out, outlineFlag(pen), ends, 2);
    return FLT_SUCCESS;
}

int32_t writePolyline(Wpg2WriteContext* context, const VecPolyline* polyline) {
    const bool pen = writePenStep(context, &polyline->pen, false);
    RecordWriter& w = *context->out;
    const int64_t count = polyline->points && polyline->pointCount > 0 ? polyline->pointCount : 0;
    const int64_t k = maxPolylinePoints(w);
    for (int64_t start = 0;;) {
        const int64_t n = count - start < k ? count - start : k;
        putPolylineRecord(w, outlineFlag(pen), polyline->points + start, n);
        if (start + n >= count || !recordsOk(w)) break;
        start += n - 1; // the next piece starts where this one ends
    }
    return FLT_SUCCESS;
}

int32_t writeRectangle(Wpg2WriteContext* context, const VecRectangle* rectangle) {
    const double ax = rectangle->cornerA.x, ay = rectangle->cornerA.y;
    const double bx = rectangle->cornerB.x, by = rectangle->cornerB.y;
    CurveNode nodes[5] = {cornerNode(ax, ay), cornerNode(bx, ay), cornerNode(bx, by), cornerNode(ax, by),
                          cornerNode(ax, ay)};
    const int32_t hatched = hatchShape(context, &rectangle->brush, nodes, 5);
    if (hatched != FLT_SUCCESS) return hatched;
    const bool pen = writePenStep(context, &rectangle->pen, false);
    VecResolvedBrush brush;
    writeBrushStep(context, &rectangle->brush, &brush);
    WrittenPrefix prefix = gradientPlacement(brush);
    nodesToLocal(prefix, nodes, 5);
    prefix.flags = static_cast<uint16_t>(outlineFlag(pen) | (brushFills(brush) ? kObjFilled : 0));
    writeFigure(context, prefix, nodes, 5, false);
    return FLT_SUCCESS;
}

int32_t writePolygon(Wpg2WriteContext* context, const VecPolygon* polygon) {
    // Without points there is no figure to draw.
    if (!polygon->points || polygon->pointCount <= 0) return FLT_SUCCESS;
    const int64_t count = polygon->pointCount;
    CurveNode* nodes = cornerNodes(context, polygon->points, count, true);
    if (!nodes) return FLT_ERR_NO_MEMORY;
    const int32_t hatched = hatchShape(context, &polygon->brush, nodes, count + 1);
    if (hatched != FLT_SUCCESS) return hatched;

    const bool pen = writePenStep(context, &polygon->pen, false);
    VecResolvedBrush brush;
    writeBrushStep(context, &polygon->brush, &brush);
    const bool hollow = !brushFills(brush);
    // A hollow polygon is a closed outline.
    WrittenPrefix prefix = gradientPlacement(brush);
    nodesToLocal(prefix, nodes, count + 1);
    prefix.flags = static_cast<uint16_t>(outlineFlag(pen) | (hollow ? kObjClosed : kObjFilled));
    writeFigure(context, prefix, nodes, count + 1, false);
    return FLT_SUCCESS;
}

} // namespace wpg
