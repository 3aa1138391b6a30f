// Helpers every wpg subcommand shares: failure messages, JSON output, and
// files opened the way a host opens them.
#ifndef WPG_TOOL_COMMON_H
#define WPG_TOOL_COMMON_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "wpg/imaging.h"

namespace wpgtool {

// "FILE: NAME: meaning", e.g.
// "a.wpg: FLT_ERR_FILE_FORMAT: not a WPG file this filter reads, ...".
std::string resultMessage(const std::string& file, int32_t code);

// Prints resultMessage on stderr as one line and makes the process exit
// with status 1.
void reportFailure(const std::string& file, int32_t code);

// What --verbose adds to a failure: where reading stopped, when the record
// walk can tell; empty without --verbose.
std::string failureDetail(const std::string& path, bool verbose);

// reportFailure for a file the filter refused, followed by " (context)"
// when given and by failureDetail in parentheses when there is one.
void reportLoadFailure(const std::string& path, int32_t code, bool verbose, const char* context = nullptr);

// Why an output cannot be written, in words: "it is a named pipe (FIFO);
// only regular files are replaced", "Permission denied", ...
std::string replaceProblemText(const ImgReplaceProblem& problem);

// The target check of the imaging kernel, before any work is done: true, or
// false with `why` (replaceProblemText).
bool outputAcceptable(const std::string& path, std::string* why);

// True when both names reach the same file (device and inode, links
// followed); false when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// Exit statuses of every command.
constexpr int kExitFailed = 1; // some file failed
constexpr int kExitUsage = 2; // the command line is wrong

// The exit status once the command is done: standard output is flushed, and
// when any of it could not be written (a full disk, /dev/full, a closed
// pipe) that is said on stderr and the status is at least 1, so a cut
// listing is never taken for a whole one.
int finishStandardOutput();

// "COMMAND: message" on stderr; the process exits with status 2.
void usageError(const char* command, const std::string& message);

// Adds "result" (the code's name) and, for a failure, "code" and "meaning".
void addResult(nlohmann::json& object, int32_t code);

// One JSON object per line on stdout, so scripts can read a stream of them.
void printJsonLine(const nlohmann::json& object);

// A file opened through the imaging kernel for reading, closed with the
// object. handle() is -1 when it could not be opened.
class ReadFile {
public:
    explicit ReadFile(const std::string& path);
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool isOpen() const { return handle_ >= 0; }
    ImgFile handle() const { return handle_; }

private:
    ImgFile handle_ = -1;
};

} // namespace wpgtool

#endif
