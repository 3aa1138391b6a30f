// The allocation-failure sweep of a load into a caller's drawing, for
// readers whose every failure must be reported as FLT_ERR_NO_MEMORY or be
// one they may pass over (a result they ignore still loads).
#ifndef WPG_TESTS_SUPPORT_LOAD_SWEEP_H
#define WPG_TESTS_SUPPORT_LOAD_SWEEP_H

#include <cstring>
#include <string>

#include "support/alloc_sweep.h"
#include "support/host_calls.h"

namespace wpgtest {

// Loads `path` once counting allocations (it must load), then once per
// allocation with that one failing: each run answers FLT_SUCCESS or
// FLT_ERR_NO_MEMORY and leaves no live block.
inline void sweepDrawingLoad(const std::string& path) {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    sweepAllocationFailures(
        [&] {
            vecInitDrawing(&drawing);
            return loadDrawing(path, &drawing);
        },
        [&](int64_t k, int32_t result) {
            if (k == 0) EXPECT_EQ(result, FLT_SUCCESS);
            else EXPECT_TRUE(result == FLT_SUCCESS || result == FLT_ERR_NO_MEMORY) << k << ": " << result;
        },
        [&] { vecFreeDrawing(&drawing); });
}

} // namespace wpgtest

#endif
