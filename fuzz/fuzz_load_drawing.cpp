// fltLoad in load mode 1 on arbitrary bytes: a known result, the caller's
// drawing flags as they were, every object of the drawing readable, and no
// block left once the drawing is freed.
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = wpgfuzz::scratchPath("drawing.wpg");
    wpgfuzz::writeInput(path, data, size);

    wpgfuzz::LiveBlockCheck blocks;
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    if (vecInitDrawing(&drawing) != FLT_SUCCESS) wpgfuzz::fail("vecInitDrawing failed");
    constexpr int32_t kCallerFlags = 0x5A17;
    drawing.flags = kCallerFlags;

    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_DRAWING;
    load.drawing = &drawing;
    const int32_t r = fltLoad(&load);
    wpgfuzz::checkResult(r, "fltLoad answered an unknown code");
    if (drawing.flags != kCallerFlags) wpgfuzz::fail("drawing flags not restored", r);

    // Objects added before a failure stay in the drawing, so walk them
    // whatever the result.
    wpgfuzz::countObjects(&drawing);
    vecFreeDrawing(&drawing);
    blocks.check();
    return 0;
}
