// Where a command's output goes: standard output for "-", otherwise a
// temporary beside the target that replaces it only when every byte is
// written and synced (the imaging kernel's replacement service). An output
// that is not committed leaves the old file as it was.
#ifndef WPG_TOOL_OUTPUT_FILE_H
#define WPG_TOOL_OUTPUT_FILE_H

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "wpg/imaging.h"

namespace wpgtool {

// True for the name that means standard output (and standard input).
inline bool isStandardStream(const std::string& path) { return path == "-"; }

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refuses a target that is not a regular file we may replace; false
    // with `error()` in words.
    bool open(const std::string& path);
    bool write(const void* data, size_t length);
    // Bytes this output may take in all (0: no limit); a write that would
    // pass it fails, in words that name the limit.
    void limitBytes(int64_t limit) { limit_ = limit; }
    int64_t byteLimit() const { return limit_; }
    // True once a write was refused for passing the limit.
    bool overLimit() const { return overLimit_; }
    // The words of a refusal for passing `limit` bytes.
    static std::string overLimitText(int64_t limit);
    // The last step: syncs and renames (or flushes standard output). False
    // with `error()` when anything on the way failed; the old file stays.
    bool commit();
    // Writes go straight to standard output, where nothing written can be
    // taken back if the output then fails.
    bool isStandardOutput() const { return toStdout_; }

    const std::string& error() const { return error_; }

    // For cairo_*_surface_create_for_stream: the closure is an OutputFile.
    static cairo_status_t cairoWrite(void* closure, const unsigned char* data, unsigned int length);

private:
    void fail(const std::string& why);

    std::string path_;
    ImgFile file_ = -1;
    bool toStdout_ = false;
    bool failed_ = false;
    int64_t limit_ = 0;
    int64_t written_ = 0;
    bool overLimit_ = false;
    std::string error_;
};

} // namespace wpgtool

#endif
