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
// fltInfo's answer for the file, opened as a host opens it.
int32_t identify(const std::string& path);

class LoadedDrawing {
public:
    LoadedDrawing();
    ~LoadedDrawing();
    LoadedDrawing(const LoadedDrawing&) = delete;
    LoadedDrawing& operator=(const LoadedDrawing&) = delete;

    // As a host does: fltInfo on the open file first (a file it refuses is
    // not loaded, so a text file is reported as not WPG rather than as
    // short), then fltLoad in load mode 1. The first failure's code;
    // FLT_ERR_NO_MEMORY when the drawing could not be set up. What was read
    // before a failure stays in the drawing.
    int32_t load(const std::string& path);
    VectorHandle* get() { return handle_.get(); }
    // True for a WPG1 file of bitmaps alone, which fltLoad refuses and the
    // tool reads itself: it cannot be rendered through fltLoad either.
    bool rasterOnly() const { return rasterOnly_; }
    const VectorHandle* get() const { return handle_.get(); }

private:
    std::unique_ptr<VectorHandle> handle_;
    bool ready_ = false;
    bool rasterOnly_ = false;
};

} // namespace wpgtool

#endif
