/*
 * Saves a drawing through fltSave under a byte limit and turns a failure into a Problem with
 * words. Both ways of saving pass through limitedSave, which collects the result code and the
 * errno of a failed write, and saveProblem then picks the explanation. saveWpg writes straight to
 * the target and looks at it again if a new file could not be made. saveWpgBytes saves into a
 * temporary folder of its own, reads the file back and removes both.
 */
#include "picture_io/picture_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace wpg::io {

namespace {

// Zeroing the record first leaves each field not set here at 0 or null. Name and drawing are only
// borrowed for the call.
int32_t callSave(VectorHandle* drawing, int32_t format, const char* fileName) {
    FilterSaveData save;
    std::memset(&save, 0, sizeof save);
    save.fileName = fileName;
    save.format = format;
    save.drawing = drawing;
    return fltSave(&save);
}

// fltSave held to `maxBytes`: its code, FLT_ERR_OUTPUT_LIMIT when the
// limit stopped it; `writeError` gets the errno of a write that failed
// (a full disk), 0 when none did.
int32_t limitedSave(VectorHandle* drawing, int32_t format, const char* fileName, int64_t maxBytes, int* writeError) {
    // Declared before the save so that it is alive while fltSave runs, and can still be asked
    // afterwards whether it was reached.
    OutputByteLimit limit(maxBytes);
    const int32_t result = callSave(drawing, format, fileName);
    *writeError = result != FLT_SUCCESS ? imgLastWriteError() : 0;
    return result != FLT_SUCCESS && limit.reached() ? FLT_ERR_OUTPUT_LIMIT : result;
}

// The order of the tests matters: the byte limit comes first, then a write the system refused, and
// last the filter's own reason. The last case also takes failures whose errno is set but whose
// code is not about writing or creating a file.
Problem saveProblem(int32_t code, const std::string& target, int64_t maxBytes, int writeError) {
    if (code == FLT_ERR_OUTPUT_LIMIT) {
        Problem p = problemOfResult(code, target);
        p.words =
            "saving " + target + " failed: FLT_ERR_OUTPUT_LIMIT: the file would take " + overOutputLimit(maxBytes);
        return p;
    }
    if (writeError != 0 && (code == FLT_ERR_FILE_WRITE || code == FLT_ERR_FILE_CREATE)) {
        // The disk refused (full, or failing): the file's fault, not the
        // picture's, and the system's reason.
        Problem p = problemOfResult(code, target);
        p = makeProblem(ProblemKind::TargetUnwritable, "saving " + p.words + " (" + std::strerror(writeError) + ")",
                        writeError);
        // makeProblem gave the kind's code, FLT_ERR_FILE_CREATE; this puts back the real one, so
        // that FLT_ERR_FILE_WRITE is not lost.
        p.code = code;
        return p;
    }
    Problem p = problemOfResult(code, target);
    // The filter's own words are preferred, as they say more than the code; null or empty falls
    // back to the code's description.
    const char* refused = fltLastSaveFailure();
    if (refused && *refused) p.words = "saving " + target + " failed: " + refused;
    else p.words = "saving " + p.words;
    return p;
}

} // namespace

// Takes no limit of its own, so saveWpg's default byte limit applies.
int32_t saveWpg2(VectorHandle* drawing, const std::string& target, const OutputPlan& plan, Problem* problem) {
    return saveWpg(drawing, FLT_SAVE_FORMAT_WPG2, target, plan, problem);
}

int32_t saveWpg2Bytes(VectorHandle* drawing, std::vector<uint8_t>* bytes, Problem* problem) {
    return saveWpgBytes(drawing, FLT_SAVE_FORMAT_WPG2, bytes, problem);
}

int32_t saveWpg(VectorHandle* drawing, int32_t format, const std::string& target, const OutputPlan& plan,
                Problem* problem, int64_t maxBytes) {
    int32_t result;
    int writeError = 0;
    {
        // The guard covers the save alone; its scope ends before the failure is looked into.
        NewTargetGuard newOnly(plan.targetIsNew);
        result = limitedSave(drawing, format, target.c_str(), maxBytes, &writeError);
    }
    if (result == FLT_SUCCESS) return result;
    struct stat st;
    // The plan expected no file at the target. If creating or writing failed and the name now
    // exists, it is reported as taken. lstat does not follow links, so a link leading nowhere
    // counts as well.
    if (plan.targetIsNew && (result == FLT_ERR_FILE_CREATE || result == FLT_ERR_FILE_WRITE) &&
        ::lstat(target.c_str(), &st) == 0) {
        ImgReplaceProblem taken{IMG_REPLACE_EXISTS, EEXIST};
        *problem = replaceProblem(target, taken);
        // The code returned is the one in `problem`, which may differ from what fltSave answered,
        // so the two always agree for the caller.
        return problem->code;
    }
    *problem = saveProblem(result, target, maxBytes, writeError);
    return result;
}

// `bytes` is to be used only on success: when reading back fails midway it already has the file's
// full size but is only partly filled.
int32_t saveWpgBytes(VectorHandle* drawing, int32_t format, std::vector<uint8_t>* bytes, Problem* problem,
                     int64_t maxBytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/wpg-save-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so `folder` is the real path from here
    // on. Nothing exists to remove if it fails.
    if (!::mkdtemp(folder.data())) {
        const int error = errno;
        *problem = makeProblem(ProblemKind::TargetUnwritable,
                               "cannot make a temporary folder in " + folder.substr(0, folder.size() - 14) + ": " +
                                   std::strerror(error),
                               error);
        return problem->code;
    }
    const std::string file = folder + "/picture.wpg";
    int writeError = 0;
    // Saved without the guard saveWpg uses, since the folder was made a moment ago for this file
    // alone.
    int32_t result = limitedSave(drawing, format, file.c_str(), maxBytes, &writeError);
    // Speaks of "the picture", because the temporary path would mean nothing to the reader.
    if (result != FLT_SUCCESS) *problem = saveProblem(result, "the picture", maxBytes, writeError);
    if (result == FLT_SUCCESS) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            result = FLT_ERR_FILE_READ;
            *problem = makeProblem(ProblemKind::Failed, "cannot read back the saved picture", errno);
            // The table's code for Failed is FLT_ERR_INVALID_PARAMETER; the read error replaces it
            // so that code and return value match.
            problem->code = result;
        } else {
            try {
                // May throw for a huge file. The catch below turns that into a result, so the
                // descriptor is closed and the folder removed all the same.
                bytes->resize(static_cast<size_t>(st.st_size));
                size_t done = 0;
                while (done < bytes->size()) {
                    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
                    if (n < 0 && errno == EINTR) continue;
                    // An end that comes too early leaves `done` short of the size, which the test
                    // after the loop reports.
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                if (done != bytes->size()) {
                    result = FLT_ERR_FILE_READ;
                    *problem = makeProblem(ProblemKind::Failed, "cannot read back the saved picture", EIO);
                    problem->code = result;
                }
            } catch (const std::bad_alloc&) {
                result = FLT_ERR_NO_MEMORY;
                *problem = makeProblem(ProblemKind::OverBudget, "no memory for the saved picture", ENOMEM);
                problem->code = result;
            }
        }
        // Reached after success and failure alike. The file has to go before the folder, as rmdir
        // removes only an empty one.
        if (fd >= 0) ::close(fd);
    }
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    return result;
}

} // namespace wpg::io
