// The WPG2 writer's shared state and the writers of each object kind.
#ifndef WPG_FILTER_SAVE_SAVE_INTERNAL_H
#define WPG_FILTER_SAVE_SAVE_INTERNAL_H

#include <cstdint>

#include "filter/save/record_writer.h"
#include "wpg/records.h"
#include "wpg/style.h"
#include "wpg/vector.h"

namespace wpg {

// Record limits of the 16-bit length field (12 bytes per Polycurve anchor,
// 4 per Polyline point, 4 bytes of flags and count).
constexpr int32_t kMaxPolylinePoints = 16382;
constexpr int32_t kMaxPolycurveAnchors = 5460;
constexpr int32_t kMaxPolygonPoints = kMaxPolycurveAnchors - 1; // plus its closing anchor

constexpr uint16_t kFlagsOutline = 0x8000;
constexpr uint16_t kFlagsClosed = 0x4000;
constexpr uint16_t kFlagsFilled = 0x2000;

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
};

// A block of at least `bytes` bytes from the context, or null when memory
// runs out (or the size is not representable).
void* contextScratch(Wpg2WriteContext* context, int64_t bytes);
void releaseContextScratch(Wpg2WriteContext* context);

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
// What the brush draws; a null brush stands for a hollow white one.
VecResolvedBrush resolvedBrushOf(const VecBrush* brush);
// Whether an object with this brush goes out with the filled flag.
bool brushFills(const VecResolvedBrush& brush);
// The brush step: the Brush Fore and Back Color records when the colour
// changed. Fills `resolved`.
void writeBrushStep(Wpg2WriteContext* context, const VecBrush* brush, VecResolvedBrush* resolved);

// Writes a straight-segment Polycurve of `count` anchors (x, y pairs),
// split into records sharing their end points when it is over the record
// limit and unfilled; a filled or closed one over the limit fails the save
// with FLT_ERR_FILE_FORMAT.
void writeStraightPolycurve(Wpg2WriteContext* context, uint16_t flags, const int16_t* xy,
                            int64_t count);

// Object writers: 1 or a result code.
int32_t writeLine(Wpg2WriteContext* context, const VecLine* line);
int32_t writePolyline(Wpg2WriteContext* context, const VecPolyline* polyline);
int32_t writeRectangle(Wpg2WriteContext* context, const VecRectangle* rectangle);
int32_t writePolygon(Wpg2WriteContext* context, const VecPolygon* polygon);
int32_t writePointPath(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen,
                       const VecBrush* brush);
int32_t writePathObject(Wpg2WriteContext* context, const VecPath* path);
int32_t writeTextOutlines(Wpg2WriteContext* context, const VecPointList* list, const VecPen* pen);
int32_t writeRaster(Wpg2WriteContext* context, const VecRaster* raster);

// Writes every object of the drawing: the result of the enumeration.
int32_t writeObjects(VectorHandle* drawing, RecordWriter* out);

} // namespace wpg

#endif
