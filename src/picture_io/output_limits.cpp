/*
 * Turns an output byte limit into words and into the pixel account in use while a conversion
 * loads.
 */
#include "picture_io/output_limits.h"

namespace wpg::io {

std::string overOutputLimit(int64_t maxBytes) {
    return "more than " + std::to_string(maxBytes) + " bytes, the output byte limit";
}

ConversionPixelAccount::ConversionPixelAccount(int64_t maxBytes) : account_{imgGetPixelBudget(), 0} {
    if (maxBytes > 0) {
        // 300 bytes carry 100 pixels, which makes 200 here; a tie with the budget leaves byOutput_
        // false.
        const int64_t carried = 2 * (maxBytes / kWrittenBytesPerPixel);
        if (carried < account_.limit) {
            account_.limit = carried;
            byOutput_ = true;
        }
    }
    previous_ = imgUsePixelAccount(&account_);
}

} // namespace wpg::io
