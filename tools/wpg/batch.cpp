#include "batch.h"

#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>

#include "output_file.h"
#include "tool_common.h"
#include "wpg/imaging.h"
#include "wpg/result.h"
#include "wpg/vector.h"

namespace wpgtool {

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rounds to whole seconds: 65 gives "1:05" and 3725 gives "1:02:05". Infinite, NaN and negative
// values count as 0, since lround has no defined result for the first two.
std::string durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

int terminalColumns() {
    struct winsize ws;
    // Asked of stderr, where the bar is drawn, and again at each redraw, so a resized window is
    // followed. If the call fails or reports no width, 80 is assumed.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

// The progress bar lives on stderr and is redrawn in place; the workers
// report to it under its lock.
class Progress {
public:
    Progress(bool enabled, size_t total) : enabled_(enabled), total_(total), start_(Clock::now()) {}

    // With several workers the bar names the file started last, not all those in progress.
    void started(const std::string& file) {
        if (!enabled_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = file;
        drawLocked();
    }
    void finished() {
        if (!enabled_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        drawLocked();
    }
    // Clears the line so the summary starts on a clean one.
    void close() {
        if (!enabled_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    // The caller must hold mutex_. It is not recursive, so locking it again in here would break.
    void drawLocked() {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const std::string line = progressLine(done_, total_, current_, elapsed, terminalColumns());
        // The erase code after the text removes what remains of a longer previous line.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
    }

    bool enabled_;
    size_t total_;
    size_t done_ = 0;
    std::string current_;
    Clock::time_point start_;
    // Guards done_ and current_, and keeps the bar's writes from mixing on stderr.
    std::mutex mutex_;
};

} // namespace

int defaultJobs() {
    // The standard lets this return 0 when the number is unknown.
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string progressLine(size_t done, size_t total, const std::string& current, double elapsedSeconds, int columns) {
    const std::string counts = std::to_string(done) + "/" + std::to_string(total);
    std::string left = "time left --:--";
    // The average time per finished file is applied to the rest: 10 seconds for 2 of 8 files gives
    // 5 * 6 = 30, shown as "0:30". Before the first file is done there is no average, so the
    // dashes stay.
    if (done > 0 && done <= total)
        left =
            "time left " + durationText(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done));
    constexpr int kBar = 24;
    // Multiplying before dividing matters in integer arithmetic: 24 * 3 / 8 fills 9 places, while
    // 3 / 8 alone would be 0. An empty batch shows a full bar.
    const int filled = total > 0 ? static_cast<int>(kBar * done / total) : kBar;
    std::string bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '-') + "]";
    std::string line = bar + " " + counts + "  " + left + "  ";
    // The current file gets what is left of the line, cut from the left so
    // its name stays readable.
    const int width = std::max(0, columns - 1);
    // At 80 columns the width is 79. With "3/8" and "0:30" the fixed part takes 48, leaving 31, so
    // a longer name becomes "..." and its last 28 bytes.
    const int room = std::max(0, width - static_cast<int>(line.size()));
    std::string name = current;
    if (static_cast<int>(name.size()) > room)
        name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : std::string();
    line += name;
    // A narrow terminal: the bar itself is cut rather than wrapped.
    if (static_cast<int>(line.size()) > width) line.resize(static_cast<size_t>(width));
    return line;
}

namespace {

// The folder part of an input, lexically normal ("a/./b/../c.wpg" -> "a/c").
std::filesystem::path folderOf(const std::string& input) {
    // Works on the text of the path alone, without touching the disk or resolving links. A bare
    // file name gives an empty folder.
    return std::filesystem::path(input).lexically_normal().parent_path();
}

} // namespace

// The longest leading run of folders that every input's folder shares.
std::filesystem::path commonRoot(const std::vector<std::string>& inputs) {
    if (inputs.empty()) return {};
    std::filesystem::path root = folderOf(inputs[0]);
    for (const std::string& input : inputs) {
        const std::filesystem::path folder = folderOf(input);
        std::filesystem::path shared;
        auto a = root.begin(), b = folder.begin();
        // Compares whole folder names, so "ab" and "abc" share nothing. The root can only shrink
        // from one input to the next: "a/b/x.wpg" and "a/c/y.wpg" leave "a", and unrelated
        // relative folders leave it empty.
        for (; a != root.end() && b != folder.end() && *a == *b; ++a, ++b) shared /= *a;
        root = shared;
    }
    return root;
}

std::vector<std::string> outputNames(const std::vector<std::string>& inputs, const std::string& dir,
                                     const std::string& extension, bool keepTree, std::string* clash) {
    std::vector<std::string> names;
    std::map<std::string, size_t> seen;
    const std::filesystem::path root = keepTree ? commonRoot(inputs) : std::filesystem::path();
    const std::string base = dir.empty() ? std::string(".") : dir;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string stem = baseName(inputs[i]);
        const size_t dot = stem.find_last_of('.');
        if (dot != std::string::npos && dot > 0) stem.resize(dot);
        std::string name = base + "/";
        if (keepTree) {
            const std::filesystem::path below = folderOf(inputs[i]).lexically_relative(root);
            if (!below.empty() && below != ".") name += below.string() + "/";
        }
        name += stem + "." + extension;
        auto [it, fresh] = seen.emplace(name, i);
        if (!fresh && clash && clash->empty()) {
            const std::string& first = inputs[it->second];
            if (first == inputs[i] || sameFile(first, inputs[i])) {
                *clash = (first == inputs[i] ? first + " is given twice"
                                             : first + " and " + inputs[i] + " are the same file") +
                    ": give each file once";
            } else {
                // Only inputs in different folders are kept apart by their folders.
                const bool treeHelps = !keepTree && folderOf(first) != folderOf(inputs[i]);
                *clash = first + " and " + inputs[i] + " would both be written to " + name +
                    (treeHelps ? " (--keep-tree keeps their folders apart)" : "");
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

bool prepareOutputDir(const std::vector<std::string>& inputs, const std::string& dir, const std::string& extension,
                      bool keepTree, std::vector<std::string>* outputs, std::string* error) {
    std::string clash;
    *outputs = outputNames(inputs, dir, extension, keepTree, &clash);
    if (!clash.empty()) {
        *error = clash;
        return false;
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (sameFile(inputs[i], (*outputs)[i])) {
            *error = (*outputs)[i] + " is the input itself; choose another --out-dir";
            return false;
        }
    }
    std::error_code probe;
    if (!dir.empty() && std::filesystem::exists(dir, probe) && !std::filesystem::is_directory(dir, probe)) {
        *error = dir + " is a file, not a folder: --out-dir names the folder the outputs go to";
        return false;
    }
    std::vector<std::string> folders = {dir};
    for (const std::string& out : *outputs) folders.push_back(std::filesystem::path(out).parent_path().string());
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        // The first folder still missing is made where a file of that name
        // would be: the replacement service's rules for its parent (a
        // read-only folder is left alone, for root too) decide for both.
        std::filesystem::path firstMissing;
        std::error_code probed;
        for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, probed); p = p.parent_path()) {
            firstMissing = p;
            if (p == p.parent_path()) break;
        }
        ImgReplaceProblem problem{};
        if (!firstMissing.empty() && imgCheckReplace(firstMissing.c_str(), &problem) != FLT_SUCCESS) {
            *error = "cannot create the directory " + folder + ": " +
                std::generic_category().message(problem.systemError != 0 ? problem.systemError : EACCES);
            return false;
        }
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            *error = "cannot create the directory " + folder + ": " + made.message();
            return false;
        }
    }
    return true;
}

namespace {

// Each worker renders picture after picture, and each picture needs the
// same few large blocks again: the output image, the PNG's rows and their
// compression. glibc hands a freed block above its threshold back to the
// kernel, so every picture took its blocks as fresh pages, faulted in and
// zeroed one by one (300 faults per 480-pixel picture, a tenth of a
// one-thread batch's CPU). Kept for reuse, they cost no more at the peak:
// a worker holds what one picture needs, before as after.
void keepFreedBlocksForTheNextPicture() {
#ifdef __GLIBC__
    constexpr int kReusedBlockBytes = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kReusedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kReusedBlockBytes);
#endif
}

} // namespace

size_t runBatch(const std::vector<BatchItem>& items, const BatchWork& work, const BatchOptions& options,
                std::ostream& out, std::ostream& err, std::vector<ItemResult>* kept) {
    std::vector<ItemResult> results(items.size());
    const bool showProgress =
        !options.quiet && (options.progress == 1 || (options.progress < 0 && isatty(STDERR_FILENO) == 1));
    // One file's progress is its own output appearing: no bar for it.
    Progress progress(showProgress && items.size() > 1, items.size());

    int jobs = options.jobs > 0 ? options.jobs : defaultJobs();
    jobs = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), std::max<size_t>(items.size(), 1)));
    // Files times band threads never exceed the cores: with as many files
    // at work as cores, each paints on its own thread.
    int paintThreads = options.paintThreads;
    if (paintThreads < 0) {
        vecSetPaintThreads(0);
        paintThreads = std::max(1, vecGetPaintThreads() / std::max(jobs, 1));
    }
    if (items.size() > 1) keepFreedBlocksForTheNextPicture();
    std::atomic<size_t> next{0};
    auto worker = [&] {
        vecSetPaintThreads(paintThreads);
        for (size_t i = next++; i < items.size(); i = next++) {
            progress.started(items[i].input);
            const auto began = std::chrono::steady_clock::now();
            try {
                results[i] = work(items[i]);
            } catch (const std::bad_alloc&) {
                results[i] = ItemResult{FLT_ERR_NO_MEMORY, {}, {}};
            } catch (const std::exception& e) {
                results[i] = ItemResult{FLT_ERR_INVALID_PARAMETER, {}, e.what()};
            }
            results[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            progress.finished();
        }
    };
    if (jobs <= 1) {
        worker();
        vecSetPaintThreads(0);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(jobs));
        for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
        for (std::thread& t : threads) t.join();
    }
    progress.close();

    size_t failed = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (results[i].code == FLT_SUCCESS) {
            if (!results[i].report.empty() && !options.quiet) out << results[i].report << "\n";
        } else {
            ++failed;
        }
    }
    out.flush();
    if (kept) *kept = results;
    if (failed == 0 && (!options.summaryOnSuccess || options.quiet)) return 0;
    if (items.size() == 1 && !options.summaryOnSuccess) {
        // One file: the failure alone, as "FILE: NAME: meaning".
        const wpg::ResultDescription d = wpg::describeResult(results[0].code);
        err << items[0].input << ": " << d.name << ": " << d.meaning;
        if (!results[0].detail.empty()) err << " (" << results[0].detail << ")";
        err << "\n";
        return failed;
    }
    const size_t succeeded = items.size() - failed;
    err << options.command << ": " << succeeded << " of " << items.size() << (items.size() == 1 ? " file " : " files ")
        << options.verb;
    if (failed > 0) err << ", " << failed << " failed:";
    err << "\n";
    for (size_t i = 0; i < items.size(); ++i) {
        if (results[i].code == FLT_SUCCESS) continue;
        const wpg::ResultDescription d = wpg::describeResult(results[i].code);
        err << "  " << items[i].input << ": " << d.name << ": " << d.meaning;
        if (!results[i].detail.empty()) err << " (" << results[i].detail << ")";
        err << "\n";
    }
    return failed;
}

} // namespace wpgtool
