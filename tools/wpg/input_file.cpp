/*
 * Turns an input's name into something the filter can open, and tells which files stand behind it,
 * with "-" meaning standard input. prepareInput keeps the first read of standard input, or its
 * failure, in globals under a lock, and later calls share that result.
 */
#include "input_file.h"

#include <unistd.h>

#include <mutex>

namespace wpgtool {

namespace {

// Standard input can be read once; every "-" of a command line gets the
// same bytes, and so does every thread of a batch.
std::mutex g_stdinLock;
// At most one of these two is set: the bytes, or the words of the failure. A failed read is
// remembered too, so a later "-" reports the same problem and does not read again.
std::shared_ptr<wpg::io::PictureInput> g_stdin;
std::string g_stdinProblem;

} // namespace

wpg::io::FileIdentity inputIdentity(const std::string& name) {
    return name == "-" ? wpg::io::identityOfDescriptor(STDIN_FILENO) : wpg::io::identityOfPath(name);
}

// A picture from a document gives two identities, its memory file and the document, so an output
// aimed at the document itself can be noticed.
std::vector<wpg::io::FileIdentity> inputIdentities(const std::string& input, const std::string& source,
                                                   const std::string& group) {
    std::vector<wpg::io::FileIdentity> identities{inputIdentity(source.empty() ? input : source)};
    if (!group.empty()) identities.push_back(inputIdentity(group));
    return identities;
}

bool prepareInput(const std::string& name, Input* input, std::string* why) {
    input->shown = name == "-" ? "standard input" : name;
    std::shared_ptr<wpg::io::PictureInput> picture;
    wpg::io::Problem problem;
    if (name == "-") {
        // Held during the whole read, so a second thread waits for the bytes and does not read a
        // share of them.
        std::lock_guard<std::mutex> lock(g_stdinLock);
        if (!g_stdin && g_stdinProblem.empty()) {
            auto read = std::make_shared<wpg::io::PictureInput>();
            if (read->fromDescriptor(STDIN_FILENO, input->shown, &problem)) g_stdin = read;
            else g_stdinProblem = problem.words;
        }
        if (!g_stdin) {
            *why = g_stdinProblem;
            return false;
        }
        picture = g_stdin;
    } else {
        picture = std::make_shared<wpg::io::PictureInput>();
        if (!picture->fromPath(name, &problem)) {
            // The message names the file already.
            const std::string prefix = name + ": ";
            *why = problem.words.rfind(prefix, 0) == 0 ? problem.words.substr(prefix.size()) : problem.words;
            return false;
        }
    }
    input->path = picture->name();
    input->identity = picture->identity();
    input->held = picture;
    return true;
}

} // namespace wpgtool
