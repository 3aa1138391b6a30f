// Folders among a command's inputs: the WPG pictures below them, found by
// name (.wpg in any case) and by content (what fltInfo accepts), without
// following a symbolic link out of the folder given.
#ifndef WPG_TOOL_INPUT_TREE_H
#define WPG_TOOL_INPUT_TREE_H

#include <string>
#include <vector>

namespace wpgtool {

// `files` gets every input that is not a folder as given, and in place of
// each folder (only with `recursive`) the pictures below it, in name order.
// False, with `error` in words (the folder's name first), for a folder
// without `recursive` or one that cannot be read: a failed input, not a
// usage error.
// `folders` (may be null) is set when any input was a folder.
bool expandFolders(const std::vector<std::string>& inputs, bool recursive, std::vector<std::string>* files,
                   std::string* error, bool* folders = nullptr);

} // namespace wpgtool

#endif
