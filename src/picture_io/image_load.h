// What a conversion reads: a WPG picture as loadPicture reads it, or else a
// PNG, JPEG or SVG picture made into a drawing of one raster (src/import).
#ifndef WPG_PICTURE_IO_IMAGE_LOAD_H
#define WPG_PICTURE_IO_IMAGE_LOAD_H

#include <cstdint>
#include <string>

#include "import/image_import.h"
#include "picture_io/output_limits.h"
#include "picture_io/picture_load.h"

namespace wpg::io {

struct ConvertibleRead {
    PictureRead picture; // version 0 when the input was another format
    import::ImageKind imported = import::ImageKind::Unknown;
    std::string problem; // in words, when an import refused the input
    // The load was refused for pixels that an output within the output
    // byte limit could not carry (a higher limit lets it through), not for
    // the pixel budget every load has.
    bool overOutputLimit = false;
};

// loadPicture, then, for a file that is no WPG picture, the image import with
// `options`. FLT_ERR_FILE_FORMAT when the input is neither; an import's
// refusal keeps its words in `read->problem`. The load keeps no more raster
// pixels than an output of `maxOutputBytes` carries (0: the pixel budget
// alone): past them it answers FLT_ERR_PIXEL_BUDGET, with
// `read->overOutputLimit` and words that name that limit, before the pixels
// are allocated.
int32_t loadConvertible(const std::string& name, VectorHandle* drawing, const import::ImportOptions& options,
                        ConvertibleRead* read, int64_t maxOutputBytes = kDefaultOutputByteLimit);

} // namespace wpg::io

#endif
