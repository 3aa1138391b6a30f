/*
 * Runs the call under test through one shared lambda, first with no failure to learn how many
 * allocations it makes, then once for each allocation number.
 */
#include "support/alloc_sweep.h"

namespace wpgtest {

int64_t sweepAllocationFailures(const std::function<int32_t()>& call,
                                const std::function<void(int64_t k, int32_t result)>& check,
                                const std::function<void()>& cleanup) {
    auto runOnce = [&](int64_t k) {
        const int64_t liveBefore = imgDebugLiveBlocks();
        imgDebugFailAllocation(k);
        const int32_t result = call();
        // Disarmed before cleanup and check, so a failure still pending cannot hit their
        // allocations.
        imgDebugFailAllocation(0);
        if (cleanup) cleanup();
        EXPECT_EQ(imgDebugLiveBlocks(), liveBefore) << "blocks leaked when allocation " << k << " failed";
        if (check) check(k, result);
    };

    const int64_t before = imgDebugAllocationCount();
    runOnce(0);
    const int64_t allocations = imgDebugAllocationCount() - before;
    for (int64_t k = 1; k <= allocations; ++k) runOnce(k);
    return allocations;
}

} // namespace wpgtest
