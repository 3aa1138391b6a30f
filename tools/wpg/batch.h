// Running one command over many files: worker threads, a progress bar on a
// terminal, and a summary in input order. One bad file never stops the
// batch.
#ifndef WPG_TOOL_BATCH_H
#define WPG_TOOL_BATCH_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace wpgtool {

struct BatchItem {
    std::string input; // as shown to the person: a file, or a picture of a document
    std::string output; // may be empty for commands that write nothing
    std::string source; // what to open when not `input` itself (a picture taken out of a document)
    std::string group; // the document a picture comes from; empty for a loose picture
    std::string refusal; // why the input cannot be read at all (a broken document), or empty
};

struct ItemResult {
    int32_t code = 1; // FLT_SUCCESS or the result code that failed the file
    std::string report; // success: a line for stdout (may be empty)
    std::string detail; // failure: what else the person should know (may be empty)
    double seconds = 0; // the item's time, set by runBatch
    // What was learnt of the picture, as wpg info --json names it (a JSON
    // object, or empty): the catalogue shows it.
    std::string facts = {};
};

// Must be safe to call from several threads at once on different items.
using BatchWork = std::function<ItemResult(const BatchItem&)>;

struct BatchOptions {
    std::string command = "wpg"; // e.g. "wpg render", leads the summary
    std::string verb = "done"; // e.g. "rendered"
    int jobs = 0; // 0: the number of cores
    // Band-painting threads of each file's render (vecSetPaintThreads):
    // -1 shares the cores between the files at work, 0 gives each all cores.
    int paintThreads = -1;
    // -1: when stderr is a terminal; 0 never; 1 always.
    int progress = -1;
    // Print the summary line even when all succeeded (batches of more than
    // one file do). When false, a batch of one file reports a failure as the
    // single line "FILE: NAME: meaning (detail)".
    bool summaryOnSuccess = true;
    // Only failures are reported: no report lines, no progress bar, no
    // summary when every file succeeded.
    bool quiet = false;
};

// The number of cores, at least 1.
int defaultJobs();

// Runs `work` on every item with up to options.jobs threads, then prints
// each success's report on `out` and the summary on `err`, both in input
// order. Answers the number of failed items.
// `results`, when given, receives every item's result in input order.
size_t runBatch(const std::vector<BatchItem>& items, const BatchWork& work, const BatchOptions& options,
                std::ostream& out, std::ostream& err, std::vector<ItemResult>* results = nullptr);

// The progress line for a terminal of `columns` columns: a bar, files done
// of total, the time left and the current file, cut to fit in columns - 1
// so it never wraps. Exposed for its layout.
std::string progressLine(size_t done, size_t total, const std::string& current, double elapsedSeconds, int columns);

// The longest leading run of folders that every input's folder shares
// (lexically normal), or an empty path.
std::filesystem::path commonRoot(const std::vector<std::string>& inputs);

// Output names for a batch: DIR/base-of-input.EXT, or with keepTree
// DIR/PATH/base-of-input.EXT where PATH is the input's folder below the
// folder all inputs share. Two inputs with the same output get the same
// name; `clash` then names both inputs.
std::vector<std::string> outputNames(const std::vector<std::string>& inputs, const std::string& dir,
                                     const std::string& extension, bool keepTree, std::string* clash);

// Makes the batch's output directory (and with keepTree its subfolders)
// and names its outputs (outputNames). False, with `error` saying why, when
// a directory cannot be made, two inputs would share an output, or an
// output is one of the inputs.
bool prepareOutputDir(const std::vector<std::string>& inputs, const std::string& dir, const std::string& extension,
                      bool keepTree, std::vector<std::string>* outputs, std::string* error);

} // namespace wpgtool

#endif
