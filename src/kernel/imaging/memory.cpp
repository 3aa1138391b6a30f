// Tagged memory of the imaging kernel.
//
// Blocks are zero-filled (calloc): a reader that forgets to fill part of a
// block then hands on zeros rather than stale heap contents. Every block
// carries a small header so that a count of 0 still gives a distinct block
// and so that the kernel can keep a live-block count for leak checks.
//
// Medium blocks (the vector kernel's object chunks, row buffers) are kept in
// a small cache when freed and handed out again, zeroed, for the next request
// of the same size. Without it the C heap returns those pages to the system
// after every drawing and the next load faults them in again, which costs
// more than the load's own work. A cached block no longer counts as live, so
// leak checks see the same numbers; sanitizer builds skip the cache so that a
// use after free is still reported.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCacheBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCacheBlocks = false;
#else
constexpr bool kCacheBlocks = true;
#endif
#else
constexpr bool kCacheBlocks = true;
#endif
constexpr int64_t kCacheMinBytes = 16 << 10;
constexpr int64_t kCacheMaxBytes = 256 << 10;
constexpr int kCacheSlots = 128; // at most 32 MiB held

// Constant-initialised, so no program pays for the cache before main.
struct BlockCache {
    std::mutex lock;
    int count = 0;
    void* blocks[kCacheSlots]{};
    int64_t sizes[kCacheSlots]{};
};
constinit BlockCache g_cache;

bool cacheable(int64_t bytes) { return kCacheBlocks && bytes >= kCacheMinBytes && bytes <= kCacheMaxBytes; }

// A cached block of exactly `bytes`, or null.
void* takeCached(int64_t bytes) {
    std::lock_guard<std::mutex> guard(g_cache.lock);
    for (int i = g_cache.count - 1; i >= 0; --i) {
        if (g_cache.sizes[i] != bytes) continue;
        void* raw = g_cache.blocks[i];
        --g_cache.count;
        g_cache.blocks[i] = g_cache.blocks[g_cache.count];
        g_cache.sizes[i] = g_cache.sizes[g_cache.count];
        return raw;
    }
    return nullptr;
}

// Keeps a freed block for reuse; false when the cache is full.
bool keepCached(void* raw, int64_t bytes) {
    std::lock_guard<std::mutex> guard(g_cache.lock);
    if (g_cache.count == kCacheSlots) return false;
    g_cache.blocks[g_cache.count] = raw;
    g_cache.sizes[g_cache.count] = bytes;
    ++g_cache.count;
    return true;
}

} // namespace

extern "C" {

void* imgAlloc(int32_t count, int32_t elementSize, int32_t /*line*/, const char* /*tag*/) {
    const int64_t number = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const int64_t failAt = g_failAt.load(std::memory_order_relaxed);
    if (failAt != 0 && number == failAt) return nullptr;
    if (count < 0 || elementSize < 0) return nullptr;
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(elementSize);
    if (bytes > kMaxBlockBytes) return nullptr;
    void* raw = cacheable(bytes) ? takeCached(bytes) : nullptr;
    if (raw) {
        std::memset(static_cast<uint8_t*>(raw) + kHeaderBytes, 0, static_cast<size_t>(bytes));
    } else {
        raw = std::calloc(1, static_cast<size_t>(bytes + kHeaderBytes));
    }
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
    if (cacheable(header.bytes) && keepCached(raw, header.bytes)) return;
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
