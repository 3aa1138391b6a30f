// Polycurve records of any length, object prefixes with a placement, and
// the words of a refused save.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "filter/save/save_internal.h"

namespace wpg {

namespace {

thread_local char t_failure[512];

// A value as the 16.16 fixed point of the scale and skew blocks.
uint32_t fixed32(double v) {
    double scaled = std::nearbyint(v * 65536.0);
    if (!(scaled > -2147483648.0)) scaled = -2147483648.0;
    if (scaled > 2147483647.0) scaled = 2147483647.0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

// A translation as its 16-bit fraction and 32-bit whole part.
void putFixed48(RecordWriter& w, double v) {
    double whole = std::floor(v);
    double fraction = std::nearbyint((v - whole) * 65536.0);
    if (fraction >= 65536.0) {
        whole += 1.0;
        fraction = 0.0;
    }
    int32_t wholeValue;
    if (!toCoord32(whole, &wholeValue)) {
        refuseCoordinate(w, v);
        return;
    }
    putU16(w, static_cast<uint16_t>(fraction));
    putU32(w, static_cast<uint32_t>(wholeValue));
}

template <typename NodeAt>
void putPolycurve(RecordWriter& w, const WrittenPrefix& prefix, int64_t count, NodeAt&& nodeAt) {
    const int64_t length = prefixBytes(prefix) + w.coordBytes + 6 * w.coordBytes * count;
    putRecordHeader(w, kWpg2Polycurve, 0, static_cast<uint32_t>(length));
    putPrefix(w, prefix);
    putCoordCount(w, count);
    for (int64_t i = 0; i < count && recordsOk(w); ++i) {
        const CurveNode n = nodeAt(i);
        putCoord(w, n.inX);
        putCoord(w, n.inY);
        putCoord(w, n.x);
        putCoord(w, n.y);
        putCoord(w, n.outX);
        putCoord(w, n.outY);
    }
}

// Fan pieces of a filled figure over the record limit `k`: the first takes
// nodes 0 to k-1, each later one the figure's first node and k-1 more.
int64_t fanPieces(int64_t count, int64_t k) {
    if (count <= k) return 1;
    return 1 + (count - k + (k - 3)) / (k - 2);
}

} // namespace

void clearSaveFailure() { t_failure[0] = '\0'; }

void setSaveFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(t_failure, sizeof t_failure, format, args);
    va_end(args);
}

const char* saveFailureText() { return t_failure; }

void refuseCoordinate(RecordWriter& w, double v) {
    if (recordsOk(w))
        setSaveFailure("a coordinate of %g is beyond what a WPG2 file holds (32-bit values, -2147483648 to "
                       "2147483647); move or scale the drawing into that range",
                       v);
    failRecords(w, FLT_ERR_NOT_WRITABLE);
}

int32_t prefixBytes(const WrittenPrefix& prefix) { return prefix.placed ? 2 + 8 + 8 + 12 : 2; }

void putPrefix(RecordWriter& w, const WrittenPrefix& prefix) {
    if (!prefix.placed) {
        putU16(w, prefix.flags);
        return;
    }
    putU16(w, static_cast<uint16_t>(prefix.flags | kObjScale | kObjSkew | kObjTranslate));
    putU32(w, fixed32(prefix.m11));
    putU32(w, fixed32(prefix.m22));
    putU32(w, fixed32(prefix.m12));
    putU32(w, fixed32(prefix.m21));
    putFixed48(w, prefix.tx);
    putFixed48(w, prefix.ty);
}

void putPolylineStart(RecordWriter& w, const WrittenPrefix& prefix, int64_t count) {
    putRecordHeader(w, kWpg2Polyline, 0,
                    static_cast<uint32_t>(prefixBytes(prefix) + w.coordBytes + 2 * w.coordBytes * count));
    putPrefix(w, prefix);
    putCoordCount(w, count);
}

int64_t compoundChildren(const RecordWriter& w, int64_t count) { return fanPieces(count, maxPolycurveNodes(w) - 1); }

namespace {

// Whether a run of nodes read back as an open figure is only its anchors:
// no control that one of its segments uses leaves its anchor.
bool straightRun(const CurveNode* nodes, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const CurveNode& n = nodes[i];
        if (i > 0 && (n.inX != n.x || n.inY != n.y)) return false;
        if (i + 1 < count && (n.outX != n.x || n.outY != n.y)) return false;
    }
    return true;
}

// One open piece of an outline too long for one record, as the object it
// reads back as writes it: a Polyline when its segments are straight, a
// Polycurve after the white brush of an unfilled curve otherwise. Its pen
// records go first when `penStep`.
void writeOutlinePiece(Wpg2WriteContext* context, const WrittenPrefix& placement, const CurveNode* local, int64_t count,
                       bool penStep) {
    RecordWriter& w = *context->out;
    if (penStep && context->piecePen) writePenStep(context, context->piecePen, false);
    // Read back, a piece is an outline without a brush, so without the
    // brush's placement: it goes out in the drawing's own units.
    WrittenPrefix open;
    open.flags = kObjOutline;
    const auto world = [&](double x, double y, double* wx, double* wy) {
        *wx = placement.placed ? placement.m11 * x + placement.m12 * y + placement.tx : x;
        *wy = placement.placed ? placement.m21 * x + placement.m22 * y + placement.ty : y;
    };
    const auto nodeAt = [&](int64_t i) {
        CurveNode n = local[i];
        world(local[i].inX, local[i].inY, &n.inX, &n.inY);
        world(local[i].x, local[i].y, &n.x, &n.y);
        world(local[i].outX, local[i].outY, &n.outX, &n.outY);
        return n;
    };
    const CurveNode* nodes = local;
    if (straightRun(nodes, count) && count <= maxPolylinePoints(w)) {
        putPolylineStart(w, open, count);
        for (int64_t i = 0; i < count && recordsOk(w); ++i) {
            const CurveNode n = nodeAt(i);
            putCoord(w, n.x);
            putCoord(w, n.y);
        }
        return;
    }
    VecResolvedBrush white;
    writeBrushStep(context, nullptr, &white);
    // The controls no segment of the piece uses read back as its anchors.
    putPolycurve(w, open, count, [&](int64_t i) {
        CurveNode n = nodeAt(i);
        if (i == 0) n.inX = n.x, n.inY = n.y;
        if (i == count - 1) n.outX = n.x, n.outY = n.y;
        return n;
    });
}

} // namespace

void writeSplitOutline(Wpg2WriteContext* context, const WrittenPrefix& prefix, const CurveNode* nodes, int64_t count,
                       bool penStepFirst) {
    if (!(prefix.flags & kObjOutline) || count <= 0) return;
    RecordWriter& w = *context->out;
    const int64_t k = maxPolycurveNodes(w);
    const WrittenPrefix& open = prefix;
    // Consecutive pieces sharing their end nodes draw the same outline;
    // each reads back as an object of its own, so each goes out as that
    // object does, pen records included.
    for (int64_t start = 0; recordsOk(w);) {
        const int64_t n = count - start < k ? count - start : k;
        writeOutlinePiece(context, open, nodes + start, n, start > 0 || penStepFirst);
        if (start + n >= count) break;
        start += n - 1;
    }
    const bool endsAtStart = nodes[count - 1].x == nodes[0].x && nodes[count - 1].y == nodes[0].y;
    if ((prefix.flags & kObjClosed) && count > 1 && !endsAtStart) {
        const CurveNode ends[2] = {cornerNode(nodes[count - 1].x, nodes[count - 1].y),
                                   cornerNode(nodes[0].x, nodes[0].y)};
        writeOutlinePiece(context, open, ends, 2, true);
    }
}

void writeFigure(Wpg2WriteContext* context, const WrittenPrefix& prefix, const CurveNode* nodes, int64_t count,
                 bool childOfCompound) {
    RecordWriter& w = *context->out;
    const int64_t limit = maxPolycurveNodes(w);
    if (count <= limit) {
        putPolycurve(w, prefix, count, [&](int64_t i) { return nodes[i]; });
        return;
    }
    if (!(prefix.flags & kObjFilled)) {
        writeSplitOutline(context, prefix, nodes, count, false);
        return;
    }
    // Pieces fanned from the first node cover the figure's area an odd
    // number of times exactly where the figure does: the lines back to the
    // first node are crossed once in each direction. They read back as one
    // filled path of closed figures, and go out as such a path does: a
    // straight piece closed by its first node again (so one node less goes
    // in a piece), a curved one by the closed flag.
    const int64_t k = limit - 1;
    if (!childOfCompound) {
        WrittenPrefix group = prefix;
        group.flags = kObjFilled | kObjClosed;
        putRecordHeaderCounted(w, kWpg2CompoundPolygon, static_cast<uint32_t>(fanPieces(count, k)),
                               static_cast<uint32_t>(prefixBytes(group)));
        putPrefix(w, group);
    }
    const CurveNode first = nodes[0];
    // The piece whose node i is pieceNode(i), of `n` nodes.
    auto writePiece = [&](int64_t n, auto&& pieceNode) {
        const CurveNode start = pieceNode(0), end = pieceNode(n - 1);
        bool straight = start.inX == start.x && start.inY == start.y;
        for (int64_t i = 0; i < n && straight; ++i) {
            const CurveNode c = pieceNode(i);
            straight = c.inX == c.x && c.inY == c.y && c.outX == c.x && c.outY == c.y;
        }
        WrittenPrefix child;
        child.flags = static_cast<uint16_t>(kObjFilled | (straight ? 0 : kObjClosed));
        const bool closeByNode = straight && !(end.x == start.x && end.y == start.y);
        putPolycurve(w, child, n + (closeByNode ? 1 : 0), [&](int64_t i) { return i < n ? pieceNode(i) : start; });
    };
    writePiece(k, [&](int64_t i) {
        CurveNode n = nodes[i];
        if (i == 0) n.inX = n.x, n.inY = n.y;
        if (i == k - 1) n.outX = n.x, n.outY = n.y;
        return n;
    });
    for (int64_t a = k - 1; a < count - 1 && recordsOk(w);) {
        const int64_t b = a + k - 2 < count - 1 ? a + k - 2 : count - 1;
        const bool last = b == count - 1;
        writePiece(b - a + 2, [&](int64_t i) {
            if (i == 0) {
                CurveNode n = cornerNode(first.x, first.y);
                if (last) n.inX = first.inX, n.inY = first.inY; // the figure's own closing segment
                return n;
            }
            CurveNode n = nodes[a + i - 1];
            if (i == 1) n.inX = n.x, n.inY = n.y;
            if (!last && a + i - 1 == b) n.outX = n.x, n.outY = n.y;
            return n;
        });
        a = b;
    }
    if (childOfCompound) return;
    // The outline after the area, as the objects its pieces read back as,
    // each with its pen records: the area reads back without a pen.
    writeSplitOutline(context, prefix, nodes, count, true);
}

} // namespace wpg
