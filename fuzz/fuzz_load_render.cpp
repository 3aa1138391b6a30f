// fltLoad in load mode 0 on arbitrary bytes, rendered at 64 x 48: a known
// result, the rows delivered last-first with consistent flags and numbers,
// and no block left afterwards.
#include <cstring>

#include "fuzz_support.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Carries state between callbacks: calls is both the number of rows seen and the row number
// expected next.
struct Delivery {
    int32_t calls = 0;
    bool badCall = false;
    uint32_t checksum = 0;
};

int32_t onRow(void* callbackInfo, ImgBitmap*, uint8_t* row, int32_t rowFlags, int32_t rowNumber, int32_t rowCount,
              void*) {
    auto* d = static_cast<Delivery*>(callbackInfo);
    // With 48 rows, call 0 expects 0x3 | 0x4 = 0x7, calls 1 to 46 expect 0x3, and call 47 expects
    // 0x3 | 0x8 = 0xB.
    int32_t expectedFlags = FLT_ROW_ALWAYS;
    if (d->calls == 0) expectedFlags |= FLT_ROW_FIRST;
    if (d->calls == kHeight - 1) expectedFlags |= FLT_ROW_LAST;
    // Only recorded here and never reset; the entry point fails after fltLoad returns, when the
    // result code can be reported with it.
    if (!row || rowFlags != expectedFlags || rowNumber != d->calls || rowCount != 1) d->badCall = true;
    // Reading the whole row lets AddressSanitizer check the buffer's size.
    if (row)
        for (int32_t i = 0; i < kWidth * 3; ++i) d->checksum = d->checksum * 31 + row[i];
    // Must follow the checks, which use calls as the index of the current row.
    ++d->calls;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = wpgfuzz::scratchPath("render.wpg");
    wpgfuzz::writeInput(path, data, size);

    wpgfuzz::LiveBlockCheck blocks;
    ImgBitmap hostBitmap;
    std::memset(&hostBitmap, 0, sizeof hostBitmap);
    hostBitmap.size = sizeof hostBitmap;
    hostBitmap.rowOrder = IMG_ROWS_BOTTOM_UP;
    FilterResolution resolution{0, 96, 96};
    Delivery delivery;

    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_RENDER;
    load.bitmap = &hostBitmap;
    load.callback = onRow;
    load.callbackInfo = &delivery;
    load.width = kWidth;
    load.height = kHeight;
    load.paintOption = 1;
    load.resolution = &resolution;
    const int32_t r = fltLoad(&load);
    wpgfuzz::checkResult(r, "fltLoad answered an unknown code");
    if (delivery.badCall) wpgfuzz::fail("row delivered out of order or with wrong flags", r);
    // A failed load may stop after fewer rows, but those it did deliver still had to pass onRow.
    // The count also catches extra rows on success: a 49th call makes it 49, not 48.
    if (r == FLT_SUCCESS && delivery.calls != kHeight)
        wpgfuzz::fail("success without every row delivered", delivery.calls);
    blocks.check();
    return 0;
}
