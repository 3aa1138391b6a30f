// What one output may take, whoever writes it (the tool's
// --max-output-bytes, the easy interface's wpgSetOutputByteLimit and so
// Python): its bytes, and for a conversion the raster pixels its load may
// keep, since each pixel a WPG2 file holds takes three of those bytes.
#ifndef WPG_PICTURE_IO_OUTPUT_LIMITS_H
#define WPG_PICTURE_IO_OUTPUT_LIMITS_H

#include <cstdint>
#include <string>

#include "wpg/easy.h"
#include "wpg/imaging.h"

namespace wpg::io {

// Far beyond a real picture's file, small enough to write in a moment.
constexpr int64_t kDefaultOutputByteLimit = WPG_OUTPUT_BYTE_LIMIT;
// A WPG2 raster is written 24 bits a pixel, uncompressed.
constexpr int64_t kWrittenBytesPerPixel = 3;

// "more than N bytes, the output byte limit"
std::string overOutputLimit(int64_t maxBytes);

// While it lives, every file this thread writes is held to `maxBytes`
// (0: no limit); reached() tells that limit from a full disk.
class OutputByteLimit {
public:
    explicit OutputByteLimit(int64_t maxBytes) : previous_(imgSetWriteLimit(maxBytes)) {}
    ~OutputByteLimit() { imgSetWriteLimit(previous_); }
    OutputByteLimit(const OutputByteLimit&) = delete;
    OutputByteLimit& operator=(const OutputByteLimit&) = delete;
    bool reached() const { return imgWriteLimitReached() == 1; }

private:
    int64_t previous_;
};

// While it lives, a conversion's load charges an account that holds its
// rasters to what an output of `maxBytes` can carry: a reader keeps room
// for twice a raster's pixels (decoded, and painted), so the account has
// twice the pixels the output holds, within the pixel budget.
class ConversionPixelAccount {
public:
    explicit ConversionPixelAccount(int64_t maxBytes);
    ~ConversionPixelAccount() { imgUsePixelAccount(previous_); }
    ConversionPixelAccount(const ConversionPixelAccount&) = delete;
    ConversionPixelAccount& operator=(const ConversionPixelAccount&) = delete;
    // True when the output's bytes, not the pixel budget, set the limit.
    bool limitedByOutput() const { return byOutput_; }
    int64_t limit() const { return account_.limit; }

private:
    ImgPixelAccount account_;
    ImgPixelAccount* previous_;
    bool byOutput_ = false;
};

} // namespace wpg::io

#endif
