// The pieces the format decoders share.
#ifndef WPG_IMPORT_IMPORT_INTERNAL_H
#define WPG_IMPORT_IMPORT_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "import/image_import.h"
#include "wpg/records.h"
#include "wpg/vector.h"

namespace wpg::import {

// FLT_SUCCESS when a width x height picture, plus `workingCopies` buffers
// of its size the decoder holds besides the raster, fits the sides a raster
// may have and the pixels this thread's account has left; otherwise the
// refusal, in words.
int32_t checkDeclaredSize(ImageKind kind, int64_t width, int64_t height, int32_t workingCopies, std::string* problem);

// The one raster an import makes: a 24-bit bitmap, top row first, freed
// unless the drawing took it.
class RasterBuilder {
public:
    RasterBuilder() = default;
    ~RasterBuilder();
    RasterBuilder(const RasterBuilder&) = delete;
    RasterBuilder& operator=(const RasterBuilder&) = delete;

    int32_t begin(int32_t width, int32_t height);
    // Red, green, blue, alpha (not premultiplied), flattened over the
    // options' background.
    void putRgbaRow(int32_t row, const uint8_t* rgba, const ImportOptions& options);
    void putRgbRow(int32_t row, const uint8_t* rgb);
    // Hands the bitmap to the drawing, its corner box the picture's size at
    // the given resolution (the default where it is not positive).
    int32_t place(VectorHandle* drawing, double pixelsPerInchX, double pixelsPerInchY);

private:
    VecRaster raster_{};
    bool created_ = false;
};

// FLT_SUCCESS when the SVG's references neither loop nor ask librsvg to
// draw more elements than a picture needs; otherwise the refusal in words.
int32_t checkSvgReferences(const uint8_t* bytes, size_t size, std::string* problem);

int32_t importPng(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                  std::string* problem);
int32_t importJpeg(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                   std::string* problem);
int32_t importSvg(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                  std::string* problem);

} // namespace wpg::import

#endif
