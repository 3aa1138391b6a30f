/** @file
 * What a pen and a brush draw, worked out once from the kernel records.
 *
 * VecPen and VecBrush carry the Windows logical pen and brush plus the WPG2
 * details (dash lengths, joins, caps, hairlines, gradients, patterns). The
 * painter, the WPG2 writer and `wpg dump` all read them through
 * vecResolvePen and vecResolveBrush, so the rules that pick a hatch over a
 * fill or a dash pattern over the plain line live in one place.
 *
 * A record whose WPG2 detail fields are all zero resolves to what the plain
 * Windows pen or brush draws. */
#ifndef WPG_STYLE_H
#define WPG_STYLE_H

#include <stdint.h>

#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/result.h"

#ifdef __cplusplus
extern "C" {
#endif

/** What a resolved brush fills with. */
typedef enum VecFillKind {
    VEC_FILL_NONE = 0, /**< hollow: nothing is filled */
    VEC_FILL_SOLID = 1, /**< `color` */
    VEC_FILL_HATCH = 2, /**< lines of `color` only; the shape between them stays unpainted */
    VEC_FILL_PATTERN = 3, /**< a WPG2 Brush Pattern, drawn flat in `color` (the channel mean) */
    VEC_FILL_GRADIENT = 4 /**< from `color` to `gradientColor`, see the gradient fields */
} VecFillKind;

/** Gradient kinds after resolving: VEC_GRADIENT_LINEAR, VEC_GRADIENT_RECTANGULAR
 * or VEC_GRADIENT_RADIAL (VEC_GRADIENT_RECTANGULAR_ALT and unknown kinds are
 * folded into the last two). */
typedef struct VecResolvedBrush {
    int32_t fill; /**< VecFillKind */
    /** Solid: the fill colour. Hatch: the lines' colour. Pattern: the channel
     * mean of its two colours. Gradient: the first colour. 0x00BBGGRR, top
     * byte cleared. */
    uint32_t color;
    /** Hatch: world units between neighbouring lines (0 or more; the painter
     * keeps a minimum on the device), the lines' angle in degrees
     * counter-clockwise (finite), and 1 when a second set crosses the first
     * at 90 degrees. The lines are anchored at the world origin. */
    double hatchSpacing;
    double hatchAngle;
    int32_t hatchCrossed;
    /** Pattern: its number (1 or more) and its two colours. */
    int32_t patternNumber;
    uint32_t patternForeColor;
    uint32_t patternBackColor;
    /** Gradient: kind, second colour, angle (degrees, finite), centre as
     * fractions of the box (0..1), the object's local box (x0, y0, x1, y1)
     * and the matrix from local to world points (xx, yx, xy, yy, x0, y0;
     * never all zero: a record's zero matrix resolves to the identity). */
    int32_t gradientKind;
    uint32_t gradientColor;
    double gradientAngle;
    double gradientCentreX;
    double gradientCentreY;
    double gradientBox[4];
    double gradientMatrix[6];
} VecResolvedBrush;

/** Units of a resolved pen's dash lengths. */
typedef enum VecDashUnit {
    /** World units along the outline, not scaled by a transform (dash[] of
     * the pen record). */
    VEC_DASH_WORLD = 0,
    /** Multiples of the stroke unit: the drawn line width on the device, or
     * 2 device pixels when the line is thinner (a Windows pen style, whose
     * dashes keep their look at every width). */
    VEC_DASH_STROKE_UNITS = 1
} VecDashUnit;

typedef struct VecResolvedPen {
    int32_t visible; /**< 0: the pen draws nothing (style 5) */
    uint32_t color; /**< 0x00BBGGRR, top byte cleared */
    /** Line width in world units (0 or more); with `hairline` the line is one
     * device pixel wide whatever the scale. */
    double width;
    int32_t hairline;
    /** The pen's Windows style (VEC_PEN_SOLID for an unknown one); without
     * dash[] lengths the dashes below are the style's. */
    int32_t style;
    /** 0 for a solid line, else dashCount lengths, on and off in turn. */
    int32_t dashCount;
    int32_t dashUnit; /**< VecDashUnit */
    double dash[VEC_PEN_MAX_DASHES];
    /** VEC_JOIN_BEVEL, MITER or ROUND and VEC_CAP_BUTT, ROUND or SQUARE,
     * never the DEFAULT values: a default join is round, a default cap is
     * round on a solid line and butt on a broken one (round ends would
     * swallow its gaps). */
    int32_t join;
    int32_t cap;
} VecResolvedPen;

/** Both answer 1, or FLT_ERR_INVALID_PARAMETER for a null argument. */
WPG_KERNEL_API int32_t vecResolvePen(const VecPen* pen, VecResolvedPen* out);
WPG_KERNEL_API int32_t vecResolveBrush(const VecBrush* brush, VecResolvedBrush* out);

/** How a drawing lays out the lines its brushes and pens draw as pieces of
 * their own (hatch lines, the dashes of a Windows pen style), in world
 * units. It follows from the drawing alone (the longer side of its extent),
 * never from the output: a picture painted at any size, and a writer that
 * keeps such lines as geometry, get the same lines. */
typedef struct VecLineLayout {
    /** The closest hatch lines are laid: 1/512 of the extent's longer side
     * (two pixels of a picture 1024 pixels on that side). A hatch whose
     * spacing is finer is laid this far apart. 0 for an empty extent. */
    double hatchMinSpacing;
    /** The least stroke unit of a Windows dash style (the same length): its
     * dashes are multiples of the pen's width, or of this for thinner pens
     * and hairlines. */
    double dashMinUnit;
} VecLineLayout;

/** The layout of `drawing` as it is now. 1, or FLT_ERR_INVALID_PARAMETER
 * for a null argument. */
WPG_KERNEL_API int32_t vecGetLineLayout(const VectorHandle* drawing, VecLineLayout* out);

/** The dash lengths of a resolved pen in world units, on and off in turn:
 * a pen's own dash[] lengths as they are, a Windows style's multiplied by
 * its stroke unit under `layout`. Answers how many (0 for a solid line or
 * a null argument). */
WPG_KERNEL_API int32_t vecWorldDashes(const VecResolvedPen* pen, const VecLineLayout* layout,
                                      double out[VEC_PEN_MAX_DASHES]);

/** Callback of vecHatchLines: one hatch line from (x0, y0) to (x1, y1). */
typedef void (*VecHatchLineCallback)(void* user, double x0, double y0, double x1, double y1);

/** The lines of a VEC_FILL_HATCH brush that cross the box (x0, y0)-(x1, y1)
 * in world coordinates, each long enough to reach across the whole box, in
 * the world positions the painter draws them (anchored at the world origin,
 * crossed sets included) when `minSpacing` is the drawing's
 * VecLineLayout.hatchMinSpacing (world units, 0 for none): lines closer
 * than that are laid that far apart. At most `maxLines` lines per set: denser sets are
 * thinned out evenly. Answers the number of lines given, or
 * FLT_ERR_INVALID_PARAMETER (null or non-hatch brush, a box that is not
 * finite). */
WPG_KERNEL_API int32_t vecHatchLines(const VecResolvedBrush* brush, double x0, double y0, double x1, double y1,
                                     double minSpacing, int32_t maxLines, VecHatchLineCallback callback, void* user);

#ifdef __cplusplus
}
#endif

#endif
