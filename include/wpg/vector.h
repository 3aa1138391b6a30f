/** @file
 * VectorKernel: drawings, layers, objects, conversion to points, painting.
 *
 * World coordinates are WPG's: x to the right, y up. Every operation answers
 * 1 for success or a negative result code; nothing throws. A drawing must be
 * used by one thread at a time; different drawings may be used at once. */
#ifndef WPG_VECTOR_H
#define WPG_VECTOR_H

#include <stdint.h>

#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/result.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Names an object added to a drawing, for vecTranslateObject. */
typedef struct VecObjectRef {
    uint32_t layer;
    uint32_t index;
} VecObjectRef;

typedef struct VecIntPoint {
    int32_t x;
    int32_t y;
} VecIntPoint;

/* ---- Drawing store ---------------------------------------------------- */

/** Fills a drawing: no layers, no objects, extent (0,0)-(0,0), flags 0. */
WPG_KERNEL_API int32_t vecInitDrawing(VectorHandle* drawing);
/** Frees everything the drawing holds; the handle may be initialised again. */
WPG_KERNEL_API int32_t vecFreeDrawing(VectorHandle* drawing);

/** Adds a layer after the existing ones and fills `handle`. Objects go to
 * the first layer until vecSetActiveLayer says otherwise. */
WPG_KERNEL_API int32_t vecAddLayer(VectorHandle* drawing, const VecLayerDesc* desc, VecLayerHandle* handle,
                                   int32_t reserved);
WPG_KERNEL_API int32_t vecSetActiveLayer(VectorHandle* drawing, const VecLayerHandle* handle);
WPG_KERNEL_API int32_t vecLayerCount(const VectorHandle* drawing);
WPG_KERNEL_API int32_t vecGetLayerDesc(const VectorHandle* drawing, int32_t index, VecLayerDesc* desc);

/** Sets the whole record of `kind` to its defaults (all zero); the caller
 * writes size and kind afterwards. FLT_ERR_INVALID_PARAMETER for a kind the
 * kernel does not hold. */
WPG_KERNEL_API int32_t vecInitObject(void* record, int32_t kind);

/** Adds a copy of the record to the active layer (a first layer, "Default
 * Layer", is made when the drawing has none). Point arrays, point kinds,
 * text and a raster's bitmap are copied: the caller frees its own at once.
 * Checks the size field against the kind and the counts against the arrays;
 * FLT_ERR_INVALID_PARAMETER for what it cannot hold, FLT_ERR_NO_MEMORY when
 * a copy cannot be had. `ref` may be null. `flags` VEC_ADD_TAKE_BITMAP hands
 * a raster's bitmap storage over instead: the drawing keeps those very
 * pixels (decoded once, never copied) and, on success only, the caller must
 * no longer free them (clearing its pixel and palette pointers does). */
#define VEC_ADD_TAKE_BITMAP 1
WPG_KERNEL_API int32_t vecAddObject(VectorHandle* drawing, int32_t reserved, int32_t kind, const void* record,
                                    VecObjectRef* ref);
/** Moves the object by the offset (x and y of `offset`). */
WPG_KERNEL_API int32_t vecTranslateObject(VectorHandle* drawing, const VecPoint* offset, VecObjectRef ref,
                                          int32_t reserved);
/** The page: `brush` (solid, gradient or pattern) painted over the box
 * cornerA-cornerB before the first object, as a WPG2 Start WPG page colour.
 * The extent includes the box while a page brush is set. A null brush
 * removes it. */
WPG_KERNEL_API int32_t vecSetPageBrush(VectorHandle* drawing, const VecBrush* brush, const VecPoint* cornerA,
                                       const VecPoint* cornerB);
/** 1 with the page brush and its box (any of the three may be null), 0 when
 * the drawing has none. */
WPG_KERNEL_API int32_t vecGetPageBrush(const VectorHandle* drawing, VecBrush* brush, VecPoint* cornerA,
                                       VecPoint* cornerB);
/** The page the picture declares (a WPG Start WPG's page or viewport), in
 * world units. While it is sane (positive area, and holding some of the
 * drawing's objects, or the drawing has none) and the drawing's frame choice
 * is VEC_FRAME_DECLARED, every view fits it instead of the extent and
 * painting clips to it; the extent stays the drawn one. Null corners remove
 * it; FLT_ERR_INVALID_PARAMETER for a corner that is not finite. */
WPG_KERNEL_API int32_t vecSetDeclaredFrame(VectorHandle* drawing, const VecPoint* cornerA, const VecPoint* cornerB);
/** 1 with the declared frame's corners, (min x, min y) and (max x, max y)
 * (either may be null); 0 when the drawing declares none. */
WPG_KERNEL_API int32_t vecGetDeclaredFrame(const VectorHandle* drawing, VecPoint* cornerA, VecPoint* cornerB);

/** Which box renders of a drawing fit: the page it declares (the default) or
 * its drawn extent, pens' reach included. */
#define VEC_FRAME_DRAWING 0
#define VEC_FRAME_DECLARED 1
/** Sets the drawing's frame choice; FLT_ERR_INVALID_PARAMETER for another
 * value. */
WPG_KERNEL_API int32_t vecSetFrameChoice(VectorHandle* drawing, int32_t choice);
/** The box renders of the drawing fit now, (min x, min y) and (max x, max y)
 * (either may be null): VEC_FRAME_DECLARED when it is the declared frame,
 * VEC_FRAME_DRAWING when it is the extent (no sane frame declared, or the
 * choice says so); a negative code for a drawing that is not initialised. */
WPG_KERNEL_API int32_t vecGetRenderFrame(const VectorHandle* drawing, VecPoint* cornerA, VecPoint* cornerB);

/** A drawing's world units per inch, the same along both axes: what turns
 * its coordinates into a size on paper (inches, a PDF page, a PNG's
 * resolution). A new drawing has VEC_DEFAULT_UNITS_PER_INCH, WordPerfect's
 * 1200ths of an inch (WPG1's fixed unit, and the unit images are placed
 * in); a WPG2 reader sets what its Start WPG declares. */
#define VEC_DEFAULT_UNITS_PER_INCH 1200.0
/** FLT_ERR_INVALID_PARAMETER unless `units` is finite and above 0. */
WPG_KERNEL_API int32_t vecSetUnitsPerInch(VectorHandle* drawing, double units);
/** The drawing's units per inch into `*units`. */
WPG_KERNEL_API int32_t vecGetUnitsPerInch(const VectorHandle* drawing, double* units);

/** Makes the drawing one that is described, never drawn: from now on its
 * rasters keep their size, depth and placement but no pixels, readers leave
 * their coded rows undecoded, and so listing a picture of huge bitmaps costs
 * none of their memory. It cannot be undone; vecPaint, vecPaintRows and
 * fltSave refuse such a drawing with FLT_ERR_INVALID_PARAMETER. */
WPG_KERNEL_API int32_t vecKeepRasterSizesOnly(VectorHandle* drawing);
/** 1 when vecKeepRasterSizesOnly was called on the drawing, else 0. */
WPG_KERNEL_API int32_t vecKeepsRasterSizesOnly(const VectorHandle* drawing);

/** Bytes of pixel storage the drawing's rasters hold in all, so that a
 * reader can refuse a raster before decoding it. */
WPG_KERNEL_API int64_t vecRasterBytes(const VectorHandle* drawing);

/** Recomputes the extent. */
WPG_KERNEL_API int32_t vecUpdateDrawing(VectorHandle* drawing);

/** Object as handed to an enumeration callback: it points at a record that
 * begins with a VecObjectHeader, whose kind field tells the object's kind. */
typedef int32_t (*VecEnumCallback)(VectorHandle* drawing, const VecObjectHeader* object, void* user);

/** Calls `callback` for every object, layer by layer in creation order, each
 * layer's objects in drawing order. Stops at the first answer other than 1
 * and returns it; 1 when every call answered 1. */
WPG_KERNEL_API int32_t vecEnumObjects(VectorHandle* drawing, VecEnumCallback callback, void* user, int32_t reserved);
/** Index of the layer that holds `object`, or a negative code. */
WPG_KERNEL_API int32_t vecGetObjectLayer(const VectorHandle* drawing, const VecObjectHeader* object);

/** Fills `record` (of `kind`, which must be the object's) with the object.
 * Its arrays, text and bitmap pixels are views of the kernel's own storage,
 * valid until the drawing next changes; vecFreeObject on such a record
 * releases nothing. */
WPG_KERNEL_API int32_t vecGetObject(VectorHandle* drawing, const VecObjectHeader* object, int32_t kind, void* record);
/** Releases what a record holds and clears its pointers: imgAlloc arrays and
 * strings, a raster's bitmap storage. Records filled by vecGetObject hold
 * views only, so nothing is freed for them. */
WPG_KERNEL_API int32_t vecFreeObject(int32_t kind, void* record);

/** The object's outline as one path of points and point kinds (VEC_PT_*):
 *   line 6,2; rectangle 6,2,2,3; polyline 6,2...; polybezier 6 then groups
 *   of three 4s; polygon 6,2,...,3; ellipse four cubic quarter arcs (6, then
 *   12 Bezier points, the last of kind 5); path its own points and kinds;
 *   raster its rectangle; text the outlines of its glyphs.
 * The arrays come from imgAlloc; free them with vecFreePoints. */
WPG_KERNEL_API int32_t vecObjectToPoints(const void* record, VecPointList* list);
WPG_KERNEL_API int32_t vecFreePoints(VecPointList* list);
/** Test hook: calls of vecObjectToPoints on the calling thread since it
 * started (each thread counts its own, so counting costs threads converting
 * at once nothing). */
WPG_KERNEL_API int64_t vecDebugPointConversions(void);

/** The kinds the kernel holds, in increasing kind number: vecKindAt(0),
 * vecKindAt(1), ... until it answers 0. */
WPG_KERNEL_API int32_t vecKindAt(int32_t index);
/** The kind's name ("line", "rectangle", "polyline", "polybezier", "polygon",
 * "ellipse", "path", "text", "raster"), or null for a value that is no kind
 * the kernel holds. */
WPG_KERNEL_API const char* vecKindName(int32_t kind);

WPG_KERNEL_API int32_t vecGetPenInfo(const VecPen* pen, VecPenInfo* info);
WPG_KERNEL_API int32_t vecGetBrushInfo(const VecBrush* brush, VecBrushInfo* info);

/* ---- View --------------------------------------------------------------- */

/** Each brings the view to a fit of the render frame (vecGetRenderFrame) into
 * the viewport: aspect ratio kept, picture centred, y up on screen. */
WPG_KERNEL_API int32_t vecResetTransform(VectorHandle* drawing, int32_t a, int32_t b);
WPG_KERNEL_API int32_t vecResetCamera(VectorHandle* drawing, int32_t a);
WPG_KERNEL_API int32_t vecResetView(VectorHandle* drawing, int32_t a);
/** Shifts the fitted picture by `pan` device pixels; (0, 0) keeps it centred. */
WPG_KERNEL_API int32_t vecSetPan(VectorHandle* drawing, VecIntPoint pan);

/* ---- Painting ----------------------------------------------------------- */

/** Paints the drawing, its render frame fitted into its viewport, onto the
 * context; a declared frame also clips what is painted. Objects in drawing
 * order, fill before outline; drawing paintOption 1 turns antialiasing off. */
WPG_KERNEL_API int32_t vecPaint(ImgPaintContext* context, VectorHandle* drawing, int32_t reserved);

/** Told of rows [firstRow, firstRow + rowCount) of the image once they are
 * final; any answer but FLT_SUCCESS stops the painting with that answer. */
typedef int32_t (*VecRowsPainted)(void* user, int32_t firstRow, int32_t rowCount);
/** vecPaint that tells `rowsPainted` of the rows of the image surface the
 * context's cairo_t paints onto as they are finished, so that a caller can
 * encode or copy them while the other bands are still painting: from the
 * top, in order, every row once, never two calls at a time, on whichever
 * painting thread finished them. Onto any other target (SVG, PDF, a
 * transformed or clipped context) the drawing is painted at once and an
 * image surface's rows are told in one call at the end. A bitmap context's
 * rows are the surface it paints into, copied to the bitmap only when
 * painting ends. FLT_ERR_INVALID_PARAMETER without a callback. */
WPG_KERNEL_API int32_t vecPaintRows(ImgPaintContext* context, VectorHandle* drawing, int32_t reserved,
                                    VecRowsPainted rowsPainted, void* user);

/** Onto a bitmap context, or a cairo context straight on an image surface,
 * vecPaint paints in bands on several threads; the bands depend only on the
 * output's size (a picture of at most 512 x 512 pixels is one band), so the
 * pixels do not depend on how many threads. This sets the number of threads for the vecPaint calls
 * the calling thread makes from now on (load mode 0 included): 1 paints on
 * the calling thread alone, 0 goes back to the default (the WPG_THREADS
 * environment variable when it holds a positive number, otherwise the cores
 * the process may run on). 1, or FLT_ERR_INVALID_PARAMETER for a negative
 * count. */
WPG_KERNEL_API int32_t vecSetPaintThreads(int32_t threads);
/** The painting work vecPaint on this thread may take, in units of about a
 * nanosecond of one core. Before anything is painted the work is estimated
 * from what each object covers on the output (edges times the rows they
 * cross, filled and stroked pixels, hatch lines times their length, raster
 * pixels, text by its length), clipped to the output; a drawing estimated
 * at more than one and a half times the limit is refused with
 * FLT_ERR_WORK_LIMIT and nothing is painted. Whatever the estimate, painting
 * stops with FLT_ERR_WORK_LIMIT once the CPU time really spent on it, on
 * every painting thread together, passes twice the limit; costly objects
 * are painted in strips of rows so that none runs on unmeasured (a text
 * line a few rows tall is one strip, held by its estimate). What was
 * painted then is no picture: load mode 0 delivers no rows, the tool writes
 * no file. 0 or less restores the default:
 * VEC_DEFAULT_PAINT_WORK for each 2^20 output pixels, a fifth of that
 * at least. vecSetPaintWorkLimit answers the setting before; vecGetPaintWorkLimit
 * answers the setting (0: the default). */
#define VEC_DEFAULT_PAINT_WORK (INT64_C(1) << 31)
WPG_KERNEL_API int64_t vecSetPaintWorkLimit(int64_t units);
WPG_KERNEL_API int64_t vecGetPaintWorkLimit(void);
/** The limit vecPaint holds a width x height output to on this thread. */
WPG_KERNEL_API int64_t vecPaintWorkLimitFor(int32_t width, int32_t height);
/** The work vecPaint would estimate for the drawing on a width x height
 * output under its current view. */
WPG_KERNEL_API int64_t vecEstimatePaintWork(VectorHandle* drawing, int32_t width, int32_t height);
/** After a vecPaint on this thread that answered FLT_ERR_WORK_LIMIT, a work
 * limit that lets the same painting through: the estimate when it was
 * refused before painting, or, when it was stopped while painting, the work
 * spent projected over the objects it had not reached yet, with room to
 * spare. 0 when the last vecPaint was not refused for its work. */
WPG_KERNEL_API int64_t vecPaintWorkNeeded(void);
/** After a vecPaint on this thread that was stopped while painting (its
 * estimate passed, the work really spent did not), the work spent when it
 * stopped, in the same units; 0 when the last vecPaint was refused before
 * painting or not refused at all. */
WPG_KERNEL_API int64_t vecPaintWorkSpent(void);
/** The number of threads vecPaint would use on the calling thread now. */
WPG_KERNEL_API int32_t vecGetPaintThreads(void);

#ifdef __cplusplus
}
#endif

#endif
