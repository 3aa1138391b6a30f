// Helpers shared by the imaging kernel's translation units.
#ifndef WPG_KERNEL_IMAGING_INTERNAL_H
#define WPG_KERNEL_IMAGING_INTERNAL_H

#include <cstdint>
#include <cstring>
#include <new>

#include "wpg/cairo_paint.h"
#include "wpg/imaging.h"

namespace wpg::imaging {

// Runs an API body so that no exception leaves the kernel: allocation
// failure answers `noMemory`, anything else `otherwise`.
template <typename R, typename F>
R guarded(R noMemory, R otherwise, F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return noMemory;
    } catch (...) {
        return otherwise;
    }
}

// ImgBitmap is packed; its pointer fields may be unaligned, so they are read
// and written through memcpy rather than by reference.
inline uint8_t* bitmapPixels(const ImgBitmap* b) {
    uint8_t* p;
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(b) + offsetof(ImgBitmap, pixels), sizeof p);
    return p;
}
inline uint8_t* bitmapPalette(const ImgBitmap* b) {
    uint8_t* p;
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(b) + offsetof(ImgBitmap, palette), sizeof p);
    return p;
}
inline void setBitmapPixels(ImgBitmap* b, uint8_t* p) {
    std::memcpy(reinterpret_cast<uint8_t*>(b) + offsetof(ImgBitmap, pixels), &p, sizeof p);
}
inline void setBitmapPalette(ImgBitmap* b, uint8_t* p) {
    std::memcpy(reinterpret_cast<uint8_t*>(b) + offsetof(ImgBitmap, palette), &p, sizeof p);
}

// Bytes of one stored row: rows are padded to 32 bits, as in a DIB. -1 when
// the row would not fit an int32.
inline int64_t rowBytesFor(int64_t width, int64_t bitsPerPixel) {
    const int64_t bytes = ((width * bitsPerPixel + 31) / 32) * 4;
    return bytes > INT32_MAX ? -1 : bytes;
}

inline bool knownDepth(int32_t bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24; }

// Checks that the record is one the kernel filled and that its storage (if
// any) covers every row its fields describe. Answers the usable storage
// size in bytes, 0 for a record without storage, or -1 for a record that
// cannot be trusted.
int64_t checkedStorageBytes(const ImgBitmap* bitmap);

// A handle, open for reading and writing, that owns `fd` from now on; -1
// (and `fd` closed) when the table is full.
ImgFile adoptDescriptor(int fd);
// The descriptor behind an open handle, -1 for none. The handle keeps it.
int descriptorOf(ImgFile file);
// imgFlushFile, with the wait for the disk (fsync) only when `toDisk`.
int32_t flushFile(ImgFile file, bool toDisk);
// Keeps `error` (an errno; 0 counts as EIO) as this thread's last write failure.
void noteWriteError(int error);

// How a caller's cairo context shows text: an IMG_TEXT_* mode and the sink
// told of every text shown as glyphs.
struct TextShowing {
    int32_t mode = IMG_TEXT_OUTLINES;
    ImgTextSink sink = nullptr;
    void* user = nullptr;
};
// A bitmap context's answer is always outlines.
TextShowing textShowing(const ImgPaintContext* context);

} // namespace wpg::imaging

#endif
