// Hatched brushes as geometry. WPG2 has no record for a hatch: its lines
// go out as a Compound Polygon of two-point Polylines in the hatch colour,
// clipped to the shape the way the painter clips them (even-odd), drawn
// one device pixel wide like the painter's hatch lines (Pen Size 0).
#include <algorithm>
#include <cmath>

#include "filter/save/save_internal.h"

namespace wpg {

namespace {

// Both the measuring and the writing pass give vecHatchLines this same limit, so both see the same
// lines.
constexpr int32_t kMaxHatchLines = 20000;
// Straight pieces per Bezier segment when clipping against a curve.
constexpr int32_t kCurvePieces = 16;
// The finest fraction of a unit that hatch and dash coordinates keep.
constexpr double kFinestLineUnit = 16.0;

struct Edge {
    double x0, y0, x1, y1;
};

// Only the two controls facing this segment count: the outgoing one of its start and the incoming
// one of its end. The other two belong to the neighbouring segments.
bool straight(const CurveNode& from, const CurveNode& to) {
    return from.outX == from.x && from.outY == from.y && to.inX == to.x && to.inY == to.y;
}

// The edges from `from` to `to`: one, or kCurvePieces along the cubic.
Edge* addSegment(Edge* e, const CurveNode& from, const CurveNode& to) {
    if (straight(from, to)) {
        *e++ = Edge{from.x, from.y, to.x, to.y};
        return e;
    }
    // Each piece starts at the exact point where the last one ended, and at k = kCurvePieces u is
    // 0, so the chain ends on `to` itself and leaves no gap for a hatch line to slip through.
    double px = from.x, py = from.y;
    for (int32_t k = 1; k <= kCurvePieces; ++k) {
        const double t = static_cast<double>(k) / kCurvePieces, u = 1.0 - t;
        const double x = u * u * u * from.x + 3 * u * u * t * from.outX + 3 * u * t * t * to.inX + t * t * t * to.x;
        const double y = u * u * u * from.y + 3 * u * u * t * from.outY + 3 * u * t * t * to.inY + t * t * t * to.y;
        *e++ = Edge{px, py, x, y};
        px = x;
        py = y;
    }
    return e;
}

// Runs twice over the same hatch lines: with `write` false it counts the pieces and notes their
// coordinates, with `write` true it puts the records. The group header needs the count and the
// scale before the first piece.
struct Clipper {
    Wpg2WriteContext* context = nullptr;
    const Edge* edges = nullptr;
    int64_t edgeCount = 0;
    double* hits = nullptr; // one per edge at most
    bool write = false;
    int64_t segments = 0;
    // The units of the written lines, and the prefix that takes them back
    // to the world (on the group, or on a lone line).
    FineLineUnits units;
    WrittenPrefix lonePrefix;

    // The two points only fix position and direction; the edges alone bound the pieces. For the
    // line (0,5)-(10,5) and an edge (2,0)-(2,10), denom is 100, u is 0.5 and the hit is 0.2, which
    // is x = 2; an edge at x = 8 gives 0.8, so the piece runs from 2 to 8.
    void line(double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay;
        int64_t n = 0;
        for (int64_t i = 0; i < edgeCount; ++i) {
            const Edge& e = edges[i];
            const double ex = e.x1 - e.x0, ey = e.y1 - e.y0;
            const double denom = dx * ey - dy * ex;
            // Parallel edges and edges of no length have no single crossing, and dividing by zero
            // would spoil the sort.
            if (denom == 0.0) continue;
            const double wx = e.x0 - ax, wy = e.y0 - ay;
            const double u = (wx * dy - wy * dx) / denom; // along the edge
            // The range is half open so that a corner joining two consecutive edges counts once,
            // for the edge that starts there.
            if (!(u >= 0.0 && u < 1.0)) continue;
            hits[n++] = (wx * ey - wy * ex) / denom; // along the hatch line
        }
        std::sort(hits, hits + n);
        for (int64_t i = 0; i + 1 < n; i += 2) {
            // Pieces of no length are left out before the count, in both passes alike.
            if (hits[i + 1] <= hits[i]) continue;
            ++segments;
            const double ends[4] = {ax + hits[i] * dx, ay + hits[i] * dy, ax + hits[i + 1] * dx, ay + hits[i + 1] * dy};
            if (!write) {
                for (double v : ends) units.note(v);
                continue;
            }
            RecordWriter& w = *context->out;
            putPolylineStart(w, lonePrefix, 2);
            for (double v : ends) putCoord(w, units.written(v));
        }
    }

    static void callback(void* user, double x0, double y0, double x1, double y1) {
        static_cast<Clipper*>(user)->line(x0, y0, x1, y1);
    }
};

} // namespace

int32_t writeHatch(Wpg2WriteContext* context, const VecResolvedBrush& brush, const NodeFigure* figures,
                   int64_t figureCount) {
    // Upper bound: a figure of n nodes has at most n segments with its closing one, each at most
    // kCurvePieces edges. Four straight nodes reserve 80 edges and use 4.
    int64_t maxEdges = 0;
    for (int64_t f = 0; f < figureCount; ++f) maxEdges += (figures[f].count + 1) * kCurvePieces;
    if (maxEdges == 0) return FLT_SUCCESS;
    const int64_t bytes = maxEdges * static_cast<int64_t>(sizeof(Edge) + sizeof(double));
    // One block holds the edges and, behind them, one hit per edge; both consist of doubles, so
    // the second array stays aligned.
    auto* block = static_cast<uint8_t*>(hatchScratch(context, bytes));
    if (!block) return FLT_ERR_NO_MEMORY;
    auto* edges = reinterpret_cast<Edge*>(block);
    Edge* end = edges;
    for (int64_t f = 0; f < figureCount; ++f) {
        const CurveNode* n = figures[f].nodes;
        const int64_t count = figures[f].count;
        for (int64_t i = 1; i < count; ++i) end = addSegment(end, n[i - 1], n[i]);
        // Every figure is filled as closed.
        if (count > 1) end = addSegment(end, n[count - 1], n[0]);
    }
    const int64_t edgeCount = end - edges;
    if (edgeCount == 0) return FLT_SUCCESS;
    double x0 = edges[0].x0, y0 = edges[0].y0, x1 = x0, y1 = y0;
    for (int64_t i = 0; i < edgeCount; ++i) {
        x0 = std::min({x0, edges[i].x0, edges[i].x1});
        x1 = std::max({x1, edges[i].x0, edges[i].x1});
        y0 = std::min({y0, edges[i].y0, edges[i].y1});
        y1 = std::max({y1, edges[i].y0, edges[i].y1});
    }
    Clipper clip;
    clip.context = context;
    clip.edges = edges;
    clip.edgeCount = edgeCount;
    clip.hits = reinterpret_cast<double*>(block + maxEdges * sizeof(Edge));
    // Pieces end on edges, so the largest absolute coordinate of the edges also bounds what will
    // be written, apart from rounding.
    const double reach = std::fmax(std::fmax(std::fabs(x0), std::fabs(x1)), std::fmax(std::fabs(y0), std::fabs(y1)));
    clip.units = fineLineUnits(*context->out, reach);
    if (vecHatchLines(&brush, x0, y0, x1, y1, context->lineLayout.hatchMinSpacing, kMaxHatchLines, &Clipper::callback,
                      &clip) < 0)
        return FLT_SUCCESS; // no lines to draw
    if (clip.segments == 0) return FLT_SUCCESS;
    VecPen pen{};
    pen.size = static_cast<int32_t>(sizeof(VecPen));
    pen.style = VEC_PEN_SOLID;
    pen.color = brush.color;
    pen.cap = VEC_CAP_BUTT;
    pen.penFlags = VEC_PEN_FLAG_HAIRLINE;
    const int32_t opened = beginFineLineGroup(context, &pen, clip.segments, clip.units.scale(), kObjOutline,
                                              "a hatch of", "line pieces", &clip.lonePrefix);
    if (opened != FLT_SUCCESS) return opened;
    clip.write = true;
    // line() counts again while writing; the arguments below must match the first pass, or the
    // pieces would not match the count in the group header.
    clip.segments = 0;
    vecHatchLines(&brush, x0, y0, x1, y1, context->lineLayout.hatchMinSpacing, kMaxHatchLines, &Clipper::callback,
                  &clip);
    return FLT_SUCCESS;
}

// Halves the finest scale for each low zero bit, down to 1: finest 16 with bits 8 (binary 1000)
// gives 2.
double FineLineUnits::scale() const {
    double s = finest;
    for (uint64_t b = bits; s > 1.0 && (b & 1) == 0; b >>= 1) s /= 2;
    return s;
}

// Doubles the scale while the largest coordinate still fits. With 2-byte coordinates a reach of
// 3000 gives 8, since 16 would need 48000; a reach over 16000 stays at 1.
double finestLineScale(const RecordWriter& w, double reach) {
    const double room = w.coordBytes == 2 ? 32000.0 : 1.0e9;
    double scale = 1.0;
    while (scale < kFinestLineUnit && reach * scale * 2 <= room) scale *= 2;
    return scale;
}

// After success the caller must put exactly `pieces` records, each with `piecePrefix` and
// coordinates multiplied by `scale`. The count is checked first, so a refusal leaves no pen
// records behind. A null `pen` writes no pen step.
int32_t beginFineLineGroup(Wpg2WriteContext* context, const VecPen* pen, int64_t pieces, double scale, uint16_t outline,
                           const char* whose, const char* unit, WrittenPrefix* piecePrefix) {
    if (pieces > 0xFFFFFF) {
        char object[96];
        setSaveFailure("%s has %s %lld %s, more than one Compound Polygon holds (16777215)",
                       describeObject(context, object, sizeof object), whose, static_cast<long long>(pieces), unit);
        return FLT_ERR_NOT_WRITABLE;
    }
    if (pen) writePenStep(context, pen, false);
    RecordWriter& w = *context->out;
    WrittenPrefix group;
    group.flags = outline;
    if (scale > 1.0) {
        group.placed = true;
        // Undoes the scaling of the pieces: at scale 4 a coordinate of 10 is written as 40 and
        // placed back by 0.25.
        group.m11 = group.m22 = 1.0 / scale;
    }
    if (pieces > 1) {
        // The record length covers the prefix alone; the pieces follow as records of their own,
        // announced by the count.
        putRecordHeaderCounted(w, kWpg2CompoundPolygon, static_cast<uint32_t>(pieces),
                               static_cast<uint32_t>(prefixBytes(group)));
        putPrefix(w, group);
        *piecePrefix = WrittenPrefix{};
        // The group already carries the placement, so its pieces have only flags. A lone piece has
        // no group and takes the placement itself.
        piecePrefix->flags = outline;
    } else {
        *piecePrefix = group;
    }
    return FLT_SUCCESS;
}

} // namespace wpg
