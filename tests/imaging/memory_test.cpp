// Tagged memory of the imaging kernel: size checks, zero-filled blocks and
// the test hooks the allocation-failure sweeps rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "support/alloc_sweep.h"
#include "wpg/imaging.h"

namespace {

// One request and whether it must be granted. A count or size of 0 is a valid request, a negative
// one is not.
struct AllocCase {
    int32_t count;
    int32_t size;
    bool succeeds;
};

TEST(ImagingMemory, SizeChecks) {
    // The large cases sit where 32-bit arithmetic goes wrong: 65536 x 65536 is 2^32, which would
    // wrap to 0, and 2^20 x 2048 is 2^31, one more than int32_t holds. INT32_MAX x 1 does fit but
    // is refused too, so the kernel's limit lies below that.
    const AllocCase cases[] = {
        {0, 0, true},          {0, 16, true},         {16, 0, true},
        {100, 4, true},        {1, 1 << 20, true},    {-1, 1, false},
        {1, -1, false},        {-1, -1, false},       {INT32_MIN, 1, false},
        {INT32_MAX, 2, false}, {65536, 65536, false}, {1 << 20, 2048, false},
        {INT32_MAX, 1, false}, {2, 1 << 30, false},   {INT32_MAX, INT32_MAX, false},
    };
    wpgtest::LiveBlockGuard guard;
    for (const AllocCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
        void* block = imgAlloc(c.count, c.size, __LINE__, "test");
        EXPECT_EQ(block != nullptr, c.succeeds);
        if (block) {
            // Both factors are widened before they are multiplied, so the product is formed in
            // size_t.
            const size_t bytes = static_cast<size_t>(c.count) * static_cast<size_t>(c.size);
            const auto* p = static_cast<const uint8_t*>(block);
            EXPECT_EQ(std::count(p, p + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << "blocks come zero-filled";
            std::fill_n(static_cast<uint8_t*>(block), bytes, 0xAB); // the whole block is usable
        }
        // Also reached with null for the refused cases, which imgFree accepts.
        imgFree(block, __LINE__, "test");
    }
}

TEST(ImagingMemory, EmptyBlocksAreDistinct) {
    wpgtest::LiveBlockGuard guard;
    std::set<void*> blocks;
    for (int i = 0; i < 10; ++i) {
        void* b = imgAlloc(0, 8, __LINE__, "test");
        ASSERT_NE(b, nullptr);
        blocks.insert(b);
    }
    // The set drops equal addresses, so ten entries mean ten different ones. All blocks stay
    // allocated until here, since a freed address could rightly be given out again.
    EXPECT_EQ(blocks.size(), 10u);
    for (void* b : blocks) imgFree(b, __LINE__, "test");
}

TEST(ImagingMemory, LiveBlocksAndFreeingNull) {
    // Counts are compared with this starting value, because blocks from elsewhere may be live
    // already.
    const int64_t live = imgDebugLiveBlocks();
    void* a = imgAlloc(1, 10, __LINE__, "test");
    void* b = imgAlloc(3, 10, __LINE__, "test");
    EXPECT_EQ(imgDebugLiveBlocks(), live + 2);
    imgFree(a, __LINE__, "test");
    EXPECT_EQ(imgDebugLiveBlocks(), live + 1);
    imgFree(nullptr, __LINE__, "test");
    EXPECT_EQ(imgDebugLiveBlocks(), live + 1);
    EXPECT_EQ(imgAlloc(-1, 4, __LINE__, "test"), nullptr);
    EXPECT_EQ(imgDebugLiveBlocks(), live + 1) << "a refused allocation is no block";
    imgFree(b, __LINE__, "test");
    EXPECT_EQ(imgDebugLiveBlocks(), live);
}

TEST(ImagingMemory, FailNthAllocation) {
    wpgtest::LiveBlockGuard guard;
    const int64_t before = imgDebugAllocationCount();
    // Counts from the next allocation, so with 3 the blocks at index 0 and 1 succeed, index 2 is
    // null, and 3 and 4 succeed again.
    imgDebugFailAllocation(3);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(imgAlloc(1, 8, __LINE__, "test"));
    imgDebugFailAllocation(0);
    // The attempt that was made to fail counts as well: five calls, four blocks.
    EXPECT_EQ(imgDebugAllocationCount() - before, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(blocks[i] == nullptr, i == 2) << "allocation " << i + 1;
    for (void* b : blocks) imgFree(b, __LINE__, "test");

    // Armed and disarmed with no allocation between, so the next one would fail if 0 left the hook
    // pending.
    imgDebugFailAllocation(1);
    imgDebugFailAllocation(0);
    void* b = imgAlloc(1, 8, __LINE__, "test");
    EXPECT_NE(b, nullptr) << "0 turns the hook off";
    imgFree(b, __LINE__, "test");
}

TEST(ImagingMemory, CountersHoldAcrossThreads) {
    const int64_t live = imgDebugLiveBlocks();
    const int64_t made = imgDebugAllocationCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            // Each block is freed at once, so the live count must return to its start, while 8 x
            // 2000 calls must add exactly 16000 to the total. Updates lost between threads would
            // show in either number.
            for (int i = 0; i < 2000; ++i) imgFree(imgAlloc(1, 24, __LINE__, "test"), __LINE__, "test");
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(imgDebugAllocationCount() - made, 16000);
    EXPECT_EQ(imgDebugLiveBlocks(), live);
}

TEST(ImagingMemory, FillMemory) {
    uint8_t bytes[8] = {};
    // 0x1C5 without its upper bits is 0xC5. Five bytes are filled, so index 4 is the last one
    // changed.
    imgFillMemory(bytes, 0x1C5, 5); // only the low byte counts
    EXPECT_EQ(bytes[0], 0xC5);
    EXPECT_EQ(bytes[4], 0xC5);
    EXPECT_EQ(bytes[5], 0);
    // A null target and a negative count must both be passed over without a write.
    imgFillMemory(nullptr, 1, 5);
    imgFillMemory(bytes, 1, -5);
    EXPECT_EQ(bytes[5], 0);
}

} // namespace

// Medium blocks freed by one drawing are reused by the next: a reused block
// must come back zero-filled and counted live again, for every size around
// the reuse range.
TEST(ImagingMemory, ReusedBlocksComeBackZeroedAndCounted) {
    // The sizes are 16384, 49152, 49160, 262144 and 262145 bytes, which puts two of them just
    // above another.
    for (int32_t bytes : {16 << 10, 48 << 10, (48 << 10) + 8, 256 << 10, (256 << 10) + 1}) {
        const int64_t live = imgDebugLiveBlocks();
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < 4; ++i) {
            auto* block = static_cast<uint8_t*>(imgAlloc(bytes, 1, __LINE__, "test"));
            ASSERT_NE(block, nullptr);
            // Leaves a mark in the whole block, so that memory handed out again without clearing
            // would be noticed.
            std::memset(block, 0xAB, static_cast<size_t>(bytes));
            blocks.push_back(block);
        }
        EXPECT_EQ(imgDebugLiveBlocks(), live + 4);
        for (uint8_t* block : blocks) imgFree(block, __LINE__, "test");
        EXPECT_EQ(imgDebugLiveBlocks(), live);
        // Addresses are not compared with the first round: whether a block is reused is left open,
        // only its content and the count are fixed.
        for (int i = 0; i < 4; ++i) {
            auto* block = static_cast<uint8_t*>(imgAlloc(bytes, 1, __LINE__, "test"));
            ASSERT_NE(block, nullptr);
            size_t nonZero = 0;
            // Each comparison adds 0 or 1, which gives one check for the block instead of one for
            // each byte.
            for (int32_t k = 0; k < bytes; ++k) nonZero += block[k] != 0;
            EXPECT_EQ(nonZero, 0u) << bytes << " bytes";
            blocks[static_cast<size_t>(i)] = block;
        }
        EXPECT_EQ(imgDebugLiveBlocks(), live + 4);
        for (uint8_t* block : blocks) imgFree(block, __LINE__, "test");
        EXPECT_EQ(imgDebugLiveBlocks(), live);
    }
}
