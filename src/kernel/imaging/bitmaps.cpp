// Bitmaps of the imaging kernel.
//
// Storage follows the Windows DIB: rows padded to 32 bits, 24-bit pixels as
// blue, green, red, indexed pixels packed from the most significant bits,
// palette entries of blue, green, red, 0. Pixel storage and palette are
// imgAlloc blocks, so allocation-failure tests reach them.
//
// The record is public and a host may edit its fields, so the kernel notes
// the size of the storage it allocated in its own bytes of the record and
// refuses any row access that would leave that storage.
//
// imgInitBitmap starts from a zero-filled record (host fields such as the
// resolution included) and sets the fields it knows; imgCreateBitmap then
// sets row order and resolution from its arguments. New indexed bitmaps get
// a grey-ramp palette (black and white at 1 bit).
#include <atomic>
#include <cstdint>
#include <cstring>

#include "kernel/imaging/imaging_internal.h"
#include "kernel/imaging/pixels.h"

namespace {

using namespace wpg::imaging;

constexpr int32_t kPaletteEntries = 256;
constexpr int64_t kMaxStorageBytes = INT32_MAX - 64;
constexpr uint32_t kStorageMagic = 0x494D4742u;

std::atomic<int64_t> g_pixelBudget{int64_t{1} << 28};
thread_local ImgPixelAccount* t_pixelAccount = nullptr;

// Kernel bytes of the record (kernelTail): magic (4), storage bytes (8).
void noteStorage(ImgBitmap* b, int64_t bytes) {
    uint8_t* tail = reinterpret_cast<uint8_t*>(b) + offsetof(ImgBitmap, kernelTail);
    const uint32_t magic = bytes > 0 || bitmapPixels(b) ? kStorageMagic : 0;
    std::memcpy(tail, &magic, sizeof magic);
    std::memcpy(tail + 4, &bytes, sizeof bytes);
}

bool notedStorage(const ImgBitmap* b, int64_t* bytes) {
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(b) + offsetof(ImgBitmap, kernelTail);
    uint32_t magic;
    std::memcpy(&magic, tail, sizeof magic);
    if (magic != kStorageMagic) return false;
    std::memcpy(bytes, tail + 4, sizeof *bytes);
    return true;
}

bool recordOk(const ImgBitmap* b) { return b && b->size == static_cast<int32_t>(sizeof(ImgBitmap)); }

// A record whose fields describe a bitmap the kernel can hold.
bool geometryOk(const ImgBitmap* b) {
    if (!knownDepth(b->bitsPerPixel) || b->width < 0 || b->height < 0) return false;
    const int64_t row = rowBytesFor(b->width, b->bitsPerPixel);
    return row >= 0 && b->bytesPerRow >= row;
}

void freeStorage(ImgBitmap* b) {
    imgFree(bitmapPixels(b), __LINE__, "kernel/imaging");
    imgFree(bitmapPalette(b), __LINE__, "kernel/imaging");
    setBitmapPixels(b, nullptr);
    setBitmapPalette(b, nullptr);
    b->paletteCount = 0;
    noteStorage(b, 0);
}

// Fills the palette with a grey ramp over the depth's indices (black,
// white for 1 bit), so that an indexed bitmap nobody gave colours to still
// shows its picture; entries past the depth's range are black.
void greyRamp(uint8_t* palette, int32_t bpp) {
    RowColors ramp;
    greyRampColors(bpp, ramp);
    std::memset(palette, 0, kPaletteEntries * 4);
    for (int32_t i = 0; i < kIndexedColors && i < kPaletteEntries; ++i) {
        palette[i * 4 + 0] = ramp.rgb[i][2];
        palette[i * 4 + 1] = ramp.rgb[i][1];
        palette[i * 4 + 2] = ramp.rgb[i][0];
    }
}

int32_t initBitmap(ImgBitmap* b, int32_t recordSize, int32_t width, int32_t height, int32_t bpp) {
    if (!b || recordSize != static_cast<int32_t>(sizeof(ImgBitmap))) return FLT_ERR_INVALID_PARAMETER;
    // A fresh record: the caller's earlier contents, pointers included, are
    // not the kernel's to keep.
    std::memset(b, 0, sizeof *b);
    b->size = recordSize;
    if (!knownDepth(bpp) || width < 0 || height < 0) return FLT_ERR_INVALID_PARAMETER;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (pixels > g_pixelBudget.load(std::memory_order_relaxed)) return FLT_ERR_PIXEL_BUDGET;
    const int64_t row = rowBytesFor(width, bpp);
    if (row < 0 || row * height > kMaxStorageBytes) return FLT_ERR_NO_MEMORY;
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bpp;
    b->bytesPerRow = static_cast<int32_t>(row);
    b->rowOrder = IMG_ROWS_TOP_DOWN;
    return FLT_SUCCESS;
}

int32_t allocBitmapData(ImgBitmap* b) {
    if (!recordOk(b) || !geometryOk(b)) return FLT_ERR_INVALID_PARAMETER;
    if (static_cast<int64_t>(b->width) * b->height > g_pixelBudget.load(std::memory_order_relaxed))
        return FLT_ERR_PIXEL_BUDGET;
    const int64_t bytes = static_cast<int64_t>(b->bytesPerRow) * b->height;
    if (bytes > kMaxStorageBytes) return FLT_ERR_NO_MEMORY;
    const int32_t charged = imgChargePixels(static_cast<int64_t>(b->width) * b->height);
    if (charged != FLT_SUCCESS) return charged;
    // Storage the record held before is not freed here: a record copied
    // from another shares the other's blocks, and freeing them would pull
    // the pixels from under the original. Its owner frees it.
    b->paletteCount = 0;
    auto* pixels = static_cast<uint8_t*>(imgAlloc(static_cast<int32_t>(bytes), 1, __LINE__, "kernel/imaging"));
    if (!pixels) return FLT_ERR_NO_MEMORY;
    std::memset(pixels, 0, static_cast<size_t>(bytes));
    uint8_t* palette = nullptr;
    if (b->bitsPerPixel != 24) {
        palette = static_cast<uint8_t*>(imgAlloc(kPaletteEntries, 4, __LINE__, "kernel/imaging"));
        if (!palette) {
            imgFree(pixels, __LINE__, "kernel/imaging");
            return FLT_ERR_NO_MEMORY;
        }
        greyRamp(palette, b->bitsPerPixel);
        b->paletteCount = 1 << b->bitsPerPixel;
    }
    setBitmapPixels(b, pixels);
    setBitmapPalette(b, palette);
    noteStorage(b, bytes);
    return FLT_SUCCESS;
}

int32_t fillBitmap(ImgBitmap* b, uint32_t color) {
    const int64_t storage = checkedStorageBytes(b);
    if (storage < 0 || !bitmapPixels(b)) return FLT_ERR_INVALID_PARAMETER;
    uint8_t* pixels = bitmapPixels(b);
    const int32_t bpp = b->bitsPerPixel;
    const int64_t used = (static_cast<int64_t>(b->width) * bpp + 7) / 8;
    uint8_t pattern;
    if (bpp == 24) {
        pattern = 0;
    } else {
        if (color >= (1u << bpp)) return FLT_ERR_INVALID_PARAMETER;
        pattern = bpp == 8 ? static_cast<uint8_t>(color)
            : bpp == 4     ? static_cast<uint8_t>(color << 4 | color)
                           : static_cast<uint8_t>(color ? 0xFF : 0x00);
    }
    for (int32_t y = 0; y < b->height; ++y) {
        uint8_t* row = pixels + static_cast<int64_t>(y) * b->bytesPerRow;
        if (bpp == 24) {
            const uint8_t blue = static_cast<uint8_t>(color >> 16);
            const uint8_t green = static_cast<uint8_t>(color >> 8);
            const uint8_t red = static_cast<uint8_t>(color);
            for (int32_t x = 0; x < b->width; ++x) {
                row[3 * x] = blue;
                row[3 * x + 1] = green;
                row[3 * x + 2] = red;
            }
        } else {
            std::memset(row, pattern, static_cast<size_t>(used));
        }
        std::memset(row + used, 0, static_cast<size_t>(b->bytesPerRow - used));
    }
    return FLT_SUCCESS;
}

int32_t setPalette(ImgBitmap* b, const uint8_t* table, int32_t count) {
    if (!recordOk(b)) return FLT_ERR_INVALID_PARAMETER;
    if (count < 0) count = 0;
    if (count > kPaletteEntries) count = kPaletteEntries;
    if (count > 0 && !table) return FLT_ERR_INVALID_PARAMETER;
    uint8_t* palette = bitmapPalette(b);
    if (!palette) {
        palette = static_cast<uint8_t*>(imgAlloc(kPaletteEntries, 4, __LINE__, "kernel/imaging"));
        if (!palette) return FLT_ERR_NO_MEMORY;
        std::memset(palette, 0, kPaletteEntries * 4);
        setBitmapPalette(b, palette);
    }
    if (count > 0) std::memcpy(palette, table, static_cast<size_t>(count) * 4);
    b->paletteCount = count;
    return FLT_SUCCESS;
}

int32_t rowAccess(const ImgBitmap* b, const void* buffer, int32_t row, int32_t byteCount, uint8_t** at,
                  int64_t* bytes) {
    if (!buffer || byteCount < 0) return FLT_ERR_INVALID_PARAMETER;
    if (checkedStorageBytes(b) < 0 || !bitmapPixels(b)) return FLT_ERR_INVALID_PARAMETER;
    if (row < 0 || row >= b->height) return FLT_ERR_INVALID_PARAMETER;
    *at = bitmapPixels(b) + static_cast<int64_t>(row) * b->bytesPerRow;
    *bytes = byteCount < b->bytesPerRow ? byteCount : b->bytesPerRow;
    return FLT_SUCCESS;
}

} // namespace

namespace wpg::imaging {

int64_t checkedStorageBytes(const ImgBitmap* b) {
    if (!recordOk(b) || !geometryOk(b)) return -1;
    if (!bitmapPixels(b)) return 0;
    const int64_t needed = static_cast<int64_t>(b->bytesPerRow) * b->height;
    int64_t noted;
    // A record the kernel did not allocate (filled by hand) is taken at its
    // word.
    if (notedStorage(b, &noted) && noted < needed) return -1;
    return needed;
}

} // namespace wpg::imaging

extern "C" {

void imgSetPixelBudget(int64_t pixels) { g_pixelBudget.store(pixels < 0 ? 0 : pixels, std::memory_order_relaxed); }

int64_t imgGetPixelBudget(void) { return g_pixelBudget.load(std::memory_order_relaxed); }

ImgPixelAccount* imgUsePixelAccount(ImgPixelAccount* account) {
    ImgPixelAccount* previous = t_pixelAccount;
    t_pixelAccount = account;
    return previous;
}

ImgPixelAccount* imgCurrentPixelAccount(void) { return t_pixelAccount; }

int64_t imgPixelsLeft(void) {
    const ImgPixelAccount* account = t_pixelAccount;
    if (!account) return g_pixelBudget.load(std::memory_order_relaxed);
    return account->used < 0 || account->used > account->limit ? 0 : account->limit - account->used;
}

int32_t imgChargePixels(int64_t pixels) {
    if (pixels < 0) return FLT_ERR_INVALID_PARAMETER;
    ImgPixelAccount* account = t_pixelAccount;
    if (!account) return pixels > g_pixelBudget.load(std::memory_order_relaxed) ? FLT_ERR_PIXEL_BUDGET : FLT_SUCCESS;
    if (account->used < 0 || pixels > account->limit - account->used) return FLT_ERR_PIXEL_BUDGET;
    account->used += pixels;
    return FLT_SUCCESS;
}

int32_t imgInitBitmap(ImgBitmap* bitmap, int32_t recordSize, int32_t width, int32_t height, int32_t bitsPerPixel) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER,
                            [&] { return initBitmap(bitmap, recordSize, width, height, bitsPerPixel); });
}

int32_t imgAllocBitmapData(ImgBitmap* bitmap, int32_t /*clear*/) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&] { return allocBitmapData(bitmap); });
}

int32_t imgCreateBitmap(ImgBitmap* bitmap, int32_t recordSize, int32_t planes, int32_t width, int32_t height,
                        int32_t bitsPerPixel, int32_t allocate, int32_t fillValue, int32_t rowOrder,
                        int32_t resolutionX, int32_t resolutionY) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        const bool argumentsOk = planes == 1 && (rowOrder == IMG_ROWS_TOP_DOWN || rowOrder == IMG_ROWS_BOTTOM_UP);
        int32_t result = initBitmap(bitmap, recordSize, argumentsOk ? width : -1, height, bitsPerPixel);
        if (result != FLT_SUCCESS) return result;
        bitmap->rowOrder = rowOrder;
        bitmap->resolutionX = resolutionX;
        bitmap->resolutionY = resolutionY;
        if (allocate != 1) return FLT_SUCCESS;
        result = allocBitmapData(bitmap);
        if (result == FLT_SUCCESS && fillValue != 0) {
            result = fillBitmap(bitmap, static_cast<uint32_t>(fillValue));
            if (result != FLT_SUCCESS) freeStorage(bitmap);
        }
        return result;
    });
}

int32_t imgFreeBitmap(ImgBitmap* bitmap) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        if (!recordOk(bitmap)) return FLT_ERR_INVALID_PARAMETER;
        freeStorage(bitmap);
        return FLT_SUCCESS;
    });
}

int32_t imgFillBitmap(ImgBitmap* bitmap, uint32_t color) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&] { return fillBitmap(bitmap, color); });
}

int32_t imgSetBitmapPalette(ImgBitmap* bitmap, const uint8_t* table, int32_t count) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER,
                            [&] { return setPalette(bitmap, table, count); });
}

int32_t imgAccessBitmap(ImgBitmap* bitmap) {
    if (!recordOk(bitmap)) return FLT_ERR_INVALID_PARAMETER;
    // A bitmap is used by one thread at a time, like a drawing; the counter
    // only pairs access with release.
    bitmap->accessCount = bitmap->accessCount + 1;
    return FLT_SUCCESS;
}

int32_t imgReleaseBitmap(ImgBitmap* bitmap) {
    if (!recordOk(bitmap)) return FLT_ERR_INVALID_PARAMETER;
    const int32_t count = bitmap->accessCount;
    if (count <= 0) return FLT_ERR_INVALID_PARAMETER;
    bitmap->accessCount = count - 1;
    return FLT_SUCCESS;
}

int32_t imgGetBitmapRows(ImgBitmap* bitmap, void* buffer, int32_t row, int32_t byteCount) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        uint8_t* at;
        int64_t bytes;
        const int32_t result = rowAccess(bitmap, buffer, row, byteCount, &at, &bytes);
        if (result != FLT_SUCCESS) return result;
        std::memcpy(buffer, at, static_cast<size_t>(bytes));
        return FLT_SUCCESS;
    });
}

int32_t imgPutBitmapRows(ImgBitmap* bitmap, const void* buffer, int32_t row, int32_t byteCount) {
    return guarded<int32_t>(FLT_ERR_NO_MEMORY, FLT_ERR_INVALID_PARAMETER, [&]() -> int32_t {
        uint8_t* at;
        int64_t bytes;
        const int32_t result = rowAccess(bitmap, buffer, row, byteCount, &at, &bytes);
        if (result != FLT_SUCCESS) return result;
        std::memcpy(at, buffer, static_cast<size_t>(bytes));
        return FLT_SUCCESS;
    });
}

uint32_t imgGetPixel(const ImgBitmap* bitmap, int32_t x, int32_t y) {
    return guarded<uint32_t>(0, 0, [&]() -> uint32_t {
        if (checkedStorageBytes(bitmap) < 0 || !bitmapPixels(bitmap)) return 0;
        if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
        const uint8_t* row = bitmapPixels(bitmap) + static_cast<int64_t>(y) * bitmap->bytesPerRow;
        const int32_t bpp = bitmap->bitsPerPixel;
        if (bpp == 24) {
            const uint8_t* p = row + 3 * static_cast<int64_t>(x);
            return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16;
        }
        const uint32_t index = indexAt(row, x, bpp);
        const uint8_t* palette = bitmapPalette(bitmap);
        if (!palette || index >= static_cast<uint32_t>(bitmap->paletteCount)) return 0;
        const uint8_t* e = palette + 4 * index;
        return static_cast<uint32_t>(e[2]) | static_cast<uint32_t>(e[1]) << 8 | static_cast<uint32_t>(e[0]) << 16;
    });
}

} // extern "C"
