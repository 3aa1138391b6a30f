// fltLoad in load mode 0 on arbitrary bytes at the settings a host really
// uses: the default pixel budget and painting work limit, rendered at
// 1024 x 768. A slow path shows up as a libFuzzer timeout (scripts/fuzz
// gives this target a short -timeout); a known result and no block left
// afterwards are checked as in the other targets.
#include <cstring>

#include "fuzz_support.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

struct Delivery {
    int32_t calls = 0;
};

int32_t onRow(void* callbackInfo, ImgBitmap*, uint8_t*, int32_t, int32_t, int32_t, void*) {
    ++static_cast<Delivery*>(callbackInfo)->calls;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise(imgGetPixelBudget());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = wpgfuzz::scratchPath("render_default.wpg");
    wpgfuzz::writeInput(path, data, size);

    wpgfuzz::LiveBlockCheck blocks;
    ImgBitmap hostBitmap;
    std::memset(&hostBitmap, 0, sizeof hostBitmap);
    hostBitmap.size = sizeof hostBitmap;
    hostBitmap.rowOrder = IMG_ROWS_BOTTOM_UP;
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
    const int32_t r = fltLoad(&load);
    wpgfuzz::checkResult(r, "fltLoad answered an unknown code");
    if (r == FLT_SUCCESS && delivery.calls != kHeight)
        wpgfuzz::fail("success without every row delivered", delivery.calls);
    blocks.check();
    return 0;
}
