/*
 * Gives each kind of problem its result code and builds Problem values from it. A table indexed by
 * the kind's number supplies the default code; problemOfResult goes the other way, from a result
 * code to a kind, and keeps the exact code it was given.
 */
#include "picture_io/problems.h"

#include <array>

namespace wpg::io {

namespace {

// The row's position is the lookup key, and the last row also answers for unknown numbers, so
// Failed has to stay last.
constexpr std::array<ProblemTraits, 17> kTraits = {{
    {ProblemKind::None, FLT_SUCCESS, false},
    {ProblemKind::TargetIsInput, FLT_ERR_FILE_CREATE, true},
    {ProblemKind::TargetIsPicture, FLT_ERR_FILE_CREATE, true},
    {ProblemKind::TargetTaken, FLT_ERR_FILE_CREATE, false},
    {ProblemKind::TargetIsDirectory, FLT_ERR_FILE_CREATE, false},
    {ProblemKind::TargetIsSpecial, FLT_ERR_FILE_CREATE, false},
    {ProblemKind::TargetReadOnly, FLT_ERR_FILE_CREATE, false},
    {ProblemKind::TargetUnwritable, FLT_ERR_FILE_CREATE, false},
    {ProblemKind::WrongExtension, FLT_ERR_INVALID_PARAMETER, true},
    {ProblemKind::InputMissing, FLT_ERR_FILE_OPEN, false},
    {ProblemKind::InputIsDirectory, FLT_ERR_FILE_OPEN, false},
    {ProblemKind::InputIsSpecial, FLT_ERR_FILE_OPEN, false},
    {ProblemKind::InputUnreadable, FLT_ERR_FILE_OPEN, false},
    {ProblemKind::InputTooLarge, FLT_ERR_NO_MEMORY, false},
    {ProblemKind::NotAPicture, FLT_ERR_FILE_FORMAT, false},
    {ProblemKind::OverBudget, FLT_ERR_PIXEL_BUDGET, false},
    {ProblemKind::Failed, FLT_ERR_INVALID_PARAMETER, false},
}};

// Each row sits at its kind's number, so a kind added to wpg/easy.h without
// a row here does not compile.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < kTraits.size(); ++i)
        if (static_cast<size_t>(kTraits[i].kind) != i) return false;
    // The loop finds rows out of order; this finds a missing one. With 17 rows WPG_PROBLEM_FAILED
    // must be 16; were it 17, the sizes would differ and the build would stop.
    return kTraits.size() == WPG_PROBLEM_FAILED + 1;
}
static_assert(rowsInOrder(), "one row per WPG_PROBLEM_* value, in order");

} // namespace

const ProblemTraits& traitsOf(ProblemKind kind) {
    const auto i = static_cast<size_t>(kind);
    // A negative number turns into a huge index, so -1 gets the Failed row just as a number past
    // the end does.
    return i < kTraits.size() ? kTraits[i] : kTraits.back();
}

Problem makeProblem(ProblemKind kind, std::string words, int32_t systemError) {
    Problem p;
    p.kind = kind;
    // Only the kind's default; callers with a more exact code overwrite it afterwards.
    p.code = traitsOf(kind).code;
    p.systemError = systemError;
    p.words = std::move(words);
    return p;
}

Problem problemOfResult(int32_t code, const std::string& shown) {
    if (code == FLT_SUCCESS) return {};
    const ResultDescription d = describeResult(code);
    // Codes not named below stay Failed, though their own code is kept.
    ProblemKind kind = ProblemKind::Failed;
    if (code == FLT_ERR_FILE_FORMAT) kind = ProblemKind::NotAPicture;
    else if (code == FLT_ERR_NO_MEMORY || code == FLT_ERR_WORK_LIMIT || code == FLT_ERR_PIXEL_BUDGET ||
             code == FLT_ERR_OUTPUT_LIMIT || code == FLT_ERR_PAGE_TOO_LARGE)
        kind = ProblemKind::OverBudget;
    Problem p = makeProblem(kind, shown + ": " + d.name + ": " + d.meaning);
    // Several codes share one kind: FLT_ERR_WORK_LIMIT becomes OverBudget, for which makeProblem
    // sets FLT_ERR_PIXEL_BUDGET, and this line restores FLT_ERR_WORK_LIMIT.
    p.code = code;
    return p;
}

} // namespace wpg::io
