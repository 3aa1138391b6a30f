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
                        ConvertibleRead* read) {
    ConvertibleRead found;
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
    if (read) *read = std::move(found);
    return result;
}

} // namespace wpg::io
