// A drawing loaded from a file as every surface of ours loads one
// (wpg::io::loadPicture): fltInfo, then fltLoad in load mode 1, and a WPG1
// file of bitmaps alone read by the filter's own reader.
#ifndef WPG_TOOL_LOADED_DRAWING_H
#define WPG_TOOL_LOADED_DRAWING_H

#include <cstdint>
#include <memory>
#include <string>

#include "import/image_import.h"
#include "picture_io/image_load.h"
#include "picture_io/picture_load.h"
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

    // A file fltInfo refuses is not loaded, so a text file is reported as
    // not WPG rather than as short. The first failure's code;
    // FLT_ERR_NO_MEMORY when the drawing could not be set up. What was read
    // before a failure stays in the drawing.
    int32_t load(const std::string& path);
    // load for a listing: rasters keep their sizes, not their pixels, and
    // the drawing cannot be painted or saved.
    int32_t describe(const std::string& path);
    // load, then for a file that is no WPG picture the PNG, JPEG or SVG
    // import with `options` (wpg::io::loadConvertible): `read` gets an
    // import's refusal in words, and whether the rasters were refused for
    // what an output of `maxOutputBytes` carries (FLT_ERR_PIXEL_BUDGET),
    // which is before their pixels exist.
    int32_t loadConvertible(const std::string& path, const wpg::import::ImportOptions& options, int64_t maxOutputBytes,
                            wpg::io::ConvertibleRead* read);
    VectorHandle* get() { return handle_.get(); }
    const VectorHandle* get() const { return handle_.get(); }
    // True for a WPG1 file of bitmaps alone, which fltLoad refuses: it
    // cannot be rendered through fltLoad either.
    bool rasterOnly() const { return rasterOnly_; }
    // The header's major version, once loaded.
    int32_t version() const { return version_; }

private:
    // `reader` (loadPicture or describePicture) into the drawing.
    int32_t read(const std::string& path, int32_t (*reader)(const std::string&, VectorHandle*, wpg::io::PictureRead*));

    std::unique_ptr<VectorHandle> handle_;
    bool ready_ = false;
    bool rasterOnly_ = false;
    int32_t version_ = 0;
};

} // namespace wpgtool

#endif
