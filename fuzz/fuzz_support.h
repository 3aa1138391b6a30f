// Shared plumbing of the fuzz targets: the input as a file on disk (the entry
// points take file names and handles), the leak check on the imaging
// kernel's live-block count, and a hard stop that libFuzzer reports as a
// crash with the input that caused it.
#ifndef WPG_FUZZ_SUPPORT_H
#define WPG_FUZZ_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wpg/filter.h"

namespace wpgfuzz {

[[noreturn]] inline void fail(const char* what, int32_t detail = 0) {
    std::fprintf(stderr, "wpg fuzz: %s (%d)\n", what, static_cast<int>(detail));
    std::abort();
}

// One scratch directory per process, so parallel fuzzers never share files.
// /dev/shm keeps the per-input write off the disk.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("WPG_FUZZ_TMPDIR");
        std::string pattern;
        if (base && *base) {
            pattern = std::string(base) + "/wpgfuzz-XXXXXX";
        } else if (access("/dev/shm", W_OK) == 0) {
            pattern = "/dev/shm/wpgfuzz-XXXXXX";
        } else {
            pattern = "/tmp/wpgfuzz-XXXXXX";
        }
        if (!mkdtemp(pattern.data())) fail("cannot create the scratch directory");
        return pattern;
    }();
    return dir;
}

inline std::string scratchPath(const char* name) { return scratchDir() + "/" + name; }

// Writes the input to `path`, replacing what was there.
inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) fail("cannot write the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) fail("short write of the input file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Common set-up: only the project's fonts, and a pixel budget that keeps a
// decompressed bitmap within libFuzzer's memory limit while still letting
// real pictures through.
inline void initialise(int64_t pixelBudget = int64_t{1} << 22) {
#ifdef WPG_SOURCE_DIR
    setenv("FONTCONFIG_FILE", WPG_SOURCE_DIR "/tests/fonts/fonts.conf", 0);
#endif
    imgSetPixelBudget(pixelBudget);
}

// The result codes an entry point may answer; anything else means a code
// was lost or made up on the way.
inline bool knownResult(int32_t r) {
    switch (r) {
    case FLT_SUCCESS:
    case 0: // a WPG1 bitmap row overrun
    case FLT_ERR_NO_MEMORY:
    case FLT_ERR_FILE_READ:
    case FLT_ERR_FILE_FORMAT:
    case FLT_ERR_FILE_OPEN:
    case FLT_ERR_INVALID_PARAMETER:
    case FLT_ERR_WORK_LIMIT:
    case FLT_ERR_PIXEL_BUDGET:
    case FLT_ERR_OUTPUT_LIMIT:
    case FLT_ERR_PAGE_TOO_LARGE:
    case FLT_ERR_FILE_CREATE:
    case FLT_ERR_FILE_WRITE:
    case FLT_ERR_NOT_WRITABLE:
    case FLT_ERR_UNSUPPORTED_BITMAP: return true;
    default: return false;
    }
}

inline void checkResult(int32_t r, const char* call) {
    if (!knownResult(r)) fail(call, r);
}

// Fails when the input left imgAlloc blocks behind.
class LiveBlockCheck {
public:
    LiveBlockCheck() : start_(imgDebugLiveBlocks()) {}
    void check() const {
        const int64_t now = imgDebugLiveBlocks();
        if (now != start_) fail("imaging blocks leaked", static_cast<int32_t>(now - start_));
    }

private:
    int64_t start_;
};

// Touches every object the way a host walking the drawing would.
inline int32_t visitObject(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    VecAnyObject record;
    std::memset(&record, 0, sizeof record);
    const int32_t r = vecGetObject(drawing, object, object->kind, &record);
    if (r == FLT_SUCCESS) ++*static_cast<int64_t*>(user);
    return FLT_SUCCESS;
}

inline int64_t countObjects(VectorHandle* drawing) {
    int64_t count = 0;
    vecEnumObjects(drawing, visitObject, &count, 0);
    return count;
}

} // namespace wpgfuzz

#endif
