// Replacing a file without ever losing it: the new bytes go to a temporary
// beside the target, which is renamed over the target only once it is
// complete, closed and (when it replaces a file) synced. The target itself is only ever stat'ed, so a
// FIFO is never opened (an open would hang) and a device is never written,
// truncated or unlinked. A name that was free when the replacement began is
// claimed in one step that fails when another file took it meanwhile, so
// two writers can never both create it.
//
// Unfinished temporaries are kept in a fixed table that a signal handler
// can walk without locks or allocation: each slot's stamp counts its uses
// (four per use) and says its state in the low bits, so the handler keeps a
// name only when it read the same live stamp before and after copying it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kernel/imaging/imaging_internal.h"

namespace {

constexpr int kPendingSlots = 1024;
constexpr int kNameBytes = PATH_MAX;
constexpr int kSymlinkHops = 40;
constexpr int kTemporaryAttempts = 64;
constexpr int kRandomLetters = 6;

enum SlotState : uint64_t { kFree = 0, kFilling = 1, kLive = 2, kStateMask = 3 };

// Handles start at 1, so 0 marks a slot without one and the whole table
// starts as zero bytes.
constexpr ImgFile kNoHandle = 0;

// Every member starts as zero, so the table is constant-initialised into
// zero pages: no program pays for it before main, nor touches its pages
// before it replaces a file.
struct PendingSlot {
    std::atomic<uint64_t> stamp{0};
    uint64_t claimedAt = 0;
    std::atomic<ImgFile> file{kNoHandle};
    char temporary[kNameBytes]{};
    char target[kNameBytes]{};
    // Mode and group of the file being replaced; hadTarget false for a new
    // file, which keeps the mode the temporary was created with.
    bool hadTarget = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Set by imgRequireNewTarget for the calling thread.
thread_local bool t_requireNew = false;

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler needs lock-free stamps");

constinit PendingSlot g_pending[kPendingSlots];

void setProblem(ImgReplaceProblem* problem, int32_t kind, int32_t systemError) {
    if (!problem) return;
    problem->kind = kind;
    problem->systemError = systemError;
}

// A free slot, now being filled by the caller; -1 when all are taken.
int claimSlot() {
    for (int i = 0; i < kPendingSlots; ++i) {
        uint64_t stamp = g_pending[i].stamp.load(std::memory_order_relaxed);
        if ((stamp & kStateMask) != kFree) continue;
        if (g_pending[i].stamp.compare_exchange_strong(stamp, stamp + kFilling, std::memory_order_acq_rel)) {
            g_pending[i].claimedAt = stamp;
            return i;
        }
    }
    return -1;
}

// From here on a signal handler removes the slot's temporary.
void publishSlot(int i) { g_pending[i].stamp.store(g_pending[i].claimedAt + kLive, std::memory_order_release); }

void releaseSlot(int i) { g_pending[i].stamp.store(g_pending[i].claimedAt + 4, std::memory_order_release); }

// The slot of a replacement's handle, detached from the handle at once: the
// handle's number is free for reuse as soon as it is closed, and another
// thread's replacement may then get it.
int takeSlot(ImgFile file) {
    if (file < 1) return -1;
    for (int i = 0; i < kPendingSlots; ++i) {
        ImgFile expected = file;
        if (g_pending[i].file.compare_exchange_strong(expected, kNoHandle, std::memory_order_acq_rel)) return i;
    }
    return -1;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a chain of symbolic links ends at (the name itself when it is
// not a link); `st` and `exists` describe it. False with errno on a loop or
// an unreadable link.
bool followLinks(const char* name, std::string* resolved, struct stat* st, bool* exists) {
    std::string path = name;
    for (int hop = 0; hop <= kSymlinkHops; ++hop) {
        if (::lstat(path.c_str(), st) != 0) {
            if (errno != ENOENT) return false;
            *exists = false;
            *resolved = path;
            return true;
        }
        if (!S_ISLNK(st->st_mode)) {
            *exists = true;
            *resolved = path;
            return true;
        }
        char link[kNameBytes];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : directoryOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

int32_t kindOfType(mode_t mode) {
    if (S_ISDIR(mode)) return IMG_REPLACE_DIRECTORY;
    if (S_ISFIFO(mode)) return IMG_REPLACE_FIFO;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return IMG_REPLACE_DEVICE;
    if (S_ISSOCK(mode)) return IMG_REPLACE_SOCKET;
    return IMG_REPLACE_SYSTEM;
}

// Random letters from the kernel's generator, with a counter mixed in so
// two calls never repeat even where getrandom is missing.
void randomLetters(char* out) {
    static std::atomic<uint64_t> counter{0};
    uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) v = 0;
    v ^= (counter.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull;
    v ^= static_cast<uint64_t>(::getpid()) << 32;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < kRandomLetters; ++i) {
        out[i] = letters[v % 36];
        v /= 36;
    }
}

// The checks made before a replacement starts. `path` is the file a chain
// of links ends at, `st` and `exists` describe it.
bool checkTarget(const char* target, ImgReplaceProblem* problem, std::string* path, struct stat* st, bool* exists) {
    setProblem(problem, IMG_REPLACE_OK, 0);
    if (!target || !*target) {
        setProblem(problem, IMG_REPLACE_SYSTEM, ENOENT);
        return false;
    }
    // stat() first: it also follows the kernel's own links (/dev/stdout,
    // /proc/self/fd/N), whose text names no path.
    struct stat direct;
    const bool reachable = ::stat(target, &direct) == 0;
    if (reachable && !S_ISREG(direct.st_mode)) {
        setProblem(problem, kindOfType(direct.st_mode), 0);
        return false;
    }
    if (!followLinks(target, path, st, exists)) {
        setProblem(problem, IMG_REPLACE_SYSTEM, errno);
        return false;
    }
    if (reachable && (!*exists || st->st_ino != direct.st_ino || st->st_dev != direct.st_dev)) {
        // A link whose text does not lead to the file it opens.
        setProblem(problem, IMG_REPLACE_SYSTEM, EXDEV);
        return false;
    }
    if (*exists && !S_ISREG(st->st_mode)) {
        setProblem(problem, kindOfType(st->st_mode), 0);
        return false;
    }
    if (*exists && t_requireNew) {
        setProblem(problem, IMG_REPLACE_EXISTS, EEXIST);
        return false;
    }
    if (*exists) {
        // access() grants root everything; the owner's write bit is how a
        // file says it is not to be replaced, so it is honoured for root too.
        const int error = ::access(path->c_str(), W_OK) != 0 ? errno : (st->st_mode & S_IWUSR) == 0 ? EACCES : 0;
        if (error != 0) {
            setProblem(problem, IMG_REPLACE_NOT_WRITABLE, error);
            return false;
        }
    }
    const std::string directory = directoryOf(*path);
    if (::access(directory.c_str(), W_OK) != 0) {
        const int error = errno;
        setProblem(problem, error == EACCES || error == EROFS ? IMG_REPLACE_NOT_WRITABLE : IMG_REPLACE_SYSTEM, error);
        return false;
    }
    // A folder whose owner may not write to it is kept as it is, as a file
    // is; for anyone but root access() has already said so.
    struct stat folder;
    if (::geteuid() == 0 && ::stat(directory.c_str(), &folder) == 0 && (folder.st_mode & S_IWUSR) == 0) {
        setProblem(problem, IMG_REPLACE_NOT_WRITABLE, EACCES);
        return false;
    }
    return true;
}

ImgFile beginReplace(const char* target, ImgReplaceProblem* problem) {
    std::string path;
    struct stat st;
    bool exists = false;
    if (!checkTarget(target, problem, &path, &st, &exists)) return -1;
    const std::string directory = directoryOf(path);
    // ".wpg-" and six letters: short enough that every name the directory
    // takes has a temporary that fits it too.
    const std::string stem = directory + "/.wpg-";
    if (stem.size() + kRandomLetters + 1 > static_cast<size_t>(kNameBytes) ||
        path.size() + 1 > static_cast<size_t>(kNameBytes)) {
        setProblem(problem, IMG_REPLACE_SYSTEM, ENAMETOOLONG);
        return -1;
    }
    const int slot = claimSlot();
    if (slot < 0) {
        setProblem(problem, IMG_REPLACE_SYSTEM, EMFILE);
        return -1;
    }
    PendingSlot& p = g_pending[slot];
    std::memcpy(p.target, path.c_str(), path.size() + 1);
    p.hadTarget = exists;
    p.mode = st.st_mode & 07777;
    p.owner = st.st_uid;
    p.group = st.st_gid;
    // An existing file's replacement stays private until it takes the old
    // file's mode; a new file is created as any open would create it.
    const mode_t createMode = exists ? 0600 : 0666;
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        std::memcpy(p.temporary, stem.c_str(), stem.size());
        randomLetters(p.temporary + stem.size());
        p.temporary[stem.size() + kRandomLetters] = '\0';
        do {
            fd = ::open(p.temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) {
        releaseSlot(slot);
        setProblem(problem, error == EACCES || error == EROFS ? IMG_REPLACE_NOT_WRITABLE : IMG_REPLACE_SYSTEM, error);
        return -1;
    }
    publishSlot(slot);
    ImgFile file = -1;
    try {
        file = wpg::imaging::adoptDescriptor(fd);
    } catch (...) {
        ::close(fd);
    }
    if (file == -1) {
        ::unlink(p.temporary);
        releaseSlot(slot);
        setProblem(problem, IMG_REPLACE_SYSTEM, EMFILE);
        return -1;
    }
    p.file.store(file, std::memory_order_release);
    return file;
}

// Gives the finished temporary the target's name only if no file holds it:
// 0, EEXIST when one does, or another errno. Where the file system cannot
// rename without replacing, a hard link claims the name just as atomically.
int claimNewName(const char* temporary, const char* target) {
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(temporary, target) != 0) return errno;
    ::unlink(temporary);
    return 0;
}

int32_t commitReplace(ImgFile file, ImgReplaceProblem* problem) {
    setProblem(problem, IMG_REPLACE_OK, 0);
    const int slot = takeSlot(file);
    if (slot < 0) {
        setProblem(problem, IMG_REPLACE_SYSTEM, EBADF);
        return FLT_ERR_INVALID_PARAMETER;
    }
    PendingSlot& p = g_pending[slot];
    int error = 0;
    // Only a file that replaces one needs to be on the disk before the
    // rename: otherwise a crash could leave the name pointing at an empty
    // file where the user's old one was. A new file risks nothing of the
    // user's, and waiting for the disk for each file of a batch would cost
    // more than painting it.
    if (wpg::imaging::flushFile(file, p.hadTarget) != FLT_SUCCESS) error = errno != 0 ? errno : EIO;
    if (error == 0 && p.hadTarget) {
        const int fd = wpg::imaging::descriptorOf(file);
        // Owner and group first: changing them may clear set-id bits that
        // the mode then restores. Only root may give the file to its old
        // owner (root replacing another user's 0600 file must not take it
        // from them); anyone else keeps at least the group where allowed.
        if (::fchown(fd, p.owner, p.group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), p.group) != 0) {
            /* not ours to give */
        }
        if (::fchmod(fd, p.mode) != 0) { /* likewise */
        }
    }
    // A test hook: a process-level test stops the process here, with the
    // complete temporary on disk, to interrupt it at the worst moment.
    static const bool stopBeforeRename = std::getenv("WPG_TEST_STOP_BEFORE_RENAME") != nullptr;
    if (stopBeforeRename) ::raise(SIGSTOP);
    errno = 0;
    const int32_t closed = imgCloseFile(file);
    if (error == 0 && closed != FLT_SUCCESS) error = errno != 0 ? errno : EIO;
    if (error == 0)
        error = p.hadTarget ? (::rename(p.temporary, p.target) == 0 ? 0 : errno) : claimNewName(p.temporary, p.target);
    if (error != 0) ::unlink(p.temporary);
    releaseSlot(slot);
    if (error != 0) {
        if (error != EEXIST) wpg::imaging::noteWriteError(error);
        setProblem(problem, error == EEXIST ? IMG_REPLACE_EXISTS : IMG_REPLACE_SYSTEM, error);
        return FLT_ERR_FILE_WRITE;
    }
    return FLT_SUCCESS;
}

int32_t abandonReplace(ImgFile file) {
    const int slot = takeSlot(file);
    if (slot < 0) return FLT_ERR_INVALID_PARAMETER;
    imgCloseFile(file);
    ::unlink(g_pending[slot].temporary);
    releaseSlot(slot);
    return FLT_SUCCESS;
}

} // namespace

extern "C" {

int32_t imgCheckReplace(const char* target, ImgReplaceProblem* problem) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_FILE_CREATE, [&] {
        std::string path;
        struct stat st;
        bool exists = false;
        return checkTarget(target, problem, &path, &st, &exists) ? FLT_SUCCESS : FLT_ERR_FILE_CREATE;
    });
}

ImgFile imgBeginReplace(const char* target, ImgReplaceProblem* problem) {
    using namespace wpg::imaging;
    return guarded<ImgFile>(-1, -1, [&] { return beginReplace(target, problem); });
}

int32_t imgCommitReplace(ImgFile file, ImgReplaceProblem* problem) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_FILE_WRITE, [&] { return commitReplace(file, problem); });
}

int32_t imgAbandonReplace(ImgFile file) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_FILE_WRITE, [&] { return abandonReplace(file); });
}

int32_t imgRequireNewTarget(int32_t on) {
    const bool previous = t_requireNew;
    t_requireNew = on != 0;
    return previous ? 1 : 0;
}

void imgRemovePendingTemporaries(void) {
    const int saved = errno;
    for (int i = 0; i < kPendingSlots; ++i) {
        PendingSlot& p = g_pending[i];
        const uint64_t before = p.stamp.load(std::memory_order_acquire);
        if ((before & kStateMask) != kLive) continue;
        char name[kNameBytes];
        size_t n = 0;
        while (n + 1 < sizeof name && p.temporary[n] != '\0') {
            name[n] = p.temporary[n];
            ++n;
        }
        name[n] = '\0';
        // A read-modify-write with release order keeps the copy before it
        // (a plain load could be moved ahead of the copy).
        if (n == 0 || p.stamp.fetch_add(0, std::memory_order_acq_rel) != before) continue;
        ::unlink(name);
    }
    errno = saved;
}

} // extern "C"
