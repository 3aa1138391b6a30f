// WPG1 shape records: Line, Polyline, Rectangle, Polygon (and Polymarker),
// Ellipse, Curved Polyline and the closed Bezier figure WordPerfect stores
// as record 0x1F.
#include <cmath>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/arc_geometry.h"
#include "filter/wpg1/wpg1_state.h"
#include "kernel/vector/world_point.h"
#include "wpg/result.h"

namespace wpg {

namespace {

VecPoint point(double x, double y) { return worldPoint(x, y); }

// Zero fill, kernel defaults, then the size and kind the kernel checks.
template <typename Record>
int32_t initObject(Record* record, int32_t kind) {
    std::memset(record, 0, sizeof(Record));
    int32_t result = vecInitObject(record, kind);
    record->header.size = static_cast<int32_t>(sizeof(Record));
    record->header.kind = kind;
    return result;
}

// A point list: a count at `countAt`, then the points. The record must be
// exactly as long as its count says. On success `*points` is an imgAlloc
// block of `*count` points (null for a count of 0).
int32_t readPointList(const Wpg1Record& record, uint32_t countAt, VecPoint** points, uint32_t* count) {
    *points = nullptr;
    *count = 0;
    RecordCursor cursor(record.data, record.length);
    cursor.skip(countAt);
    uint16_t n = cursor.u16();
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    if (cursor.remaining() != static_cast<uint64_t>(n) * 4) return FLT_ERR_FILE_FORMAT;
    if (n == 0) return FLT_SUCCESS;
    VecPoint* array = static_cast<VecPoint*>(FLT_ALLOC(n, static_cast<int32_t>(sizeof(VecPoint))));
    if (!array) return FLT_ERR_NO_MEMORY;
    for (uint32_t k = 0; k < n; ++k) {
        const int16_t x = cursor.i16();
        const int16_t y = cursor.i16();
        array[k].x = x;
        array[k].y = y;
        array[k].z = 0.0;
    }
    *points = array;
    *count = n;
    return FLT_SUCCESS;
}

// Adds the record; the kernel copies it, so the caller's arrays go at once.
template <typename Record>
int32_t addObject(Wpg1State& state, int32_t kind, Record* record) {
    return vecAddObject(state.drawing, 0, kind, record, nullptr);
}

// Polyline, Polygon/Polymarker and Curved Polyline share their framing.
template <typename Record>
int32_t buildPointShape(Wpg1State& state, const Wpg1Record& data, uint32_t countAt, int32_t kind, bool filled,
                        bool checkFree) {
    Record record;
    int32_t result = initObject(&record, kind);
    if (result != FLT_SUCCESS) return result;
    record.pen = state.pen;
    if constexpr (requires { record.brush; }) {
        if (filled) {
            record.brush = state.brush;
            record.closed = 1;
        }
    }
    VecPoint* points = nullptr;
    uint32_t count = 0;
    result = readPointList(data, countAt, &points, &count);
    if (result != FLT_SUCCESS) return result;
    // A shape without points draws nothing; the record is passed over.
    if (count == 0) return FLT_SUCCESS;
    record.points = points;
    record.pointCount = static_cast<int32_t>(count);
    result = addObject(state, kind, &record);
    FLT_FREE(points);
    record.points = nullptr;
    if (result != FLT_SUCCESS) return result;
    int32_t freed = vecFreeObject(kind, &record);
    if (checkFree && freed != FLT_SUCCESS) return freed;
    return FLT_SUCCESS;
}

// The fields after an Ellipse record's centre and radii.
struct Wpg1Arc {
    uint16_t rotation = 0;
    uint16_t start = 0;
    uint16_t end = 0;
    uint16_t flags = 0;
    // Equal angles (or a whole turn apart) draw the whole ellipse.
    bool partial() const { return (start % 360) != (end % 360); }
};

// How the ends of a partial arc are joined, from the record's flags.
constexpr uint16_t kArcToCentre = 0x0001; // a pie: both ends to the centre
constexpr uint16_t kArcChord = 0x0002; // a chord: one end to the other

// A turned or partial ellipse as a path of cubics: a pie or a chord is a
// closed, filled figure; an arc joined neither way is an open outline.
int32_t addArcPath(Wpg1State& state, double cx, double cy, double rx, double ry, const Wpg1Arc& arc) {
    constexpr double kRadians = M_PI / 180.0;
    const double from = (arc.start % 360) * kRadians;
    double to = (arc.end % 360) * kRadians;
    if (!arc.partial()) {
        to = from + 2.0 * M_PI;
    } else if (to < from) {
        to += 2.0 * M_PI;
    }
    double local[kMaxArcPoints][2];
    const int32_t arcPoints = arcToCubics(0.0, 0.0, rx, ry, from, to, local);
    const bool pie = arc.partial() && (arc.flags & kArcToCentre);
    const bool chord = arc.partial() && !pie && (arc.flags & kArcChord);
    const bool closed = !arc.partial() || pie || chord;

    VecPoint points[kMaxArcPoints + 1];
    uint8_t kinds[kMaxArcPoints + 1];
    const double turn = (arc.rotation % 360) * kRadians;
    const double c = std::cos(turn), s = std::sin(turn);
    int32_t n = 0;
    for (int32_t i = 0; i < arcPoints; ++i) {
        points[n] = point(cx + c * local[i][0] - s * local[i][1], cy + s * local[i][0] + c * local[i][1]);
        kinds[n++] = i == 0 ? VEC_PT_MOVE : VEC_PT_BEZIER;
    }
    if (pie) {
        points[n] = point(cx, cy);
        kinds[n++] = VEC_PT_CLOSE;
    } else if (closed) {
        kinds[n - 1] = VEC_PT_BEZIER_CLOSE;
    }

    VecPath path;
    int32_t result = initObject(&path, VEC_KIND_PATH);
    if (result != FLT_SUCCESS) return result;
    path.pen = state.pen;
    path.brush = state.brush;
    if (!closed) {
        // An open arc has no inside, hatched or otherwise.
        path.brush.brushType = VEC_BRUSH_TYPE_PLAIN;
        path.brush.style = VEC_BRUSH_HOLLOW;
    }
    path.points = points;
    path.pointKinds = kinds;
    path.pointCount = n;
    result = addObject(state, VEC_KIND_PATH, &path);
    path.points = nullptr;
    path.pointKinds = nullptr;
    if (result != FLT_SUCCESS) return result;
    vecFreeObject(VEC_KIND_PATH, &path);
    return FLT_SUCCESS;
}

} // namespace

int32_t handleWpg1Line(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        RecordCursor cursor(data.data, data.length);
        const int16_t x1 = cursor.i16(), y1 = cursor.i16(), x2 = cursor.i16(), y2 = cursor.i16();
        if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
        VecLine line;
        int32_t result = initObject(&line, VEC_KIND_LINE);
        if (result != FLT_SUCCESS) return result;
        line.pen = state.pen;
        line.from = point(x1, y1);
        line.to = point(x2, y2);
        result = addObject(state, VEC_KIND_LINE, &line);
        if (result != FLT_SUCCESS) return result;
        vecFreeObject(VEC_KIND_LINE, &line);
        return FLT_SUCCESS;
    });
}

int32_t handleWpg1Rectangle(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        RecordCursor cursor(data.data, data.length);
        // The corner is signed; the sizes are not.
        const int16_t x = cursor.i16(), y = cursor.i16();
        const uint16_t width = cursor.u16(), height = cursor.u16();
        if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
        VecRectangle rectangle;
        int32_t result = initObject(&rectangle, VEC_KIND_RECTANGLE);
        if (result != FLT_SUCCESS) return result;
        rectangle.pen = state.pen;
        rectangle.brush = state.brush;
        // 32-bit sums: a corner may lie beyond 65535.
        int32_t right = static_cast<int32_t>(x) + width;
        int32_t top = static_cast<int32_t>(y) + height;
        rectangle.cornerA = point(x, top);
        rectangle.cornerB = point(right, y);
        result = addObject(state, VEC_KIND_RECTANGLE, &rectangle);
        if (result != FLT_SUCCESS) return result;
        vecFreeObject(VEC_KIND_RECTANGLE, &rectangle);
        return FLT_SUCCESS;
    });
}

int32_t handleWpg1Ellipse(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        RecordCursor cursor(data.data, data.length);
        const int16_t x = cursor.i16(), y = cursor.i16();
        const uint16_t rx = cursor.u16(), ry = cursor.u16();
        if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
        // The arc's fields, when the record has them: the turn of the axes
        // and the start and end angles (degrees, counter-clockwise from +x),
        // then how the ends of a partial arc are joined.
        Wpg1Arc arc;
        if (cursor.has(8)) {
            arc.rotation = cursor.u16();
            arc.start = cursor.u16();
            arc.end = cursor.u16();
            arc.flags = cursor.u16();
        }
        if (!arc.partial() && arc.rotation % 360 == 0) {
            VecEllipse ellipse;
            initObject(&ellipse, VEC_KIND_ELLIPSE); // defaults only; the fields below are all it needs
            ellipse.pen = state.pen;
            ellipse.brush = state.brush;
            ellipse.centre = point(x, y);
            ellipse.radiusX = rx;
            ellipse.radiusY = ry;
            int32_t result = addObject(state, VEC_KIND_ELLIPSE, &ellipse);
            if (result != FLT_SUCCESS) return result;
            vecFreeObject(VEC_KIND_ELLIPSE, &ellipse);
            return FLT_SUCCESS;
        }
        return addArcPath(state, x, y, rx, ry, arc);
    });
}

int32_t handleWpg1Polyline(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        return buildPointShape<VecPolyline>(state, data, 0, VEC_KIND_POLYLINE, false, false);
    });
}

int32_t handleWpg1Polygon(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        return buildPointShape<VecPolygon>(state, data, 0, VEC_KIND_POLYGON, true, false);
    });
}

int32_t handleWpg1CurvedPolyline(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        return buildPointShape<VecPolyBezier>(state, data, 4, VEC_KIND_POLYBEZIER, false, true);
    });
}

// A start point, then control, control, end per segment; the last end point
// closes the figure.
int32_t handleWpg1ClosedBezierFigure(Wpg1State& state) {
    return withWpg1Record(state, [&](const Wpg1Record& data) {
        VecPoint* points = nullptr;
        uint32_t count = 0;
        int32_t result = readPointList(data, 0, &points, &count);
        if (result != FLT_SUCCESS) return result;
        // Without whole segments there is no figure to draw.
        if (count < 4 || (count - 1) % 3 != 0) {
            FLT_FREE(points);
            return FLT_SUCCESS;
        }
        uint8_t* kinds = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(count), 1));
        if (!kinds) {
            FLT_FREE(points);
            return FLT_ERR_NO_MEMORY;
        }
        kinds[0] = VEC_PT_MOVE;
        for (uint32_t k = 1; k < count; ++k) kinds[k] = VEC_PT_BEZIER;
        kinds[count - 1] = VEC_PT_BEZIER_CLOSE;

        VecPath path;
        result = initObject(&path, VEC_KIND_PATH);
        if (result == FLT_SUCCESS) {
            path.pen = state.pen;
            path.brush = state.brush;
            path.points = points;
            path.pointKinds = kinds;
            path.pointCount = static_cast<int32_t>(count);
            result = addObject(state, VEC_KIND_PATH, &path);
            path.points = nullptr;
            path.pointKinds = nullptr;
        }
        FLT_FREE(points);
        FLT_FREE(kinds);
        if (result != FLT_SUCCESS) return result;
        vecFreeObject(VEC_KIND_PATH, &path);
        return FLT_SUCCESS;
    });
}

} // namespace wpg
