// Windows dash styles as geometry. WPG2's Pen Styles are fixed lengths that
// do not follow the stroke width the way Windows dashes do (4, 1 and 2
// units of the pen's width, of the drawing's layout unit at least), so such
// an outline goes out as its dashes: open Polylines of a solid pen of the
// same colour, width and join, with butt caps, where the painter lays them
// at every size (vecWorldDashes under the drawing's VecLineLayout).
#include <algorithm>
#include <cmath>

#include "filter/save/save_internal.h"

namespace wpg {

namespace {

// A Bezier segment is flattened into one piece per layout unit of its
// control polygon, within these bounds.
constexpr int32_t kMinCurvePieces = 8;
constexpr int32_t kMaxCurvePieces = 512;

struct Point {
    double x, y;
};

struct DashWalk {
    Wpg2WriteContext* context = nullptr;
    const double* pattern = nullptr;
    int32_t patternCount = 0;
    bool write = false;
    int64_t records = 0;
    // The units of the written dashes, and the prefix of a Polyline (the
    // placement that takes them back, for a lone one).
    FineLineUnits units;
    WrittenPrefix prefix;

    // One open Polyline through the figure's points from distance a to b
    // (b may run past the end of a closed figure, into its start).
    void emit(const Point* p, const double* at, int64_t n, bool closed, double a, double b) {
        const double total = at[n - 1];
        RecordWriter& w = *context->out;
        const int64_t limit = maxPolylinePoints(w);
        // Points: the start, the vertices strictly inside, the end; a dash
        // longer than one record goes on in the next, from the same point.
        int64_t count = 0;
        auto pointAt = [&](double d, Point* out) {
            double wrapped = d;
            if (closed && wrapped > total) wrapped -= total;
            int64_t lo = 0, hi = n - 1;
            while (hi - lo > 1) {
                const int64_t mid = (lo + hi) / 2;
                if (at[mid] <= wrapped) lo = mid;
                else hi = mid;
            }
            const double span = at[hi] - at[lo];
            const double t = span > 0.0 ? (wrapped - at[lo]) / span : 0.0;
            out->x = p[lo].x + t * (p[hi].x - p[lo].x);
            out->y = p[lo].y + t * (p[hi].y - p[lo].y);
        };
        // Vertices inside (a, b), in order, wrapping once for a closed one.
        const int64_t first = std::upper_bound(at, at + n, a) - at;
        auto forInside = [&](auto&& f) {
            for (int64_t i = first; i < n && at[i] < b; ++i) f(p[i]);
            if (closed && b > total)
                for (int64_t i = 1; i < n && at[i] + total < b; ++i) f(p[i]);
        };
        int64_t inside = 0;
        forInside([&](const Point&) { ++inside; });
        const int64_t points = inside + 2;
        const int64_t pieces = points <= limit ? 1 : 1 + (points - 2) / (limit - 1);
        Point start, end;
        pointAt(a, &start);
        pointAt(b, &end);
        if (!write) {
            records += pieces;
            auto note = [&](const Point& q) {
                units.note(q.x);
                units.note(q.y);
            };
            note(start);
            forInside(note);
            note(end);
            return;
        }
        auto header = [&](int64_t m) { putPolylineStart(w, prefix, m); };
        int64_t left = points;
        int64_t inRecord = left < limit ? left : limit;
        header(inRecord);
        auto put = [&](const Point& q) {
            putCoord(w, units.written(q.x));
            putCoord(w, units.written(q.y));
            ++count;
            --left;
            if (count == inRecord && left > 0) {
                ++left; // the next record starts at this point
                inRecord = left < limit ? left : limit;
                header(inRecord);
                count = 1;
                putCoord(w, units.written(q.x));
                putCoord(w, units.written(q.y));
                --left;
            }
        };
        put(start);
        forInside(put);
        put(end);
    }

    // A Polyline of no length at (x, y): it paints nothing with butt caps,
    // but holds the pen's reach in the extent the reader grows from its
    // objects, where the gaps would leave it short of the outline's.
    void mark(double x, double y) {
        if (!write) {
            ++records;
            units.note(x);
            units.note(y);
            return;
        }
        RecordWriter& w = *context->out;
        putPolylineStart(w, prefix, 2);
        for (int k = 0; k < 2; ++k) {
            putCoord(w, units.written(x));
            putCoord(w, units.written(y));
        }
    }

    // The dashes of one figure, the pattern starting again at its start as
    // the painter's does; on a closed figure a dash that runs to its end
    // goes on into the first one, so the corner there stays a join.
    void figure(const Point* p, const double* at, int64_t n, bool closed) {
        if (n < 2) return;
        const double total = at[n - 1];
        if (!(total > 0.0)) return;
        double d = 0.0, firstEnd = -1.0;
        int32_t i = 0;
        while (d < total) {
            const double e = d + pattern[i];
            if (i % 2 == 0) {
                const double b = e < total ? e : total;
                if (firstEnd < 0.0) {
                    firstEnd = b;
                    // Left for the last dash of a closed figure to join.
                    if (!(closed && b < total)) emit(p, at, n, false, d, b);
                } else if (closed && e >= total && firstEnd < total) {
                    emit(p, at, n, true, d, total + firstEnd);
                    firstEnd = -2.0;
                } else {
                    emit(p, at, n, false, d, b);
                }
            }
            d = e;
            i = (i + 1) % patternCount;
        }
        // The first dash, when no last dash took it over.
        if (closed && firstEnd >= 0.0 && firstEnd < total) emit(p, at, n, false, 0.0, firstEnd);
    }
};

void cubicPoints(Point* out, int32_t pieces, const VecPoint& a, const VecPoint& c1, const VecPoint& c2,
                 const VecPoint& b) {
    for (int32_t k = 1; k <= pieces; ++k) {
        const double t = static_cast<double>(k) / pieces, u = 1.0 - t;
        out[k - 1].x = u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * b.x;
        out[k - 1].y = u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * b.y;
    }
}

int32_t curvePieces(double unit, const VecPoint& a, const VecPoint& c1, const VecPoint& c2, const VecPoint& b) {
    const double length =
        std::hypot(c1.x - a.x, c1.y - a.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) + std::hypot(b.x - c2.x, b.y - c2.y);
    const double pieces = std::ceil(length / unit);
    if (!(pieces > kMinCurvePieces)) return kMinCurvePieces;
    return pieces < kMaxCurvePieces ? static_cast<int32_t>(pieces) : kMaxCurvePieces;
}

} // namespace

bool windowsDashed(const VecPen* pen) {
    VecResolvedPen resolved;
    if (!pen || vecResolvePen(pen, &resolved) != FLT_SUCCESS) return false;
    return resolved.visible && resolved.dashCount > 0 && resolved.dashUnit == VEC_DASH_STROKE_UNITS;
}

int32_t writeDashes(Wpg2WriteContext* context, const VecPen* pen, const VecPointList* list) {
    VecResolvedPen resolved;
    if (vecResolvePen(pen, &resolved) != FLT_SUCCESS || list->count <= 0 || !list->points || !list->kinds)
        return FLT_SUCCESS;
    const VecLineLayout& layout = context->lineLayout;
    double pattern[VEC_PEN_MAX_DASHES];
    const int32_t dashCount = vecWorldDashes(&resolved, &layout, pattern);
    double period = 0.0;
    for (int32_t i = 0; i < dashCount; ++i) period += pattern[i];
    // A drawing without extent has no unit to lay dashes in, and draws
    // nothing.
    if (!(period > 0.0) || !std::isfinite(period) || !(layout.dashMinUnit > 0.0)) return FLT_SUCCESS;

    // Room for the flattened outline: every point may be a curve's end.
    const VecPoint* v = list->points;
    const uint8_t* kinds = list->kinds;
    const int64_t count = list->count;
    int64_t room = 1;
    for (int64_t i = 0; i < count; ++i) {
        if (kinds[i] == VEC_PT_BEZIER || kinds[i] == VEC_PT_BEZIER_CLOSE) room += kMaxCurvePieces / 3 + 1;
        else room += 2;
    }
    auto* block = static_cast<uint8_t*>(contextScratch(context, room * static_cast<int64_t>(sizeof(Point) + 8)));
    if (!block) return FLT_ERR_NO_MEMORY;
    auto* points = reinterpret_cast<Point*>(block);
    auto* at = reinterpret_cast<double*>(block + room * sizeof(Point));

    double reach = 0.0;
    for (int64_t j = 0; j < count; ++j) reach = std::fmax(reach, std::fmax(std::fabs(v[j].x), std::fabs(v[j].y)));
    DashWalk walk;
    walk.units = fineLineUnits(*context->out, reach);
    walk.context = context;
    walk.pattern = pattern;
    walk.patternCount = dashCount;
    for (int pass = 0; pass < 2; ++pass) {
        walk.write = pass == 1;
        int64_t i = 0;
        while (i < count) {
            // One figure from its move point.
            int64_t n = 0;
            points[n++] = Point{v[i].x, v[i].y};
            const VecPoint* last = &v[i];
            bool closed = false;
            ++i;
            while (i < count && kinds[i] != VEC_PT_MOVE && !closed) {
                const uint8_t k = kinds[i];
                if (k == VEC_PT_BEZIER && i + 2 < count) {
                    const int32_t pieces = curvePieces(layout.dashMinUnit, *last, v[i], v[i + 1], v[i + 2]);
                    cubicPoints(points + n, pieces, *last, v[i], v[i + 1], v[i + 2]);
                    n += pieces;
                    closed = kinds[i + 2] == VEC_PT_BEZIER_CLOSE;
                    last = &v[i + 2];
                    i += 3;
                } else {
                    points[n++] = Point{v[i].x, v[i].y};
                    closed = k == VEC_PT_CLOSE || k == VEC_PT_CLOSE_ALT || k == VEC_PT_BEZIER_CLOSE;
                    last = &v[i];
                    ++i;
                }
            }
            if (closed) points[n++] = points[0];
            at[0] = 0.0;
            for (int64_t j = 1; j < n; ++j)
                at[j] = at[j - 1] + std::hypot(points[j].x - points[j - 1].x, points[j].y - points[j - 1].y);
            walk.figure(points, at, n, closed);
        }
        double x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
        for (int64_t j = 1; j < count; ++j) {
            x0 = std::fmin(x0, v[j].x);
            y0 = std::fmin(y0, v[j].y);
            x1 = std::fmax(x1, v[j].x);
            y1 = std::fmax(y1, v[j].y);
        }
        walk.mark(x0, y0);
        walk.mark(x1, y1);
        if (pass == 1) break;
        if (walk.records == 0) return FLT_SUCCESS;
        VecPen solid = *pen;
        solid.style = VEC_PEN_SOLID;
        solid.dashCount = 0;
        solid.cap = VEC_CAP_BUTT;
        const int32_t opened = beginFineLineGroup(context, &solid, walk.records, walk.units.scale(), kObjOutline,
                                                  "an outline of", "dashes", &walk.prefix);
        if (opened != FLT_SUCCESS) return opened;
    }
    return FLT_SUCCESS;
}

} // namespace wpg
