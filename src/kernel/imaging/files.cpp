// Files of the imaging kernel, over POSIX descriptors.
//
// The WPG readers fetch record headers a byte at a time, so every handle
// keeps a read buffer and serves small reads from it without a system call;
// writes are gathered the same way. A handle is used by one thread at a
// time (the filter opens one per call); the table of handles is shared and
// guarded by a lock, lookups of an open handle are a single atomic load.
//
// A block of memory lent to the kernel opens like a file under a name the
// kernel makes up for it, so every reader reaches bytes held in memory
// through the same handles and the same bounded reads as bytes on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/random.h>

#include "kernel/imaging/imaging_internal.h"

namespace {

// The names of lent memory: a prefix no picture's path begins with (an
// escape character), a per-process random key, so that no other process or
// guess reaches a loan, and the loan's number.
constexpr char kMemoryPrefix[] = "\x1bwpg-memory/";
constexpr size_t kMemoryPrefixLength = sizeof kMemoryPrefix - 1;

struct MemoryLoan {
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
};

constinit std::mutex g_loanLock;
constinit uint64_t g_loanCount = 0;

// Made on the first loan, so a program that lends nothing pays nothing
// before main, and never destroyed: a loan may end in a destructor that runs
// at exit after the table's would have.
std::map<std::string, std::shared_ptr<const MemoryLoan>>& loans() {
    static auto* table = new std::map<std::string, std::shared_ptr<const MemoryLoan>>();
    return *table;
}

// Hex letters of a key drawn once per process.
const std::string& memoryKey() {
    static const std::string key = [] {
        uint64_t v[2] = {0, 0};
        if (::getrandom(v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
            v[0] = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
            v[1] = reinterpret_cast<uintptr_t>(&v) ^ 0xD1B54A32D192ED03ull;
        }
        char text[33];
        std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(v[0]),
                      static_cast<unsigned long long>(v[1]));
        return std::string(text);
    }();
    return key;
}

bool isMemoryName(const char* name) { return std::strncmp(name, kMemoryPrefix, kMemoryPrefixLength) == 0; }

std::shared_ptr<const MemoryLoan> findLoan(const char* name) {
    std::lock_guard<std::mutex> lock(g_loanLock);
    const auto it = loans().find(name);
    return it == loans().end() ? nullptr : it->second;
}

constexpr int64_t kReadBufferBytes = 64 * 1024;
constexpr int64_t kWriteBufferBytes = 64 * 1024;
constexpr int32_t kMaxHandles = 4096;

struct OpenFile {
    int fd = -1;
    bool readable = false;
    bool writable = false;
    bool append = false;
    // Logical position seen by the caller.
    int64_t position = 0;
    // Read buffer: bytes [readStart, readStart + readLength) of the file.
    std::unique_ptr<uint8_t[]> readBuffer;
    int64_t readStart = 0;
    int64_t readLength = 0;
    // Write buffer: bytes still to be written at writeStart.
    std::unique_ptr<uint8_t[]> writeBuffer;
    int64_t writeStart = 0;
    int64_t writeLength = 0;
    // Set once buffered data could not be written; every later write, seek,
    // flush and close answers the failure, so it cannot be missed.
    bool writeFailed = false;
    // Lent memory instead of a descriptor (fd -1): read in place.
    std::shared_ptr<const MemoryLoan> memory;
};

std::mutex g_tableLock;
std::atomic<OpenFile*> g_table[kMaxHandles];

std::atomic<int64_t> g_writes{0};
std::atomic<int64_t> g_failWriteAt{0};
// The most bytes a file this thread writes may reach (0: no limit), and
// whether a write was refused for it since it was set.
thread_local int64_t t_writeLimit = 0;
thread_local bool t_writeLimitReached = false;
// Why this thread's last write, flush or replacement failed (an errno), so
// that a caller whose writer answers only FLT_ERR_FILE_WRITE can say "no
// space left" rather than "failed".
thread_local int t_lastWriteError = 0;

// Handles start at 1, so that a zero-filled handle field is never a file.
OpenFile* lookup(ImgFile handle) {
    if (handle < 1 || handle > kMaxHandles) return nullptr;
    return g_table[handle - 1].load(std::memory_order_acquire);
}

bool writeAll(OpenFile& f, const uint8_t* data, int64_t count, int64_t at) {
    while (count > 0) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count, 1 << 30));
        const ssize_t n = f.append ? ::write(f.fd, data, chunk) : ::pwrite(f.fd, data, chunk, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            wpg::imaging::noteWriteError(errno);
            return false;
        }
        if (n == 0) {
            wpg::imaging::noteWriteError(EIO);
            return false;
        }
        data += n;
        at += n;
        count -= n;
    }
    return true;
}

bool flushWrites(OpenFile& f) {
    if (f.writeFailed) return false;
    if (f.writeLength == 0) return true;
    const bool ok = writeAll(f, f.writeBuffer.get(), f.writeLength, f.writeStart);
    f.writeLength = 0;
    if (!ok) f.writeFailed = true;
    return ok;
}

// Size of the file as the caller sees it, buffered writes included.
int64_t logicalSize(OpenFile& f) {
    if (f.memory) return f.memory->size;
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return -1;
    int64_t size = st.st_size;
    if (f.writeLength > 0) size = std::max(size, f.writeStart + f.writeLength);
    return size;
}

int64_t preadSome(OpenFile& f, uint8_t* into, int64_t count, int64_t at) {
    for (;;) {
        const ssize_t n = ::pread(f.fd, into, static_cast<size_t>(count), at);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

int32_t readMemory(OpenFile& f, uint8_t* out, int32_t count) {
    const int64_t left = f.position < f.memory->size ? f.memory->size - f.position : 0;
    const int64_t n = std::min<int64_t>(count, left);
    if (n > 0) std::memcpy(out, f.memory->bytes + f.position, static_cast<size_t>(n));
    f.position += n;
    return static_cast<int32_t>(n);
}

int32_t readFile(OpenFile& f, uint8_t* out, int32_t count) {
    if (!f.readable) return -1;
    if (f.memory) return readMemory(f, out, count);
    if (f.writeLength > 0 && !flushWrites(f)) return -1;
    int64_t done = 0;
    while (done < count) {
        const int64_t want = count - done;
        if (f.position >= f.readStart && f.position < f.readStart + f.readLength) {
            const int64_t offset = f.position - f.readStart;
            const int64_t n = std::min(want, f.readLength - offset);
            std::memcpy(out + done, f.readBuffer.get() + offset, static_cast<size_t>(n));
            done += n;
            f.position += n;
            continue;
        }
        if (want >= kReadBufferBytes) {
            // Large reads go straight to the caller's buffer.
            const int64_t n = preadSome(f, out + done, want, f.position);
            if (n < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
            if (n == 0) break;
            done += n;
            f.position += n;
            continue;
        }
        if (!f.readBuffer) f.readBuffer.reset(new uint8_t[kReadBufferBytes]);
        f.readLength = 0;
        const int64_t n = preadSome(f, f.readBuffer.get(), kReadBufferBytes, f.position);
        if (n < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
        if (n == 0) break;
        f.readStart = f.position;
        f.readLength = n;
    }
    return static_cast<int32_t>(done);
}

int32_t writeFile(OpenFile& f, const uint8_t* data, int32_t count) {
    if (!f.writable || f.writeFailed) return -1;
    if (t_writeLimit > 0 && f.position + count > t_writeLimit) {
        t_writeLimitReached = true;
        f.writeFailed = true;
        return -1;
    }
    // Bytes about to change on disk must not be served from a stale copy.
    f.readLength = 0;
    int64_t taken = count;
    const int64_t failAt = g_failWriteAt.load(std::memory_order_relaxed);
    const int64_t number = g_writes.fetch_add(1, std::memory_order_relaxed) + 1;
    if (failAt != 0 && number == failAt) taken = count / 2;

    if (f.writeLength == 0) {
        if (f.append) {
            const int64_t size = logicalSize(f);
            if (size < 0) return -1;
            f.position = size;
        }
        f.writeStart = f.position;
    } else if (f.writeStart + f.writeLength != f.position) {
        if (!flushWrites(f)) return -1;
        f.writeStart = f.position;
    }
    if (f.writeLength + taken > kWriteBufferBytes) {
        if (!flushWrites(f)) return -1;
        f.writeStart = f.position;
    }
    if (taken >= kWriteBufferBytes) {
        if (!writeAll(f, data, taken, f.position)) {
            f.writeFailed = true;
            return -1;
        }
    } else if (taken > 0) {
        if (!f.writeBuffer) f.writeBuffer.reset(new uint8_t[kWriteBufferBytes]);
        std::memcpy(f.writeBuffer.get() + f.writeLength, data, static_cast<size_t>(taken));
        f.writeLength += taken;
    }
    f.position += taken;
    return static_cast<int32_t>(taken);
}

int32_t seekFile(OpenFile& f, int32_t offset, int32_t origin) {
    if (f.writeFailed) return -1;
    int64_t base;
    switch (origin) {
    case IMG_SEEK_SET: base = 0; break;
    case IMG_SEEK_CUR: base = f.position; break;
    case IMG_SEEK_END:
        base = logicalSize(f);
        if (base < 0) return -1;
        break;
    default: return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    if (target != f.position && f.writeLength > 0 && !flushWrites(f)) return -1;
    f.position = target;
    return static_cast<int32_t>(target);
}

int mapOpenFlags(int32_t flags) {
    int mode;
    switch (flags & 0x3) {
    case IMG_O_RDONLY: mode = O_RDONLY; break;
    case IMG_O_WRONLY: mode = O_WRONLY; break;
    case IMG_O_RDWR: mode = O_RDWR; break;
    default: return -1;
    }
    if (flags & IMG_O_APPEND) mode |= O_APPEND;
    if (flags & IMG_O_CREAT) mode |= O_CREAT;
    if (flags & IMG_O_TRUNC) mode |= O_TRUNC;
    if (flags & IMG_O_EXCL) mode |= O_EXCL;
    return mode | O_CLOEXEC;
}

// A file is always readable by its owner; IMG_S_IWRITE makes it writable.
// The process's umask applies on top, as for any created file.
mode_t mapPermission(int32_t permission) { return (permission & IMG_S_IWRITE) ? 0666 : 0444; }

// A handle for the open entry; -1 (and its descriptor closed) when the
// table is full.
ImgFile addEntry(std::unique_ptr<OpenFile> entry) {
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (int32_t i = 0; i < kMaxHandles; ++i) {
        if (g_table[i].load(std::memory_order_relaxed) == nullptr) {
            g_table[i].store(entry.release(), std::memory_order_release);
            return i + 1;
        }
    }
    if (entry->fd >= 0) ::close(entry->fd);
    return -1;
}

int32_t closeEntry(ImgFile handle) {
    OpenFile* f;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        f = lookup(handle);
        if (!f) return FLT_ERR_INVALID_PARAMETER;
        g_table[handle - 1].store(nullptr, std::memory_order_release);
    }
    std::unique_ptr<OpenFile> owned(f);
    bool ok = flushWrites(*f);
    if (f->fd >= 0 && ::close(f->fd) != 0 && errno != EINTR) ok = ok && !f->writable;
    return ok ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
}

} // namespace

namespace wpg::imaging {

ImgFile adoptDescriptor(int fd) {
    auto entry = std::make_unique<OpenFile>();
    entry->fd = fd;
    entry->readable = true;
    entry->writable = true;
    return addEntry(std::move(entry));
}

void noteWriteError(int error) { t_lastWriteError = error != 0 ? error : EIO; }

int descriptorOf(ImgFile file) {
    const OpenFile* f = lookup(file);
    return f ? f->fd : -1;
}

int32_t flushFile(ImgFile file, bool toDisk) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_FILE_WRITE, [&]() -> int32_t {
        OpenFile* f = lookup(file);
        if (!f) return FLT_ERR_INVALID_PARAMETER;
        if (!flushWrites(*f)) return FLT_ERR_FILE_WRITE;
        if (toDisk && f->writable && f->fd >= 0 && ::fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
            wpg::imaging::noteWriteError(errno);
            f->writeFailed = true;
            return FLT_ERR_FILE_WRITE;
        }
        return FLT_SUCCESS;
    });
}

} // namespace wpg::imaging

extern "C" {

ImgFile imgOpenFile(const char* name, int32_t openFlags, int32_t permission) {
    using namespace wpg::imaging;
    return guarded<ImgFile>(-1, -1, [&]() -> ImgFile {
        if (!name) return -1;
        const int flags = mapOpenFlags(openFlags);
        if (flags < 0) return -1;
        auto entry = std::make_unique<OpenFile>();
        if (isMemoryName(name)) {
            // Lent memory is read-only; a name of that form that is not
            // lent (any more) opens nothing.
            entry->memory = findLoan(name);
            if (!entry->memory || (flags & O_ACCMODE) != O_RDONLY) {
                errno = entry->memory ? EROFS : ENOENT;
                return -1;
            }
            entry->readable = true;
            return addEntry(std::move(entry));
        }
        entry->readable = (flags & O_ACCMODE) != O_WRONLY;
        entry->writable = (flags & O_ACCMODE) != O_RDONLY;
        entry->append = (flags & O_APPEND) != 0;
        int fd;
        do {
            fd = ::open(name, flags, mapPermission(permission));
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        entry->fd = fd;
        return addEntry(std::move(entry));
    });
}

int32_t imgCloseFile(ImgFile file) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_FILE_WRITE, [&] { return closeEntry(file); });
}

int32_t imgReadFile(ImgFile file, void* buffer, int32_t count) {
    using namespace wpg::imaging;
    return guarded<int32_t>(-1, -1, [&]() -> int32_t {
        OpenFile* f = lookup(file);
        if (!f || count < 0) return -1;
        if (count == 0) return 0;
        if (!buffer) return -1;
        return readFile(*f, static_cast<uint8_t*>(buffer), count);
    });
}

int32_t imgWriteFile(ImgFile file, const void* buffer, int32_t count) {
    using namespace wpg::imaging;
    return guarded<int32_t>(-1, -1, [&]() -> int32_t {
        OpenFile* f = lookup(file);
        if (!f || count < 0) return -1;
        if (count > 0 && !buffer) return -1;
        return writeFile(*f, static_cast<const uint8_t*>(buffer), count);
    });
}

int32_t imgSeekFile(ImgFile file, int32_t offset, int32_t origin) {
    using namespace wpg::imaging;
    return guarded<int32_t>(-1, -1, [&]() -> int32_t {
        OpenFile* f = lookup(file);
        if (!f) return -1;
        return seekFile(*f, offset, origin);
    });
}

int32_t imgFlushFile(ImgFile file) { return wpg::imaging::flushFile(file, true); }

int32_t imgRenameFile(const char* from, const char* to) {
    if (!from || !to) return FLT_ERR_INVALID_PARAMETER;
    return ::rename(from, to) == 0 ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
}

int32_t imgRemoveFile(const char* name) {
    if (!name) return FLT_ERR_INVALID_PARAMETER;
    return ::unlink(name) == 0 ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
}

int32_t imgLendMemoryFile(const void* bytes, int64_t size, char* name) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        if (!name) return FLT_ERR_INVALID_PARAMETER;
        name[0] = '\0';
        if (size < 0 || size > INT32_MAX || (size > 0 && !bytes)) return FLT_ERR_INVALID_PARAMETER;
        auto loan = std::make_shared<MemoryLoan>();
        loan->bytes = static_cast<const uint8_t*>(bytes);
        loan->size = size;
        std::lock_guard<std::mutex> lock(g_loanLock);
        const std::string text = kMemoryPrefix + memoryKey() + "/" + std::to_string(++g_loanCount);
        if (text.size() + 1 > IMG_MEMORY_NAME_BYTES) return FLT_ERR_INVALID_PARAMETER;
        loans().emplace(text, std::move(loan));
        std::memcpy(name, text.c_str(), text.size() + 1);
        return FLT_SUCCESS;
    });
}

int32_t imgEndMemoryLoan(const char* name) {
    using namespace wpg::imaging;
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        if (!name) return FLT_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> lock(g_loanLock);
        return loans().erase(name) == 1 ? FLT_SUCCESS : FLT_ERR_INVALID_PARAMETER;
    });
}

int64_t imgSetWriteLimit(int64_t bytes) {
    const int64_t previous = t_writeLimit;
    t_writeLimit = bytes > 0 ? bytes : 0;
    t_writeLimitReached = false;
    t_lastWriteError = 0;
    return previous;
}

int32_t imgWriteLimitReached(void) { return t_writeLimitReached ? 1 : 0; }

int32_t imgLastWriteError(void) { return t_lastWriteError; }

void imgDebugFailWrite(int64_t n) {
    if (n <= 0) {
        g_failWriteAt.store(0, std::memory_order_relaxed);
        return;
    }
    g_failWriteAt.store(g_writes.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

} // extern "C"
