/*
 * Owns one drawing handle and fills it from a file through the shared picture readers. The
 * constructor must set the handle up before anything can load, and ready_ records whether it did:
 * the load methods and the destructor depend on it.
 */
#include "loaded_drawing.h"

#include <cstring>

#include "picture_io/image_load.h"
#include "picture_io/picture_load.h"

namespace wpgtool {

LoadedDrawing::LoadedDrawing() : handle_(std::make_unique<VectorHandle>()) {
    std::memset(handle_.get(), 0, sizeof(VectorHandle));
    ready_ = vecInitDrawing(handle_.get()) == FLT_SUCCESS;
}

LoadedDrawing::~LoadedDrawing() {
    if (ready_) vecFreeDrawing(handle_.get());
}

int32_t LoadedDrawing::load(const std::string& path) { return read(path, wpg::io::loadPicture); }

int32_t LoadedDrawing::describe(const std::string& path) { return read(path, wpg::io::describePicture); }

// Takes the flag and version even when the reader fails, so after a failure they describe that
// attempt and not an earlier load.
int32_t LoadedDrawing::read(const std::string& path,
                            int32_t (*reader)(const std::string&, VectorHandle*, wpg::io::PictureRead*)) {
    if (!ready_) return FLT_ERR_NO_MEMORY;
    wpg::io::PictureRead read;
    const int32_t result = reader(path, handle_.get(), &read);
    rasterOnly_ = read.bitmapOnlyWpg1;
    version_ = read.version;
    return result;
}

// `read` is reset before anything else, so a refusal from an earlier file cannot survive, even
// when there is no drawing to load into.
int32_t LoadedDrawing::loadConvertible(const std::string& path, const wpg::import::ImportOptions& options,
                                       int64_t maxOutputBytes, wpg::io::ConvertibleRead* read) {
    *read = wpg::io::ConvertibleRead{};
    if (!ready_) return FLT_ERR_NO_MEMORY;
    const int32_t result = wpg::io::loadConvertible(path, handle_.get(), options, read, maxOutputBytes);
    rasterOnly_ = read->picture.bitmapOnlyWpg1;
    version_ = read->picture.version;
    return result;
}

} // namespace wpgtool
