/*
 * Turns result codes into text on stderr, JSON on stdout and the process's exit status. The
 * failure reporters build their message through resultMessage and record the failure in the shared
 * exitStatus instead of stopping, so a command can go on to its next file. finishStandardOutput
 * reads that status, so it has to run after the last output and the last report.
 */
#include "tool_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "record_listing.h"
#include "wpg/result.h"

namespace wpgtool {

std::string resultMessage(const std::string& file, int32_t code) {
    const wpg::ResultDescription d = wpg::describeResult(code);
    return file + ": " + d.name + ": " + d.meaning;
}

void reportFailure(const std::string& file, int32_t code) {
    std::cerr << resultMessage(file, code) << '\n';
    exitStatus = 1;
}

std::string failureDetail(const std::string& path, bool verbose) {
    if (!verbose) return {};
    return whereReadingStopped(path);
}

// With both extras the line reads "FILE: NAME: meaning (context) (where)"; an empty detail adds no
// empty parentheses.
void reportLoadFailure(const std::string& path, int32_t code, bool verbose, const char* context) {
    std::string message = resultMessage(path, code);
    if (context) message += std::string(" (") + context + ")";
    const std::string where = failureDetail(path, verbose);
    if (!where.empty()) message += " (" + where + ")";
    std::cerr << message << '\n';
    exitStatus = 1;
}

std::string replaceProblemText(const ImgReplaceProblem& problem) {
    const char* kind = nullptr;
    switch (problem.kind) {
    case IMG_REPLACE_DIRECTORY: kind = "a directory"; break;
    case IMG_REPLACE_FIFO: kind = "a named pipe (FIFO)"; break;
    case IMG_REPLACE_DEVICE: kind = "a device"; break;
    case IMG_REPLACE_SOCKET: kind = "a socket"; break;
    case IMG_REPLACE_NOT_WRITABLE: return std::string("not writable (") + std::strerror(problem.systemError) + ")";
    // strerror(0) would describe success, so a problem without a system error is worded as EIO.
    default: return std::strerror(problem.systemError != 0 ? problem.systemError : EIO);
    }
    return std::string("it is ") + kind + "; only regular files are written (-o - writes to standard output)";
}

// `why` is written only on refusal and must not be null then.
bool outputAcceptable(const std::string& path, std::string* why) {
    ImgReplaceProblem problem{};
    if (imgCheckReplace(path.c_str(), &problem) == FLT_SUCCESS) return true;
    *why = replaceProblemText(problem);
    return false;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both fields must match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int finishStandardOutput() {
    // Cleared so that an error left by an earlier call is not given as the reason.
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout.good();
    // ferror also catches a write that failed before this flush; errno may then be 0 and the
    // message gives no reason.
    const bool fileFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!streamFailed && !fileFailed) return exitStatus;
    const int error = errno;
    std::cerr << "wpg: cannot write standard output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
              << "; what it holds is incomplete\n";
    // A status already set is kept: 0 becomes 1, while 2 stays 2.
    return exitStatus == 0 ? kExitFailed : exitStatus;
}

void usageError(const char* command, const std::string& message) {
    std::cerr << command << ": " << message << "\n";
    exitStatus = kExitUsage;
}

void addResult(nlohmann::json& object, int32_t code) {
    const wpg::ResultDescription d = wpg::describeResult(code);
    object["result"] = d.name;
    if (code != FLT_SUCCESS) {
        object["code"] = code;
        object["meaning"] = d.meaning;
    }
}

// An indent of -1 puts the object on one line, and line breaks inside strings are escaped, so '\n'
// only ever ends an object.
void printJsonLine(const nlohmann::json& object) {
    // Replace, not throw, on file names that are not valid UTF-8.
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

ReadFile::ReadFile(const std::string& path)
    : handle_(imgOpenFile(path.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD)) {}

ReadFile::~ReadFile() {
    // A failed open leaves a negative handle, with nothing to close.
    if (handle_ >= 0) imgCloseFile(handle_);
}

} // namespace wpgtool
