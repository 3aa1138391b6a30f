// fltInfo on arbitrary bytes: it must answer a known code, free what it
// allocated, and write the host's FileInfo only when it succeeds, and then
// only the fields it owns.
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wpgfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process, so each input overwrites the same file.
    static const std::string path = wpgfuzz::scratchPath("info.wpg");
    wpgfuzz::writeInput(path, data, size);
    const ImgFile file = imgOpenFile(path.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
    if (file < 0) wpgfuzz::fail("cannot open the input file");

    // The count starts after the open and is compared before the close, so it spans fltInfo rather
    // than the handle's lifetime.
    wpgfuzz::LiveBlockCheck blocks;
    FileInfo fileInfo;
    std::memset(&fileInfo, 0xA5, sizeof fileInfo);
    FilterInfoData info;
    std::memset(&info, 0, sizeof info);
    info.file = file;
    info.fileInfo = &fileInfo;
    info.width = 321;
    info.height = 123;

    const int32_t r = fltInfo(&info);
    wpgfuzz::checkResult(r, "fltInfo answered an unknown code");
    // Narrower than checkResult: FLT_ERR_FILE_OPEN, for one, passes there but fails here.
    if (r != FLT_SUCCESS && r != FLT_ERR_NO_MEMORY && r != FLT_ERR_FILE_READ && r != FLT_ERR_FILE_FORMAT)
        wpgfuzz::fail("fltInfo answered a code it never gives", r);
    blocks.check();

    // Starts from the same 0xA5 fill as fileInfo. On failure no field is set, so the comparison
    // demands an untouched record; on success width and height must be the 321 and 123 passed in,
    // whatever the input holds.
    FileInfo expected;
    std::memset(&expected, 0xA5, sizeof expected);
    if (r == FLT_SUCCESS) {
        expected.format = FLT_FORMAT_WPG;
        expected.width = 321;
        expected.height = 123;
        expected.bitsPerPixel = 24;
        expected.hostField444 = 1;
        expected.hostField448 = 1;
    }
    if (std::memcmp(&expected, &fileInfo, sizeof fileInfo) != 0)
        wpgfuzz::fail("fltInfo wrote FileInfo bytes it does not own", r);
    imgCloseFile(file);
    return 0;
}
