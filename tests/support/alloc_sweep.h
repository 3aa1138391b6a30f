// Allocation-failure sweeps: prove that a call frees what it holds on every
// failure path, by failing each of its allocations in turn.
#ifndef WPG_TEST_ALLOC_SWEEP_H
#define WPG_TEST_ALLOC_SWEEP_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "wpg/imaging.h"

namespace wpgtest {

// Expects the imaging kernel to hold as many live blocks when the guard goes
// out of scope as when it was made.
class LiveBlockGuard {
public:
    LiveBlockGuard() : start_(imgDebugLiveBlocks()) {}
    ~LiveBlockGuard() { EXPECT_EQ(imgDebugLiveBlocks(), start_) << "blocks leaked"; }
    int64_t leaked() const { return imgDebugLiveBlocks() - start_; }

private:
    int64_t start_;
};

// Runs `call` once to count its allocations, then once for every k from 1
// to that count with the k-th allocation failing. After every run, no block
// may be live that was not live before it, and `check(k, result)` is called
// (k = 0 for the counting run). `cleanup` runs after each call and before
// the live-block count is taken (for instance to free a drawing the call
// filled). Answers the number of allocations of the counting run.
int64_t sweepAllocationFailures(const std::function<int32_t()>& call,
                                const std::function<void(int64_t k, int32_t result)>& check,
                                const std::function<void()>& cleanup = {});

} // namespace wpgtest

#endif
