/*
 * Turns a path, a descriptor or a caller's bytes into a name that can be opened, and remembers
 * which file is behind it where that is known. A regular file given by path keeps its own path as
 * the name and is not read here; the other accepted forms end in lend, which registers the bytes
 * as a memory file and takes the name it is given. Streams are first gathered in owned_, so that
 * buffer has to stay untouched for as long as the loan lasts. The destructor ends the loan. Each
 * refusal fills the caller's Problem and returns false.
 */
#include "picture_io/picture_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "wpg/imaging.h"

namespace wpg::io {

namespace {

// The most one read asks for, 65536 bytes, so the buffer grows by small steps within the reserved
// room.
constexpr size_t kStreamChunk = size_t{1} << 16;

std::string tooLarge(const std::string& shown) {
    return shown + " holds more than " + std::to_string(kPictureByteBudget) +
        " bytes, more than one picture may have; it is not read";
}

} // namespace

// A path that cannot be examined gives an identity with known false, which sameAs never matches,
// not even against another unknown one.
FileIdentity identityOfPath(const std::string& path) {
    struct stat st;
    FileIdentity id;
    if (::stat(path.c_str(), &st) != 0) return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

// Pipes, terminals and other descriptors that are no regular file stay unknown, so they never
// count as the same file as an output.
FileIdentity identityOfDescriptor(int fd) {
    struct stat st;
    FileIdentity id;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

// The loan ends in the destructor's body, before the members are destroyed, so the lent bytes in
// owned_ are still there when the kernel lets go of them.
PictureInput::~PictureInput() {
    if (lent_) imgEndMemoryLoan(name_.c_str());
}

// The last step for everything read from memory. name_ and lent_ are set only once the loan
// succeeded, so after a failure the destructor has no loan to end.
bool PictureInput::lend(const void* bytes, size_t size, Problem* problem) {
    if (size > static_cast<size_t>(kPictureByteBudget)) {
        *problem = makeProblem(ProblemKind::InputTooLarge, tooLarge(shown_));
        return false;
    }
    char name[IMG_MEMORY_NAME_BYTES];
    const int32_t lent = imgLendMemoryFile(bytes, static_cast<int64_t>(size), name);
    if (lent != FLT_SUCCESS) {
        *problem = problemOfResult(lent, shown_);
        return false;
    }
    name_ = name;
    lent_ = true;
    return true;
}

bool PictureInput::fromPath(const std::string& path, Problem* problem) {
    shown_ = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Kept at once, because building the message may itself change errno.
        const int error = errno;
        *problem =
            makeProblem(error == ENOENT || error == ENOTDIR ? ProblemKind::InputMissing : ProblemKind::InputUnreadable,
                        path + ": " + std::strerror(error), error);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *problem = makeProblem(ProblemKind::InputIsDirectory, path + ": " + kInputIsDirectoryWords, EISDIR);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        // Asked now so that an unreadable file is refused here with the system's reason, rather
        // than later when the name is opened.
        if (::access(path.c_str(), R_OK) != 0) {
            const int error = errno;
            *problem = makeProblem(ProblemKind::InputUnreadable, path + ": " + std::strerror(error), error);
            return false;
        }
        // A file of exactly 268435456 bytes (2^28) is accepted; one byte more is refused.
        if (st.st_size > kPictureByteBudget) {
            *problem = makeProblem(ProblemKind::InputTooLarge, tooLarge(path));
            return false;
        }
        name_ = path;
        identity_ = identityOfPath(path);
        return true;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        // A pipe (also what a shell's <(...) gives) is read once, like
        // standard input; opening it waits for its writer, as reading does.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            *problem = makeProblem(ProblemKind::InputUnreadable, path + ": " + std::strerror(error), error);
            return false;
        }
        // The whole stream is in owned_ when this returns, so the descriptor can be closed
        // whatever the outcome.
        const bool read = fromDescriptor(fd, path, problem);
        ::close(fd);
        return read;
    }
    *problem = makeProblem(ProblemKind::InputIsSpecial, path + ": it is a device, not a picture", ENODEV);
    return false;
}

bool PictureInput::fromMemory(const void* bytes, size_t size, const std::string& shown, Problem* problem) {
    shown_ = shown;
    // A null pointer is refused only when bytes are claimed behind it; null with size 0 goes on to
    // lend as an empty input.
    if (!bytes && size > 0) {
        *problem = makeProblem(ProblemKind::Failed, shown + ": no bytes given");
        return false;
    }
    return lend(bytes, size, problem);
}

bool PictureInput::fromDescriptor(int fd, const std::string& shown, Problem* problem) {
    shown_ = shown;
    identity_ = identityOfDescriptor(fd);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size > kPictureByteBudget) {
            *problem = makeProblem(ProblemKind::InputTooLarge, tooLarge(shown));
            return false;
        }
        // Its bytes and the one past them that tells its end, with no copy
        // while it grows.
        owned_.reserve(static_cast<size_t>(st.st_size) + 1);
    } else {
        // Room for the whole budget at once: untouched pages cost nothing,
        // and the stream is never copied while it grows.
        try {
            owned_.reserve(static_cast<size_t>(kPictureByteBudget) + 1);
        } catch (const std::bad_alloc&) {
            *problem = makeProblem(ProblemKind::OverBudget, shown + ": no memory to hold it", ENOMEM);
            problem->code = FLT_ERR_NO_MEMORY;
            return false;
        }
    }
    for (;;) {
        const size_t have = owned_.size();
        // One byte past the budget tells a stream that is too long from one
        // that is exactly as long as allowed.
        const size_t room = static_cast<size_t>(kPictureByteBudget) + 1 - have;
        // The buffer never grows past the budget plus one, so the subtraction above cannot wrap.
        // With 268435456 bytes read, room is 1 and the next read finds the end; had that read
        // brought a byte, room would be 0 and the input is refused here.
        if (room == 0) {
            owned_.clear();
            owned_.shrink_to_fit();
            *problem = makeProblem(ProblemKind::InputTooLarge, tooLarge(shown));
            return false;
        }
        // Within the room already reserved while there is some: growing
        // past it would copy everything read so far.
        const size_t reserved = owned_.capacity() - have;
        // Never 0, so a read that returns 0 can only mean the end. For a regular file of 100000
        // bytes with 100001 reserved, the requests are 65536, then 34465, then 1, which finds the
        // end without reallocating.
        const size_t want = std::min({room, kStreamChunk, reserved > 0 ? reserved : room});
        try {
            // The vector must really hold the bytes before read writes into them; what the read
            // did not fill is cut off again below.
            owned_.resize(have + want);
        } catch (const std::bad_alloc&) {
            owned_.clear();
            owned_.shrink_to_fit();
            *problem = makeProblem(ProblemKind::OverBudget, shown + ": no memory to hold it", ENOMEM);
            problem->code = FLT_ERR_NO_MEMORY;
            return false;
        }
        const ssize_t n = ::read(fd, owned_.data() + have, want);
        if (n < 0 && errno == EINTR) {
            // An interrupted read brought nothing, so the unfilled part is dropped before trying
            // again; otherwise it would count as data.
            owned_.resize(have);
            continue;
        }
        if (n < 0) {
            const int error = errno;
            owned_.clear();
            *problem = makeProblem(ProblemKind::InputUnreadable, shown + ": " + std::strerror(error), error);
            return false;
        }
        // A pipe may give fewer bytes than asked for, so only those that arrived are kept.
        owned_.resize(have + static_cast<size_t>(n));
        if (n == 0) break;
    }
    // The loan points into owned_, which must not be resized or reassigned from here on.
    return lend(owned_.data(), owned_.size(), problem);
}

} // namespace wpg::io
