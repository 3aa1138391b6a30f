#include "loaded_drawing.h"

#include <cstring>

#include "filter/readers.h"
#include "tool_common.h"

namespace wpgtool {

LoadedDrawing::LoadedDrawing() : handle_(std::make_unique<VectorHandle>()) {
    std::memset(handle_.get(), 0, sizeof(VectorHandle));
    ready_ = vecInitDrawing(handle_.get()) == FLT_SUCCESS;
}

LoadedDrawing::~LoadedDrawing() {
    if (ready_) vecFreeDrawing(handle_.get());
}

int32_t identify(const std::string& path) {
    ReadFile file(path);
    if (!file.isOpen()) return FLT_ERR_FILE_OPEN;
    // The host owns both records; fltInfo writes only the fields it fills.
    auto fileInfo = std::make_unique<FileInfo>();
    std::memset(fileInfo.get(), 0, sizeof(FileInfo));
    FilterInfoData data;
    std::memset(&data, 0, sizeof data);
    data.file = file.handle();
    data.fileInfo = fileInfo.get();
    return fltInfo(&data);
}

int32_t LoadedDrawing::load(const std::string& path) {
    if (!ready_) return FLT_ERR_NO_MEMORY;
    const int32_t known = identify(path);
    if (known == FLT_ERR_FILE_FORMAT) {
        // A WPG1 file of bitmaps alone: hosts leave it to a raster filter,
        // the tool has none and reads it itself.
        const int32_t raster = wpg::loadRasterOnlyWpg1(path.c_str(), handle_.get());
        rasterOnly_ = raster == FLT_SUCCESS;
        if (raster != FLT_ERR_FILE_FORMAT) return raster;
    }
    if (known != FLT_SUCCESS) return known;
    // The host's load record is large and mostly its own; zero it all.
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    load->fileName = path.c_str();
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = handle_.get();
    return fltLoad(load.get());
}

} // namespace wpgtool
