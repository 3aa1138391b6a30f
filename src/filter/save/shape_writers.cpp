// Lines and polylines as Polyline records, rectangles and polygons as
// Polycurve records of straight segments.
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

constexpr uint8_t kObjectClass = 0x04;

void putAnchor(RecordWriter& w, int16_t x, int16_t y) {
    const uint8_t lx = static_cast<uint8_t>(x), hx = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
    const uint8_t ly = static_cast<uint8_t>(y), hy = static_cast<uint8_t>(static_cast<uint16_t>(y) >> 8);
    // The anchor and its two control points coincide: a straight segment.
    const uint8_t bytes[12] = {lx, hx, ly, hy, lx, hx, ly, hy, lx, hx, ly, hy};
    putBytes(w, bytes, 12);
}

void putPolycurveRecord(RecordWriter& w, uint16_t flags, const int16_t* xy, int32_t count) {
    putRecordHeader(w, kObjectClass, kWpg2Polycurve, 0, static_cast<uint32_t>(12 * count + 4));
    putU16(w, flags);
    putU16(w, static_cast<uint16_t>(count));
    for (int32_t i = 0; i < count; ++i) putAnchor(w, xy[2 * i], xy[2 * i + 1]);
}

uint16_t outlineFlag(bool penVisible) { return penVisible ? kFlagsOutline : 0; }

} // namespace

void writeStraightPolycurve(Wpg2WriteContext* context, uint16_t flags, const int16_t* xy, int64_t count) {
    RecordWriter& w = *context->out;
    if (count <= kMaxPolycurveAnchors) {
        putPolycurveRecord(w, flags, xy, static_cast<int32_t>(count));
        return;
    }
    // Consecutive pieces sharing their end points draw the same open
    // outline; a fill or a closing segment would not survive the split.
    if (flags & (kFlagsFilled | kFlagsClosed)) {
        failRecords(w, FLT_ERR_FILE_FORMAT);
        return;
    }
    int64_t start = 0;
    for (;;) {
        const int64_t n = count - start < kMaxPolycurveAnchors ? count - start : kMaxPolycurveAnchors;
        putPolycurveRecord(w, flags, xy + 2 * start, static_cast<int32_t>(n));
        if (start + n >= count || !recordsOk(w)) return;
        start += n - 1;
    }
}

int32_t writeLine(Wpg2WriteContext* context, const VecLine* line) {
    const bool pen = writePenStep(context, &line->pen, false);
    RecordWriter& w = *context->out;
    putRecordHeader(w, kObjectClass, kWpg2Polyline, 0, 12);
    putU16(w, outlineFlag(pen));
    putU16(w, 2);
    putCoord(w, line->from.x);
    putCoord(w, line->from.y);
    putCoord(w, line->to.x);
    putCoord(w, line->to.y);
    return FLT_SUCCESS;
}

int32_t writePolyline(Wpg2WriteContext* context, const VecPolyline* polyline) {
    const bool pen = writePenStep(context, &polyline->pen, false);
    RecordWriter& w = *context->out;
    const int64_t count = polyline->points && polyline->pointCount > 0 ? polyline->pointCount : 0;
    const uint16_t flags = outlineFlag(pen);
    int64_t start = 0;
    for (;;) {
        const int64_t n = count - start < kMaxPolylinePoints ? count - start : kMaxPolylinePoints;
        putRecordHeader(w, kObjectClass, kWpg2Polyline, 0, static_cast<uint32_t>(4 * n + 4));
        putU16(w, flags);
        putU16(w, static_cast<uint16_t>(n));
        for (int64_t i = start; i < start + n && recordsOk(w); ++i) {
            putCoord(w, polyline->points[i].x);
            putCoord(w, polyline->points[i].y);
        }
        if (start + n >= count || !recordsOk(w)) break;
        start += n - 1; // the next piece starts where this one ends
    }
    return FLT_SUCCESS;
}

int32_t writeRectangle(Wpg2WriteContext* context, const VecRectangle* rectangle) {
    const bool pen = writePenStep(context, &rectangle->pen, false);
    VecResolvedBrush brush;
    writeBrushStep(context, &rectangle->brush, &brush);
    int16_t ax, ay, bx, by;
    if (!toCoord16(rectangle->cornerA.x, &ax) || !toCoord16(rectangle->cornerA.y, &ay) ||
        !toCoord16(rectangle->cornerB.x, &bx) || !toCoord16(rectangle->cornerB.y, &by))
        return FLT_ERR_FILE_FORMAT;
    const int16_t xy[10] = {ax, ay, bx, ay, bx, by, ax, by, ax, ay};
    const uint16_t flags =
        static_cast<uint16_t>(outlineFlag(pen) | (brushFills(brush) ? kFlagsFilled : 0));
    writeStraightPolycurve(context, flags, xy, 5);
    return FLT_SUCCESS;
}

int32_t writePolygon(Wpg2WriteContext* context, const VecPolygon* polygon) {
    // Without points there is no figure to draw.
    if (!polygon->points || polygon->pointCount <= 0) return FLT_SUCCESS;
    const int64_t count = polygon->pointCount;
    const int64_t anchors = count + 1;
    const bool hollow = !brushFills(resolvedBrushOf(&polygon->brush));
    if (!hollow && anchors > kMaxPolycurveAnchors) return FLT_ERR_FILE_FORMAT;

    auto* xy = static_cast<int16_t*>(contextScratch(context, anchors * 4));
    if (!xy) return FLT_ERR_NO_MEMORY;
    for (int64_t i = 0; i < count; ++i) {
        if (!toCoord16(polygon->points[i].x, &xy[2 * i]) || !toCoord16(polygon->points[i].y, &xy[2 * i + 1]))
            return FLT_ERR_FILE_FORMAT;
    }
    xy[2 * count] = xy[0];
    xy[2 * count + 1] = xy[1];

    const bool pen = writePenStep(context, &polygon->pen, false);
    VecResolvedBrush brush;
    writeBrushStep(context, &polygon->brush, &brush);
    // A hollow polygon is a closed outline; one too long for a record goes
    // out as open pieces that include the closing segment.
    uint16_t flags = static_cast<uint16_t>(outlineFlag(pen) | (hollow ? kFlagsClosed : kFlagsFilled));
    if (hollow && anchors > kMaxPolycurveAnchors) flags = outlineFlag(pen);
    writeStraightPolycurve(context, flags, xy, anchors);
    return FLT_SUCCESS;
}

} // namespace wpg
