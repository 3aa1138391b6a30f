#include "loaded_drawing.h"

#include <cstring>

namespace wpgtool {

LoadedDrawing::LoadedDrawing() : handle_(std::make_unique<VectorHandle>()) {
    std::memset(handle_.get(), 0, sizeof(VectorHandle));
    ready_ = vecInitDrawing(handle_.get()) == FLT_SUCCESS;
}

LoadedDrawing::~LoadedDrawing() {
    if (ready_) vecFreeDrawing(handle_.get());
}

int32_t LoadedDrawing::load(const std::string& path) {
    if (!ready_) return FLT_ERR_NO_MEMORY;
    // The host's load record is large and mostly its own; zero it all.
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    load->fileName = path.c_str();
    load->loadMode = FLT_LOAD_DRAWING;
    load->drawing = handle_.get();
    return fltLoad(load.get());
}

} // namespace wpgtool
