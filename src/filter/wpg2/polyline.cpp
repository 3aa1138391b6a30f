// Polyline (0x15), Polyspline (0x16) and Polycurve (0x17) records.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/wpg2/wpg2_readers.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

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

void readPoints(RecordCursor& cursor, int32_t valueBytes, VecPoint* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = readCoordinate(cursor, valueBytes);
        const int32_t y = readCoordinate(cursor, valueBytes);
        points[i].x = x;
        points[i].y = y;
    }
}

int32_t addPolygon(VectorHandle* drawing, VecPoint* points, int32_t count, const VecPen& pen,
                   const VecBrush& brush) {
    VecPolygon polygon;
    int32_t result = vecInitObject(&polygon, VEC_KIND_POLYGON);
    if (result != FLT_SUCCESS) return result;
    polygon.header.size = static_cast<int32_t>(sizeof(VecPolygon));
    polygon.header.kind = VEC_KIND_POLYGON;
    polygon.pen = pen;
    polygon.brush = brush;
    polygon.points = points;
    polygon.pointCount = count;
    polygon.closed = 1;
    return vecAddObject(drawing, 0, VEC_KIND_POLYGON, &polygon, nullptr);
}

// VecPolyline and VecPolyBezier share their fields.
template <typename Record>
int32_t addOpenFigure(VectorHandle* drawing, int32_t kind, VecPoint* points, int32_t count,
                      const VecPen& pen) {
    Record record;
    int32_t result = vecInitObject(&record, kind);
    if (result != FLT_SUCCESS) return result;
    record.header.size = static_cast<int32_t>(sizeof(Record));
    record.header.kind = kind;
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

    VecPath path;
    int32_t result = vecInitObject(&path, VEC_KIND_PATH);
    if (result == FLT_SUCCESS) {
        path.header.size = static_cast<int32_t>(sizeof(VecPath));
        path.header.kind = VEC_KIND_PATH;
        path.pen = pen;
        path.brush = brush;
        path.points = points;
        path.pointCount = count;
        path.pointKinds = kinds;
        result = vecAddObject(drawing, 0, VEC_KIND_PATH, &path, nullptr);
    }
    FLT_FREE(kinds);
    return result;
}

} // namespace

int32_t readPolyline(VectorHandle* drawing, const Wpg2RecordHeader& header,
                     const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen) {
    const bool closed = prefix.flags.bit14 != 0;
    const bool filled = prefix.flags.bit13 != 0;
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);

    const int32_t count = readCoordinate(cursor, valueBytes);
    if (!cursor.ok() || !pointsFit(cursor, count, valueBytes)) return FLT_ERR_FILE_FORMAT;
    PointArray array;
    if (!array.reserve(count)) return FLT_ERR_NO_MEMORY;
    VecPoint* points = array.get();
    readPoints(cursor, valueBytes, points, count);

    int32_t result = FLT_SUCCESS;
    if (closed || filled) {
        VecPen polygonPen = pen;
        VecBrush polygonBrush = brush;
        // A closed outline without fill still covers what lies under it.
        if (!filled) polygonBrush.color = kWhite;
        // An open filled figure is outlined in its fill colour; the record's
        // own pen then draws the open line over it.
        if (filled && !closed) polygonPen.color = brush.color;
        result = addPolygon(drawing, points, count, polygonPen, polygonBrush);
    }
    if (result == FLT_SUCCESS && !closed) {
        result = addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, count, pen);
    }
    return result;
}

int32_t readPolycurve(VectorHandle* drawing, const Wpg2RecordHeader& header,
                      const Wpg2ObjectPrefix& prefix, VecBrush brush, VecPen pen) {
    const bool filled = prefix.flags.bit13 != 0;
    const int32_t valueBytes = coordinateBytes(header);
    RecordCursor cursor = fieldsCursor(header, prefix);

    // Three points per anchor: the anchor and its two control points.
    const int32_t anchors = readCoordinate(cursor, valueBytes);
    if (!cursor.ok() || anchors < 0) return FLT_ERR_FILE_FORMAT;
    const int64_t total = 3 * static_cast<int64_t>(anchors);
    if (!pointsFit(cursor, total, valueBytes)) return FLT_ERR_FILE_FORMAT;
    const int32_t n = static_cast<int32_t>(total);
    PointArray array;
    if (!array.reserve(n)) return FLT_ERR_NO_MEMORY;
    VecPoint* points = array.get();
    readPoints(cursor, valueBytes, points, n);

    int32_t result;
    if (valueBytes == 4 && !filled) {
        // 32-bit open curves keep every point as a polyline.
        result = addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, n, pen);
    } else {
        // Runs of equal consecutive points shrink to one.
        int32_t taken = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (taken > 0 && points[i].x == points[taken - 1].x && points[i].y == points[taken - 1].y)
                continue;
            points[taken++] = points[i];
        }
        // No more points than anchors: the control points sat on their
        // anchors and the curve is straight.
        const bool straight = taken <= n / 3;
        if (filled) {
            result = straight ? addPolygon(drawing, points, taken, pen, brush)
                              : addCurvedPath(drawing, points, taken, pen, brush);
        } else {
            result = straight
                         ? addOpenFigure<VecPolyline>(drawing, VEC_KIND_POLYLINE, points, taken, pen)
                         : addOpenFigure<VecPolyBezier>(drawing, VEC_KIND_POLYBEZIER, points, taken, pen);
        }
    }
    return result;
}

} // namespace wpg
