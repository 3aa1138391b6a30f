// Load (mode 1), save as WPG2 and as WPG1, load each again. Whenever a save
// succeeds its file must load (a WPG1 file of bitmaps alone through the
// reader our own surfaces use): the writers never write what the readers
// refuse, and a failed save leaves no file.
#include <cstring>

#include "filter/readers.h"
#include "fuzz_support.h"

namespace {

// Hands the result back unjudged because the two loads differ: the first may fail with a known
// code, the second must succeed.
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
    static const std::string inPath = wpgfuzz::scratchPath("roundtrip-in.wpg");
    static const std::string outPath = wpgfuzz::scratchPath("roundtrip-out.wpg");
    wpgfuzz::writeInput(inPath, data, size);
    unlink(outPath.c_str());

    wpgfuzz::LiveBlockCheck blocks;
    VectorHandle first;
    std::memset(&first, 0, sizeof first);
    if (vecInitDrawing(&first) != FLT_SUCCESS) wpgfuzz::fail("vecInitDrawing failed");
    const int32_t loaded = loadInto(inPath, &first);
    wpgfuzz::checkResult(loaded, "fltLoad answered an unknown code");
    if (loaded == FLT_SUCCESS) {
        // The WPG1 colour table of each size, chosen by the input's size.
        const int32_t wpg1 = size % 2 ? FLT_SAVE_FORMAT_WPG1 : FLT_SAVE_FORMAT_WPG1_16;
        for (const int32_t format : {FLT_SAVE_FORMAT_WPG2, wpg1}) {
            unlink(outPath.c_str());
            FilterSaveData save;
            std::memset(&save, 0, sizeof save);
            save.fileName = outPath.c_str();
            save.format = format;
            save.drawing = &first;
            const int32_t saved = fltSave(&save);
            wpgfuzz::checkResult(saved, "fltSave answered an unknown code");
            if (saved == FLT_SUCCESS) {
                VectorHandle second;
                std::memset(&second, 0, sizeof second);
                if (vecInitDrawing(&second) != FLT_SUCCESS) wpgfuzz::fail("vecInitDrawing failed");
                int32_t reloaded = loadInto(outPath, &second);
                if (reloaded == FLT_ERR_FILE_FORMAT && format != FLT_SAVE_FORMAT_WPG2)
                    reloaded = wpg::loadRasterOnlyWpg1(outPath.c_str(), &second);
                if (reloaded != FLT_SUCCESS) wpgfuzz::fail("the saved file does not load", format * 1000 + reloaded);
                vecFreeDrawing(&second);
            } else if (access(outPath.c_str(), F_OK) == 0) {
                wpgfuzz::fail("a failed save left a file behind", saved);
            }
        }
    }
    vecFreeDrawing(&first);
    blocks.check();
    return 0;
}
