// Why a picture could not be read from or written to where it was asked:
// one kind per refusal, each with its result code and its words, shared by
// the tool, the easy interface (and so Python) and the image-viewer loader.
#ifndef WPG_PICTURE_IO_PROBLEMS_H
#define WPG_PICTURE_IO_PROBLEMS_H

#include <cstdint>
#include <string>

#include "wpg/easy.h"

namespace wpg::io {

// The numbers are the WPG_PROBLEM_* values of wpg/easy.h.
enum class ProblemKind : int32_t {
    None = WPG_PROBLEM_NONE,
    TargetIsInput = WPG_PROBLEM_TARGET_IS_INPUT,
    TargetIsPicture = WPG_PROBLEM_TARGET_IS_PICTURE,
    TargetTaken = WPG_PROBLEM_TARGET_TAKEN,
    TargetIsDirectory = WPG_PROBLEM_TARGET_IS_DIRECTORY,
    TargetIsSpecial = WPG_PROBLEM_TARGET_IS_SPECIAL,
    TargetReadOnly = WPG_PROBLEM_TARGET_READ_ONLY,
    TargetUnwritable = WPG_PROBLEM_TARGET_UNWRITABLE,
    WrongExtension = WPG_PROBLEM_WRONG_EXTENSION,
    InputMissing = WPG_PROBLEM_INPUT_MISSING,
    InputIsDirectory = WPG_PROBLEM_INPUT_IS_DIRECTORY,
    InputIsSpecial = WPG_PROBLEM_INPUT_IS_SPECIAL,
    InputUnreadable = WPG_PROBLEM_INPUT_UNREADABLE,
    InputTooLarge = WPG_PROBLEM_INPUT_TOO_LARGE,
    NotAPicture = WPG_PROBLEM_NOT_A_PICTURE,
    OverBudget = WPG_PROBLEM_OVER_BUDGET,
    Failed = WPG_PROBLEM_FAILED,
};

// What every kind answers: its result code, and whether it is the caller's
// mistake in naming things (a usage error for the tool) rather than a file
// that failed.
struct ProblemTraits {
    ProblemKind kind;
    int32_t code;
    bool callersMistake;
};

const ProblemTraits& traitsOf(ProblemKind kind);

struct Problem {
    ProblemKind kind = ProblemKind::None;
    int32_t code = FLT_SUCCESS;
    int32_t systemError = 0; // errno behind it, 0 when none
    std::string words; // a sentence a person reads, naming the file

    bool failed() const { return kind != ProblemKind::None; }
};

// A problem of `kind` with its code from the table.
Problem makeProblem(ProblemKind kind, std::string words, int32_t systemError = 0);

// The problem of a load or save that answered `code`, about `shown`.
Problem problemOfResult(int32_t code, const std::string& shown);

} // namespace wpg::io

#endif
