/*
 * Decides from a target's name, identity and present state whether an output may go there, and
 * words each refusal. checkOutput stops at the first rule broken, so a target that breaks several
 * is told of one only, and it fills the plan only once all have passed. The extension rules work
 * on the lower-cased text after the last dot of the file name, while replaceProblem turns the
 * kernel's refusals into problems that carry an errno value.
 */
#include "picture_io/output_rules.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "picture_io/picture_load.h"
#include "wpg/imaging.h"

namespace wpg::io {

namespace {

std::string baseNameOf(const std::string& path) {
    // The folders are cut off first, so that the dot in "out.d/file" is not taken for the start of
    // an extension.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowerExtensionOf(const std::string& path) {
    const std::string base = baseNameOf(path);
    const size_t dot = base.find_last_of('.');
    // "a.tar.PNG" gives "png"; "name", "name." and ".png" give an empty string, which matches no
    // format.
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return {};
    std::string ext = base.substr(dot + 1);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Extensions that say a file holds a picture of some format.
constexpr const char* kPictureExtensions[] = {"wpg", "png",  "svg", "svgz", "pdf", "ps",   "eps",
                                              "jpg", "jpeg", "gif", "bmp",  "tif", "tiff", "webp"};

bool isPictureExtension(const std::string& ext) {
    for (const char* e : kPictureExtensions)
        if (ext == e) return true;
    return false;
}

std::string extensionList(const OutputFormatNames& format) {
    std::string list;
    for (size_t i = 0; i < std::size(format.extensions) && format.extensions[i]; ++i) {
        // The list ends at the first null entry or at the end of the array, so the look ahead
        // tests both: two entries give ".jpg or .jpeg", three give ".a, .b or .c".
        const bool last = i + 1 == std::size(format.extensions) || !format.extensions[i + 1];
        if (i > 0) list += last ? " or " : ", ";
        list += std::string(".") + format.extensions[i];
    }
    return list;
}

} // namespace

bool hasExtensionOf(const std::string& path, const OutputFormatNames& format) {
    const std::string ext = lowerExtensionOf(path);
    // The null test comes first because comparing a string with a null pointer is undefined.
    for (const char* e : format.extensions)
        if (e && ext == e) return true;
    return false;
}

namespace {

// ".png": a hidden file with no extension, surely not what was meant.
bool isExtensionAlone(const std::string& path) {
    // lowerExtensionOf finds no extension in ".png", whose only dot comes first, so a stem is put
    // before it: "picture.png" gives "png". A second dot, as in ".png.bak", makes it an ordinary
    // name.
    const std::string base = baseNameOf(path);
    return base.size() > 1 && base[0] == '.' && base.find('.', 1) == std::string::npos &&
        isPictureExtension(lowerExtensionOf("picture" + base));
}

} // namespace

Problem replaceProblem(const std::string& target, const ImgReplaceProblem& problem) {
    const std::string cannot = "cannot write " + target + ": ";
    // May be 0 when no system call failed; the cases that use it then fall back to EACCES or EIO,
    // so that the words never describe a success.
    const int error = problem.systemError;
    switch (problem.kind) {
    case IMG_REPLACE_DIRECTORY:
        return makeProblem(ProblemKind::TargetIsDirectory, cannot + "it is a directory; only regular files are written",
                           EISDIR);
    case IMG_REPLACE_FIFO:
        return makeProblem(ProblemKind::TargetIsSpecial,
                           cannot + "it is a named pipe (FIFO); only regular files are written", ESPIPE);
    case IMG_REPLACE_DEVICE:
        return makeProblem(ProblemKind::TargetIsSpecial, cannot + "it is a device; only regular files are written",
                           ENODEV);
    case IMG_REPLACE_SOCKET:
        return makeProblem(ProblemKind::TargetIsSpecial, cannot + "it is a socket; only regular files are written",
                           ENXIO);
    case IMG_REPLACE_NOT_WRITABLE:
        return makeProblem(ProblemKind::TargetReadOnly,
                           cannot + "not writable (" + std::strerror(error != 0 ? error : EACCES) + ")",
                           error != 0 ? error : EACCES);
    case IMG_REPLACE_EXISTS:
        return makeProblem(ProblemKind::TargetTaken,
                           cannot + "another file took the name while this one was being made; it is left as it is",
                           EEXIST);
    default:
        return makeProblem(ProblemKind::TargetUnwritable, cannot + std::strerror(error != 0 ? error : EIO),
                           error != 0 ? error : EIO);
    }
}

bool checkOutput(const OutputRequest& request, OutputPlan* plan, Problem* problem) {
    const std::string& target = request.target;
    if (target.empty()) {
        *problem = makeProblem(ProblemKind::Failed, "no output named");
        return false;
    }
    const FileIdentity targetIdentity = identityOfPath(target);
    for (const FileIdentity& input : request.inputs) {
        // Files are compared rather than spellings, so another path to an input is caught too.
        if (targetIdentity.sameAs(input)) {
            *problem = makeProblem(ProblemKind::TargetIsInput, target + " is the input itself; name another output");
            return false;
        }
    }
    // Must come before the extension test: ".png" yields no extension there, so it would be let
    // through when the format was given apart from the name.
    if (request.format && isExtensionAlone(target)) {
        *problem = makeProblem(ProblemKind::WrongExtension,
                               target + " has no name before its extension: name the file, as in picture" +
                                   baseNameOf(target));
        return false;
    }
    // For PNG given apart, "out.tmp" passes and "out.svg" is refused; when the name alone chose
    // the format, both are refused.
    if (request.format && !hasExtensionOf(target, *request.format) &&
        (!request.formatGivenApart || isPictureExtension(lowerExtensionOf(target)))) {
        *problem = makeProblem(ProblemKind::WrongExtension,
                               target + " does not end in " + extensionList(*request.format) + ": it would hold a " +
                                   request.format->name + " file under another format's name");
        return false;
    }
    ImgReplaceProblem refused{};
    // Runs before isExistingPicture, which is thus asked only about targets the kernel agrees to
    // replace.
    if (imgCheckReplace(target.c_str(), &refused) != FLT_SUCCESS) {
        *problem = replaceProblem(target, refused);
        return false;
    }
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !request.mayReplacePicture && isExistingPicture(target)) {
        *problem =
            makeProblem(ProblemKind::TargetIsPicture,
                        target + " is an existing WPG picture and would be replaced; say so to replace it", EEXIST);
        return false;
    }
    // A NewTargetGuard made from this value has the kernel refuse a file that appears between this
    // check and the write.
    if (plan) plan->targetIsNew = !exists;
    return true;
}

} // namespace wpg::io
