// Documents and slide shows as the tool sees them: a file that is no WPG
// picture is opened as a container, and each picture inside becomes an
// input of its own (its exact bytes in an unnamed memory file) with the
// name it is shown and written under.
#ifndef WPG_TOOL_CONTAINER_PICTURES_H
#define WPG_TOOL_CONTAINER_PICTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "container/container.h"

namespace wpgtool {

// One container's listing, released with the object.
class ContainerFile {
public:
    ContainerFile() = default;
    ~ContainerFile();
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;

    // Reads the file at `path` (at most the budget's bytes) and lists what
    // it holds: FLT_SUCCESS, FLT_ERR_FILE_OPEN or FLT_ERR_FILE_READ (with
    // description() saying why), or readContainer's answer.
    int32_t open(const std::string& path);

    // A document, slide show or OLE file the readers took: its pictures
    // are listed (there may be none). False for a loose WPG picture and for
    // what the readers do not know.
    bool isContainer() const;
    int32_t kind() const { return listing_.kind; }
    const std::string& description() const { return description_; }
    int32_t count() const { return listing_.count; }
    const wpg::ContainedPicture& picture(int32_t i) const { return listing_.pictures[i]; }

private:
    wpg::ContainerListing listing_{};
    std::string description_;
};

// "DOCNAME-NN-ORIGINALNAME": the document's base name without its
// extension, the picture's number (from 1, two digits at least), and the
// base name of the picture's original file without its extension (or its
// role when it has none), every character outside letters, digits, '-',
// '_' and '.' made '_'.
std::string pictureStem(const std::string& document, int32_t number, const wpg::ContainedPicture& picture);

// The picture's bytes in an unnamed memory file that stays open for the
// rest of the process, reached as /proc/self/fd/N; empty with `why`.
std::string pictureInputPath(const wpg::ContainedPicture& picture, std::string* why);

// An input of a batch after documents are opened: a loose file as given,
// or one picture of a document.
struct ExpandedInput {
    std::string shown; // "doc.wpd", or "doc.wpd [2: WINDMILL.WPG]"
    std::string source; // the path to open: the file, or the picture's memory file
    std::string naming; // the name outputs follow: the file, or DOCFOLDER/DOCNAME-NN-NAME.wpg
    std::string group; // the document, for a picture of one
    std::string refusal; // a document that cannot be read: why
};

// Opens every file that is a document, slide show or OLE file (by its
// first bytes) and puts its pictures in its place; other files stay as
// they are. `only` > 0 keeps just that picture of each document.
std::vector<ExpandedInput> expandInputs(const std::vector<std::string>& files, int32_t only = 0);

// What info --json and extract --json say of a picture: index, name,
// caption, role, where, offset, bytes, declaredBytes, version.
nlohmann::json pictureJson(const wpg::ContainedPicture& picture, int32_t index);

} // namespace wpgtool

#endif
