/*
 * Replaces the documents in a command's file list by the pictures inside them. expandInputs looks
 * at a file's first bytes, has ContainerFile read and list a likely document, then copies the
 * listed pictures into memory files with pictureInputPath and names their outputs with
 * pictureStem. A document that yields nothing keeps one entry whose refusal says why, so the rest
 * of the list still goes through. picture() returns references into the listing, which the
 * destructor releases, so what is needed from them is copied while the ContainerFile is alive.
 */
#include "container_pictures.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "modules/module_loader.h"
#include "picture_io/picture_input.h"
#include "wpg/result.h"

namespace wpgtool {

namespace {

// FLT_SUCCESS, FLT_ERR_FILE_OPEN, FLT_ERR_FILE_READ, or FLT_ERR_FILE_FORMAT
// for a file larger than any container.
int32_t readWhole(const std::string& path, uint64_t limit, std::vector<uint8_t>* bytes, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return FLT_ERR_FILE_OPEN;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A directory opens for reading and fails only when read.
        *why = wpg::io::kInputIsDirectoryWords;
        ::close(fd);
        return FLT_ERR_FILE_OPEN;
    }
    // Refuses an oversized regular file before reading any of it. The loop below counts again,
    // because a pipe has no size to ask for and a file can grow while it is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
        *why = "it has " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
            " a container may have";
        ::close(fd);
        return FLT_ERR_FILE_FORMAT;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return FLT_ERR_FILE_READ;
        }
        if (n == 0) break;
        // Tested before the insert, so `bytes` never holds more than `limit`; a file of exactly
        // `limit` bytes is accepted.
        if (bytes->size() + static_cast<size_t>(n) > limit) {
            *why = "it has more than the " + std::to_string(limit) + " bytes a container may have";
            ::close(fd);
            return FLT_ERR_FILE_FORMAT;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    ::close(fd);
    return FLT_SUCCESS;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". A name of dots alone comes back
// empty, and the caller must have a fallback for that.
std::string sanitised(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.';
        out += kept ? static_cast<char>(c) : '_';
    }
    // No hidden files and no "." or ".." from a name of dots.
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    return out;
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar". A dot in first place starts no extension,
// so ".wpg" stays whole.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

} // namespace

// Also runs when open() was not called or failed while reading the file; the listing is then still
// zero-filled.
ContainerFile::~ContainerFile() { wpg::releaseContainer(&listing_); }

// Sets description_ on every path, so it explains a refusal as well as naming what was found. Use
// a fresh object for each file, as expandInputs does: listing_ is not reset here before it is
// filled.
int32_t ContainerFile::open(const std::string& path) {
    const wpg::ContainerBudget budget;
    std::vector<uint8_t> bytes;
    std::string why;
    const int32_t read = readWhole(path, budget.maxBytes, &bytes, &why);
    if (read != FLT_SUCCESS) {
        description_ = why;
        return read;
    }
    const int32_t result = wpg::modules::readContainer(bytes.data(), bytes.size(), budget, &listing_);
    description_ = listing_.description;
    return result;
}

bool ContainerFile::isContainer() const {
    return listing_.kind == wpg::kContainerWp6Document || listing_.kind == wpg::kContainerPresentations ||
        listing_.kind == wpg::kContainerOleFile;
}

// "docs/report.wpd", 2 and "C:\ART\WINDMILL.WPG" give "report-02-WINDMILL". Both names lose their
// folder and extension before sanitised() runs, since it would turn the separators into '_'.
std::string pictureStem(const std::string& document, int32_t number, const wpg::ContainedPicture& picture) {
    std::string original = picture.name;
    // A DOS path or a stream path: its last part.
    const size_t cut = original.find_last_of("\\/:");
    if (cut != std::string::npos) original = original.substr(cut + 1);
    original = sanitised(withoutExtension(original));
    // Reached for a picture without a name, for one whose name ends in a separator, and for a name
    // of dots.
    if (original.empty()) original = sanitised(wpg::pictureRoleName(picture.role));
    std::string stem = sanitised(withoutExtension(std::filesystem::path(document).filename().string()));
    if (stem.empty()) stem = "document";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return stem + "-" + digits + "-" + original;
}

std::string pictureInputPath(const wpg::ContainedPicture& picture, std::string* why) {
    const int fd = ::memfd_create("wpg-picture", MFD_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot hold the picture in memory: ") + std::strerror(errno);
        return {};
    }
    // write() may take only part of the data, so `done` moves on by what was taken. A write of 0
    // bytes counts as an I/O error, or the loop would not end.
    for (uint32_t done = 0; done < picture.size;) {
        const ssize_t w = ::write(fd, picture.data + done, picture.size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *why = std::string("cannot hold the picture in memory: ") + std::strerror(w < 0 ? errno : EIO);
            ::close(fd);
            return {};
        }
        done += static_cast<uint32_t>(w);
    }
    // The descriptor is left open on purpose: the path leads to the memory file only while this
    // number stays open. Opening the path starts at offset 0, though the writes left this
    // descriptor at the end. Each picture thus uses up one descriptor until the process ends.
    return "/proc/self/fd/" + std::to_string(fd);
}

// Keeps the order of `files`, with a document's pictures standing together where the document
// stood. `only` counts from 1; 0 or less takes all pictures.
std::vector<ExpandedInput> expandInputs(const std::vector<std::string>& files, int32_t only) {
    std::vector<ExpandedInput> out;
    for (const std::string& file : files) {
        // "pictures/" names its output as "pictures" does, not as an empty
        // name with the extension alone.
        std::string naming = file;
        while (naming.size() > 1 && naming.back() == '/') naming.pop_back();
        ExpandedInput loose{file, file, naming, {}, {}};
        uint8_t head[16] = {};
        // Only a regular file is looked into: opening a named pipe would wait
        // for its writer and take the first bytes from the reader after.
        struct stat st;
        const bool named = file != "-" && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // O_NONBLOCK and the second S_ISREG test cover a name that comes to mean a pipe between
        // stat and open: the open does not wait, and nothing is read from it.
        const int fd = named ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ssize_t got = 0;
        const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular) got = ::read(fd, head, sizeof head);
        if (fd >= 0) ::close(fd);
        // A file that cannot be opened or is empty passes through with no refusal, which leaves
        // the error to the code that reads it later.
        if (!regular || got <= 0 || !wpg::looksLikeContainer(head, static_cast<uint64_t>(got))) {
            out.push_back(loose);
            continue;
        }
        ContainerFile container;
        const int32_t opened = container.open(file);
        // Success alone is not enough: the reader can return it for a kind isContainer() does not
        // count as a document.
        if (opened != FLT_SUCCESS || !container.isContainer()) {
            loose.refusal = container.description();
            out.push_back(loose);
            continue;
        }
        if (container.count() == 0) {
            loose.refusal = container.description() + " holding no picture";
            out.push_back(loose);
            continue;
        }
        if (only > container.count()) {
            loose.refusal = container.description() + " holding " + std::to_string(container.count()) +
                (container.count() == 1 ? " picture" : " pictures") + ", not " + std::to_string(only);
            out.push_back(loose);
            continue;
        }
        // Empty for a bare "report.wpd", so the outputs are named relative to the current folder;
        // "docs/report.wpd" gives "docs/report-02-WINDMILL.wpg".
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        for (int32_t i = 0; i < container.count(); ++i) {
            if (only > 0 && i + 1 != only) continue;
            const wpg::ContainedPicture& p = container.picture(i);
            ExpandedInput picture;
            picture.shown =
                file + " [" + std::to_string(i + 1) + ": " + (p.name[0] ? p.name : wpg::pictureRoleName(p.role)) + "]";
            picture.group = file;
            picture.naming = (folder / (pictureStem(file, i + 1, p) + ".wpg")).string();
            std::string why;
            picture.source = pictureInputPath(p, &why);
            // The entry stays in the list with an empty source, so check `refusal` before opening
            // `source`.
            if (picture.source.empty()) picture.refusal = why;
            out.push_back(picture);
        }
    }
    return out;
}

// `index` is written as given, so the caller chooses the counting. An unknown version (0 or less)
// becomes null rather than a number. nlohmann::json sorts its keys, so the order of these lines
// does not show in the output.
nlohmann::json pictureJson(const wpg::ContainedPicture& p, int32_t index) {
    nlohmann::json entry;
    entry["index"] = index;
    entry["name"] = p.name;
    entry["caption"] = p.caption;
    entry["role"] = wpg::pictureRoleName(p.role);
    entry["where"] = p.where;
    entry["offset"] = p.offset;
    entry["bytes"] = p.size;
    entry["declaredBytes"] = p.declaredSize;
    entry["version"] = p.version > 0 ? nlohmann::json(p.version) : nlohmann::json(nullptr);
    return entry;
}

} // namespace wpgtool
