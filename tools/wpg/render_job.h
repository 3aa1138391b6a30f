// One picture rendered to one output file: the work of wpg render for each
// file of a batch. Safe to run on different files at once.
#ifndef WPG_TOOL_RENDER_JOB_H
#define WPG_TOOL_RENDER_JOB_H

#include <string>

#include "batch.h"
#include "render_options.h"

namespace wpgtool {

struct RenderJob {
    std::string input;
    std::string output;
    OutputFormat format = OutputFormat::Png;
    SizeRequest size;
    Paper paper;
    bool verbose = false;
};

// PNG on black paper goes through fltLoad in load mode 0 exactly as a host
// does (the tool's row callback writes the delivered rows); every other
// output loads the drawing in mode 1 and paints it through the vector
// kernel onto a cairo surface over the paper.
ItemResult renderOne(const RenderJob& job);

// The drawing's extent from a load in mode 1, for sizing a rendering.
int32_t drawingExtent(const std::string& path, VecPoint* extentA, VecPoint* extentB);

} // namespace wpgtool

#endif
