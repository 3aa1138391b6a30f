// One picture rendered to one output: the work of wpg render for each file
// of a batch. Safe to run on different files at once.
#ifndef WPG_TOOL_RENDER_JOB_H
#define WPG_TOOL_RENDER_JOB_H

#include <cstdint>
#include <string>

#include "batch.h"
#include "picture_io/drawing_survey.h"
#include "picture_io/output_limits.h"
#include "render_options.h"

namespace wpgtool {

// What an SVG, PDF, PS or EPS output may take by default, as a conversion's:
// far more than any real picture's, far less than a few kilobytes of
// records can ask for (an SVG is held whole, and copied, before it is
// written).
constexpr int64_t kDefaultMaxOutputBytes = wpg::io::kDefaultOutputByteLimit;

struct RenderJob {
    std::string input; // a file name the filter opens (stdin already spilled)
    std::string shownInput; // how messages name the input
    std::string output; // "-" for standard output
    bool outputIsNew = false; // the output rules found no file of that name: one appearing since is kept
    OutputFormat format = OutputFormat::Png;
    SizeRequest size;
    Paper paper;
    int threads = 0; // band-painting threads of one render; 0 = all cores
    int64_t maxWork = 0; // painting work limit (vecSetPaintWorkLimit); 0 = the kernel's default
    int64_t maxOutputBytes = kDefaultMaxOutputBytes; // SVG, PDF, PS, EPS; 0: no limit
    bool verbose = false;
    bool textAsPaths = false; // vector outputs: texts as outlines
    // Where to write a small PNG of the picture beside a vector output, for
    // the catalogue; empty for none.
    std::string preview;
    bool drawnFrame = false; // fit the drawn extent, not the page the file declares
};

// PNG on black paper goes through fltLoad in load mode 0 exactly as a host
// does (the tool's row callback takes the delivered rows); every other
// output loads the drawing in mode 1 and paints it through the vector
// kernel onto a cairo surface over the paper. The output replaces its
// target only when complete.
ItemResult renderOne(const RenderJob& job);

// What sizing needs to know of a loaded drawing: its extent and, for a
// picture that is a single upright raster, that raster's pixel size; a lone
// raster is framed by itself. `survey` (may be null) gets what was counted.
PictureShape shapeOf(VectorHandle* drawing, wpg::io::DrawingSurvey* survey = nullptr);

} // namespace wpgtool

#endif
