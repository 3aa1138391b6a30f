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
            points_ = static_cast<VecPoint*>(
                FLT_ALLOC(static_cast<int32_t>(count), static_cast<int32_t>(sizeof(VecPoint))));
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

void readPoints(RecordCursor& cursor, int32_t valueBytes, const Wpg2Transform& transform, VecPoint* points,
                int32_t count) {
    for (int32_t i = 0; i < count; ++i) points[i] = readPoint(cursor, valueBytes, transform);
}

// Runs of equal consecutive points shrink to one; answers how many stay.
int32_t dropRepeats(VecPoint* points, int32_t n) {
    int32_t taken = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (taken > 0 && points[i].x == points[taken - 1].x && points[i].y == points[taken - 1].y) continue;
        points[taken++] = points[i];
    }
    return taken;
}

// The `n` points that follow in the record, once the record is known to
// hold them all.
int32_t takePoints(RecordCursor& cursor, int32_t valueBytes, const Wpg2Transform& transform, int64_t n,
                   PointArray* array, int32_t* count) {
    if (!pointsFit(cursor, n, valueBytes)) return FLT_ERR_FILE_FORMAT;
    if (!array->reserve(n)) return FLT_ERR_NO_MEMORY;
    readPoints(cursor, valueBytes, transform, array->get(), static_cast<int32_t>(n));
    *count = static_cast<int32_t>(n);
    return FLT_SUCCESS;
}

// The points of a Polyline record: count, then count pairs.
int32_t readPolylinePoints(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                           const Wpg2Transform& transform, PointArray* array, int32_t* count) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t n = readCoordinate(cursor, valueBytes);
    if (!cursor.ok()) return FLT_ERR_FILE_FORMAT;
    return takePoints(cursor, valueBytes, transform, n, array, count);
}

// The points of a Polyspline or Polycurve record: three per anchor (the
// anchor and its two control points).
int32_t readCurvePoints(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                        const Wpg2Transform& transform, PointArray* array, int32_t* count) {
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);
    const int32_t anchors = readCoordinate(cursor, valueBytes);
    if (!cursor.ok() || anchors < 0) return FLT_ERR_FILE_FORMAT;
    return takePoints(cursor, valueBytes, transform, 3 * static_cast<int64_t>(anchors), array, count);
}

// VecPolyline and VecPolyBezier share their fields.
template <typename Record>
int32_t addOpenFigure(VectorHandle* drawing, int32_t kind, VecPoint* points, int32_t count,
                      const VecPen& pen) {
    Record record;
    const int32_t result = initObjectRecord(&record, kind);
    if (result != FLT_SUCCESS) return result;
    record.pen = pen;
    record.points = points;
    record.pointCount = count;
    return vecAddObject(drawing, 0, kind, &record, nullptr);
}

// A filled curve whose control points do not all sit on their anchors: one
// figure, moved to its first point and closed by its last.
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

int32_t readPolyline(VectorHandle* drawing, const Wpg2RecordHeader& header,
                     const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen) {
    const bool closed = prefix.flags.bit14 != 0;
    const bool filled = prefix.flags.bit13 != 0;
    PointArray array;
    int32_t count = 0;
    int32_t result = readPolylinePoints(header, prefix, prefix.transform, &array, &count);
    if (result != FLT_SUCCESS) return result;
    VecPoint* points = array.get();
    const VecPen drawPen = objectPen(prefix, pen);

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
        result = addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, count, drawPen);
    }
    return result;
}

int32_t readPolycurve(VectorHandle* drawing, const Wpg2RecordHeader& header,
                      const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen) {
    const bool filled = prefix.flags.bit13 != 0;
    const bool closed = prefix.flags.bit14 != 0;
    // Filled, or closed without fill (then hollow): an area.
    const bool area = filled || closed;
    const VecBrush areaBrush = filled ? brush : hollowBrush();
    const VecPen drawPen = objectPen(prefix, pen);
    PointArray array;
    int32_t n = 0;
    int32_t result = readCurvePoints(header, prefix, prefix.transform, &array, &n);
    if (result != FLT_SUCCESS) return result;
    VecPoint* points = array.get();

    if (coordinateBytes(header) == 4 && !area) {
        // 32-bit open curves keep every point as a polyline.
        return addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, n, drawPen);
    }
    const int32_t taken = dropRepeats(points, n);
    // No more points than anchors: the control points sat on their anchors
    // and the curve is straight.
    const bool straight = taken <= n / 3;
    if (area) {
        return straight ? addPolygonObject(drawing, points, taken, drawPen, areaBrush)
                        : addCurvedPath(drawing, points, taken, drawPen, areaBrush);
    }
    return straight ? addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, taken, drawPen)
                    : addOpenFigure<VecPolyBezier>(drawing, VEC_KIND_POLYBEZIER, points, taken, drawPen);
}

int32_t readCompoundFigure(const Wpg2RecordHeader& header, const Wpg2ObjectPrefix& prefix,
                           Wpg2Compound* compound) {
    // The child's own placement first, then the parent's.
    const Wpg2Transform t = composeTransforms(compound->parent.transform, prefix.transform);
    PointArray array;
    int32_t n = 0;
    if (header.recordType == kWpg2Polyline) {
        const int32_t result = readPolylinePoints(header, prefix, t, &array, &n);
        if (result != FLT_SUCCESS) return result;
        return appendCompoundFigure(compound, array.get(), n, false);
    }
    const int32_t result = readCurvePoints(header, prefix, t, &array, &n);
    if (result != FLT_SUCCESS) return result;
    const int32_t taken = dropRepeats(array.get(), n);
    return appendCompoundFigure(compound, array.get(), taken, taken > n / 3);
}

} // namespace wpg
