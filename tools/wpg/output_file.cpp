/*
 * Takes a command's bytes to standard output or into a pending replacement of the target file.
 * open() picks the destination, write() may then be called repeatedly, and commit() ends the
 * output; the destructor abandons a replacement that was not committed. The first failure sticks:
 * later writes are refused and commit() drops the replacement.
 */
#include "output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool_common.h"

namespace wpgtool {

OutputFile::~OutputFile() {
    if (file_ != -1) imgAbandonReplace(file_);
}

void OutputFile::fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
}

bool OutputFile::open(const std::string& path) {
    path_ = path;
    if (isStandardStream(path)) {
        toStdout_ = true;
        return true;
    }
    ImgReplaceProblem problem{};
    file_ = imgBeginReplace(path.c_str(), &problem);
    if (file_ == -1) {
        fail(replaceProblemText(problem));
        return false;
    }
    return true;
}

std::string OutputFile::overLimitText(int64_t limit) {
    return "the output would take more than " + std::to_string(limit) +
        " bytes, the limit; raise it with --max-output-bytes";
}

bool OutputFile::write(const void* data, size_t length) {
    if (failed_) return false;
    // Compared with what is left, so no sum can overflow; a block that would pass the limit is
    // refused whole. With a limit of 100 and 90 written, 10 bytes pass and 11 fail.
    if (limit_ > 0 && static_cast<int64_t>(length) > limit_ - written_) {
        overLimit_ = true;
        fail(overLimitText(limit_));
        return false;
    }
    written_ += static_cast<int64_t>(length);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // Pieces of at most 1 GiB keep the length within the int32_t that imgWriteFile takes.
        const size_t chunk = length < (1u << 30) ? length : (1u << 30);
        if (toStdout_) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes, chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(std::strerror(n < 0 ? errno : EIO));
                return false;
            }
            bytes += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        // Cleared so that a short write that sets no errno is reported as ENOSPC, not with a stale
        // error.
        errno = 0;
        const int32_t n = imgWriteFile(file_, bytes, static_cast<int32_t>(chunk));
        if (n != static_cast<int32_t>(chunk)) {
            fail(std::strerror(errno != 0 ? errno : ENOSPC));
            return false;
        }
        bytes += chunk;
        length -= chunk;
    }
    return true;
}

bool OutputFile::commit() {
    if (toStdout_) return !failed_;
    if (file_ == -1) return false;
    const ImgFile file = file_;
    // Given up before either outcome, so the destructor does not abandon a replacement already
    // ended here.
    file_ = -1;
    if (failed_) {
        imgAbandonReplace(file);
        return false;
    }
    ImgReplaceProblem problem{};
    if (imgCommitReplace(file, &problem) != FLT_SUCCESS) {
        fail(replaceProblemText(problem));
        return false;
    }
    return true;
}

cairo_status_t OutputFile::cairoWrite(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<OutputFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace wpgtool
