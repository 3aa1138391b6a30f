// Calls of the three entry points as a host makes them, for the hardening
// tests.
#ifndef WPG_TEST_HARDENING_LOAD_HELPERS_H
#define WPG_TEST_HARDENING_LOAD_HELPERS_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/host_calls.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

namespace wpgtest {

// The flags a caller's drawing holds before a load in mode 1; every load
// must hand them back unchanged.
constexpr int32_t kCallerFlags = 0x1357;

// A load in mode 0 whose callback keeps every delivered row.
struct Rendering {
    int32_t result = 0;
    int32_t calls = 0;
    bool orderOk = true;
    std::vector<uint8_t> rows; // delivered rows, in delivery order
};

inline int32_t keepRow(void* info, ImgBitmap*, uint8_t* row, int32_t flags, int32_t number, int32_t count, void* user) {
    auto* r = static_cast<Rendering*>(info);
    const int32_t rowBytes = *static_cast<int32_t*>(user);
    if (number != r->calls || count != 1 || (flags & FLT_ROW_ALWAYS) != FLT_ROW_ALWAYS) r->orderOk = false;
    r->rows.insert(r->rows.end(), row, row + rowBytes);
    ++r->calls;
    return 1;
}

inline Rendering render(const std::string& path, int32_t width, int32_t height, int32_t paintOption = 1) {
    Rendering r;
    ImgBitmap host;
    std::memset(&host, 0, sizeof host);
    host.size = sizeof host;
    FilterResolution resolution{0, 96, 96};
    // Widths beyond the pixel budget are asked for on purpose; the row size is
    // only used for rows that arrive, so keep its arithmetic from overflowing.
    const int64_t wideRowBytes = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    int32_t rowBytes = static_cast<int32_t>(std::min<int64_t>(wideRowBytes, INT32_MAX));
    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_RENDER;
    load.bitmap = &host;
    load.callback = keepRow;
    load.callbackInfo = &r;
    load.userData = &rowBytes;
    load.width = width;
    load.height = height;
    load.paintOption = paintOption;
    load.resolution = &resolution;
    r.result = fltLoad(&load);
    return r;
}

// Loads in mode 1 into a fresh drawing with the caller's flags set, checks
// the flags come back, frees the drawing. Answers the load's result.
inline int32_t loadAndFree(const std::string& path, bool* flagsKept = nullptr) {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    vecInitDrawing(&drawing);
    drawing.flags = kCallerFlags;
    const int32_t r = loadDrawing(path, &drawing);
    if (flagsKept) *flagsKept = drawing.flags == kCallerFlags;
    vecFreeDrawing(&drawing);
    return r;
}

} // namespace wpgtest

#endif
