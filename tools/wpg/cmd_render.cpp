// wpg render: renders pictures to PNG, SVG, PDF, PS or EPS; one file (to a
// file or to standard output) or a batch.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch.h"
#include "catalogue.h"
#include "commands.h"
#include "container_pictures.h"
#include "input_file.h"
#include "input_tree.h"
#include "number_checks.h"
#include "output_file.h"
#include "picture_io/output_rules.h"
#include "render_job.h"
#include "render_options.h"
#include "tool_common.h"
#include "wpg/result.h"

namespace wpgtool {

namespace {

// Command-line values for one run, filled in by the parser and read by renderFiles. The defaults
// double as "not given": renderFiles tests for an empty string or for a number above 0, and the
// checks in addRenderOptions refuse 0 for width, height, zoom, dpi and picture, so a 0 there can
// only mean the option was absent. threads starts at -1 instead, because 0 is a value a user may
// give.
struct RenderOptions {
    std::vector<std::string> files;
    std::string output;
    std::string outDir;
    bool keepTree = false;
    bool index = false;
    std::string format;
    std::string size;
    int width = 0;
    int height = 0;
    bool stretch = false;
    // Read in one place only, to refuse -a together with --stretch; it changes nothing in the job.
    bool keepAspect = false; // rsvg-convert's -a: what the tool always does
    double zoom = 0;
    double dpi = 0;
    std::string background; // empty: white paper under a PNG, none under a vector output
    std::string textAs = "text";
    std::string frame = "declared";
    int jobs = 0;
    int threads = -1; // -1: the cores shared between the files at work
    int64_t maxWork = 0;
    int64_t maxOutputBytes = wpgtool::kDefaultMaxOutputBytes;
    bool quiet = false;
    bool verbose = false;
    bool recursive = false;
    std::string report;
    int picture = 0; // of a document given with -o
};

// Fixes the command name for the calls below. The inner call needs its wpgtool:: prefix: without
// it, lookup would stop at this one-argument function and never reach the two-argument one. It
// returns void, so "return usageError(...)" in renderFiles reports the mistake and leaves in one
// statement.
void usageError(const std::string& message) { wpgtool::usageError("wpg render", message); }

// One JSON record per input, in input order: its path, the outputs written
// for it, the result and the time it took.
bool writeReport(const std::string& path, const std::vector<BatchItem>& items, const std::vector<ItemResult>& results,
                 std::string* error) {
    nlohmann::json records = nlohmann::json::array();
    // Items and results are paired by index, so both lists must be in the same order; the second
    // bound keeps the loop inside the shorter one.
    for (size_t i = 0; i < items.size() && i < results.size(); ++i) {
        const ItemResult& r = results[i];
        const wpg::ResultDescription d = wpg::describeResult(r.code);
        nlohmann::json outputs = nlohmann::json::array();
        // The output is listed only after a success, so a failed input gets an empty array and not
        // the name of a file that may not have been written.
        if (r.code == FLT_SUCCESS && !items[i].output.empty()) outputs.push_back(items[i].output);
        // Seconds are rounded to whole microseconds to keep the JSON short: 0.12345678 becomes
        // 123457 / 1e6, which is 0.123457.
        nlohmann::json record = {{"path", items[i].input},
                                 {"outputs", outputs},
                                 {"result", d.name},
                                 {"ok", r.code == FLT_SUCCESS},
                                 {"seconds", std::round(r.seconds * 1e6) / 1e6}};
        // "meaning" and "detail" exist only in the records of failures, so a reader of the report
        // must treat both as optional.
        if (r.code != FLT_SUCCESS) {
            record["meaning"] = d.meaning;
            if (!r.detail.empty()) record["detail"] = r.detail;
        }
        records.push_back(std::move(record));
    }
    const std::string text = records.dump(2) + "\n";
    OutputFile out;
    // The order matters: each step runs only if the one before it succeeded, so commit is never
    // reached after a failed open or write. Whichever step failed, its words come from
    // out.error().
    if (!out.open(path) || !out.write(text.data(), text.size()) || !out.commit()) {
        *error = "cannot write the report " + path + ": " + out.error();
        return false;
    }
    return true;
}

// The output rules of every surface (picture_io) for one render's target:
// the format's extension (or, with --format, none of another picture
// format's), never an input, never an existing WPG picture.
bool acceptOutput(const BatchItem& item, OutputFormat format, bool formatGivenApart, wpg::io::OutputPlan* plan,
                  wpg::io::Problem* problem) {
    // The request keeps only a pointer to this local, so it has to live until checkOutput returns.
    // The format's own name serves as its one extension, and null fills the unused places.
    const wpg::io::OutputFormatNames names = {formatName(format), {formatName(format), nullptr, nullptr}};
    wpg::io::OutputRequest request;
    request.target = item.output;
    request.format = &names;
    request.formatGivenApart = formatGivenApart;
    // Built from the item's shown name, its source and its group together, so that an output
    // naming the file the picture is read from can be recognised as an input.
    request.inputs = inputIdentities(item.input, item.source, item.group);
    return wpg::io::checkOutput(request, plan, problem);
}

// The catalogue's PNG beside an output of another format (NAME.png beside
// NAME.pdf); empty for a PNG, which is its own.
std::string previewOf(const std::string& output, OutputFormat format) {
    if (format == OutputFormat::Png) return {};
    // Only a dot after the last slash starts an extension. "a/pic.pdf" gives "a/pic.png", but in
    // "out.d/pic" the dot (3) comes before the slash (5), so the whole path is kept and the result
    // is "out.d/pic.png".
    const size_t dot = output.find_last_of('.'), slash = output.find_last_of('/');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? output.substr(0, dot) : output;
    return stem + ".png";
}

// Runs the whole command in a fixed order: check the options, build one BatchItem per picture,
// check the report's name, draw, then write the report and the catalogue. Mistakes in the options
// return before anything is drawn. Failures are passed on through exitStatus, since the function
// returns nothing. base collects the settings common to all pictures and is copied for each one.
void renderFiles(const RenderOptions& options) {
    RenderJob base;
    base.verbose = options.verbose;
    base.threads = options.threads;
    base.maxWork = options.maxWork;
    base.maxOutputBytes = options.maxOutputBytes;

    // The box comes either from --size or from -w/-h. Both routes fill base.size, so the tests and
    // the drawing that follow need not know which was used.
    if (!options.size.empty()) {
        if (options.width > 0 || options.height > 0) return usageError("give either --size WxH or -w/-h, not both");
        if (!parseSize(options.size, &base.size.width, &base.size.height))
            return usageError("--size must be WIDTHxHEIGHT with values from 1 to 32767, not \"" + options.size + "\"");
        // --size means the exact box: 800x600 acts like -w 800 -h 600 --stretch, whatever the
        // picture's own proportions.
        base.size.stretch = true;
    } else {
        base.size.width = options.width;
        base.size.height = options.height;
        base.size.stretch = options.stretch;
    }
    // Taken from base.size after both routes have filled it, so one test covers --size, -w and -h.
    // A single side is enough to count as a box.
    const bool boxGiven = base.size.width > 0 || base.size.height > 0;
    if (boxGiven && (options.zoom > 0 || options.dpi > 0))
        return usageError("-w/-h (or --size) set the size in pixels; give them without --zoom and --dpi");
    if (options.stretch && options.keepAspect) return usageError("give either --stretch or -a, not both");
    // Stretching is defined only by two sides: with -w 800 alone the height is still 0, and there
    // is nothing to stretch to.
    if (options.stretch && !(options.width > 0 && options.height > 0))
        return usageError("--stretch needs both -w and -h");
    base.size.zoom = options.zoom;
    base.size.dpi = options.dpi;

    // Stays unset when no --background is given, because the default paper depends on the format,
    // which is settled only further down.
    std::optional<Paper> paper;
    if (!options.background.empty()) {
        paper = parsePaper(options.background);
        if (!paper)
            return usageError("--background takes a CSS colour (a name, none, #RGB, #RRGGBB, #RRGGBBAA or "
                              "rgb(R, G, B)), not \"" +
                              options.background + "\"");
    }
    if (options.textAs != "text" && options.textAs != "paths")
        return usageError("--text-as must be text or paths, not \"" + options.textAs + "\"");
    base.textAsPaths = options.textAs == "paths";
    if (options.frame != "declared" && options.frame != "drawing")
        return usageError("--frame must be declared or drawing, not \"" + options.frame + "\"");
    base.drawnFrame = options.frame == "drawing";

    // Settled in steps: --format wins; otherwise a single output takes PNG for standard output or
    // the format its name tells, and a batch takes PNG. Until then an unset value means nobody has
    // chosen.
    std::optional<OutputFormat> format;
    if (!options.format.empty()) {
        format = parseFormat(options.format);
        if (!format) return usageError("--format must be " + knownFormats() + ", not \"" + options.format + "\"");
    }

    std::vector<std::string> files;
    std::string expandError;
    bool folders = false;
    // A folder that cannot be expanded is a failure of the run and not a mistake in the command
    // line, so it sets kExitFailed and does not go through usageError.
    if (!expandFolders(options.files, options.recursive, &files, &expandError, &folders)) {
        std::cerr << "wpg render: " << expandError << '\n';
        exitStatus = kExitFailed;
        return;
    }
    // FILE is a required option, so an empty list here comes from folders in which no picture was
    // found.
    if (files.empty()) return usageError("no WPG pictures in the folders given");
    if (!options.report.empty() && isStandardStream(options.report)) return usageError("--report needs a file name");
    // Pictures found in folders keep their folders below the outputs.
    const bool keepTree = options.keepTree || folders;

    std::vector<BatchItem> items;
    const bool toStdout = isStandardStream(options.output);
    if (options.outDir.empty()) {
        if (options.keepTree || options.index) return usageError("--keep-tree and --index need --out-dir DIR");
        // The count is taken after folders were expanded: a folder holding one picture may go to
        // -o, while one holding two is refused here and needs --out-dir.
        if (files.size() != 1 || options.output.empty())
            return usageError(files.size() == 1 ? "name the output with -o FILE (or -o - for standard output), or a "
                                                  "directory with --out-dir DIR"
                                                : "several files need --out-dir DIR (-o names the output of one file)");
        // Must come before formatOfPath, since "-" has no extension from which a format could be
        // told.
        if (!format && toStdout) format = OutputFormat::Png;
        if (!format) format = formatOfPath(options.output);
        if (!format)
            return usageError("cannot tell the format of " + options.output +
                              " from its name: give it the extension of one of " + knownFormats() +
                              ", or give --format");
        // Only formats that are not text are kept off a terminal; a text format may be printed
        // there, and a redirected or piped standard output takes either kind.
        if (toStdout && !formatInfo(*format).text && ::isatty(STDOUT_FILENO) == 1) {
            std::string shown = formatName(*format);
            // toupper is defined only for values an unsigned char can hold (and EOF), hence the
            // cast before the call.
            for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return usageError("standard output is a terminal, which cannot show a " + shown +
                              ": redirect it (-o - > picture." + formatName(*format) +
                              ") or pipe it to a program (-o - | file -)");
        }
        const std::vector<ExpandedInput> pictures = expandInputs(files, options.picture);
        // One output can hold one picture. If several remain after --picture was taken into
        // account, the user must choose; the message gives the range, such as 1 to 3 for three
        // pictures.
        if (pictures.size() > 1)
            return usageError(files[0] + " holds " + std::to_string(pictures.size()) +
                              " pictures: choose one with --picture N (1 to " + std::to_string(pictures.size()) +
                              "), or draw them all with --out-dir DIR");
        const ExpandedInput& one = pictures.at(0);
        // A picture by itself is its only picture: asking for another must
        // not draw it in that one's place.
        std::error_code ec;
        // --picture 1 is let through, as a lone picture is its own first one. An input with a
        // refusal skips this test, so the refusal's own words are reported later. The error code
        // form does not throw and gives false for a missing file, which then fails when it is
        // opened.
        if (options.picture > 1 && one.group.empty() && one.refusal.empty() &&
            std::filesystem::is_regular_file(one.source, ec))
            return usageError(files[0] + " is a picture by itself, not a document: --picture " +
                              std::to_string(options.picture) + " names no picture of it");
        const BatchItem item{one.shown, options.output, one.source, one.group, one.refusal};
        wpg::io::Problem problem;
        // An early check, so that a bad target ends the command before the batch starts. No plan
        // is asked for: the one that counts is made when the item begins. A problem marked
        // callersMistake becomes a usage error, any other a failed run.
        if (!toStdout && !acceptOutput(item, *format, !options.format.empty(), nullptr, &problem)) {
            if (wpg::io::traitsOf(problem.kind).callersMistake) return usageError(problem.words);
            std::cerr << "wpg render: " << problem.words;
            if (problem.kind == wpg::io::ProblemKind::TargetIsSpecial) std::cerr << " (-o - writes to standard output)";
            std::cerr << '\n';
            exitStatus = kExitFailed;
            return;
        }
        items.push_back(item);
    } else {
        if (!options.output.empty()) return usageError("give either -o FILE or --out-dir DIR, not both");
        if (!format) format = OutputFormat::Png;
        // Tested on the names as given, before documents are expanded into pictures.
        for (const std::string& f : files)
            if (isStandardStream(f)) return usageError("standard input (-) cannot be part of a batch; use -o");
        if (options.picture > 0) return usageError("--picture N chooses the picture of one document drawn to -o FILE");
        // A document stands for the pictures it holds, each named after it.
        const std::vector<ExpandedInput> inputs = expandInputs(files);
        // The names used to build output paths are kept apart from the shown names and the
        // sources. The list has one entry per input, in the same order.
        std::vector<std::string> naming;
        for (const ExpandedInput& input : inputs) naming.push_back(input.naming);
        std::vector<std::string> outputs;
        std::string error;
        if (!prepareOutputDir(naming, options.outDir, formatName(*format), keepTree, &outputs, &error))
            return usageError(error);
        // outputs[i] belongs to inputs[i], which relies on prepareOutputDir returning one path per
        // name in the order given.
        for (size_t i = 0; i < inputs.size(); ++i)
            items.push_back({inputs[i].shown, outputs[i], inputs[i].source, inputs[i].group, inputs[i].refusal});
    }
    // The report is an output too: never one of the pictures it reports on,
    // nor any other WPG picture, refused before any work.
    if (!options.report.empty()) {
        // No format is set in this request, as a report is not a picture. Its inputs are those of
        // all the items together, so the report cannot replace a file that a later item still has
        // to read.
        wpg::io::OutputRequest request;
        request.target = options.report;
        for (const BatchItem& item : items)
            for (const wpg::io::FileIdentity& read : inputIdentities(item.input, item.source, item.group))
                request.inputs.push_back(read);
        wpg::io::Problem refused;
        if (!wpg::io::checkOutput(request, nullptr, &refused)) {
            // Tested before the general cases so that this mistake gets words that fit a report.
            if (refused.kind == wpg::io::ProblemKind::TargetIsPicture)
                return usageError("--report: " + options.report +
                                  " is an existing WPG picture, not a report: name another file (report.json)");
            if (wpg::io::traitsOf(refused.kind).callersMistake) return usageError("--report: " + refused.words);
            std::cerr << "wpg render: --report: " << refused.words << '\n';
            exitStatus = kExitFailed;
            return;
        }
    }
    // Both branches above have either set the format or returned, so reading it here is valid.
    base.format = *format;
    if (paper) {
        base.paper = *paper;
    } else {
        // A vector picture goes onto someone else's page: no paper of its own.
        base.paper.transparent = formatInfo(*format).vector;
    }

    BatchOptions batch;
    batch.command = "wpg render";
    batch.verb = "rendered";
    batch.jobs = options.jobs;
    batch.paintThreads = options.threads;
    batch.quiet = options.quiet;
    // With one item a summary would only repeat its result, so a success is summed up only from
    // two items on.
    batch.summaryOnSuccess = items.size() > 1;
    std::vector<ItemResult> results;
    // The function holds its own copy of base and copies it again for each item, so items drawn at
    // the same time do not change each other's job. When the picture goes to standard output, the
    // messages go to standard error instead, or they would be mixed into the picture's bytes.
    const size_t failed = runBatch(
        items,
        [base, formatApart = !options.format.empty(), previews = options.index](const BatchItem& item) {
            RenderJob job = base;
            // An input already refused while it was expanded becomes a failed result here, without
            // being opened, so it still appears in the summary and the report.
            if (!item.refusal.empty()) return ItemResult{FLT_ERR_FILE_FORMAT, {}, item.refusal};
            // Checked again at the start of each item: the plan is this
            // moment's, and a batch's items were not checked before.
            wpg::io::OutputPlan plan;
            wpg::io::Problem refused;
            // Standard output has no target file to check, so plan then keeps its initial values.
            // For a file, plan is filled here and tells the job whether the target is new.
            if (!isStandardStream(item.output) && !acceptOutput(item, base.format, formatApart, &plan, &refused))
                return ItemResult{refused.code, {}, refused.words};
            job.outputIsNew = plan.targetIsNew;
            Input input;
            std::string why;
            // source is the path to read when it is set; otherwise the item's input name is also
            // the path. Messages show the name the user knows: the item's own name when there is a
            // source, else the one prepareInput supplies.
            if (!prepareInput(item.source.empty() ? item.input : item.source, &input, &why))
                return ItemResult{FLT_ERR_FILE_OPEN, {}, why};
            job.input = input.path;
            job.shownInput = item.source.empty() ? input.shown : item.input;
            job.output = item.output;
            // Set only for --index. A PNG output yields an empty preview, so no second file is
            // asked for.
            if (previews) job.preview = previewOf(item.output, base.format);
            return renderOne(job);
        },
        batch, toStdout ? std::cerr : std::cout, std::cerr, &results);
    if (failed > 0) exitStatus = kExitFailed;
    // Written even if some pictures failed, as their reasons belong in it. A report that cannot be
    // written marks the run as failed but does not hold back the catalogue.
    if (!options.report.empty()) {
        std::string error;
        if (!writeReport(options.report, items, results, &error)) {
            std::cerr << "wpg render: " << error << '\n';
            exitStatus = kExitFailed;
        }
    }
    if (options.index) {
        std::string error;
        // One entry per item, in the order of items and results, failed items included.
        std::vector<CatalogueEntry> entries(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            // Uses the same function as the drawing step, so the catalogue points to the name the
            // preview was written under. For "a.pdf" both "a.pdf" and "a.png" are listed and
            // "a.png" is the thumbnail; "a.png" is listed once and is its own thumbnail.
            const std::string preview = previewOf(items[i].output, *format);
            entries[i].outputs.push_back(items[i].output);
            if (!preview.empty()) entries[i].outputs.push_back(preview);
            entries[i].thumbnail = preview.empty() ? items[i].output : preview;
        }
        if (!writeCatalogue(options.outDir, items, results, entries, &error)) {
            std::cerr << "wpg render: " << error << '\n';
            exitStatus = kExitFailed;
        }
    }
}

} // namespace

// Declares the options of the command and ties them to one RenderOptions object. The parser keeps
// references to its fields after this function has returned, so the object is shared, and the copy
// of the pointer held by the callback at the end keeps it alive.
void addRenderOptions(CLI::App* render) {
    auto options = std::make_shared<RenderOptions>();
    // Leaves -h free for the height. It has to come before the options, because the parser refuses
    // a name that is already taken and its usual help flag uses -h.
    render->set_help_flag("--help,-?", "Show this help and exit");
    render->footer("The format follows the output's extension (.png, .svg, .pdf, .ps, .eps); --format "
                   "overrides it, and a name with another extension is refused. SVG, PDF, PS and EPS keep "
                   "curves and text as vectors. Without a size option a picture is drawn 1024 pixels on "
                   "its longer side (a picture that is a single bitmap: at its own pixel size), and PDF "
                   "and PS pages have the picture's real size. An existing output is replaced only once "
                   "the new one is completely written; -o - writes to standard output.\n\n"
                   "With --out-dir, every FILE is drawn to DIR/NAME.FORMAT, up to --jobs files at once; "
                   "a progress bar shows on a terminal and a summary lists every failure. One bad file "
                   "never stops the batch. Exit status: 0 all done, 1 some file failed, 2 a usage error.\n\n"
                   "A WordPerfect document, template or Presentations file stands for the pictures it holds: "
                   "with --out-dir each is drawn to DIR/DOCNAME-NN-NAME.FORMAT (NN its number, NAME its "
                   "original file's); with -o, a document's only picture, or the one --picture N names.\n\n"
                   "Examples:\n"
                   "  wpg render picture.wpg -o picture.png\n"
                   "  wpg render picture.wpg -o picture.svg -w 800\n"
                   "  wpg render picture.wpg -o print.pdf --dpi 300 --background none\n"
                   "  cat picture.wpg | wpg render - -o - | display\n"
                   "  wpg render clipart/*/*.wpg --out-dir png/ --keep-tree --index");
    render->add_option("FILE", options->files, "Pictures to draw; - reads standard input")->required();
    render->add_option("-o,--output", options->output, "The output file (one input); - for standard output");
    render->add_option("--out-dir", options->outDir, "Folder for the outputs of a batch");
    render->add_flag("--keep-tree", options->keepTree,
                     "In a batch, keep the inputs' folders below the folder they share");
    render->add_flag("--index", options->index,
                     "In a batch, also write a catalogue: an index.html in every folder of DIR with its "
                     "subfolders and pictures (a PNG preview beside every output of another format), a search "
                     "by name and each picture's facts; it opens from the disk, no server needed");
    // Taken as plain text here; renderFiles parses it, so that a wrong name is answered with the
    // list of known formats.
    render->add_option("-f,--format", options->format, "png, svg, pdf, ps or eps (default: from the output's name)");
    render->add_option("-w,--width", options->width, "Width in pixels; alone, the height keeps the aspect ratio")
        ->check(wholeNumberIn(1, kMaxSide));
    render->add_option("-h,--height", options->height, "Height in pixels; with -w, the picture fits in the box")
        ->check(wholeNumberIn(1, kMaxSide));
    render->add_flag("-a,--keep-aspect-ratio", options->keepAspect,
                     "Keep the aspect ratio (the default; --stretch gives it up)");
    render->add_flag("--stretch", options->stretch, "With -w and -h, fill the box exactly (aspect ratio not kept)");
    render->add_option("--size", options->size, "WIDTHxHEIGHT: the same as -w WIDTH -h HEIGHT --stretch");
    // The lower limit is above 0, so renderFiles can take any zoom greater than 0 as given; --dpi
    // below works the same way.
    render->add_option("-z,--zoom", options->zoom, "Scale the default size by this factor, e.g. 0.5 or 2")
        ->check(numberIn(0.0001, 10000.0));
    render->add_option("-d,--dpi", options->dpi, "Pixels per inch of the picture's real size (fractions allowed)")
        ->check(numberIn(0.01, 100000.0));
    render->add_option("-b,--background", options->background,
                       "Paper: a CSS colour (white, navy, #RGB, #RRGGBB, #RRGGBBAA, rgb(R, G, B)) or none; "
                       "default white under a PNG, none under SVG, PDF, PS and EPS");
    render->add_option("--frame", options->frame,
                       "declared (default): the page the file declares (WPG1 Start WPG's page, WPG2 Start WPG's "
                       "viewport), clipped to it; the drawn extent when it declares none that holds the drawing. "
                       "drawing: the drawn extent, pens' reach included");
    render->add_option("--text-as", options->textAs,
                       "SVG, PDF, PS, EPS: text (default: words in the picture's faces, which a reader can "
                       "select and search) or paths (filled outlines)");
    render->add_option("-j,--jobs", options->jobs, "Files drawn at once in a batch (default: one per core)")
        ->check(wholeNumberIn(1, 1024));
    // The check applies only to a value that was typed, so the default of -1 can lie outside its
    // range and still mean that the cores are shared.
    render
        ->add_option("--threads", options->threads,
                     "Threads painting one picture in bands, 0 for all cores (default: the cores shared "
                     "between the files at work); the pixels do not depend on it")
        ->check(wholeNumberIn(0, 1024));
    // The limit starts at 1, which leaves the field's 0 to mean that no limit was given. The bound
    // is written as int64_t{1} so that both ends are 64-bit.
    render
        ->add_option("--max-work", options->maxWork,
                     "Painting work allowed for one picture, in units of about a nanosecond (default: 2^31 "
                     "per megapixel of output, a fifth of that at least); a picture that needs more fails with "
                     "FLT_ERR_WORK_LIMIT")
        ->check(wholeNumberIn(int64_t{1}, INT64_MAX));
    render->add_flag("-r,--recursive", options->recursive,
                     "FILE may be a folder: draw the WPG pictures below it (by name or content; symbolic links "
                     "are not followed out of it), keeping their folders below --out-dir");
    render->add_option("--report", options->report,
                       "Write FILE.json: one record per input (path, outputs, result, seconds)");
    render
        ->add_option("--max-output-bytes", options->maxOutputBytes,
                     "Bytes an SVG, PDF, PS or EPS output may take (default: 64 MiB); one that would take "
                     "more is not written")
        ->check(wholeNumberIn(int64_t{1}, INT64_MAX));
    render
        ->add_option("--picture", options->picture,
                     "Of a document or slide show drawn to -o FILE: the picture to draw (from 1; wpg info lists them)")
        ->check(wholeNumberIn(1, 1 << 20));
    render->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    render->add_flag("-v,--verbose", options->verbose, "On failure, also say where reading the file stopped");
    // Runs once the command line has been parsed, so renderFiles sees the final values; rules that
    // involve several options are tested there and not by the checks above.
    render->callback([options] { renderFiles(*options); });
}

} // namespace wpgtool
