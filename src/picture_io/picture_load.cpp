/*
 * Loads a picture in two steps: it is first identified from its open file, then read into the
 * drawing by the reader that fits. PictureRead carries the finding from one step to the other,
 * above all whether the file is a WPG1 of bitmaps alone, which goes round fltLoad. loadPicture
 * joins the two steps, and describePicture sets the drawing to keep sizes only before doing the
 * same. isExistingPicture stands apart: it looks at the header bytes through plain system calls.
 */
#include "picture_io/picture_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "filter/readers.h"
#include "filter/wpg1/detect.h"
#include "filter/wpg2_format/framing.h"

namespace wpg::io {

namespace {

// The header's version block (wpgVersion): product type, file type, major
// and minor version.
constexpr int kFileTypeByte = kWpgVersionAt + 1;
constexpr int kMajorVersionByte = kWpgVersionAt + 2;
// Index 1 here matches the offset of kFileTypeByte within the version block. The value is taken
// from the version 2 block but serves to recognise both versions.
constexpr uint8_t kPictureFileType = wpgVersion(kWpg2MajorVersion).bytes[1];

} // namespace

// Seeks to the start itself, so the caller's offset does not matter, and leaves the file just past
// the bytes it read.
int32_t headerMajorVersion(ImgFile file) {
    uint8_t header[kMajorVersionByte + 1] = {};
    if (imgSeekFile(file, 0, IMG_SEEK_SET) < 0 ||
        imgReadFile(file, header, static_cast<int32_t>(sizeof header)) != static_cast<int32_t>(sizeof header))
        return 0;
    return header[kMajorVersionByte];
}

int32_t identifyOpenPicture(ImgFile file, PictureRead* read) {
    // The host owns both records; fltInfo writes only the fields it fills.
    auto fileInfo = std::make_unique<FileInfo>();
    std::memset(fileInfo.get(), 0, sizeof(FileInfo));
    FilterInfoData query;
    std::memset(&query, 0, sizeof query);
    query.file = file;
    query.fileInfo = fileInfo.get();
    int32_t result = fltInfo(&query);
    bool bitmapOnly = false;
    // Only the format error is looked at again; any other failure keeps its code. The raster test
    // is reached only once the file is known to be WPG1.
    if (result == FLT_ERR_FILE_FORMAT && isWpg1File(file) == 1 && isWpg1RasterOnly(file)) {
        result = FLT_SUCCESS;
        bitmapOnly = true;
    }
    // `read` is filled on success alone, so after a failure it holds what the caller put there.
    if (result == FLT_SUCCESS && read) {
        read->version = headerMajorVersion(file);
        read->bitmapOnlyWpg1 = bitmapOnly;
    }
    return result;
}

int32_t identifyPicture(const std::string& name, PictureRead* read) {
    const ImgFile file = imgOpenFile(name.c_str(), IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file == -1) return FLT_ERR_FILE_OPEN;
    const int32_t result = identifyOpenPicture(file, read);
    imgCloseFile(file);
    return result;
}

// `found` must come from identifying the same file: it alone decides which reader runs, and
// nothing is checked again here.
int32_t readIdentifiedPicture(const std::string& name, const PictureRead& found, VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    if (found.bitmapOnlyWpg1) return loadRasterOnlyWpg1(name.c_str(), drawing);
    // The host's load record is large and mostly its own; zero it all.
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    // Borrowed, not copied: `name` outlives the record, which is gone when this function returns.
    load->fileName = name.c_str();
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = drawing;
    return fltLoad(load.get());
}

int32_t loadPicture(const std::string& name, VectorHandle* drawing, PictureRead* read) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    PictureRead found;
    const int32_t known = identifyPicture(name, &found);
    // Handed over even when identifying failed; it then holds the defaults, version 0 and no
    // bitmap-only mark.
    if (read) *read = found;
    return known == FLT_SUCCESS ? readIdentifiedPicture(name, found, drawing) : known;
}

int32_t describePicture(const std::string& name, VectorHandle* drawing, PictureRead* read) {
    // Has to come before the load, since it decides what the load keeps of each raster.
    const int32_t described = vecKeepRasterSizesOnly(drawing);
    return described == FLT_SUCCESS ? loadPicture(name, drawing, read) : described;
}

bool isExistingPicture(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The path may have come to name something else since the stat. O_NONBLOCK keeps an open of a
    // pipe from waiting, and the fstat below checks what was really opened before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t header[kFileTypeByte + 1] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            n = ::pread(fd, header, sizeof header, 0);
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    // A file too short for the header fails the length test, and one that could not be read leaves
    // n at -1, so both count as no picture.
    return n == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kWpgSignature, sizeof kWpgSignature) == 0 &&
        header[kFileTypeByte] == kPictureFileType;
}

} // namespace wpg::io
