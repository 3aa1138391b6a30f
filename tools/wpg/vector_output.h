// Painting a loaded drawing through the vector kernel onto cairo surfaces
// the tool owns: SVG, PDF, PS and EPS keep curves and text outlines as
// vectors; an ARGB image gives a PNG on any paper. Every output goes to an
// OutputFile, which replaces its target only when it is complete.
#ifndef WPG_TOOL_VECTOR_OUTPUT_H
#define WPG_TOOL_VECTOR_OUTPUT_H

#include <cairo.h>

#include <cstdint>
#include <string>

#include "output_file.h"
#include "png_writer.h"
#include "render_options.h"
#include "wpg/cairo_paint.h"
#include "wpg/vector.h"

namespace wpgtool {

// Texts shown as glyphs of their faces rather than filled outlines, with
// `sink` (may be null) told of each.
struct TextShown {
    ImgTextSink sink;
    void* user;
};

// Takes rows of the painted image as they are finished (vecPaintRows).
struct RowsTaken {
    VecRowsPainted take;
    void* user;
};

// Fills width x height with the paper (unless it is transparent), then
// paints the drawing fitted into that area: its viewport becomes the area
// and its view is reset, as the load driver does for a bitmap. The drawing
// stays usable. Texts are outlines unless `text` is given; `rows`, when
// given, takes the image's rows as they are finished. The kernel's answer,
// or FLT_ERR_NO_MEMORY when cairo fails.
int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, int width, int height, const Paper& paper,
                     const TextShown* text = nullptr, const RowsTaken* rows = nullptr);

struct RenderSettings {
    OutputFormat format = OutputFormat::Png;
    RenderSize size;
    // A size option was given: PDF and PS pages then take its pixels at 96
    // per inch; otherwise they have the picture's physical size.
    bool sizeAsked = false;
    Paper paper;
    // PDF only: the document's creation date (ISO 8601). cairo would write
    // the current time; a fixed date makes identical inputs give identical
    // files.
    std::string pdfDate;
    // Measured on the gallery at 2000 px: no filter is fastest for flat
    // colour (and no larger than Sub); Sub wins on pictures with rasters.
    PngFilter pngFilter = PngFilter::None;
    // Vector outputs: texts as filled outlines instead of words in the
    // picture's faces (SVG <text>; embedded font subsets in PDF and PS).
    bool textAsPaths = false;
};

// A PDF or PS page's size in points for these settings.
void pageSize(const RenderSettings& settings, double* width, double* height);

// The resolution of a raster output in pixels per inch along each axis;
// 0 when the picture has no physical size.
void rasterDpi(const RenderSettings& settings, double* x, double* y);

// Paints the drawing into `out` in the settings' format (the caller commits
// it). FLT_SUCCESS, a kernel's code, or FLT_ERR_FILE_WRITE with `problem`
// saying what failed.
int32_t writeDrawing(VectorHandle* drawing, const RenderSettings& settings, OutputFile& out, std::string* problem);

// Encodes a painted cairo image (ARGB32 or RGB24) as PNG into `out`,
// repeating every pixel `repeat` times along both axes first when it is
// above 1.
int32_t writeImage(cairo_surface_t* image, const RenderSettings& settings, int repeat, OutputFile& out,
                   std::string* problem);

// A file's modification time as ISO 8601 (UTC), for pdfDate; empty when it
// cannot be had.
std::string fileDate(const std::string& path);

} // namespace wpgtool

#endif
