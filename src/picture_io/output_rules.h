// The rules every output follows, whoever writes it (the tool, the easy
// interface and so Python, a host): checked before any work, with words for
// each refusal.
//  - never onto an input, by its name, a symbolic or hard link to it, or as
//    the file standard input comes from;
//  - pipes, devices, sockets, folders and read-only files are refused by
//    their type alone, without opening them;
//  - an existing WPG picture only when the caller says it may be replaced;
//  - the name's extension is the format's;
//  - a name that is free is claimed in one step when the output is done
//    (the kernel's replacement service), so two writers cannot both create
//    it; a replaced file keeps its owner, group and mode.
#ifndef WPG_PICTURE_IO_OUTPUT_RULES_H
#define WPG_PICTURE_IO_OUTPUT_RULES_H

#include <string>
#include <vector>

#include "picture_io/picture_input.h"
#include "picture_io/problems.h"
#include "wpg/imaging.h"

namespace wpg::io {

// An output format and the extensions its files take (lower case, without
// the dot; the first is the one a new name gets; unused entries null).
struct OutputFormatNames {
    const char* name; // "WPG", "PNG", ...
    const char* extensions[3];
};

struct OutputRequest {
    std::string target;
    const OutputFormatNames* format = nullptr; // null: any extension
    // The format was chosen apart from the name (wpg render --format): a
    // name without a picture format's extension (a viewer's temporary) is
    // accepted, one with another picture format's is still refused.
    bool formatGivenApart = false;
    bool mayReplacePicture = false;
    std::vector<FileIdentity> inputs;
};

// What the check found out about the target, for the write that follows.
struct OutputPlan {
    bool targetIsNew = false;
};

// True with `plan` filled, or false with `problem` in words. Nothing is
// created or opened for writing.
bool checkOutput(const OutputRequest& request, OutputPlan* plan, Problem* problem);

// True when the file name's extension is one of the format's.
bool hasExtensionOf(const std::string& path, const OutputFormatNames& format);

// The words for a refusal of the kernel's replacement service.
Problem replaceProblem(const std::string& target, const ImgReplaceProblem& problem);

// While it lives, the kernel refuses to replace an existing file on this
// thread when the target was new at the check: a file that appeared since
// is someone else's.
class NewTargetGuard {
public:
    explicit NewTargetGuard(bool targetIsNew) : previous_(imgRequireNewTarget(targetIsNew ? 1 : 0)) {}
    ~NewTargetGuard() { imgRequireNewTarget(previous_); }
    NewTargetGuard(const NewTargetGuard&) = delete;
    NewTargetGuard& operator=(const NewTargetGuard&) = delete;

private:
    int32_t previous_;
};

} // namespace wpg::io

#endif
