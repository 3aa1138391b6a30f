// A drawing loaded from a file through fltLoad in load mode 1, as a host
// that keeps the vector picture does.
#ifndef WPG_TOOL_LOADED_DRAWING_H
#define WPG_TOOL_LOADED_DRAWING_H

#include <cstdint>
#include <memory>
#include <string>

#include "wpg/filter.h"

namespace wpgtool {

// The handle is a zero-filled host record; the drawing is freed with the
// object.
class LoadedDrawing {
public:
    LoadedDrawing();
    ~LoadedDrawing();
    LoadedDrawing(const LoadedDrawing&) = delete;
    LoadedDrawing& operator=(const LoadedDrawing&) = delete;

    // fltLoad's answer; FLT_ERR_NO_MEMORY when the drawing could not be set
    // up. What was read before a failure stays in the drawing.
    int32_t load(const std::string& path);
    VectorHandle* get() { return handle_.get(); }
    const VectorHandle* get() const { return handle_.get(); }

private:
    std::unique_ptr<VectorHandle> handle_;
    bool ready_ = false;
};

} // namespace wpgtool

#endif
