// PNG, JPEG and SVG import on arbitrary bytes: a known code, words for every
// refusal, at most one raster added, and nothing left allocated once the
// drawing is freed.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "import/image_import.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::LiveBlockCheck blocks;
    {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        if (vecInitDrawing(&drawing) != FLT_SUCCESS) wpgfuzz::fail("no drawing");
        std::string problem;
        const int32_t r = wpg::import::importImage(data, size, wpg::import::ImportOptions{}, &drawing, &problem);
        wpgfuzz::checkResult(r, "importImage answered an unknown code");
        if (r != FLT_SUCCESS && problem.empty()) wpgfuzz::fail("a refusal without words", r);
        int objects = 0;
        vecEnumObjects(
            &drawing,
            [](VectorHandle*, const VecObjectHeader*, void* user) -> int32_t {
                ++*static_cast<int*>(user);
                return 1;
            },
            &objects, 0);
        if (objects != (r == FLT_SUCCESS ? 1 : 0)) wpgfuzz::fail("an import added other than one raster", objects);
        vecFreeDrawing(&drawing);
    }
    blocks.check();
    return 0;
}
