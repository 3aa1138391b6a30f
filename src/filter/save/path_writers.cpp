// Paths as Polycurve records: point lists made by the vector kernel, path
// objects, and text outlines. A figure with Bezier segments keeps them as
// Polycurve nodes (incoming control, anchor, outgoing control); a figure of
// straight segments is written as corners, closed by repeating its first
// point.
#include <cmath>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

enum class PathMode { PointList, PathObject, TextOutlines };

struct FigureSpan {
    int64_t first = 0; // index of its first node
    int64_t count = 0;
    bool closed = false;
    bool curved = false;
};

// The figures of a path, as nodes in one working block.
struct Outline {
    CurveNode* nodes = nullptr;
    FigureSpan* figures = nullptr;
    int64_t nodeCount = 0;
    int64_t figureCount = 0;
};

struct OutlineBuilder {
    Outline& o;
    // Every figure closed, as the area a filled path paints.
    bool closeAll = false;
    bool figureOpen = false;
    double px[3] = {}, py[3] = {};
    int pending = 0; // points of the Bezier group collected so far

    FigureSpan& figure() { return o.figures[o.figureCount - 1]; }

    void startFigure(double x, double y) {
        endFigure();
        o.figures[o.figureCount++] = FigureSpan{o.nodeCount, 0, false, false};
        figureOpen = true;
        addNode(cornerNode(x, y));
    }

    void addNode(const CurveNode& n) {
        o.nodes[o.nodeCount++] = n;
        ++figure().count;
    }

    CurveNode& lastNode() { return o.nodes[o.nodeCount - 1]; }
    CurveNode& firstNode() { return o.nodes[figure().first]; }

    // A straight figure goes back to its first point with a corner of its
    // own, unless its last corner is already there (as in a figure read
    // back from such a record); a curved one is closed by the closed flag,
    // whose closing segment runs from the last node to the first.
    void endFigure() {
        pending = 0;
        if (!figureOpen) return;
        figureOpen = false;
        FigureSpan& f = figure();
        if (closeAll) f.closed = true;
        const bool atStart = f.count > 1 && lastNode().x == firstNode().x && lastNode().y == firstNode().y;
        if (f.closed && !f.curved && !atStart) {
            const CurveNode start = cornerNode(firstNode().x, firstNode().y);
            addNode(start);
        }
    }

    void lineTo(double x, double y) {
        pending = 0;
        addNode(cornerNode(x, y));
    }

    void close() {
        figure().closed = true;
        endFigure();
    }

    void bezierPoint(double x, double y, bool closes) {
        px[pending] = x;
        py[pending] = y;
        if (++pending < 3) return;
        pending = 0;
        FigureSpan& f = figure();
        f.curved = true;
        lastNode().outX = px[0];
        lastNode().outY = py[0];
        if (closes && px[2] == firstNode().x && py[2] == firstNode().y) {
            // The closing segment itself: it enters the first node.
            firstNode().inX = px[1];
            firstNode().inY = py[1];
        } else {
            addNode(CurveNode{px[1], py[1], px[2], py[2], px[2], py[2]});
        }
        if (closes) close();
    }
};

// Figures of a path. Points before the first figure start are dropped for
// path objects and text; a point list starts its figure at its first point.
void buildOutline(const VecPoint* points, const uint8_t* kinds, int64_t count, PathMode mode, bool closeAll,
                  Outline* out) {
    OutlineBuilder b{*out, closeAll};
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t k = kinds[i];
        const VecPoint& p = points[i];
        const bool bezier = k == VEC_PT_BEZIER || k == VEC_PT_BEZIER_CLOSE;
        if (k == VEC_PT_MOVE) {
            b.startFigure(p.x, p.y);
            continue;
        }
        if (!b.figureOpen) {
            // A path that opens with a Bezier point has no point to curve
            // from: its figure starts at that point. After a closed figure a
            // segment starts from the closed figure's first point.
            if (out->figureCount == 0) {
                if (mode != PathMode::PointList && !bezier) continue;
                b.startFigure(p.x, p.y);
                continue;
            }
            const CurveNode& start = out->nodes[out->figures[out->figureCount - 1].first];
            b.startFigure(start.x, start.y);
        }
        switch (k) {
        case VEC_PT_CLOSE:
        case VEC_PT_CLOSE_ALT:
            b.lineTo(p.x, p.y);
            b.close();
            break;
        case VEC_PT_BEZIER:
        case VEC_PT_BEZIER_CLOSE: b.bezierPoint(p.x, p.y, k == VEC_PT_BEZIER_CLOSE); break;
        default: b.lineTo(p.x, p.y); break;
        }
    }
    b.endFigure();
}

int32_t prepareOutline(Wpg2WriteContext* context, const VecPoint* points, const uint8_t* kinds, int64_t count,
                       PathMode mode, Outline* out, bool closeAll = false) {
    if (count < 0) count = 0;
    if (count > 0 && (!points || !kinds)) return FLT_ERR_INVALID_PARAMETER;
    // Each point gives at most one node, and a closing corner one more per
    // figure; each point starts at most one figure.
    const int64_t nodes = 2 * count + 2, figures = count + 1;
    const int64_t bytes =
        nodes * static_cast<int64_t>(sizeof(CurveNode)) + figures * static_cast<int64_t>(sizeof(FigureSpan));
    auto* block = static_cast<uint8_t*>(contextScratch(context, bytes));
    if (!block) return FLT_ERR_NO_MEMORY;
    out->nodes = reinterpret_cast<CurveNode*>(block);
    out->figures = reinterpret_cast<FigureSpan*>(block + nodes * static_cast<int64_t>(sizeof(CurveNode)));
    out->nodeCount = 0;
    out->figureCount = 0;
    buildOutline(points, kinds, count, mode, closeAll, out);
    return FLT_SUCCESS;
}

uint16_t figureFlags(const FigureSpan& f, uint16_t base) {
    return static_cast<uint16_t>(base | (f.curved && f.closed ? kObjClosed : 0));
}

// Figures as the children of one Compound Polygon, whose flags draw the
// whole: the vector kernel fills a path's figures together (even-odd), so
// an inner figure is a hole. Each child keeps its own flags for readers
// that pass the parent over. A figure too long for one record adds its
// fill pieces here and its outline after the group.
void writeCompound(Wpg2WriteContext* context, const Outline& o, uint16_t flags, const WrittenPrefix& placement) {
    RecordWriter& w = *context->out;
    const int64_t k = maxPolycurveNodes(w);
    int64_t children = 0;
    bool allClosed = true, split = false;
    for (int64_t i = 0; i < o.figureCount; ++i) {
        const FigureSpan& f = o.figures[i];
        const bool long_ = f.count > k && (flags & kObjFilled);
        children += long_ ? compoundChildren(w, f.count) : 1;
        split = split || long_;
        if (!f.closed) allClosed = false;
    }
    if (children > 0xFFFFFF) {
        setSaveFailure("a path of %lld figures needs more records than one Compound Polygon holds (16777215)",
                       static_cast<long long>(children));
        failRecords(w, FLT_ERR_NOT_WRITABLE);
        return;
    }
    // The fill pieces of a long figure must not be outlined: the outlines
    // then follow the group as records of their own.
    const uint16_t outline = flags & kObjOutline;
    const uint16_t groupFlags = split ? static_cast<uint16_t>(flags & ~kObjOutline) : flags;
    WrittenPrefix group = placement;
    group.flags = static_cast<uint16_t>(groupFlags | (allClosed ? kObjClosed : 0));
    putRecordHeaderCounted(w, kWpg2CompoundPolygon, static_cast<uint32_t>(children),
                           static_cast<uint32_t>(prefixBytes(group)));
    putPrefix(w, group);
    for (int64_t i = 0; i < o.figureCount && recordsOk(w); ++i) {
        const FigureSpan& f = o.figures[i];
        // A figure of one or two corners encloses nothing: outlined only
        // when it is not the last.
        const bool enclosing = f.count >= 3 || i + 1 == o.figureCount;
        WrittenPrefix child;
        child.flags = figureFlags(f, enclosing ? groupFlags : static_cast<uint16_t>(groupFlags & ~kObjFilled));
        writeFigure(context, child, o.nodes + f.first, f.count, true);
    }
    if (!split || !outline) return;
    for (int64_t i = 0; i < o.figureCount && recordsOk(w); ++i) {
        const FigureSpan& f = o.figures[i];
        WrittenPrefix alone = placement;
        alone.flags = figureFlags(f, outline);
        if (f.count > k) {
            if (f.closed) alone.flags |= kObjClosed;
            writeSplitOutline(context, alone, o.nodes + f.first, f.count);
        } else {
            writeFigure(context, alone, o.nodes + f.first, f.count, false);
        }
    }
}

bool allClosed(const Outline& o) {
    for (int64_t i = 0; i < o.figureCount; ++i)
        if (!o.figures[i].closed) return false;
    return true;
}

// Whether some figure is too long for one record.
bool anySplit(const RecordWriter& w, const Outline& o) {
    for (int64_t i = 0; i < o.figureCount; ++i)
        if (splitFigure(w, o.figures[i].count)) return true;
    return false;
}

bool anyCurved(const Outline& o) {
    for (int64_t i = 0; i < o.figureCount; ++i)
        if (o.figures[i].curved) return true;
    return false;
}

// Every figure in one record, one after the other, as the vector kernel's
// point lists always were written; figures with curves go one record each.
void writeAllFigures(Wpg2WriteContext* context, const Outline& o, uint16_t flags, const WrittenPrefix& placement) {
    if (!anyCurved(o)) {
        WrittenPrefix prefix = placement;
        prefix.flags = flags;
        writeFigure(context, prefix, o.nodes, o.nodeCount, false);
        return;
    }
    if (o.figureCount > 1 && (flags & kObjFilled)) {
        writeCompound(context, o, flags, placement);
        return;
    }
    for (int64_t i = 0; i < o.figureCount && recordsOk(*context->out); ++i) {
        WrittenPrefix prefix = placement;
        prefix.flags = figureFlags(o.figures[i], flags);
        writeFigure(context, prefix, o.nodes + o.figures[i].first, o.figures[i].count, false);
    }
}

// Whether a figure of an unfilled path goes out as a Polyline (and reads
// back as a polyline, without a brush): open, of corners, within one
// record, and not ending where it starts (a closed outline).
bool readsBackAsPolyline(const RecordWriter& w, const FigureSpan& f, const CurveNode* nodes) {
    if (f.closed || f.curved || f.count > maxPolylinePoints(w)) return false;
    const CurveNode& first = nodes[0];
    const CurveNode& last = nodes[f.count - 1];
    return !(f.count > 2 && std::trunc(first.x) == std::trunc(last.x) && std::trunc(first.y) == std::trunc(last.y));
}

// An open figure of straight segments goes out as the Polyline it reads
// back as (a Polycurve of corners would come back as that polyline, and
// be written differently the next time); one that ends on its first point
// reads back as a closed outline and goes out as one.
bool writeOpenCorners(Wpg2WriteContext* context, const FigureSpan& f, const CurveNode* nodes, uint16_t outline) {
    RecordWriter& w = *context->out;
    if (f.closed || f.curved || f.count > maxPolylinePoints(w)) return false;
    if (!readsBackAsPolyline(w, f, nodes)) {
        WrittenPrefix prefix;
        prefix.flags = static_cast<uint16_t>(outline | kObjClosed);
        writeFigure(context, prefix, nodes, f.count, false);
        return true;
    }
    putPolylineStart(w, WrittenPrefix{outline}, f.count);
    for (int64_t i = 0; i < f.count && recordsOk(w); ++i) {
        putCoord(w, nodes[i].x);
        putCoord(w, nodes[i].y);
    }
    return true;
}

// An unfilled path of open figures of corners goes out as the group of
// Polylines its figures read back from: hatch lines and Windows dashes
// written before come back as such a path, in the units they went out in,
// and go out again the same. False when the path is not such a one.
bool writeOpenFigureGroup(Wpg2WriteContext* context, const Outline& o, uint16_t outline) {
    RecordWriter& w = *context->out;
    if (o.figureCount == 0) return false;
    for (int64_t i = 0; i < o.figureCount; ++i) {
        const FigureSpan& f = o.figures[i];
        if (f.closed || f.curved || f.count > maxPolylinePoints(w)) return false;
    }
    double scale = fineScaleOf(w, o.nodeCount, [&](int64_t i) {
        VecPoint p{};
        p.x = o.nodes[i].x;
        p.y = o.nodes[i].y;
        return p;
    });
    if (scale == 0.0) scale = 1.0; // values of no finer unit: whole units, as every object
    if (o.figureCount == 1 && scale == 1.0) return false;
    WrittenPrefix piece;
    const int32_t opened =
        beginFineLineGroup(context, nullptr, o.figureCount, scale, outline, "a path of", "open figures", &piece);
    if (opened != FLT_SUCCESS) {
        failRecords(w, opened);
        return true;
    }
    for (int64_t i = 0; i < o.figureCount && recordsOk(w); ++i) {
        const FigureSpan& f = o.figures[i];
        putPolylineStart(w, piece, f.count);
        for (int64_t k = 0; k < f.count; ++k) {
            putCoord(w, o.nodes[f.first + k].x * scale);
            putCoord(w, o.nodes[f.first + k].y * scale);
        }
    }
    return true;
}

uint16_t fillFlag(const VecResolvedBrush& brush) { return brushFills(brush) ? kObjFilled : 0; }

// The hatch of the brush over the outline's figures, before the shape.
int32_t hatchOutline(Wpg2WriteContext* context, const VecBrush* brush, const Outline& o) {
    const VecResolvedBrush resolved = resolvedBrushOf(brush);
    if (resolved.fill != VEC_FILL_HATCH || o.figureCount == 0) return FLT_SUCCESS;
    constexpr int64_t kLocal = 64;
    NodeFigure local[kLocal];
    NodeFigure* figures = local;
    if (o.figureCount > kLocal) {
        if (o.figureCount > INT32_MAX / static_cast<int64_t>(sizeof(NodeFigure))) return FLT_ERR_NO_MEMORY;
        figures = static_cast<NodeFigure*>(
            FLT_ALLOC(static_cast<int32_t>(o.figureCount), static_cast<int32_t>(sizeof(NodeFigure))));
        if (!figures) return FLT_ERR_NO_MEMORY;
    }
    for (int64_t i = 0; i < o.figureCount; ++i) figures[i] = {o.nodes + o.figures[i].first, o.figures[i].count};
    const int32_t result = writeHatch(context, resolved, figures, o.figureCount);
    if (figures != local) FLT_FREE(figures);
    return result;
}

} // namespace

int32_t writePointPath(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen, const VecBrush* brush) {
    Outline o;
    const int64_t count = list->count > 0 ? list->count : 0;
    const int32_t r = prepareOutline(context, list->points, list->kinds, count, PathMode::PointList, &o);
    if (r != FLT_SUCCESS) return r;
    const int32_t hatched = hatchOutline(context, brush, o);
    if (hatched != FLT_SUCCESS) return hatched;
    const bool visible = writePenStep(context, pen, false);
    VecResolvedBrush info;
    writeBrushStep(context, brush, &info);
    const WrittenPrefix placement = gradientPlacement(info);
    nodesToLocal(placement, o.nodes, o.nodeCount);
    writeAllFigures(context, o, static_cast<uint16_t>((visible ? kObjOutline : 0) | fillFlag(info)), placement);
    return FLT_SUCCESS;
}

namespace {

// An unfilled path after its pen step: open figures of corners as the
// group of Polylines they read back from (no brush comes with them),
// closed outlines as one Compound Polygon that reads back as this path
// again. Anything else reads back as one object a figure, so each figure
// goes out as that object would: its pen step, and the white brush every
// unfilled object but a polyline carries (`brush`: the path's, or none).
void writeUnfilledPath(Wpg2WriteContext* context, const VecPath* path, const VecBrush* brush, const Outline& o,
                       uint16_t outline) {
    RecordWriter& w = *context->out;
    VecResolvedBrush info = resolvedBrushOf(brush);
    if (writeOpenFigureGroup(context, o, outline)) return;
    // A figure split in pieces reads back as objects of its own, outside
    // any group.
    if (o.figureCount >= 2 && allClosed(o) && !anySplit(w, o)) {
        writeBrushStep(context, brush, &info);
        writeCompound(context, o, outline, WrittenPrefix{});
        return;
    }
    for (int64_t i = 0; i < o.figureCount && recordsOk(w); ++i) {
        const FigureSpan& f = o.figures[i];
        if (i > 0) writePenStep(context, &path->pen, false);
        if (!readsBackAsPolyline(w, f, o.nodes + f.first) && !splitFigure(w, f.count))
            writeBrushStep(context, brush, &info);
        if (writeOpenCorners(context, f, o.nodes + f.first, outline)) continue;
        WrittenPrefix prefix;
        // A closed outline without fill, joined at its first corner, as a
        // hollow polygon goes out and reads back.
        prefix.flags = static_cast<uint16_t>(figureFlags(f, outline) | (f.closed ? kObjClosed : 0));
        writeFigure(context, prefix, o.nodes + f.first, f.count, false);
    }
}

} // namespace

int32_t writePathObject(Wpg2WriteContext* context, const VecPath* path, const VecPen* pen) {
    Outline o;
    const int64_t count = path->pointCount > 0 ? path->pointCount : 0;
    int32_t r = prepareOutline(context, path->points, path->pointKinds, count, PathMode::PathObject, &o);
    if (r != FLT_SUCCESS) return r;
    RecordWriter& w = *context->out;
    if (o.figureCount == 0) {
        // No figure at all: an empty Polyline keeps the object's place, and
        // reads back as the empty polyline that writes it again.
        const bool visible = writePenStep(context, pen, false);
        putPolylineStart(w, WrittenPrefix{visible ? kObjOutline : uint16_t{0}}, 0);
        return FLT_SUCCESS;
    }
    const int32_t hatched = hatchOutline(context, &path->brush, o);
    if (hatched != FLT_SUCCESS) return hatched;
    VecResolvedBrush info = resolvedBrushOf(&path->brush);
    if (brushFills(info) && (!allClosed(o) || (o.figureCount >= 2 && anySplit(w, o)))) {
        // A filled path with open figures paints its area as if they were
        // closed and its outline as they are; no record says "filled, this
        // figure open", so the two go out as the objects they read back as:
        // the area without an outline, then the unfilled figures. So does
        // a path of several figures of which one is split in pieces: the
        // pieces of its outline read back as objects of their own.
        r = prepareOutline(context, path->points, path->pointKinds, count, PathMode::PathObject, &o, true);
        if (r != FLT_SUCCESS) return r;
        writeBrushStep(context, &path->brush, &info);
        const WrittenPrefix placement = gradientPlacement(info);
        nodesToLocal(placement, o.nodes, o.nodeCount);
        if (o.figureCount >= 2) {
            writeCompound(context, o, kObjFilled, placement);
        } else {
            WrittenPrefix prefix = placement;
            prefix.flags = figureFlags(o.figures[0], kObjFilled);
            writeFigure(context, prefix, o.nodes, o.nodeCount, false);
        }
        if (!recordsOk(w)) return FLT_SUCCESS;
        const bool visible = writePenStep(context, pen, false);
        if (!visible) return FLT_SUCCESS;
        r = prepareOutline(context, path->points, path->pointKinds, count, PathMode::PathObject, &o);
        if (r != FLT_SUCCESS) return r;
        writeUnfilledPath(context, path, nullptr, o, kObjOutline);
        return FLT_SUCCESS;
    }
    // One figure split in fan pieces: its pen records follow the area.
    const bool fans = brushFills(info) && o.figureCount == 1 && splitFigure(w, o.figures[0].count);
    bool visible;
    if (fans) {
        visible = penDraws(pen);
        context->piecePen = visible ? pen : nullptr;
    } else {
        visible = writePenStep(context, pen, false);
    }
    const uint16_t outline = visible ? kObjOutline : 0;
    if (brushFills(info)) {
        // The brush step as for every object: a path reads back as a path,
        // a polygon or curves, whose writers compare with the last brush.
        writeBrushStep(context, &path->brush, &info);
        const WrittenPrefix placement = gradientPlacement(info);
        nodesToLocal(placement, o.nodes, o.nodeCount);
        if (o.figureCount >= 2) {
            writeCompound(context, o, static_cast<uint16_t>(outline | kObjFilled), placement);
            return FLT_SUCCESS;
        }
        WrittenPrefix prefix = placement;
        prefix.flags = figureFlags(o.figures[0], static_cast<uint16_t>(outline | kObjFilled));
        writeFigure(context, prefix, o.nodes, o.nodeCount, false);
        return FLT_SUCCESS;
    }
    writeUnfilledPath(context, path, &path->brush, o, outline);
    return FLT_SUCCESS;
}

int32_t writeTextOutlines(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen,
                          const VecPoint& position) {
    Outline o;
    const int64_t count = list->count > 0 ? list->count : 0;
    const int32_t r = prepareOutline(context, list->points, list->kinds, count, PathMode::TextOutlines, &o);
    if (r != FLT_SUCCESS) return r;
    if (o.figureCount == 0) {
        // A text without glyphs still counts in the drawing's extent at its
        // position: an undrawn one-point Polyline keeps it there.
        RecordWriter& w = *context->out;
        putPolylineStart(w, WrittenPrefix{}, 1);
        putCoord(w, position.x);
        putCoord(w, position.y);
        return FLT_SUCCESS;
    }
    // The kernel paints text by filling its glyphs in the pen's colour,
    // with no outline: the glyphs go out as one filled area of that colour.
    VecResolvedPen info;
    if (vecResolvePen(pen, &info) != FLT_SUCCESS) return FLT_ERR_INVALID_PARAMETER;
    writeSolidBrush(context, info.color, false);
    if (o.figureCount >= 2) {
        writeCompound(context, o, kObjFilled, WrittenPrefix{});
        return FLT_SUCCESS;
    }
    WrittenPrefix prefix;
    prefix.flags = figureFlags(o.figures[0], kObjFilled);
    writeFigure(context, prefix, o.nodes, o.nodeCount, false);
    return FLT_SUCCESS;
}

} // namespace wpg
