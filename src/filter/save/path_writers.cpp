// Paths as Polycurve records of straight segments: point lists made by the
// vector kernel, path objects, and text outlines. Bezier groups are
// flattened into ten straight pieces each.
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

enum class PathMode { PointList, PathObject, TextOutlines };

struct Flattener {
    int16_t* out = nullptr; // x, y pairs of the current figure (or of the whole list)
    int64_t m = 0;
    // The last appended point as computed, before truncation: the start of
    // the next Bezier group.
    double lastX = 0.0, lastY = 0.0;
    int16_t sx = 0, sy = 0; // first point of the current figure, as written
    double px[4] = {}, py[4] = {};
    int fill = 0; // points collected for the pending Bezier group; 0 = none
    bool outOfRange = false;
};

void append(Flattener& f, double x, double y) {
    int16_t ix, iy;
    if (!toCoord16(x, &ix) || !toCoord16(y, &iy)) {
        f.outOfRange = true;
        return;
    }
    f.out[2 * f.m] = ix;
    f.out[2 * f.m + 1] = iy;
    ++f.m;
    f.lastX = x;
    f.lastY = y;
}

void appendStart(Flattener& f) { append(f, f.sx, f.sy); }

void startFigure(Flattener& f, const VecPoint& p) {
    f.fill = 0;
    append(f, p.x, p.y);
    if (f.m > 0) {
        f.sx = f.out[2 * (f.m - 1)];
        f.sy = f.out[2 * (f.m - 1) + 1];
    }
}

void flattenGroup(Flattener& f) {
    const double* px = f.px;
    const double* py = f.py;
    // Repeated addition, as the format's other writers step t: 11 points
    // from t = 0 to just under 1.
    for (double t = 0.0; t <= 1.0; t += 0.1) {
        const double u = 1.0 - t;
        const double x = u * u * u * px[0] + 3 * u * u * t * px[1] + 3 * u * t * t * px[2] + t * t * t * px[3];
        const double y = u * u * u * py[0] + 3 * u * u * t * py[1] + 3 * u * t * t * py[2] + t * t * t * py[3];
        append(f, x, y);
    }
}

struct PathWriter {
    Wpg2WriteContext* context;
    PathMode mode;
    bool pen;
    VecResolvedBrush brush;
    Flattener f;
    bool started = false;
    bool compound = false; // figures are the children of a Compound Polygon

    uint16_t outline() const { return pen ? kFlagsOutline : 0; }

    uint16_t lastFlags() const {
        if (mode == PathMode::TextOutlines) return outline();
        return static_cast<uint16_t>(outline() | (brushFills(brush) ? kFlagsFilled : 0));
    }

    void writeFigure(uint16_t flags) {
        writeStraightPolycurve(context, flags, f.out, f.m);
        f.m = 0;
    }

    // A figure that a later one follows.
    void endFigure() {
        uint16_t flags = outline();
        if (mode == PathMode::PathObject && f.m >= 3 && brushFills(brush)) {
            // Between the children of a compound no other record may come;
            // its brush colours went out just before it.
            if (!compound) {
                VecResolvedBrush again;
                writeBrushStep(context, pathBrush, &again);
            }
            flags = static_cast<uint16_t>(flags | kFlagsFilled);
        }
        writeFigure(flags);
    }

    const VecBrush* pathBrush = nullptr;
};

int32_t preparePath(PathWriter& pw, const VecPoint* points, const uint8_t* kinds, int64_t count) {
    if (count < 0) count = 0;
    if (count > 0 && (!points || !kinds)) return FLT_ERR_INVALID_PARAMETER;
    // Each input point yields at most four output points: a Bezier group of
    // three gives 11, plus the closing point.
    pw.f.out = static_cast<int16_t*>(contextScratch(pw.context, (4 * count + 4) * 4));
    if (!pw.f.out) return FLT_ERR_NO_MEMORY;
    return FLT_SUCCESS;
}

int32_t runPath(PathWriter& pw, const VecPoint* points, const uint8_t* kinds, int64_t count) {
    Flattener& f = pw.f;
    const bool figures = pw.mode != PathMode::PointList;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t k = kinds[i];
        const VecPoint& p = points[i];
        const bool bezier = k == VEC_PT_BEZIER || k == VEC_PT_BEZIER_CLOSE;
        // A path that opens with a Bezier point has no point to curve from:
        // its figure starts at that point.
        const bool opensFigure = figures ? !pw.started : f.m == 0;
        if (opensFigure && (k == VEC_PT_MOVE || bezier)) {
            pw.started = true;
            startFigure(f, p);
            continue;
        }
        if (figures && !pw.started) continue; // before the first figure
        switch (k) {
        case VEC_PT_MOVE:
            if (figures) {
                pw.endFigure();
                if (!recordsOk(*pw.context->out)) return pw.context->out->result;
            }
            startFigure(f, p);
            break;
        case VEC_PT_CLOSE:
        case VEC_PT_CLOSE_ALT:
            f.fill = 0; // a Bezier group cut short is dropped
            append(f, p.x, p.y);
            appendStart(f);
            break;
        case VEC_PT_BEZIER:
        case VEC_PT_BEZIER_CLOSE:
            if (f.fill == 0) {
                f.px[0] = f.lastX;
                f.py[0] = f.lastY;
                f.fill = 1;
            }
            f.px[f.fill] = p.x;
            f.py[f.fill] = p.y;
            if (++f.fill == 4) {
                flattenGroup(f);
                f.fill = 0;
                if (k == VEC_PT_BEZIER_CLOSE && figures) appendStart(f);
            }
            break;
        default:
            f.fill = 0;
            append(f, p.x, p.y);
            break;
        }
        if (f.outOfRange) return FLT_ERR_FILE_FORMAT;
    }
    if (f.outOfRange) return FLT_ERR_FILE_FORMAT;
    pw.writeFigure(pw.lastFlags());
    return FLT_SUCCESS;
}

// The figures runPath writes for a path object (one record each), and
// whether every one of them ends closed.
struct FigureCount {
    int64_t figures = 1;
    bool allClosed = true;
};

FigureCount countFigures(const uint8_t* kinds, int64_t count) {
    FigureCount c;
    bool started = false;
    uint8_t last = VEC_PT_MOVE;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t k = kinds[i];
        if (!started) {
            if (k == VEC_PT_MOVE || k == VEC_PT_BEZIER || k == VEC_PT_BEZIER_CLOSE) {
                started = true;
                last = k;
            }
            continue;
        }
        if (k == VEC_PT_MOVE) {
            ++c.figures;
            if (last != VEC_PT_CLOSE && last != VEC_PT_CLOSE_ALT && last != VEC_PT_BEZIER_CLOSE) c.allClosed = false;
        }
        last = k;
    }
    if (last != VEC_PT_CLOSE && last != VEC_PT_CLOSE_ALT && last != VEC_PT_BEZIER_CLOSE) c.allClosed = false;
    return c;
}

} // namespace

int32_t writePointPath(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen,
                       const VecBrush* brush) {
    PathWriter pw{context, PathMode::PointList, false, {}, {}};
    const int64_t count = list->count > 0 ? list->count : 0;
    int32_t r = preparePath(pw, list->points, list->kinds, count);
    if (r != FLT_SUCCESS) return r;
    pw.pen = writePenStep(context, pen, false);
    writeBrushStep(context, brush, &pw.brush);
    return runPath(pw, list->points, list->kinds, count);
}

int32_t writePathObject(Wpg2WriteContext* context, const VecPath* path) {
    PathWriter pw{context, PathMode::PathObject, false, {}, {}};
    pw.pathBrush = &path->brush;
    const int64_t count = path->pointCount > 0 ? path->pointCount : 0;
    int32_t r = preparePath(pw, path->points, path->pointKinds, count);
    if (r != FLT_SUCCESS) return r;
    pw.pen = writePenStep(context, &path->pen, false);
    pw.brush = resolvedBrushOf(&path->brush);
    if (brushFills(pw.brush)) {
        writeBrushColors(context, pw.brush.color);
        context->lastBrushColor = pw.brush.color;
        // The vector kernel fills a path's figures together (even-odd), so
        // an inner figure is a hole. Filled one by one they would cover
        // their holes: several figures go out as the children of one
        // Compound Polygon, whose flags draw the whole. Each child keeps
        // its own flags for readers that pass the parent over.
        const FigureCount c = countFigures(path->pointKinds, count);
        if (c.figures >= 2 && c.figures <= 0xFFFFFF) {
            pw.compound = true;
            RecordWriter& w = *context->out;
            putRecordHeaderCounted(w, 0x04, kWpg2CompoundPolygon, static_cast<uint32_t>(c.figures), 2);
            putU16(w, static_cast<uint16_t>(pw.outline() | kFlagsFilled | (c.allClosed ? kFlagsClosed : 0)));
        }
    }
    return runPath(pw, path->points, path->pointKinds, count);
}

int32_t writeTextOutlines(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen) {
    PathWriter pw{context, PathMode::TextOutlines, false, {}, {}};
    const int64_t count = list->count > 0 ? list->count : 0;
    int32_t r = preparePath(pw, list->points, list->kinds, count);
    if (r != FLT_SUCCESS) return r;
    pw.pen = writePenStep(context, pen, true);
    return runPath(pw, list->points, list->kinds, count);
}

} // namespace wpg
