// The one rule for exceptions at the filter's edges: fltInfo, fltLoad,
// fltSave, the tool's internal loads, and the calls into a host's row
// callback. Nothing may leave an exported function by exception, and every
// edge answers the same for what it catches.
#ifndef WPG_FILTER_ENTRY_GUARD_H
#define WPG_FILTER_ENTRY_GUARD_H

#include <cstdint>

#include "kernel/imaging/imaging_internal.h"
#include "wpg/result.h"

namespace wpg {

// What any exception but std::bad_alloc answers: it can only be a fault of
// the filter itself or of a host callback, never of the file, so the load or
// save answers as for a value out of range (the kernels answer the same for
// what they catch). Running out of memory answers FLT_ERR_NO_MEMORY.
constexpr int32_t kEscapedExceptionResult = FLT_ERR_INVALID_PARAMETER;

template <typename F>
int32_t guardedCall(F&& body) noexcept {
    return imaging::guarded<int32_t>(FLT_ERR_NO_MEMORY, kEscapedExceptionResult, body);
}

} // namespace wpg

#endif
