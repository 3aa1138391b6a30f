// Painting a loaded drawing through the vector kernel onto cairo surfaces
// the tool owns: SVG and PDF keep curves and text outlines as vectors; an
// ARGB image gives a PNG on any paper.
#ifndef WPG_TOOL_VECTOR_OUTPUT_H
#define WPG_TOOL_VECTOR_OUTPUT_H

#include <cairo.h>

#include <cstdint>
#include <string>

#include "render_options.h"
#include "wpg/vector.h"

namespace wpgtool {

// Fills width x height with the paper (unless it is transparent), then
// paints the drawing fitted into that area: its viewport becomes the area
// and its view is reset, as the load driver does for a bitmap. The drawing
// stays usable. The kernel's answer, or FLT_ERR_NO_MEMORY when cairo fails.
int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, int width, int height, const Paper& paper);

struct OutputFile {
    std::string path;
    OutputFormat format = OutputFormat::Png;
    int width = 0;
    int height = 0;
    Paper paper;
    // PDF only: the document's creation date (ISO 8601). cairo would write
    // the current time; a fixed date makes identical inputs give identical
    // files.
    std::string pdfDate;
};

// Paints the drawing into the file. FLT_SUCCESS, a kernel's code, or
// FLT_ERR_FILE_CREATE / FLT_ERR_FILE_WRITE with `problem` saying what cairo
// reported.
int32_t writeDrawing(VectorHandle* drawing, const OutputFile& output, std::string* problem);

// A file's modification time as ISO 8601 (UTC), for pdfDate; empty when it
// cannot be had.
std::string fileDate(const std::string& path);

} // namespace wpgtool

#endif
