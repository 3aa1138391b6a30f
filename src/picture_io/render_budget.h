// One pixel account per rendered picture, on every surface (the tool, the
// easy interface, the image-viewer loader): the filter's load, the rasters it
// decodes, the painting and the output image all count against the one
// budget the kernel gives a load (imgGetPixelBudget), whatever the paper.
#ifndef WPG_PICTURE_IO_RENDER_BUDGET_H
#define WPG_PICTURE_IO_RENDER_BUDGET_H

#include <cstdint>

#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg::io {

class RenderPixelAccount {
public:
    RenderPixelAccount() : account_{imgGetPixelBudget(), 0}, previous_(imgUsePixelAccount(&account_)) {}
    ~RenderPixelAccount() { imgUsePixelAccount(previous_); }
    RenderPixelAccount(const RenderPixelAccount&) = delete;
    RenderPixelAccount& operator=(const RenderPixelAccount&) = delete;

    // Holds room for the output while the picture loads, so that its
    // rasters cannot take it; false when even that does not fit.
    bool reserve(int64_t pixels) {
        if (imgChargePixels(pixels) != FLT_SUCCESS) return false;
        reserved_ = pixels;
        return true;
    }
    // Trades the room held for the output's real size.
    bool settle(int64_t pixels) {
        account_.used -= reserved_;
        reserved_ = 0;
        return imgChargePixels(pixels) == FLT_SUCCESS;
    }
    int64_t limit() const { return account_.limit; }

private:
    ImgPixelAccount account_;
    ImgPixelAccount* previous_;
    int64_t reserved_ = 0;
};

} // namespace wpg::io

#endif
