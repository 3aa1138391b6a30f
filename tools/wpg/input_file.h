// Inputs as the user names them: "-" is standard input, a pipe is read
// like one, and a name that is no file says why in words before the filter
// is asked. The reading itself is the picture input every surface shares.
#ifndef WPG_TOOL_INPUT_FILE_H
#define WPG_TOOL_INPUT_FILE_H

#include <memory>
#include <string>
#include <vector>

#include "picture_io/picture_input.h"

namespace wpgtool {

struct Input {
    std::string shown; // as the user gave it ("-" shown as "standard input")
    std::string path; // the name the filter opens: the file, or the memory holding a stream
    wpg::io::FileIdentity identity; // the file it reads, when it is one (standard input redirected from a file too)
    std::shared_ptr<const wpg::io::PictureInput> held; // keeps a stream's bytes while the input is used
};

// Standard input ("-") and pipes are read once into memory, never more
// than the picture byte budget; every "-" of a command line gets the same
// bytes. False, with `why` in words, for a missing file, a directory, a
// device, an unreadable file or one over the budget.
bool prepareInput(const std::string& name, Input* input, std::string* why);

// Which file `name` ("-": standard input) reaches, without reading it: what
// the output rules compare a target with.
wpg::io::FileIdentity inputIdentity(const std::string& name);

// The files an item of a command reads: `source` when it is given (a
// picture taken out of a document) else `input`, and the document `group`
// it came from, when there is one.
std::vector<wpg::io::FileIdentity> inputIdentities(const std::string& input, const std::string& source,
                                                   const std::string& group);

} // namespace wpgtool

#endif
