/*
 * Replaces the folders among a command's inputs by the pictures found below them. expandFolders
 * passes other names through in order and calls collect for a folder, which walks the tree,
 * filters the entries and adds them sorted.
 */
#include "input_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "picture_io/picture_load.h"
#include "wpg/result.h"

namespace wpgtool {

namespace {

namespace fs = std::filesystem;

// Folds ASCII letters only, whatever the locale. A file called just ".wpg" has no extension here
// and must pass by its content.
bool namedAsPicture(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return extension == ".wpg";
}

// Inside `root` (both canonical): the root itself or below it.
bool within(const fs::path& root, const fs::path& path) {
    // Compares whole path components, so "/a/bc" is not inside "/a/b", as a plain string prefix
    // would have it.
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p) return false;
    return true;
}

bool collect(const std::string& folder, std::vector<std::string>* files, std::string* error) {
    std::error_code ec;
    // Used only to test link targets. The walk starts from `folder` as typed, so the paths found
    // keep the user's spelling.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        *error = folder + ": " + ec.message();
        return false;
    }
    std::vector<std::string> found;
    // Links to folders are not entered (the iterator's default); a link to
    // a file counts only when the file is inside the tree too.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        *error = folder + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            *error = folder + ": " + ec.message();
            return false;
        }
        const fs::directory_entry& entry = *it;
        std::error_code kind;
        // Follows links, so a link to a file gets through to the next test, while a broken link is
        // dropped here.
        if (!entry.is_regular_file(kind)) continue;
        if (entry.is_symlink(kind)) {
            const fs::path target = fs::canonical(entry.path(), kind);
            if (kind || !within(root, target)) continue;
        }
        const std::string path = entry.path().string();
        // The name is tried first, so a .wpg file is listed without being opened, even if its
        // content turns out bad.
        if (namedAsPicture(entry.path()) || wpg::io::isExistingPicture(path)) found.push_back(path);
    }
    // Sorts this folder's finds only; a file reached through two inputs is listed twice.
    std::sort(found.begin(), found.end());
    files->insert(files->end(), found.begin(), found.end());
    return true;
}

} // namespace

bool expandFolders(const std::vector<std::string>& inputs, bool recursive, std::vector<std::string>* files,
                   std::string* error, bool* folders) {
    files->clear();
    if (folders != nullptr) *folders = false;
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A name that does not exist is no directory either, so it is passed on as given.
        if (input != "-" && fs::is_directory(input, ec)) {
            if (!recursive) {
                *error = input + ": is a directory; give -r to draw the pictures in it";
                return false;
            }
            if (folders != nullptr) *folders = true;
            if (!collect(input, files, error)) return false;
            continue;
        }
        files->push_back(input);
    }
    return true;
}

} // namespace wpgtool
