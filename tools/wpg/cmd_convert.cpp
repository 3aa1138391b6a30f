// wpg convert: loads WPG1 or WPG2 pictures into drawings and saves them as
// WPG2, through fltLoad and fltSave as a host does; one file or a batch.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "commands.h"
#include "loaded_drawing.h"
#include "tool_common.h"
#include "wpg/filter.h"

namespace wpgtool {

namespace {

struct ConvertOptions {
    std::vector<std::string> files;
    std::string outDir;
    int jobs = 0;
    bool force = false;
    bool verbose = false;
};

// The step that failed travels in the detail, so a single conversion can
// say "loading" or "saving" and a batch's summary can too.
constexpr const char* kLoading = "loading";
constexpr const char* kSaving = "saving";

struct Conversion {
    ItemResult result;
    const char* step = nullptr;
};

Conversion convertOne(const BatchItem& item, bool verbose) {
    LoadedDrawing drawing;
    const int32_t loaded = drawing.load(item.input);
    if (loaded != FLT_SUCCESS) return {{loaded, {}, failureDetail(item.input, verbose)}, kLoading};

    FilterSaveData save;
    std::memset(&save, 0, sizeof save);
    save.fileName = item.output.c_str();
    save.format = FLT_SAVE_FORMAT_WPG2;
    save.drawing = drawing.get();
    const int32_t saved = fltSave(&save);
    if (saved != FLT_SUCCESS) return {{saved, {}, {}}, kSaving};
    return {{FLT_SUCCESS, item.input + " -> " + item.output, {}}, nullptr};
}

void usageError(const std::string& message) {
    wpgtool::usageError("wpg convert", message);
}

bool hasWpgExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() < 5) return false;
    std::string ext = base.substr(base.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wpg";
}

void convert(const ConvertOptions& options) {
    if (options.outDir.empty()) {
        if (options.files.size() != 2)
            return usageError("give IN OUT, or several files with --out-dir DIR");
        const BatchItem item{options.files[0], options.files[1]};
        if (!hasWpgExtension(item.output))
            return usageError(item.output + " does not end in .wpg: convert writes WPG files (use wpg render for "
                              "PNG, SVG, PDF, PS or EPS)");
        if (sameFile(item.input, item.output))
            return usageError(item.output + " is the input itself; name another output");
        // `wpg convert *.wpg` in a folder of two pictures reads as IN OUT.
        if (!options.force && identify(item.output) == FLT_SUCCESS)
            return usageError(item.output + " is an existing WPG picture and would be replaced; to convert both "
                              "files give --out-dir DIR, to replace it give --force");
        std::string why;
        if (!outputAcceptable(item.output, &why)) {
            std::cerr << "wpg convert: cannot write " << item.output << ": " << why << '\n';
            exitStatus = kExitFailed;
            return;
        }
        const Conversion c = convertOne(item, options.verbose);
        if (c.result.code == FLT_SUCCESS) return;
        const std::string& file = c.step == kSaving ? item.output : item.input;
        std::cerr << "wpg convert: " << c.step << " failed: " << resultMessage(file, c.result.code);
        if (!c.result.detail.empty()) std::cerr << " (" << c.result.detail << ")";
        std::cerr << '\n';
        exitStatus = 1;
        return;
    }

    std::vector<std::string> outputs;
    std::string error;
    if (!prepareOutputDir(options.files, options.outDir, "wpg", &outputs, &error)) return usageError(error);
    std::vector<BatchItem> items;
    for (size_t i = 0; i < options.files.size(); ++i) {
        // Converting into the input's own directory would replace the input.
        if (sameFile(options.files[i], outputs[i]))
            return usageError(outputs[i] + " is the input itself; choose another --out-dir");
        items.push_back({options.files[i], outputs[i]});
    }

    BatchOptions batch;
    batch.command = "wpg convert";
    batch.verb = "converted";
    batch.jobs = options.jobs;
    const bool verbose = options.verbose;
    const size_t failed = runBatch(
        items,
        [verbose](const BatchItem& item) {
            Conversion c = convertOne(item, verbose);
            if (c.step == kSaving) c.result.detail = "saving " + item.output + " failed";
            else if (c.step == kLoading)
                c.result.detail = c.result.detail.empty() ? "loading failed" : "loading failed: " + c.result.detail;
            return c.result;
        },
        batch, std::cout, std::cerr);
    if (failed > 0) exitStatus = 1;
}

} // namespace

void addConvertCommand(CLI::App& app) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand("convert", "Convert WPG1 or WPG2 pictures to WPG2 files");
    command->footer(
        "Each input is loaded into a drawing with fltLoad (drawing mode) and written with fltSave. "
        "Text is written as the outlines of its characters, ellipses and curves as straight "
        "segments. An output is replaced only when the whole file was written.\n\n"
        "  wpg convert IN OUT                    one file; on failure 'wpg convert: loading|saving "
        "failed: FILE: RESULT_CODE: meaning'\n"
        "  wpg convert FILE... --out-dir DIR     a batch: DIR/NAME.wpg for each, up to --jobs at "
        "once, a progress bar on a terminal, then a summary of the failures\n\n"
        "The exit status is 1 when any file failed.");
    command->add_option("FILES", options->files, "IN OUT, or the inputs of a batch")->required();
    command->add_option("--out-dir", options->outDir, "Directory for the outputs of a batch");
    command->add_option("-j,--jobs", options->jobs, "Files converted at once (default: the number of cores)")
        ->check(CLI::Range(1, 1024));
    command->add_flag("--force", options->force, "Replace OUT even when it is an existing WPG picture (IN OUT form)");
    command->add_flag("-v,--verbose", options->verbose,
                      "On failure, add where reading stopped (the first malformed record's offset)");
    command->callback([options] { convert(*options); });
}

} // namespace wpgtool
