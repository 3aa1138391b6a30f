// Load (mode 1), save as WPG1, load again: whenever the WPG1 writer succeeds
// its file must load (a file of bitmaps alone through the reader our own
// surfaces use), and a failed save leaves no file.
#include <cstring>

#include "filter/readers.h"
#include "fuzz_support.h"

namespace {

int32_t loadInto(const std::string& path, VectorHandle* drawing) {
    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_DRAWING;
    load.drawing = drawing;
    return fltLoad(&load);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string inPath = wpgfuzz::scratchPath("roundtrip1-in.wpg");
    static const std::string outPath = wpgfuzz::scratchPath("roundtrip1-out.wpg");
    wpgfuzz::writeInput(inPath, data, size);
    unlink(outPath.c_str());

    wpgfuzz::LiveBlockCheck blocks;
    VectorHandle first;
    std::memset(&first, 0, sizeof first);
    if (vecInitDrawing(&first) != FLT_SUCCESS) wpgfuzz::fail("vecInitDrawing failed");
    if (loadInto(inPath, &first) == FLT_SUCCESS) {
        FilterSaveData save;
        std::memset(&save, 0, sizeof save);
        save.fileName = outPath.c_str();
        // Both colour tables, chosen by the input's size.
        save.format = size % 2 ? FLT_SAVE_FORMAT_WPG1 : FLT_SAVE_FORMAT_WPG1_16;
        save.drawing = &first;
        const int32_t saved = fltSave(&save);
        wpgfuzz::checkResult(saved, "fltSave answered an unknown code");
        if (saved == FLT_SUCCESS) {
            VectorHandle second;
            std::memset(&second, 0, sizeof second);
            if (vecInitDrawing(&second) != FLT_SUCCESS) wpgfuzz::fail("vecInitDrawing failed");
            int32_t reloaded = loadInto(outPath, &second);
            if (reloaded == FLT_ERR_FILE_FORMAT) reloaded = wpg::loadRasterOnlyWpg1(outPath.c_str(), &second);
            if (reloaded != FLT_SUCCESS) wpgfuzz::fail("the saved WPG1 file does not load", reloaded);
            vecFreeDrawing(&second);
        } else if (access(outPath.c_str(), F_OK) == 0) {
            wpgfuzz::fail("a failed save left a file behind", saved);
        }
    }
    vecFreeDrawing(&first);
    blocks.check();
    return 0;
}
