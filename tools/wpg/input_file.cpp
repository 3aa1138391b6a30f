#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace wpgtool {

namespace {

// Standard input can be read once; every "-" of a command line gets the
// same copy.
std::mutex g_stdinLock;
std::string g_stdinCopy;

// Copies `from` into a temporary file that has no name (O_TMPFILE, or a
// name removed at once) and stays open; its /proc/self/fd path, or empty
// with `why`.
std::string spill(int from, std::string* why) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = dir + "/wpg-input-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) {
        *why = std::string("cannot make a temporary copy of the input: ") + std::strerror(errno);
        return {};
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return {};
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *why = std::string("cannot make a temporary copy of the input: ") + std::strerror(w < 0 ? errno : EIO);
                ::close(fd);
                return {};
            }
            done += w;
        }
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

bool prepareInput(const std::string& name, Input* input, std::string* why) {
    input->shown = name == "-" ? "standard input" : name;
    if (name == "-") {
        std::lock_guard<std::mutex> lock(g_stdinLock);
        if (g_stdinCopy.empty()) g_stdinCopy = spill(STDIN_FILENO, why);
        input->path = g_stdinCopy;
        return !input->path.empty();
    }
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "it is a directory, not a picture";
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        if (::access(name.c_str(), R_OK) != 0) {
            *why = std::strerror(errno);
            return false;
        }
        input->path = name;
        return true;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        // A pipe (also what a shell's <(...) gives) is read once, like
        // standard input.
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *why = std::strerror(errno);
            return false;
        }
        input->path = spill(fd, why);
        ::close(fd);
        return !input->path.empty();
    }
    *why = "it is a device, not a picture";
    return false;
}

} // namespace wpgtool
