// PNG encoding of the tool's renders with libpng: opaque pictures as 24-bit
// RGB, transparent ones as RGBA, at a fast zlib level with the row filter
// that suits flat-colour clipart, and with the resolution (pHYs) the
// picture was rendered at.
#ifndef WPG_TOOL_PNG_WRITER_H
#define WPG_TOOL_PNG_WRITER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace wpgtool {

// Takes the encoded bytes in order; answers false to stop the encoding (the
// destination failed).
using PngSink = std::function<bool(const uint8_t* data, size_t length)>;

// The row filter: none (the default: flat colour compresses well without,
// and it is the fastest), sub, or libpng's adaptive choice of all five.
enum class PngFilter { None, Sub, Adaptive };

struct PngImage {
    // cairo's pixel layout: 32-bit native-endian 0xAARRGGBB words, colour
    // premultiplied by alpha; rows `stride` bytes apart.
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = false; // RGBA; otherwise alpha is ignored and RGB written
    double dpiX = 0, dpiY = 0; // written as pHYs (pixels per metre); 0 writes none
};

struct PngSettings {
    int zlibLevel = 1;
    PngFilter filter = PngFilter::None;
};

// Encodes the image into `sink`. False, with `error` in words, when libpng
// refused or the sink stopped.
bool writePng(const PngImage& image, const PngSink& sink, std::string* error, const PngSettings& settings = {});

// A PNG encoded as its rows become final, top to bottom: begin() writes the
// header (the image's size, alpha and resolution; its pixels are not
// read), addRows() encodes the next rows, finish() the end. Calls may come
// from different threads, one at a time. Each answers false, with the
// reason in error(), when libpng refused or the sink stopped; the stream is
// then finished with.
class PngStream {
public:
    PngStream(const PngImage& header, PngSink sink, const PngSettings& settings = {});
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    bool begin();
    // `count` rows of cairo pixels, `stride` bytes apart, the first at
    // `pixels`: the rows after those given so far.
    bool addRows(const uint8_t* pixels, int stride, int count);
    bool finish();
    const std::string& error() const;

private:
    struct State;
    State* state_;
};

} // namespace wpgtool

#endif
