// A picture to read, wherever it comes from: a file by name, bytes a caller
// holds in memory, or a stream (standard input, a pipe) read into memory.
// Every form ends as a name the filter opens (fltInfo's host, fltLoad),
// memory through the imaging kernel's memory loans, and every form is held
// to the same byte budget before anything is read from it.
#ifndef WPG_PICTURE_IO_PICTURE_INPUT_H
#define WPG_PICTURE_IO_PICTURE_INPUT_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture_io/problems.h"

namespace wpg::io {

// The most bytes one picture may have, on disk or in memory: far beyond any
// real picture, and small enough that reading a stream that never ends (a
// device, a runaway pipe) stops after a bounded copy.
constexpr int64_t kPictureByteBudget = int64_t{1} << 28;

// Which file a name or descriptor reaches (links followed), so an output can
// be refused when it would land on an input, whatever name leads there.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool sameAs(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

FileIdentity identityOfPath(const std::string& path);
FileIdentity identityOfDescriptor(int fd);

// Why a directory named as an input is refused, in every surface's words.
inline constexpr const char* kInputIsDirectoryWords = "it is a directory, not a picture";

class PictureInput {
public:
    PictureInput() = default;
    ~PictureInput();
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;

    // A file the user named: a regular file is read where it is (within the
    // byte budget, readable); a pipe or socket is read once into memory; a
    // directory, a device or a missing name is refused with words.
    bool fromPath(const std::string& path, Problem* problem);
    // `size` bytes the caller keeps unchanged while this input lives; they
    // are not copied. `shown` names them in messages.
    bool fromMemory(const void* bytes, size_t size, const std::string& shown, Problem* problem);
    // Reads `fd` to its end into memory (never more than the byte budget;
    // beyond it the input is refused). When the descriptor is a regular file
    // its identity is kept, so that an output cannot replace it.
    bool fromDescriptor(int fd, const std::string& shown, Problem* problem);

    // What the filter opens: the path, or the name of the memory loan.
    const std::string& name() const { return name_; }
    // How messages name the input ("standard input" for a stream).
    const std::string& shown() const { return shown_; }
    const FileIdentity& identity() const { return identity_; }
    bool inMemory() const { return lent_; }

private:
    bool lend(const void* bytes, size_t size, Problem* problem);

    std::string name_;
    std::string shown_;
    FileIdentity identity_;
    std::vector<uint8_t> owned_;
    bool lent_ = false;
};

} // namespace wpg::io

#endif
