/** @file
 * Kernel records: the plain records the filter exchanges with the imaging and
 * vector kernels by address.
 *
 * The byte positions of every named field are those of the host's 32-bit
 * layout (the -m32 build checks each of them with static_assert, see
 * tests/layout/layout_check.cpp). Records are packed, so a double may start at
 * any byte. On a 64-bit build a pointer field is 8 bytes wide and every field
 * after it moves by 4; a record's size field always holds sizeof of its struct.
 *
 * Ranges named `kernel...` belong to the kernel that owns the record: the
 * filter leaves them as vecInitObject (or its own zero fill) left them.
 *
 * Colours are 0x00BBGGRR: red in the lowest byte. */
#ifndef WPG_RECORDS_H
#define WPG_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct VecPoint {
    double x;
    double y;
    double z; /**< 0.0 wherever a reader writes a point */
    uint8_t unused[4];
} VecPoint;

/** The four values at bytes 4..19 are those of a Windows logical pen. */
typedef struct VecPen {
    int32_t size; /**< sizeof(VecPen) */
    int32_t style; /**< 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no pen */
    int32_t width;
    int32_t height;
    uint32_t color;
    /** Outline details beyond the Windows pen. All zero (vecInitObject) keeps
     * the plain pen: `style` alone chooses the dashes, joins and caps are the
     * kernel's defaults, and the width is `width`. */
    uint8_t join; /**< VEC_JOIN_*: 0 the kernel's default */
    uint8_t cap; /**< VEC_CAP_*: 0 the kernel's default */
    uint8_t dashCount; /**< 0: `style` decides; 1..8: the dash lengths below, on and off in turn */
    uint8_t penFlags; /**< VEC_PEN_FLAG_* */
    float dash[8]; /**< lengths along the outline, world units, not scaled by a transform */
    uint8_t kernel56[4];
    int32_t reserved60; /**< 0 */
} VecPen;

#define VEC_JOIN_DEFAULT 0
#define VEC_JOIN_BEVEL 1
#define VEC_JOIN_MITER 2
#define VEC_JOIN_ROUND 3
#define VEC_CAP_DEFAULT 0
#define VEC_CAP_BUTT 1
#define VEC_CAP_ROUND 2
#define VEC_CAP_SQUARE 3
#define VEC_PEN_MAX_DASHES 8
/** A line one device pixel wide whatever the scale (a WPG2 Pen Size of 0). */
#define VEC_PEN_FLAG_HAIRLINE 0x01

#define VEC_PEN_SOLID 0
#define VEC_PEN_DASH 1
#define VEC_PEN_DOT 2
#define VEC_PEN_DASH_DOT 3
#define VEC_PEN_DASH_DOT_DOT 4
#define VEC_PEN_NONE 5

/** Bytes 8..19 hold the three values of a Windows logical brush. */
typedef struct VecBrush {
    int32_t size; /**< sizeof(VecBrush) */
    int32_t brushType; /**< 0 plain, 3 hatched lines */
    int32_t style; /**< 0 solid, 1 hollow, 4 hatched */
    uint32_t color;
    int32_t hatch; /**< with brushType 3: 20 crosses the lines with a second set */
    int32_t hatchAux;
    uint8_t kernel24[8];
    uint32_t lineColor; /**< colour of the hatch lines */
    uint8_t kernel36[4];
    int32_t lineSpacing; /**< world units between hatch lines */
    double lineAngle; /**< degrees, counter-clockwise */
    /** A gradient fill (gradientKind other than 0) replaces the plain colour:
     * `color` is the gradient's first colour and gradientColor its second.
     * The geometry is WPG2's Brush Gradient, on the object's own box in its
     * local coordinates, and gradientMatrix takes local points to world
     * points, so the gradient turns and mirrors with its object:
     *   x' = m[0] x + m[2] y + m[4],  y' = m[1] x + m[3] y + m[5]
     * (all zero is taken as the identity). */
    uint8_t gradientKind; /**< VEC_GRADIENT_*; any other non-zero value is drawn radial */
    uint8_t kernel53[3];
    uint32_t gradientColor;
    float gradientAngle; /**< degrees, as Brush Gradient stores it */
    uint16_t gradientCentreX; /**< fractions of the box, 65500 = 1.0 */
    uint16_t gradientCentreY;
    double gradientBox[4]; /**< x0, y0, x1, y1 in local coordinates */
    double gradientMatrix[6];
    /** A WPG2 Brush Pattern (patternNumber other than 0) over `color`, with
     * patternBackColor as its second colour. */
    uint16_t patternNumber;
    uint32_t patternBackColor;
    uint8_t kernel154[22];
} VecBrush;

#define VEC_BRUSH_TYPE_PLAIN 0
#define VEC_BRUSH_TYPE_HATCHED 3
#define VEC_BRUSH_SOLID 0
#define VEC_BRUSH_HOLLOW 1
#define VEC_BRUSH_HATCHED 4
#define VEC_HATCH_CROSSED 20
#define VEC_GRADIENT_NONE 0
#define VEC_GRADIENT_LINEAR 1 /**< mirrored about a line through the centre */
#define VEC_GRADIENT_RECTANGULAR 3 /**< concentric rectangles */
#define VEC_GRADIENT_RADIAL 4
#define VEC_GRADIENT_RECTANGULAR_ALT 10 /**< drawn as VEC_GRADIENT_RECTANGULAR */

typedef struct VecLayerDesc {
    int32_t size; /**< sizeof(VecLayerDesc) */
    uint16_t name[64]; /**< zero-terminated wide string */
    int32_t visible;
    int32_t locked;
    int32_t reserved;
} VecLayerDesc;

/** Filled by vecAddLayer, handed back to vecSetActiveLayer. */
typedef struct VecLayerHandle {
    uint32_t index;
    uint32_t drawingSerial;
} VecLayerHandle;

/** Object kinds the vector kernel holds. */
#define VEC_KIND_LINE 2
#define VEC_KIND_RECTANGLE 3
#define VEC_KIND_POLYLINE 4
#define VEC_KIND_POLYBEZIER 5
#define VEC_KIND_POLYGON 6
#define VEC_KIND_ELLIPSE 7
#define VEC_KIND_PATH 13
#define VEC_KIND_TEXT 14
#define VEC_KIND_RASTER 15

/** Every object record begins with this header. */
typedef struct VecObjectHeader {
    int32_t size; /**< sizeof the kind's record */
    int32_t kind;
    uint8_t kernel[24];
} VecObjectHeader;

typedef struct VecLine {
    VecObjectHeader header;
    VecPoint from;
    VecPoint to;
    VecPen pen;
} VecLine;

typedef struct VecRectangle {
    VecObjectHeader header;
    VecPoint cornerA;
    VecPoint cornerB;
    VecPen pen;
    VecBrush brush;
} VecRectangle;

typedef struct VecPolyline {
    VecObjectHeader header;
    VecPoint* points;
    int32_t pointCount;
    VecPen pen;
} VecPolyline;

/** Same fields as VecPolyline: a start point, then groups of two control points
 * and an end point. */
typedef struct VecPolyBezier {
    VecObjectHeader header;
    VecPoint* points;
    int32_t pointCount;
    VecPen pen;
} VecPolyBezier;

typedef struct VecPolygon {
    VecObjectHeader header;
    VecPoint* points;
    int32_t pointCount;
    VecPen pen;
    VecBrush brush;
    int32_t closed; /**< 1, set by every reader */
} VecPolygon;

typedef struct VecEllipse {
    VecObjectHeader header;
    VecPoint centre;
    VecPen pen;
    VecBrush brush;
    double radiusX;
    double radiusY;
} VecEllipse;

/** Path point kinds, the Windows path point codes. */
#define VEC_PT_CLOSE_ALT 1 /**< taken as VEC_PT_CLOSE */
#define VEC_PT_LINE 2
#define VEC_PT_CLOSE 3 /**< straight segment that closes the figure */
#define VEC_PT_BEZIER 4 /**< groups of three: two control points, end point */
#define VEC_PT_BEZIER_CLOSE 5 /**< Bezier end point that closes the figure */
#define VEC_PT_MOVE 6 /**< first point of a figure */

typedef struct VecPath {
    VecObjectHeader header;
    VecPoint* points;
    int32_t pointCount;
    uint8_t* pointKinds; /**< one VEC_PT_* byte per point */
    VecPen pen;
    VecBrush brush;
} VecPath;

/** The wide-character Windows logical font, behind a size field. */
typedef struct VecFont {
    int32_t size; /**< sizeof(VecFont) from WPG2, 0 from WPG1 */
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement; /**< tenths of a degree, counter-clockwise */
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily; /**< 0x10 serif, 0x20 sans, 0x30 monospace */
    uint16_t lfFaceName[32];
} VecFont;

/** Text alignment flags. */
#define VEC_ALIGN_LEFT 0
#define VEC_ALIGN_RIGHT 1
#define VEC_ALIGN_CENTER 2
#define VEC_ALIGN_TOP 0
#define VEC_ALIGN_MIDDLE 4
#define VEC_ALIGN_BASELINE 8
#define VEC_ALIGN_UNKNOWN (-1) /**< left and baseline */

typedef struct VecText {
    VecObjectHeader header;
    VecPoint position;
    uint16_t* text; /**< zero-terminated string of 16-bit units */
    int32_t alignment;
    double height;
    double secondDouble; /**< 0.0 */
    VecPen pen;
    VecBrush brush;
    VecFont font;
} VecText;

/** ImagingKernel's bitmap record.
 *
 * Row order (`rowOrder`, byte 52): 1 means top-down, stored row 0 is the top
 * of the picture; 0 means bottom-up, stored row 0 is the bottom, as in a
 * Windows DIB. imgCreateBitmap and imgInitBitmap make top-down bitmaps. The
 * load driver copies the host's value into its rendering bitmap, so painting
 * into the usual host bitmap (0) stores the top of the picture in the last
 * row, and deliverRows, which hands over the last row first, delivers the top
 * row first; it then marks the host's bitmap 1 (top-down): delivered row
 * number 0 is the top of the picture. */
typedef struct ImgBitmap {
    int32_t size; /**< sizeof(ImgBitmap) */
    uint8_t kernel4[8];
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel; /**< 1, 4, 8 or 24 */
    int32_t bytesPerRow; /**< rows are padded to 4 bytes */
    uint8_t kernel28[12];
    int32_t paletteCount;
    uint8_t kernel44[4];
    int32_t field48;
    int32_t rowOrder;
    uint8_t kernel56[16];
    int32_t resolutionX;
    int32_t resolutionY;
    /** Kernel state: pixel storage (bytesPerRow * height bytes) and palette
     * (256 entries of blue, green, red, 0), both from imgAlloc or null. */
    uint8_t* pixels;
    uint8_t* palette;
    int32_t accessCount;
    uint8_t kernelTail[16];
    /** Where a VecRaster's image goes when it is turned, skewed or mirrored:
     * with `placed` 1, image space (u from the left edge, v from the top
     * edge, both 0..1 across the whole image) maps to world points by
     *   x = m[0] u + m[2] v + m[4],  y = m[1] u + m[3] v + m[5].
     * With 0 the image fills the raster's corner box, upright. */
    int32_t placed;
    double placement[6];
    uint8_t kernelTail2[8];
} ImgBitmap;

#define IMG_ROWS_BOTTOM_UP 0
#define IMG_ROWS_TOP_DOWN 1

typedef struct VecRaster {
    VecObjectHeader header;
    VecPoint cornerA;
    VecPoint cornerB;
    int32_t bitmapRecordSize; /**< sizeof(int32_t) + sizeof(ImgBitmap) */
    ImgBitmap bitmap;
} VecRaster;

/** Any object record, for callers that fetch records of unknown kind. */
typedef union VecAnyObject {
    VecObjectHeader header;
    VecLine line;
    VecRectangle rectangle;
    VecPolyline polyline;
    VecPolyBezier polyBezier;
    VecPolygon polygon;
    VecEllipse ellipse;
    VecPath path;
    VecText text;
    VecRaster raster;
    uint8_t bytes[432];
} VecAnyObject;

typedef struct VecPointList {
    int32_t count; /**< 0 or less: no points */
    VecPoint* points;
    uint8_t* kinds;
} VecPointList;

typedef struct VecPenInfo {
    int32_t style;
    int32_t width;
    int32_t height;
    uint32_t color;
} VecPenInfo;

typedef struct VecBrushInfo {
    int32_t style;
    uint32_t color;
    int32_t hatch;
} VecBrushInfo;

typedef struct VecRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} VecRect;

/** A drawing. The kernel keeps its layers and objects behind `state`. */
typedef struct VectorHandle {
    struct VecDrawingState* state;
    uint8_t kernel4[12];
    VecRect viewport;
    uint8_t kernel32[436];
    int32_t paintOption; /**< 1: paint without antialiasing */
    uint8_t kernel472[32];
    VecPoint extentA; /**< (min x, min y) of all objects */
    VecPoint extentB; /**< (max x, max y) */
    uint8_t kernel560[324];
    int32_t flags;
    uint8_t kernel888[24];
} VectorHandle;

#pragma pack(pop)

#endif
