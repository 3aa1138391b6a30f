// The WPG2 writer's shared state and the writers of each object kind.
#ifndef WPG_FILTER_SAVE_SAVE_INTERNAL_H
#define WPG_FILTER_SAVE_SAVE_INTERNAL_H

#include <cmath>
#include <cstdint>

#include "filter/save/record_writer.h"
#include "wpg/records.h"
#include "wpg/style.h"
#include "wpg/vector.h"

namespace wpg {

namespace vec {
struct KindFields;
}

// The longest record the length field's long form can announce.
constexpr int64_t kMaxRecordLength = (int64_t{1} << 24) - 1;
// Room kept in a record for its object prefix (flags, scale, skew and
// translation blocks).
constexpr int64_t kMaxWrittenPrefix = 2 + 8 + 8 + 12;

// Points (Polyline) or nodes (Polycurve) one record holds: the count field
// is a signed value of coordinate size, and the record must stay within
// the length field.
inline int64_t maxPolylinePoints(const RecordWriter& w) {
    return w.coordBytes == 2 ? 32767 : (kMaxRecordLength - kMaxWrittenPrefix - 4) / 8;
}
inline int64_t maxPolycurveNodes(const RecordWriter& w) {
    return w.coordBytes == 2 ? 32767 : (kMaxRecordLength - kMaxWrittenPrefix - 4) / 24;
}

// One Polycurve node: the control point that enters the anchor, the anchor,
// and the control point that leaves it. A corner has all three equal.
struct CurveNode {
    double inX, inY;
    double x, y;
    double outX, outY;
};

inline CurveNode cornerNode(double x, double y) { return CurveNode{x, y, x, y, x, y}; }

// An object prefix as written: flags and an optional placement
// x' = m11 x + m12 y + tx, y' = m21 x + m22 y + ty.
struct WrittenPrefix {
    uint16_t flags = 0;
    bool placed = false;
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, tx = 0.0, ty = 0.0;
};

int32_t prefixBytes(const WrittenPrefix& prefix);
void putPrefix(RecordWriter& w, const WrittenPrefix& prefix);
// A Polyline's header, prefix and point count: `count` points follow.
void putPolylineStart(RecordWriter& w, const WrittenPrefix& prefix, int64_t count);

struct Wpg2WriteContext {
    ImgFile file;
    int32_t lastPenWidth;
    int32_t lastPenHeight;
    uint32_t lastPenColor;
    uint32_t lastBrushColor;
    RecordWriter* out;
    // One working block reused by every object; it grows when an object
    // needs more, so a save allocates at most once per object.
    void* scratch;
    int64_t scratchBytes;
    // The object being written, for the words of a refusal (its row of
    // the kind table, null for none).
    int64_t objectNumber;
    const vec::KindFields* objectKind;
    // Pen and brush state the reader carries from record to record, as
    // last written (all zero is the reader's own start).
    int32_t lastPenStyle; // Pen Style number
    int32_t lastJoin; // Line Join value
    int32_t lastCap; // VEC_CAP_* of the last Line Cap, 0 for none
    int32_t lastPattern; // Brush Pattern number
    uint32_t lastBackColor;
    bool brushIsGradient; // the last Brush Fore Color was a gradient
    // Layer records: whether they are written, the layer of the last
    // object, and how many went out.
    bool layersWritten;
    int32_t lastLayer;
    int32_t layerRecords;
    // How the drawing lays out hatch lines and Windows dashes, as the
    // painter does at every size.
    VecLineLayout lineLayout;
    // A second working block, for hatch lines while the outline sits in
    // the first.
    void* hatchScratch;
    int64_t hatchScratchBytes;
    // The pen of the object being written (null when it draws no outline),
    // for the pieces of a figure too long for one record: each reads back
    // as an object of its own and goes out with its pen records.
    const VecPen* piecePen;
};

// A block of at least `bytes` bytes from the context, or null when memory
// runs out (or the size is not representable).
void* contextScratch(Wpg2WriteContext* context, int64_t bytes);
void* hatchScratch(Wpg2WriteContext* context, int64_t bytes);
void releaseContextScratch(Wpg2WriteContext* context);

// The words of the last refusal on this thread; "" when the last save did
// not refuse anything. Set before a refusing writer returns.
void clearSaveFailure();
void setSaveFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* saveFailureText();
// "object 12 (a path)" for the first object with a point beyond 32 bits
// ("" for none).
void describeFarObject(VectorHandle* drawing, char* buffer, int32_t capacity);
// "object 12 (a path)" for the object being written.
const char* describeObject(const Wpg2WriteContext* context, char* buffer, int32_t capacity);

// Attribute records.
void writePenSize(Wpg2WriteContext* context, int32_t width, int32_t height);
void writePenForeColor(Wpg2WriteContext* context, uint32_t color);
void writeBrushForeColor(Wpg2WriteContext* context, uint32_t color);
void writeBrushColors(Wpg2WriteContext* context, uint32_t color);

// The pen step: Pen Size and Pen Fore Color for a visible pen. With
// `textRule` (text outlines), for any pen, and Pen Size only when the size
// changed. Answers whether the outline is drawn, which decides the outline
// flag.
bool writePenStep(Wpg2WriteContext* context, const VecPen* pen, bool textRule);
// Whether the pen draws an outline: the pen step would write its records.
bool penDraws(const VecPen* pen);
// Whether a figure of `count` nodes goes out in pieces: filled ones fan
// from their first node and read back as a filled path without a pen, so
// that their pen records follow the area, before the outline's pieces;
// unfilled ones read back as one object a piece, none with a brush of its
// own when straight.
inline bool splitFigure(const RecordWriter& w, int64_t count) { return count > maxPolycurveNodes(w); }
// Fine lines: hatch lines and Windows dashes go out with coordinates in
// sixteenths of a unit (or the finest power of two that fields holding
// `reach` allow), so that their ends land where the painter draws them.
// Each value is rounded at that scale, and the group is written at the
// coarsest power of two that still writes every rounded value exactly: read
// back, the values are whole multiples of that unit and nothing finer, so
// writing what was read chooses the same unit and writes the same bytes.
struct FineLineUnits {
    double finest = 1.0; // the scale values are rounded at
    uint64_t bits = 0; // every rounded value, or-ed: its trailing zeros
    // The coarser scale the group is written at (after every value was
    // noted).
    double scale() const;
    void note(double v) { bits |= static_cast<uint64_t>(static_cast<int64_t>(std::nearbyint(v * finest))); }
    // A value as written at scale().
    double written(double v) const { return std::nearbyint(v * finest) * (scale() / finest); }
};
// The finest scale, up to sixteen, whose values fields holding `reach`
// still hold.
double finestLineScale(const RecordWriter& w, double reach);
inline FineLineUnits fineLineUnits(const RecordWriter& w, double reach) {
    FineLineUnits units;
    units.finest = finestLineScale(w, reach);
    return units;
}
// The scale of points already fine, pointAt(i) for i below `count`: each
// value a whole number of 1/s for a power of two s that fields holding them
// allow. 0 when some value is not such a number; 1 when all are whole.
template <typename PointAt>
double fineScaleOf(const RecordWriter& w, int64_t count, PointAt&& pointAt) {
    double reach = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const VecPoint p = pointAt(i);
        reach = std::fmax(reach, std::fmax(std::fabs(p.x), std::fabs(p.y)));
    }
    if (!std::isfinite(reach)) return 0.0;
    FineLineUnits units = fineLineUnits(w, reach);
    for (int64_t i = 0; i < count; ++i) {
        const VecPoint p = pointAt(i);
        const double x = p.x * units.finest, y = p.y * units.finest;
        if (x != std::nearbyint(x) || y != std::nearbyint(y)) return 0.0;
        units.note(p.x);
        units.note(p.y);
    }
    return units.scale();
}
// Opens the group that fine lines go out as: `pieces` outline-only
// Polylines, under *piecePrefix with their coordinates times `scale`.
// Refuses (FLT_ERR_NOT_WRITABLE, with words naming `whose` and `unit`) more
// than one Compound Polygon holds; otherwise writes the pen step (for a
// non-null pen) and, for several pieces, the Compound Polygon header.
int32_t beginFineLineGroup(Wpg2WriteContext* context, const VecPen* pen, int64_t pieces, double scale, uint16_t outline,
                           const char* whose, const char* unit, WrittenPrefix* piecePrefix);
// What the brush draws; a null brush stands for a hollow white one.
VecResolvedBrush resolvedBrushOf(const VecBrush* brush);
// Whether an object with this brush goes out with the filled flag.
bool brushFills(const VecResolvedBrush& brush);
// The brush step: the brush records whose state differs from what the
// brush needs (Brush Pattern, Brush Gradient, Brush Fore Color, Brush Back
// Color). Fills `resolved`. With `always`, a solid colour is written even
// when it is the last one.
void writeBrushStep(Wpg2WriteContext* context, const VecBrush* brush, VecResolvedBrush* resolved, bool always = false);
// A solid fill of `color`.
void writeSolidBrush(Wpg2WriteContext* context, uint32_t color, bool always);
// The page colour among Start WPG's settings: how many records, and the
// records themselves.
int32_t pageBrushRecords(const VecBrush& brush);
void writePageBrush(RecordWriter& w, const VecBrush& brush);
// The Pen Style whose dashes a pen draws, or the nearest one.
int32_t penStyleNumber(const VecPen* pen);

// The placement that lays a gradient over the object as the brush lays
// it (its local box through its matrix); not placed for other brushes or
// an identity matrix.
WrittenPrefix gradientPlacement(const VecResolvedBrush& brush);
// World points of `count` nodes to the placement's local coordinates,
// rounded to whole units.
void nodesToLocal(const WrittenPrefix& placement, CurveNode* nodes, int64_t count);
// The hatch of a brush as lines of its colour clipped to the figures
// (even-odd, as the painter fills): written before the unfilled shape.
struct NodeFigure {
    const CurveNode* nodes;
    int64_t count;
};
int32_t writeHatch(Wpg2WriteContext* context, const VecResolvedBrush& brush, const NodeFigure* figures,
                   int64_t figureCount);

// Whether a pen draws a Windows dash style (lengths in stroke units).
bool windowsDashed(const VecPen* pen);
// The dashes of such a pen along an object's outline (vecObjectToPoints)
// as open Polylines of a solid pen: one Compound Polygon for several.
int32_t writeDashes(Wpg2WriteContext* context, const VecPen* pen, const VecPointList* list);

// One figure of `count` nodes as Polycurve records. A figure over the
// record limit goes out as open pieces sharing their end nodes when it is
// only outlined; a filled one as the children of a Compound Polygon that
// fill the same area (fans from its first node), with its outline as open
// pieces after them. Inside an open compound (`childOfCompound`) only the
// fill children are written, and the outline is left to
// writeSplitOutline once the compound is complete.
void writeFigure(Wpg2WriteContext* context, const WrittenPrefix& prefix, const CurveNode* nodes, int64_t count,
                 bool childOfCompound);
// Records writeFigure emits for a figure inside a compound.
int64_t compoundChildren(const RecordWriter& w, int64_t count);
// The outline of a figure too long for one record, as open pieces, each
// with its pen records (the first too with `penStepFirst`).
void writeSplitOutline(Wpg2WriteContext* context, const WrittenPrefix& prefix, const CurveNode* nodes, int64_t count,
                       bool penStepFirst = false);

// Object writers: 1 or a result code. Each reads the stored record in
// place and draws its outline with `pen`, the record's own or one that
// leaves the outline to the dashes written after it.
int32_t writeLine(Wpg2WriteContext* context, const VecLine* line, const VecPen* pen);
int32_t writePolyline(Wpg2WriteContext* context, const VecPolyline* polyline, const VecPen* pen);
int32_t writeRectangle(Wpg2WriteContext* context, const VecRectangle* rectangle, const VecPen* pen);
int32_t writePolygon(Wpg2WriteContext* context, const VecPolygon* polygon, const VecPen* pen);
int32_t writePointPath(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen, const VecBrush* brush);
int32_t writePathObject(Wpg2WriteContext* context, const VecPath* path, const VecPen* pen);
int32_t writeTextOutlines(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen,
                          const VecPoint& position);
int32_t writeRaster(Wpg2WriteContext* context, const VecRaster* raster);

// Writes every object of the drawing: the result of the enumeration.
// `first`, when given, goes out before the drawing's objects (a page colour
// Start WPG cannot carry).
int32_t writeObjects(VectorHandle* drawing, RecordWriter* out, const VecRectangle* first = nullptr);

} // namespace wpg

#endif
