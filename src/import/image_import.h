// Pictures that are not WPG (PNG, JPEG, SVG) made into a drawing of one
// raster, so that they convert to WPG like any loaded picture. The raster
// sits at the picture's real size (its resolution, 96 per inch without one)
// in the drawing's own units (vecGetUnitsPerInch); transparency is flattened over the
// background colour. Declared sizes are checked against the kernel's pixel
// budget before anything is decoded.
#ifndef WPG_IMPORT_IMAGE_IMPORT_H
#define WPG_IMPORT_IMAGE_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "wpg/vector.h"

namespace wpg::import {

enum class ImageKind : uint8_t { Unknown, Png, Jpeg, Svg };

struct ImageKindInfo {
    ImageKind kind;
    const char* name; // as a person names the format
};

inline constexpr ImageKindInfo kImageKinds[] = {
    {ImageKind::Unknown, "unknown"},
    {ImageKind::Png, "PNG"},
    {ImageKind::Jpeg, "JPEG"},
    {ImageKind::Svg, "SVG"},
};

constexpr const char* imageKindName(ImageKind kind) { return kImageKinds[static_cast<int>(kind)].name; }
static_assert(kImageKinds[static_cast<int>(ImageKind::Svg)].kind == ImageKind::Svg,
              "kImageKinds lists the kinds in their order");

// By content: PNG and JPEG by their signatures, SVG by an <svg element near
// the start of what reads as XML text.
ImageKind sniffImage(const uint8_t* bytes, size_t size);

struct ImportOptions {
    uint8_t backgroundRed = 255;
    uint8_t backgroundGreen = 255;
    uint8_t backgroundBlue = 255;
    // SVG only: the raster's size in pixels; 0 follows from the other side
    // (both 0: the SVG's own size at 96 pixels to the inch).
    int32_t svgWidth = 0;
    int32_t svgHeight = 0;
};

// A picture that says nothing of its resolution.
constexpr double kDefaultPixelsPerInch = 96.0;
// The longest side a raster of the imaging kernel may have.
constexpr int32_t kLargestImportSide = 32767;

// Adds the picture in `bytes` to `drawing` (set up with vecInitDrawing) as
// one raster. FLT_SUCCESS, or a result code with `problem` saying in words
// what is wrong ("the PNG declares 100000 x 100000 pixels, more than the
// pixel budget of ...").
int32_t importImage(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                    std::string* problem);

} // namespace wpg::import

#endif
