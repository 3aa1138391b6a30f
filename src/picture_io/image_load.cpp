#include "picture_io/image_load.h"

#include <vector>

#include "modules/module_loader.h"
#include "picture_io/picture_input.h"
#include "wpg/imaging.h"

namespace wpg::io {

namespace {

// The whole input the filter opens by `name` (a file or a memory loan),
// within the byte budget; false when it cannot be read or is larger.
bool readWhole(const std::string& name, std::vector<uint8_t>* bytes) {
    const ImgFile file = imgOpenFile(name.c_str(), IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file == -1) return false;
    const int32_t size = imgSeekFile(file, 0, IMG_SEEK_END);
    bool ok = size >= 0 && size <= kPictureByteBudget && imgSeekFile(file, 0, IMG_SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = size == 0 || imgReadFile(file, bytes->data(), size) == size;
    }
    imgCloseFile(file);
    return ok;
}

} // namespace

int32_t loadConvertible(const std::string& name, VectorHandle* drawing, const import::ImportOptions& options,
                        ConvertibleRead* read, int64_t maxOutputBytes) {
    ConvertibleRead found;
    ConversionPixelAccount pixels(maxOutputBytes);
    int32_t result = loadPicture(name, drawing, &found.picture);
    if (result == FLT_ERR_FILE_FORMAT) {
        std::vector<uint8_t> bytes;
        if (!readWhole(name, &bytes)) {
            result = FLT_ERR_FILE_READ;
        } else {
            found.imported = import::sniffImage(bytes.data(), bytes.size());
            if (found.imported != import::ImageKind::Unknown)
                result = modules::importImage(bytes.data(), bytes.size(), options, drawing, &found.problem);
        }
    }
    // The pixels are the cause either way; the budget in force is then the
    // output's.
    if (result == FLT_ERR_PIXEL_BUDGET && pixels.limitedByOutput()) {
        found.overOutputLimit = true;
        if (found.problem.empty()) found.problem = "its bitmaps hold too many pixels";
        found.problem += "; a file within the output byte limit of " + std::to_string(maxOutputBytes) +
            " bytes carries at most " + std::to_string(pixels.limit() / 2) + " pixels";
    }
    if (read) *read = std::move(found);
    return result;
}

} // namespace wpg::io
