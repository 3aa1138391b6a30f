// wpg convert: loads WPG1 or WPG2 pictures (or PNG, JPEG and SVG ones, made
// into a drawing of one raster) and saves them as WPG2, or WPG1 for
// WordPerfect 5.x, through fltLoad and fltSave as a host does; one file or a
// batch.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "catalogue.h"
#include "commands.h"
#include "container_pictures.h"
#include "input_file.h"
#include "loaded_drawing.h"
#include "number_checks.h"
#include "output_file.h"
#include "picture_io/output_rules.h"
#include "picture_io/picture_save.h"
#include "render_job.h"
#include "render_options.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

// Holds what the command line gave, with defaults for options left out. addConvertOptions binds
// each field to an option, and convert receives a copy, so it can append the -o name to files
// without touching the parsed original. A batch is recognised by a non-empty outDir; otherwise
// files must come to exactly two names, IN and OUT.
struct ConvertOptions {
    std::vector<std::string> files;
    std::string output; // -o OUT: the same as the IN OUT form
    std::string outDir;
    bool keepTree = false;
    bool index = false;
    // Zero stands for "not given": the check on --jobs refuses a typed 0, so this value can only
    // be the default. Width and height below work the same way.
    int jobs = 0;
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    bool wpg1 = false;
    int colors = 256;
    std::string background = "white";
    int width = 0;
    int height = 0;
    int64_t maxOutputBytes = wpg::io::kDefaultOutputByteLimit;
};

// What every conversion of a run shares: the fltSave format and how
// pictures of other formats become drawings.
struct ConversionSettings {
    // settingsOf fills these fields once, before any picture is read. The jobs of a batch then
    // share one object by const reference, so nothing may change it while runBatch is working.
    int32_t format = FLT_SAVE_FORMAT_WPG2;
    wpg::import::ImportOptions import;
    bool verbose = false;
    int64_t maxOutputBytes = wpg::io::kDefaultOutputByteLimit;
};

// The step that failed travels in the detail, so a single conversion can
// say "loading" or "saving" and a batch's summary can too.
constexpr const char* kLoading = "loading";
constexpr const char* kSaving = "saving";

struct Conversion {
    ItemResult result;
    // Points at kLoading or kSaving themselves. Callers compare the pointers, not the text, so a
    // new failure path must use these constants: a separate "saving" literal might not compare
    // equal.
    const char* step = nullptr;
    int systemError = 0; // the errno behind a failed save, 0 when none
};

// The output rules of every surface (picture_io), with what the tool adds:
// the usage errors exit with 2 and say how to ask for what was meant.
bool acceptOutput(const BatchItem& item, bool mayReplacePicture, wpg::io::OutputPlan* plan, wpg::io::Problem* problem) {
    // Must succeed before convertOne for an output with a name, because the plan passed in here is
    // the one convertOne later gives to saveWpg. The two forms differ in mayReplacePicture: the IN
    // OUT form passes --force, a batch passes true.
    wpg::io::OutputRequest request;
    request.target = item.output;
    request.format = &wpg::io::kWpgOutput;
    request.mayReplacePicture = mayReplacePicture;
    request.inputs = inputIdentities(item.input, item.source, item.group);
    return wpg::io::checkOutput(request, plan, problem);
}

// fltSave writes files by name: for standard output the picture is saved
// in a private folder and copied out.
int32_t saveToStdout(VectorHandle* drawing, int32_t format, int64_t maxBytes, std::string* problem) {
    std::vector<uint8_t> bytes;
    wpg::io::Problem saved;
    // The whole picture is in memory before standard output is opened, so a failed save puts no
    // bytes into the pipe.
    const int32_t result = wpg::io::saveWpgBytes(drawing, format, &bytes, &saved, maxBytes);
    if (result != FLT_SUCCESS) {
        *problem = saved.words;
        return result;
    }
    OutputFile out;
    // The steps run in order and stop at the first that fails. Any of them is reported as a write
    // error, which keeps it apart from the codes of saveWpgBytes above.
    if (!out.open("-") || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        *problem = "cannot write standard output: " + out.error();
        return FLT_ERR_FILE_WRITE;
    }
    return FLT_SUCCESS;
}

// Loads one picture, then saves it, and returns at the first failure with the step that caused it.
// It prints nothing and leaves exitStatus alone, so a batch can run it for several items at once
// and each caller can word the outcome its own way. The plan matters only for a named output; for
// standard output it is not looked at.
Conversion convertOne(const BatchItem& item, const wpg::io::OutputPlan& plan, const ConversionSettings& settings) {
    // An input already refused when the list was expanded is reported as a loading failure without
    // opening a file.
    if (!item.refusal.empty()) return {{FLT_ERR_FILE_FORMAT, {}, item.refusal}, kLoading};
    Input input;
    std::string why;
    // When source is set, the bytes are read from there and item.input is only the name to show.
    if (!prepareInput(item.source.empty() ? item.input : item.source, &input, &why))
        return {{FLT_ERR_FILE_OPEN, {}, why}, kLoading};
    // Restores the display name that preparing the source path would otherwise decide, so the
    // success line names the picture the user asked for.
    if (!item.source.empty()) input.shown = item.input;
    LoadedDrawing drawing;
    wpg::io::ConvertibleRead read;
    // The output limit already applies while reading, so a picture can be refused for its size at
    // this step as well as when saving. Both places add the same --max-output-bytes hint.
    const int32_t loaded = drawing.loadConvertible(input.path, settings.import, settings.maxOutputBytes, &read);
    std::string problem = read.problem;
    if (read.overOutputLimit) problem += "; raise it with --max-output-bytes";
    if (loaded != FLT_SUCCESS)
        return {{loaded, {}, problem.empty() ? failureDetail(input.path, settings.verbose) : problem}, kLoading};
    int32_t saved;
    int systemError = 0;
    if (isStandardStream(item.output)) {
        saved = saveToStdout(drawing.get(), settings.format, settings.maxOutputBytes, &problem);
    } else {
        wpg::io::Problem refused;
        saved = wpg::io::saveWpg(drawing.get(), settings.format, item.output, plan, &refused, settings.maxOutputBytes);
        // From here on problem speaks of the save: whatever the reader left in it is replaced. The
        // errno is kept apart from the words because the batch summary builds its own sentence
        // from it.
        problem = refused.words;
        systemError = refused.systemError;
    }
    if (saved == FLT_ERR_OUTPUT_LIMIT) problem += "; raise it with --max-output-bytes";
    // Only this return carries an errno. Loading failures leave systemError at 0, and so do
    // failures on standard output.
    if (saved != FLT_SUCCESS) return {{saved, {}, problem}, kSaving, systemError};
    const std::string shownOutput = isStandardStream(item.output) ? "standard output" : item.output;
    return {{FLT_SUCCESS, input.shown + " -> " + shownOutput, {}}, nullptr};
}

// Supplies the command name. The qualified call is needed because this one-argument function hides
// the two-argument one inside the unnamed namespace. It returns to its caller, so each use must be
// followed by leaving the function.
void usageError(const std::string& message) { wpgtool::usageError("wpg convert", message); }

// Handles the IN OUT form. The checks that need no picture data come first, then the conversion,
// then one line of outcome. Callers must have made sure that files holds two names.
void convertPair(const ConvertOptions& options, const ConversionSettings& settings) {
    // A document of one picture converts to that picture.
    const std::vector<ExpandedInput> pictures = expandInputs({options.files[0]});
    // One OUT name cannot take several pictures, so a document holding three, for example, ends
    // here with the advice to use a folder.
    if (pictures.size() > 1)
        return usageError(options.files[0] + " holds " + std::to_string(pictures.size()) +
                          " pictures: convert them with --out-dir DIR");
    const ExpandedInput& one = pictures.at(0);
    const BatchItem item{one.shown == options.files[0] ? options.files[0] : one.shown, options.files[1], one.source,
                         one.group, one.refusal};
    const bool toStdout = isStandardStream(item.output);
    if (toStdout && ::isatty(STDOUT_FILENO) == 1)
        return usageError("standard output is a terminal, which cannot show a WPG file: redirect it (- > picture.wpg) "
                          "or pipe it to a program (- | file -)");
    wpg::io::OutputPlan plan;
    wpg::io::Problem problem;
    // Standard output skips the file rules, and its plan stays as constructed. The two kinds
    // tested first get advice of their own, so they must stay ahead of the general callersMistake
    // test, which would print the plain words only.
    if (!toStdout && !acceptOutput(item, options.force, &plan, &problem)) {
        // `wpg convert *.wpg` in a folder of two pictures reads as IN OUT.
        if (problem.kind == wpg::io::ProblemKind::TargetIsPicture)
            return usageError(item.output +
                              " is an existing WPG picture and would be replaced; to convert both "
                              "files give --out-dir DIR, to replace it give --force");
        if (problem.kind == wpg::io::ProblemKind::WrongExtension)
            return usageError(problem.words +
                              " (convert writes WPG files; wpg render writes PNG, SVG, PDF, PS "
                              "and EPS)");
        // This decides the exit status: a mistake in the call is a usage error, while a target
        // refused for another reason counts as a failed conversion.
        if (wpg::io::traitsOf(problem.kind).callersMistake) return usageError(problem.words);
        std::cerr << "wpg convert: " << problem.words;
        if (problem.kind == wpg::io::ProblemKind::TargetIsSpecial) std::cerr << " (- as OUT writes to standard output)";
        std::cerr << '\n';
        exitStatus = kExitFailed;
        return;
    }
    const Conversion c = convertOne(item, plan, settings);
    if (c.result.code == FLT_SUCCESS) {
        // With - as OUT the picture itself travels on standard output, so the report goes to
        // standard error; on standard output it would end up inside the WPG data.
        if (!options.quiet) (toStdout ? std::cerr : std::cout) << c.result.report << '\n';
        return;
    }
    // Blames the output when saving failed and the input when loading failed.
    const std::string& file = c.step == kSaving ? item.output : item.input;
    // A saving failure's words already name the file and the result code.
    const bool wordsSayAll = c.step == kSaving && c.result.detail.rfind("saving " + item.output, 0) == 0;
    // A detail beginning "saving OUT" is printed as it stands. Other failures are built up as
    // "loading failed: MESSAGE (DETAIL)", with the brackets left out when there is no detail.
    if (wordsSayAll) {
        std::cerr << "wpg convert: " << c.result.detail;
    } else {
        std::cerr << "wpg convert: " << c.step << " failed: " << resultMessage(file, c.result.code);
        if (!c.result.detail.empty()) std::cerr << " (" << c.result.detail << ")";
    }
    std::cerr << '\n';
    exitStatus = kExitFailed;
}

// The settings the options ask for; false after a usage error.
bool settingsOf(const ConvertOptions& options, ConversionSettings* settings) {
    // Since 256 is also the default, --colors 256 without --wpg1 passes unnoticed; only 16 is
    // refused here.
    if (!options.wpg1 && options.colors != 256) {
        usageError("--colors chooses the colour table of a WPG1 file: give --wpg1 too");
        return false;
    }
    // Without --wpg1 the format is WPG2. With it, 16 colours select the 16-colour variant and 256
    // the ordinary WPG1 one.
    settings->format = !options.wpg1 ? FLT_SAVE_FORMAT_WPG2
        : options.colors == 16       ? FLT_SAVE_FORMAT_WPG1_16
                                     : FLT_SAVE_FORMAT_WPG1;
    const std::optional<Paper> paper = parsePaper(options.background);
    if (!paper) {
        usageError("--background " + options.background + " is not a CSS colour");
        return false;
    }
    if (paper->transparent) {
        usageError("a WPG raster has no transparency: --background takes a colour, not " + options.background);
        return false;
    }
    // A translucent colour is taken over white, as it would show on paper.
    const auto overWhite = [&paper](uint8_t c) {
        // Adding 127 before dividing by 255 rounds to the nearest value. Black at alpha 128 gives
        // (0 + 255 * 127 + 127) / 255 = 127, a middle grey; at alpha 255 the colour comes out
        // unchanged.
        return static_cast<uint8_t>((c * paper->a + 255 * (255 - paper->a) + 127) / 255);
    };
    settings->import.backgroundRed = overWhite(paper->r);
    settings->import.backgroundGreen = overWhite(paper->g);
    settings->import.backgroundBlue = overWhite(paper->b);
    settings->import.svgWidth = options.width;
    settings->import.svgHeight = options.height;
    settings->verbose = options.verbose;
    settings->maxOutputBytes = options.maxOutputBytes;
    return true;
}

// Runs the command once the options are parsed. It returns nothing: failures reach the process
// through exitStatus. Settings are checked before the form is chosen, so a bad colour is reported
// the same way for one file and for a batch.
void convert(ConvertOptions options) {
    if (!options.output.empty()) {
        if (!options.outDir.empty() || options.files.size() != 1)
            return usageError("-o OUT takes one input; several files go with --out-dir DIR");
        // Turns "IN -o OUT" into the two-name form, so everything below sees a single spelling.
        options.files.push_back(options.output);
    }
    ConversionSettings settings;
    if (!settingsOf(options, &settings)) return;
    if (options.outDir.empty()) {
        if (options.keepTree || options.index) return usageError("--keep-tree and --index need --out-dir DIR");
        if (options.files.size() != 2) return usageError("give IN OUT, or several files with --out-dir DIR");
        return convertPair(options, settings);
    }
    for (const std::string& f : options.files)
        if (isStandardStream(f)) return usageError("standard input (-) cannot be part of a batch; give IN OUT");
    // A document stands for the pictures it holds, each named after it.
    const std::vector<ExpandedInput> inputs = expandInputs(options.files);
    // The names that outputs are made from are collected in input order, because outputs[i] is
    // paired with inputs[i] when the items are built.
    std::vector<std::string> naming;
    for (const ExpandedInput& input : inputs) naming.push_back(input.naming);
    std::vector<std::string> outputs;
    std::string error;
    // Comes before any conversion, so a problem with the folder or the names stops the whole batch
    // as a usage error with no picture read.
    if (!prepareOutputDir(naming, options.outDir, "wpg", options.keepTree, &outputs, &error)) return usageError(error);
    std::vector<BatchItem> items;
    for (size_t i = 0; i < inputs.size(); ++i)
        items.push_back({inputs[i].shown, outputs[i], inputs[i].source, inputs[i].group, inputs[i].refusal});

    BatchOptions batch;
    batch.command = "wpg convert";
    batch.verb = "converted";
    batch.jobs = options.jobs;
    batch.quiet = options.quiet;
    std::vector<ItemResult> results;
    // The items may run at the same time, so the function passed in keeps its plan, problem and
    // result local and only reads settings. The results come back parallel to items, which the
    // catalogue below relies on.
    const size_t failed = runBatch(
        items,
        [&settings](const BatchItem& item) {
            // A batch's outputs are its own: running it again replaces them.
            wpg::io::OutputPlan plan;
            wpg::io::Problem refused;
            // A refused output fails that item alone; the rest of the batch goes on.
            if (!acceptOutput(item, true, &plan, &refused)) return ItemResult{refused.code, {}, refused.words};
            Conversion c = convertOne(item, plan, settings);
            // A copy, because the branches below overwrite c.result.detail and the last one still
            // needs the old words.
            const std::string detail = c.result.detail;
            const std::string saving = "saving " + item.output;
            if (c.step == kSaving && detail.rfind(saving + ": ", 0) == 0) {
                // Words of the result the summary already gives: only the
                // system's reason is news.
                c.result.detail = saving + " failed";
                // With EACCES behind it, "saving out/a.wpg: ..." becomes "saving out/a.wpg failed:
                // Permission denied".
                if (c.systemError != 0) c.result.detail += std::string(": ") + std::strerror(c.systemError);
                return c.result;
            }
            // Words already in the "saving OUT failed" form pass unchanged; otherwise the prefix
            // would appear twice.
            if (c.step == kSaving && detail.rfind(saving + " failed", 0) == 0) return c.result;
            if (c.step == kSaving) c.result.detail = saving + " failed";
            else if (c.step == kLoading) c.result.detail = "loading failed";
            // On success step is null and the detail is left alone. A loading failure reads
            // "loading failed: REASON".
            if (c.step && !detail.empty()) c.result.detail += ": " + detail;
            return c.result;
        },
        batch, std::cout, std::cerr, &results);
    if (failed > 0) exitStatus = kExitFailed;
    // A batch with failures still gets its catalogue, made from the pictures that did convert.
    if (!options.index) return;
    // The catalogue shows each converted picture as a PNG drawn from the
    // file just written, beside it.
    std::vector<BatchItem> previews;
    // Maps a place in previews back to its item, since items without a preview are skipped. If
    // item 1 of 0, 1, 2 failed, this holds {0, 2}, and preview 1 belongs to item 2.
    std::vector<size_t> previewOf;
    // Sized to items from the start, because writeCatalogue takes the three lists as parallel. A
    // failed item keeps an empty entry.
    std::vector<CatalogueEntry> entries(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (results[i].code != FLT_SUCCESS) continue;
        const std::string& out = items[i].output;
        // The outputs were asked for with the extension "wpg", so cutting four characters removes
        // ".wpg": out/a.wpg gives out/a.png.
        const std::string png = out.substr(0, out.size() - 4) + ".png";
        entries[i].outputs = {out};
        // logo.png converted beside itself: its preview would replace it.
        const std::string refusal = previewRefusal(items[i], png);
        // The converted file stays in the catalogue without a thumbnail, but the run still ends
        // with the failure status.
        if (!refusal.empty()) {
            std::cerr << "wpg convert: " << out << " has no preview in the catalogue (" << refusal
                      << "): give --out-dir another folder\n";
            exitStatus = kExitFailed;
            continue;
        }
        previews.push_back({out, png, {}, {}, {}});
        previewOf.push_back(i);
    }
    BatchOptions quietly;
    quietly.command = "wpg convert";
    quietly.verb = "previewed";
    quietly.jobs = options.jobs;
    // Previews are a second batch with the same number of jobs. Its streams lead to a string
    // nobody reads, so it adds no progress or summary to what the conversion printed.
    quietly.quiet = true;
    std::vector<ItemResult> drawn;
    std::ostringstream unused;
    runBatch(
        previews,
        [](const BatchItem& item) {
            RenderJob job;
            job.input = job.shownInput = item.input;
            job.output = item.output;
            job.size.width = 256;
            return renderOne(job);
        },
        quietly, unused, unused, &drawn);
    for (size_t k = 0; k < previews.size(); ++k) {
        const size_t i = previewOf[k];
        // A preview that could not be drawn leaves its entry with the WPG file alone and no
        // thumbnail.
        if (drawn[k].code != FLT_SUCCESS) continue;
        entries[i].outputs.push_back(previews[k].output);
        entries[i].thumbnail = previews[k].output;
        // convertOne sets only the code, report and detail, so the facts shown on the pages have
        // to come from drawing the preview.
        results[i].facts = drawn[k].facts;
    }
    // Must come last, once outputs, thumbnails and facts are filled in. If it fails, the converted
    // files stay where they are and only the exit status changes.
    if (!writeCatalogue(options.outDir, items, results, entries, &error)) {
        std::cerr << "wpg convert: " << error << '\n';
        exitStatus = kExitFailed;
    }
}

} // namespace

void addConvertOptions(CLI::App* command) {
    // Shared because CLI11 keeps references to these fields and fills them after this function has
    // returned. The callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<ConvertOptions>();
    // Takes the place of CLI11's default -h,--help, so -h does not ask for help here.
    command->set_help_flag("--help,-?", "Show this help and exit");
    command->footer("Each picture is read and written again as a WPG2 file, or with --wpg1 as a WPG1 file for "
                    "WordPerfect 5.x. An existing output is replaced "
                    "only once the new file is completely written, and keeps its permissions; special files "
                    "(pipes, devices, folders) and read-only files are refused before anything is read.\n\n"
                    "  wpg convert IN OUT                    one file; OUT must end in .wpg, and an existing "
                    "WPG picture as OUT needs --force (so that `wpg convert *.wpg` cannot replace one of two "
                    "pictures); - as IN reads standard input, - as OUT writes standard output\n"
                    "  wpg convert FILE... --out-dir DIR     a batch: DIR/NAME.wpg for each, up to --jobs at "
                    "once, a progress bar on a terminal, then a summary of the failures\n\n"
                    "Inputs: WPG1 and WPG2 pictures; PNG, JPEG and SVG pictures, which become one raster at "
                    "their real size (their resolution, 96 pixels to the inch without one), transparency over "
                    "--background. An SVG is rasterised: drawn into pixels at --width/--height or its own "
                    "size, its shapes and text not kept as such.\n\n"
                    "WPG1 (--wpg1) holds 16-bit coordinates and one colour table: the picture is scaled into "
                    "them, its colours share 256 entries (--colors 16 for 16, with 4-bit bitmaps), photos are "
                    "quantised with error diffusion, gradients become their mean colour.\n\n"
                    "A WordPerfect document, template or Presentations file stands for the pictures it "
                    "holds, each converted to DIR/DOCNAME-NN-NAME.wpg (wpg extract keeps their bytes "
                    "instead).\n\n"
                    "Exit status: 0 all done, 1 some file failed, 2 a usage error.\n\n"
                    "Examples:\n"
                    "  wpg convert old.wpg new.wpg\n"
                    "  wpg convert logo.png logo.wpg --wpg1             a picture for WordPerfect 5.1\n"
                    "  wpg convert chart.svg chart.wpg --width 1200     an SVG drawn 1200 pixels wide\n"
                    "  wpg convert cd/*/*.wpg --out-dir converted/ --keep-tree");
    // Required means at least one name; whether the count suits the chosen form is decided in
    // convert.
    command->add_option("FILES", options->files, "IN OUT, or the inputs of a batch")->required();
    command->add_option("-o,--output", options->output, "OUT, as in the IN OUT form (render's spelling)");
    command->add_option("--out-dir", options->outDir, "Folder for the outputs of a batch");
    command->add_flag("--keep-tree", options->keepTree,
                      "In a batch, keep the inputs' folders below the folder they share");
    command->add_flag("--index", options->index,
                      "In a batch, also write a catalogue: an index.html in every folder of DIR with a PNG "
                      "preview beside every picture written");
    command->add_option("-j,--jobs", options->jobs, "Files converted at once (default: one per core)")
        ->check(wholeNumberIn(1, 1024));
    command->add_flag("--force", options->force, "Replace OUT even when it is an existing WPG picture (IN OUT form)");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->add_flag("-v,--verbose", options->verbose, "On failure, also say where reading the file stopped");
    command->add_flag("--wpg1", options->wpg1, "Write WPG version 1 (WordPerfect 5.x) instead of WPG2");
    command
        ->add_option("--max-output-bytes", options->maxOutputBytes,
                     "Bytes one converted file may take (default: 64 MiB); a picture whose file would take more, "
                     "or whose bitmaps hold more pixels than it can carry (three bytes each), is refused and "
                     "nothing is written")
        ->check(wholeNumberIn(int64_t{1}, INT64_MAX));
    command->add_option("--colors", options->colors, "With --wpg1: colours in the file's table, 16 or 256")
        ->check(CLI::IsMember({16, 256}));
    // Taken as plain text here; settingsOf parses it and refuses what is not a colour or is fully
    // transparent.
    command->add_option("-b,--background", options->background,
                        "PNG, JPEG and SVG inputs: the colour transparency is flattened over (a CSS colour; "
                        "default white)");
    command->add_option("-w,--width", options->width, "SVG inputs: raster width in pixels (default: its own size)")
        ->check(wholeNumberIn(1, 32767));
    command->add_option("--height", options->height, "SVG inputs: raster height in pixels (default: its own size)")
        ->check(wholeNumberIn(1, 32767));
    // Runs after parsing, when the fields hold their final values.
    command->callback([options] { convert(*options); });
}

} // namespace wpgtool
