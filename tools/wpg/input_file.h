// Inputs as the user names them: "-" is standard input, a pipe is read
// like one, and a name that is no file says why in words before the filter
// is asked.
#ifndef WPG_TOOL_INPUT_FILE_H
#define WPG_TOOL_INPUT_FILE_H

#include <string>

namespace wpgtool {

struct Input {
    std::string shown; // as the user gave it ("-" shown as "standard input")
    std::string path; // a name the filter can open and seek in
};

// Standard input ("-") and pipes are copied into an unnamed temporary file
// (the filter seeks in its input), reached as /proc/self/fd/N for the rest
// of the process. False, with `why` in words, for a missing file, a
// directory or an unreadable one.
bool prepareInput(const std::string& name, Input* input, std::string* why);

} // namespace wpgtool

#endif
