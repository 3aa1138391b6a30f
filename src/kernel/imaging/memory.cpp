// Tagged memory of the imaging kernel.
//
// Blocks are zero-filled (calloc): a reader that forgets to fill part of a
// block then hands on zeros rather than stale heap contents. Every block
// carries a small header so that a count of 0 still gives a distinct block
// and so that the kernel can keep a live-block count for leak checks.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/imaging/imaging_internal.h"

namespace {

// 16 bytes keeps the payload aligned for any scalar type.
constexpr int64_t kHeaderBytes = 16;
// Largest payload of one block; a larger request is taken as a corrupt
// count rather than a real need.
constexpr int64_t kMaxBlockBytes = INT32_MAX - kHeaderBytes;
constexpr uint32_t kLiveMagic = 0x57504731u;
constexpr uint32_t kFreedMagic = 0x46524545u;

struct BlockHeader {
    uint32_t magic;
    uint32_t reserved;
    int64_t bytes;
};
static_assert(sizeof(BlockHeader) == kHeaderBytes);

std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_liveBlocks{0};
// Number (in g_allocations' count) of the allocation that must fail; 0 is
// none.
std::atomic<int64_t> g_failAt{0};

} // namespace

extern "C" {

void* imgAlloc(int32_t count, int32_t elementSize, int32_t /*line*/, const char* /*tag*/) {
    const int64_t number = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const int64_t failAt = g_failAt.load(std::memory_order_relaxed);
    if (failAt != 0 && number == failAt) return nullptr;
    if (count < 0 || elementSize < 0) return nullptr;
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(elementSize);
    if (bytes > kMaxBlockBytes) return nullptr;
    void* raw = std::calloc(1, static_cast<size_t>(bytes + kHeaderBytes));
    if (!raw) return nullptr;
    BlockHeader header{kLiveMagic, 0, bytes};
    std::memcpy(raw, &header, sizeof header);
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return static_cast<uint8_t*>(raw) + kHeaderBytes;
}

void imgFree(void* block, int32_t /*line*/, const char* /*tag*/) {
    if (!block) return;
    uint8_t* raw = static_cast<uint8_t*>(block) - kHeaderBytes;
    BlockHeader header;
    std::memcpy(&header, raw, sizeof header);
    // A block freed twice, or one that never came from imgAlloc, is left
    // alone rather than handed to free(): the heap stays intact and the
    // live count shows the fault.
    if (header.magic != kLiveMagic) return;
    header.magic = kFreedMagic;
    std::memcpy(raw, &header, sizeof header);
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(raw);
}

void imgFillMemory(void* block, int32_t value, int32_t count) {
    if (!block || count <= 0) return;
    std::memset(block, value & 0xFF, static_cast<size_t>(count));
}

void imgDebugFailAllocation(int64_t n) {
    if (n <= 0) {
        g_failAt.store(0, std::memory_order_relaxed);
        return;
    }
    g_failAt.store(g_allocations.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

int64_t imgDebugAllocationCount(void) { return g_allocations.load(std::memory_order_relaxed); }

int64_t imgDebugLiveBlocks(void) { return g_liveBlocks.load(std::memory_order_relaxed); }

} // extern "C"
