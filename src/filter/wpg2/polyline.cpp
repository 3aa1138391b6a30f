// Polyline (0x15), Polyspline (0x16) and Polycurve (0x17) records.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// A count of points of two values each must fit the rest of the record;
// checked before anything is allocated for it.
bool pointsFit(const RecordCursor& cursor, int64_t points, int32_t valueBytes) {
    return points >= 0 && cursor.has(static_cast<uint64_t>(points) * 2u * static_cast<uint64_t>(valueBytes));
}

// The points of one record. Most records hold a few dozen points; those
// stay on the stack, and only longer lists take a block (the kernel copies
// the points either way).
class PointArray {
public:
    // False when the block cannot be had.
    bool reserve(int64_t count) {
        if (count < 0 || count > INT32_MAX / static_cast<int64_t>(sizeof(VecPoint))) return false;
        const int32_t bytes = static_cast<int32_t>(count * static_cast<int64_t>(sizeof(VecPoint)));
        if (count <= kLocalPoints) {
            points_ = local_;
        } else {
            points_ =
                static_cast<VecPoint*>(FLT_ALLOC(static_cast<int32_t>(count), static_cast<int32_t>(sizeof(VecPoint))));
            if (!points_) return false;
            block_ = points_;
        }
        imgFillMemory(points_, 0, bytes);
        return true;
    }
    ~PointArray() { FLT_FREE(block_); }
    VecPoint* get() const { return points_; }

private:
    static constexpr int64_t kLocalPoints = 64;
    VecPoint local_[kLocalPoints];
    VecPoint* points_ = nullptr;
    VecPoint* block_ = nullptr;
};

// Reads `count` points in the object's own coordinates.
void readLocalPoints(RecordCursor& cursor, int32_t valueBytes, VecPoint* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = readCoordinate(cursor, valueBytes);
        const int32_t y = readCoordinate(cursor, valueBytes);
        points[i] = makePoint(x, y);
    }
}

// Maps the points through the transform; `box` gets them as they were.
void placePoints(VecPoint* points, int32_t count, const Wpg2Transform& transform, LocalBox* box) {
    for (int32_t i = 0; i < count; ++i) {
        box->add(points[i].x, points[i].y);
        points[i] = mappedPoint(transform, points[i].x, points[i].y);
    }
}

// The `n` points that follow in the record, once the record is known to
// hold them all, placed by the transform.
int32_t takePoints(RecordCursor& cursor, int32_t valueBytes, const Wpg2Transform& transform, int64_t n,
                   PointArray* array, int32_t* count, LocalBox* box) {
    if (!pointsFit(cursor, n, valueBytes)) return FLT_ERR_FILE_FORMAT;
    if (!array->reserve(n)) return FLT_ERR_NO_MEMORY;
    readLocalPoints(cursor, valueBytes, array->get(), static_cast<int32_t>(n));
    placePoints(array->get(), static_cast<int32_t>(n), transform, box);
    *count = static_cast<int32_t>(n);
    return FLT_SUCCESS;
}

// The points of a Polyline record: count, then count pairs.
int32_t readPolylinePoints(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                           const Wpg2Transform& transform, PointArray* array, int32_t* count, LocalBox* box) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t n = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    return takePoints(cursor, valueBytes, transform, n, array, count, box);
}

// The nodes of a Polyspline or Polycurve record: a count, then three points
// per node (incoming control, anchor, outgoing control).
int32_t readCurveNodes(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, const Wpg2Transform& transform,
                       PointArray* array, int32_t* nodes, LocalBox* box) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t anchors = readCoordinate(cursor, valueBytes);
    if (!cursor.ok() || anchors < 0) return FLT_ERR_FILE_FORMAT;
    int32_t points = 0;
    const int32_t result =
        takePoints(cursor, valueBytes, transform, 3 * static_cast<int64_t>(anchors), array, &points, box);
    *nodes = points / 3;
    return result;
}

bool samePoint(const VecPoint& a, const VecPoint& b) { return a.x == b.x && a.y == b.y; }

// A figure made of curve nodes: anchor 0, then one cubic per later node
// (outgoing control of the node before, incoming control of this one, its
// anchor), and when closed one more back to anchor 0. A corner node repeats
// its anchor as its control points and is still one node, so nothing is
// dropped before the nodes are grouped. When every segment is straight the
// figure is only its anchors.
struct CurveFigure {
    PointArray array;
    int32_t count = 0;
    bool straight = true;
};

int32_t buildCurveFigure(const VecPoint* nodes, int32_t n, bool closed, CurveFigure* figure) {
    auto in = [&](int32_t i) { return nodes[3 * i]; };
    auto anchor = [&](int32_t i) { return nodes[3 * i + 1]; };
    auto out = [&](int32_t i) { return nodes[3 * i + 2]; };
    const int32_t segments = n > 0 ? (n - 1) + (closed ? 1 : 0) : 0;
    for (int32_t i = 0; i < n; ++i) {
        // Controls that no segment uses do not make the figure curved.
        const bool inUsed = i > 0 || closed;
        const bool outUsed = i + 1 < n || closed;
        if ((inUsed && !samePoint(in(i), anchor(i))) || (outUsed && !samePoint(out(i), anchor(i))))
            figure->straight = false;
    }
    if (figure->straight) {
        if (!figure->array.reserve(n)) return FLT_ERR_NO_MEMORY;
        for (int32_t i = 0; i < n; ++i) figure->array.get()[i] = anchor(i);
        figure->count = n;
        return FLT_SUCCESS;
    }
    const int64_t count = 1 + 3 * static_cast<int64_t>(segments);
    if (!figure->array.reserve(count)) return FLT_ERR_NO_MEMORY;
    VecPoint* p = figure->array.get();
    int32_t k = 0;
    p[k++] = anchor(0);
    for (int32_t i = 1; i <= segments; ++i) {
        const int32_t to = i < n ? i : 0;
        p[k++] = out(i - 1);
        p[k++] = in(to);
        p[k++] = anchor(to);
    }
    figure->count = k;
    return FLT_SUCCESS;
}
// A polyline or polybezier: an outline without a brush.
int32_t addOpenFigure(VectorHandle* drawing, int32_t kind, VecPoint* points, int32_t count, const VecPen& pen) {
    return addPointObject(drawing, kind, points, nullptr, count, pen, nullptr);
}

// A filled curve: one figure, moved to its first point and closed by its
// last (a closed curve's last cubic already ends on its first point).
int32_t addCurvedPath(VectorHandle* drawing, VecPoint* points, int32_t count, const VecPen& pen,
                      const VecBrush& brush) {
    auto* kinds = static_cast<uint8_t*>(FLT_ALLOC(count, 1));
    if (!kinds) return FLT_ERR_NO_MEMORY;
    for (int32_t i = 0; i < count; ++i) kinds[i] = VEC_PT_BEZIER;
    kinds[0] = VEC_PT_MOVE;
    kinds[count - 1] = VEC_PT_BEZIER_CLOSE;

    const int32_t result = addPathObject(drawing, points, kinds, count, pen, brush);
    FLT_FREE(kinds);
    return result;
}

} // namespace

int32_t readPolyline(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                     VecBrush brush, VecPen pen) {
    PointArray array;
    int32_t count = 0;
    LocalBox box;
    int32_t result = readPolylinePoints(header, prefix, prefix.transform, &array, &count, &box);
    if (result != FLT_SUCCESS) return result;
    VecPoint* points = array.get();
    const bool filled = prefix.flags.bit13 != 0;
    // An open outline that ends where it began is joined there like a
    // closed one, not capped twice.
    const bool endsAtStart = count > 2 && samePoint(points[0], points[count - 1]);
    const bool closed = prefix.flags.bit14 != 0 || endsAtStart;
    const VecPen drawPen = objectPen(prefix, pen);
    brush = placedBrush(brush, box, prefix.transform);

    if (closed || filled) {
        VecPen polygonPen = drawPen;
        // A closed outline without fill leaves what lies under it visible.
        const VecBrush polygonBrush = filled ? brush : hollowBrush();
        // An open filled figure is outlined in its fill colour; the record's
        // own pen then draws the open line over it.
        if (filled && !closed) polygonPen.color = brush.color;
        result = addPolygonObject(drawing, points, count, polygonPen, polygonBrush);
    }
    if (result == FLT_SUCCESS && !closed) {
        result = addOpenFigure(drawing, VEC_KIND_POLYLINE, points, count, drawPen);
    }
    return result;
}

int32_t readPolycurve(VectorHandle* drawing, const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                      VecBrush brush, VecPen pen) {
    const bool filled = prefix.flags.bit13 != 0;
    const bool closed = prefix.flags.bit14 != 0;
    const VecPen drawPen = objectPen(prefix, pen);
    PointArray nodes;
    int32_t n = 0;
    LocalBox box;
    int32_t result = readCurveNodes(header, prefix, prefix.transform, &nodes, &n, &box);
    if (result != FLT_SUCCESS) return result;
    CurveFigure figure;
    result = buildCurveFigure(nodes.get(), n, closed, &figure);
    if (result != FLT_SUCCESS) return result;
    VecPoint* points = figure.array.get();
    const int32_t count = figure.count;
    brush = placedBrush(brush, box, prefix.transform);

    if (!filled && !closed) {
        return figure.straight ? addOpenFigure(drawing, VEC_KIND_POLYLINE, points, count, drawPen)
                               : addOpenFigure(drawing, VEC_KIND_POLYBEZIER, points, count, drawPen);
    }
    // Filled, or closed without fill (then hollow): an area.
    const VecBrush areaBrush = filled ? brush : hollowBrush();
    return figure.straight ? addPolygonObject(drawing, points, count, drawPen, areaBrush)
                           : addCurvedPath(drawing, points, count, drawPen, areaBrush);
}

int32_t readCompoundFigure(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix, Wpg2Compound* compound) {
    // The child's own placement gives the parent's coordinates (where the
    // gradient box is taken), then the parent's places the whole.
    const Wpg2Transform& outer = compound->parent.transform;
    LocalBox ignored;
    PointArray array;
    int32_t n = 0;
    if (header.recordType == kWpg2Polyline) {
        const int32_t result = readPolylinePoints(header, prefix, prefix.transform, &array, &n, &ignored);
        if (result != FLT_SUCCESS) return result;
        placePoints(array.get(), n, outer, &compound->box);
        return appendCompoundFigure(compound, array.get(), n, false);
    }
    int32_t result = readCurveNodes(header, prefix, prefix.transform, &array, &n, &ignored);
    if (result != FLT_SUCCESS) return result;
    placePoints(array.get(), 3 * n, outer, &compound->box);
    const bool closed = prefix.flags.bit14 != 0 || compound->parent.flags.bit14 != 0;
    CurveFigure figure;
    result = buildCurveFigure(array.get(), n, closed, &figure);
    if (result != FLT_SUCCESS) return result;
    return appendCompoundFigure(compound, figure.array.get(), figure.count, !figure.straight);
}

} // namespace wpg
