// How far a stroked outline reaches beyond the points it is built from, so
// that the extent holds the whole outline and thick pens are not cut at the
// border of the picture.
#ifndef WPG_KERNEL_VECTOR_STROKE_REACH_H
#define WPG_KERNEL_VECTOR_STROKE_REACH_H

#include <cstdint>

#include "kernel/vector/drawing_state.h"
#include "wpg/records.h"

namespace wpg::vec {

// Miter joins longer than this many half widths are drawn beveled (cairo's
// and the Windows pens' default), by the painter and in the extent alike.
constexpr double kMiterLimit = 10.0;

// What of a pen decides where its outline reaches, in world units.
struct StrokeShape {
    double halfWidth = 0.0; // 0: the outline stays on its points
    bool miter = false;
    bool squareCaps = false;
};

// The stroke shape of a pen that draws; halfWidth 0 for a pen that draws
// nothing and for a hairline (one device pixel at any scale).
StrokeShape strokeShapeOf(const VecPen& pen);

// Feeds the figures of one outline and widens `box` to hold its stroke:
// half the width around every point (control points included: a curve stays
// inside their hull), the diagonal of the pen's square around them with
// square caps, and the tip of every miter join within kMiterLimit.
class StrokeReach {
public:
    StrokeReach(const StrokeShape& shape, Box& box) : shape_(shape), box_(box) {}
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();
    // Ends the last figure (an open one whose end meets its start is joined
    // there, as the painter joins it).
    void finish();

private:
    void around(double x, double y);
    // A segment leaving the current point in direction (dx, dy) (any
    // length; zero is no direction) and arriving in (ex, ey) at (x, y).
    void segment(double dx, double dy, double ex, double ey, double x, double y);
    void join(double inX, double inY, double outX, double outY, double x, double y);
    void endFigure(bool closed);

    StrokeShape shape_;
    Box& box_;
    bool open_ = false;
    bool hasDirection_ = false;
    double startX_ = 0, startY_ = 0, x_ = 0, y_ = 0;
    double firstDX_ = 0, firstDY_ = 0, lastDX_ = 0, lastDY_ = 0;
};

// Widens `box` (the record's points) by the reach of the object's outline
// when its pen draws one: lines, rectangles, polylines, curves, polygons,
// ellipses and paths. Texts are filled, not stroked; rasters have no pen.
void addStrokeReach(const VecObjectHeader* record, Box* box);

} // namespace wpg::vec

#endif
