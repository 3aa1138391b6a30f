// PNG encoding of the tool's renders: opaque pictures as 24-bit RGB,
// transparent ones as RGBA, at the fastest deflate level with the row
// filter that suits flat-colour clipart, and with the resolution (pHYs)
// the picture was rendered at. libpng writes the chunks; libdeflate
// compresses the image data of all but the largest pictures.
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

// PNG image data (filtered rows) of at most this many bytes is gathered and
// compressed whole by libdeflate, the fastest for its file sizes; a larger
// picture streams through libpng's zlib a row at a time.
constexpr size_t kPngWholeImageBytes = size_t{64} << 20;

struct PngSettings {
    int level = 1; // of whichever deflate compresses (1: the fastest)
    PngFilter filter = PngFilter::None; // Adaptive always streams through libpng
    size_t wholeImageBytes = kPngWholeImageBytes;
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

    // The memory the rows will be given from, `stride` bytes a row, which
    // the stream may then overwrite with its image data as the rows are
    // given (a painted surface that is thrown away once encoded). An opaque
    // picture's image data fits in its own rows (3 x width + 1 bytes of 4 x
    // width), so it needs no block of its own and touches no fresh pages.
    // Before begin(); rows given from anywhere else are then refused.
    void gatherInRows(uint8_t* pixels, int stride);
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
