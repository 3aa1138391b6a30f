// wpg render: renders pictures to PNG through fltLoad in load mode 0 as a
// host does, or through the vector kernel onto paper of any colour and to
// SVG and PDF; one file or a batch.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "render_job.h"
#include "render_options.h"
#include "tool_common.h"

namespace wpgtool {

namespace {

struct RenderOptions {
    std::vector<std::string> files;
    std::string output;
    std::string outDir;
    std::string format;
    std::string size;
    int width = 0;
    int dpi = 0;
    std::string background = "white";
    int jobs = 0;
    int threads = -1;
    bool verbose = false;
};

void usageError(const std::string& message) {
    wpgtool::usageError("wpg render", message);
}

void renderFiles(const RenderOptions& options) {
    RenderJob base;
    base.verbose = options.verbose;

    const int sizeOptions = !options.size.empty() + (options.width > 0) + (options.dpi > 0);
    if (sizeOptions > 1) return usageError("give at most one of --size, --width and --dpi");
    if (!options.size.empty() && !parseSize(options.size, &base.size.width, &base.size.height))
        return usageError("--size must be WIDTHxHEIGHT with values from 1 to 32767, not \"" + options.size + "\"");
    base.size.width = options.width > 0 ? options.width : base.size.width;
    base.size.dpi = options.dpi;

    const std::optional<Paper> paper = parsePaper(options.background);
    if (!paper)
        return usageError("--background takes a colour name (white, black, none, ...) or #RRGGBB, not \"" +
                          options.background + "\"");
    base.paper = *paper;

    std::optional<OutputFormat> format;
    if (!options.format.empty()) {
        format = parseFormat(options.format);
        if (!format) return usageError("--format must be png, svg or pdf, not \"" + options.format + "\"");
    }

    std::vector<BatchItem> items;
    if (options.outDir.empty()) {
        if (options.files.size() != 1 || options.output.empty())
            return usageError(options.files.size() == 1
                                  ? "name the output with -o FILE, or a directory with --out-dir DIR"
                                  : "several files need --out-dir DIR (-o names the output of one file)");
        if (!format) format = formatOfPath(options.output);
        if (!format) format = OutputFormat::Png;
        items.push_back({options.files[0], options.output});
    } else {
        if (!options.output.empty()) return usageError("give either -o FILE or --out-dir DIR, not both");
        if (!format) format = OutputFormat::Png;
        std::vector<std::string> outputs;
        std::string error;
        if (!prepareOutputDir(options.files, options.outDir, formatName(*format), &outputs, &error))
            return usageError(error);
        for (size_t i = 0; i < options.files.size(); ++i) items.push_back({options.files[i], outputs[i]});
    }
    base.format = *format;

    BatchOptions batch;
    batch.command = "wpg render";
    batch.verb = "rendered";
    batch.jobs = options.jobs;
    batch.paintThreads = options.threads;
    batch.summaryOnSuccess = items.size() > 1;
    const size_t failed = runBatch(
        items,
        [base](const BatchItem& item) {
            RenderJob job = base;
            job.input = item.input;
            job.output = item.output;
            return renderOne(job);
        },
        batch, std::cout, std::cerr);
    if (failed > 0) exitStatus = 1;
}

} // namespace

void addRenderCommand(CLI::App& app) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "Render pictures to PNG, SVG or PDF");
    render->footer(
        "The format follows the output's extension (.png, .svg, .pdf); --format overrides it. "
        "A PNG on black paper is made exactly as a host makes it: fltLoad in load mode 0, the "
        "rows delivered to the tool's callback. Any other paper, and SVG and PDF, load the "
        "drawing (load mode 1) and paint it through the vector kernel onto cairo, so SVG and "
        "PDF keep curves and text outlines as vectors. Without a size option the picture is "
        "fitted to 1024 pixels on its longer side, keeping its aspect ratio.\n\n"
        "With --out-dir, every FILE is rendered to DIR/NAME.FORMAT, up to --jobs files at once; "
        "a progress bar shows on a terminal, and a summary lists every failure as "
        "'FILE: RESULT_CODE: meaning'. One bad file never stops the batch; the exit status is 1 "
        "when any file failed.\n\n"
        "Examples:\n"
        "  wpg render picture.wpg -o picture.png\n"
        "  wpg render picture.wpg -o picture.svg --width 800\n"
        "  wpg render picture.wpg -o print.pdf --dpi 300 --background none\n"
        "  wpg render clipart/*.wpg --out-dir png/ --jobs 8");
    render->add_option("FILE", options->files, "WPG files to render")->required();
    render->add_option("-o,--output", options->output, "Output file (one input)");
    render->add_option("--out-dir", options->outDir, "Directory for the outputs of a batch");
    render->add_option("--format", options->format, "png, svg or pdf (default: the output's extension, else png)");
    render->add_option("--size", options->size, "Size in pixels (points for PDF), WIDTHxHEIGHT");
    render->add_option("--width", options->width, "Width; the height follows the drawing's aspect ratio")
        ->check(CLI::Range(1, kMaxSide));
    render->add_option("--dpi", options->dpi, "Resolution: the drawing's extent taken at 1200 units per inch")
        ->check(CLI::Range(1, 100000));
    render->add_option("--background", options->background,
                       "Paper: white (default), black (the host's bitmap), none, a name or #RRGGBB");
    render->add_option("-j,--jobs", options->jobs, "Files rendered at once (default: the number of cores)")
        ->check(CLI::Range(1, 1024));
    render->add_option("--threads", options->threads,
                       "Threads painting one picture in bands, 0 for all cores (default: the cores shared "
                       "between the files at work); the pixels do not depend on it")
        ->check(CLI::Range(0, 1024));
    render->add_flag("-v,--verbose", options->verbose,
                     "On failure, add where reading stopped (the first malformed record's offset)");
    render->callback([options] { renderFiles(*options); });
}

} // namespace wpgtool
