#include "png_writer.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace wpgtool {

namespace {

struct Encoding {
    const PngSink* sink = nullptr;
    std::string message;
};

void onError(png_structp png, png_const_charp message) {
    auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    if (encoding->message.empty()) encoding->message = message;
    // libpng requires that an error handler does not return, so control jumps back to writePng,
    // which frees the structures.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    if (!(*encoding->sink)(data, length)) {
        // Set before png_error, because onError keeps a message that is already there; the caller
        // then reads this text and not "write failed".
        encoding->message = "the output could not take the bytes";
        png_error(png, "write failed");
    }
}

void onFlush(png_structp) {}

// One row of cairo pixels as RGB or straight (not premultiplied) RGBA.
void convertRow(const uint8_t* in, int width, bool alpha, uint8_t* out) {
    const auto* words = reinterpret_cast<const uint32_t*>(in);
    if (!alpha) {
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // A pixel's bytes in memory are B G R A, so the byte-swapped
            // word shifted down is R G B in its low three bytes: four pixels
            // make three words, R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3.
            for (; x + 4 <= width; x += 4, out += 12) {
                const uint32_t q0 = __builtin_bswap32(words[x]) >> 8, q1 = __builtin_bswap32(words[x + 1]) >> 8,
                               q2 = __builtin_bswap32(words[x + 2]) >> 8, q3 = __builtin_bswap32(words[x + 3]) >> 8;
                const uint32_t w0 = q0 | (q1 << 24), w1 = (q1 >> 8) | (q2 << 16), w2 = (q2 >> 16) | (q3 << 8);
                std::memcpy(out, &w0, 4);
                std::memcpy(out + 4, &w1, 4);
                std::memcpy(out + 8, &w2, 4);
            }
        }
        for (; x < width; ++x, out += 3) {
            const uint32_t p = words[x];
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const uint32_t p = words[x];
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const uint32_t a = p >> 24;
        if (a != 0 && a != 255) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
        }
        *out++ = static_cast<uint8_t>(r);
        *out++ = static_cast<uint8_t>(g);
        *out++ = static_cast<uint8_t>(b);
        *out++ = static_cast<uint8_t>(a);
    }
}

// One row of cairo pixels as PNG image data at `out`: its filter byte and
// its RGB or RGBA bytes, none filtered, or each byte less the one a pixel
// to its left (Sub, through `row`).
void filteredRow(const uint8_t* in, int width, bool alpha, PngFilter filter, uint8_t* row, uint8_t* out) {
    *out++ = filter == PngFilter::Sub ? 1 : 0;
    if (filter != PngFilter::Sub) {
        convertRow(in, width, alpha, out);
        return;
    }
    convertRow(in, width, alpha, row);
    const size_t pixelBytes = alpha ? 4 : 3, rowBytes = pixelBytes * static_cast<size_t>(width);
    for (size_t i = 0; i < rowBytes; ++i)
        out[i] = static_cast<uint8_t>(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));
}

int filterFlags(PngFilter filter) {
    switch (filter) {
    case PngFilter::None: return PNG_FILTER_NONE;
    case PngFilter::Sub: return PNG_FILTER_SUB;
    case PngFilter::Adaptive: return PNG_ALL_FILTERS;
    }
    return PNG_FILTER_NONE;
}

} // namespace

// The compressed data goes out in IDAT chunks of at most this many bytes.
constexpr size_t kIdatBytes = size_t{1} << 20;

// libdeflate at level 1 is half again as fast as zlib's fastest level on
// rendered clipart and writes files 3% smaller (bench_band_paint,
// BM_PngDeflaters), but it compresses only whole buffers: the rows are
// gathered as they come and compressed once the last is in.
struct PngStream::State {
    PngImage header;
    PngSink sink;
    PngSettings settings;
    Encoding encoding;
    std::vector<uint8_t> row;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int rowsWritten = 0;
    bool failed = false;
    bool whole = false; // rows gathered in `image`, compressed at the end
    std::unique_ptr<uint8_t[]> image; // the PNG image data, uninitialised past the rows so far
    size_t imageBytes = 0;
    uint8_t* rowsGiven = nullptr; // gatherInRows' pixels and stride
    int rowsGivenStride = 0;
    uint8_t* gathered = nullptr; // where the image data is gathered: `image` or the rows given
    std::vector<uint8_t> staged; // one row's image data on its way over its own pixels
    std::unique_ptr<uint8_t[]> compressed;

    void release() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        png = nullptr;
        info = nullptr;
    }
    bool stop(const char* why) {
        if (encoding.message.empty()) encoding.message = why;
        failed = true;
        release();
        return false;
    }
};

PngStream::PngStream(const PngImage& header, PngSink sink, const PngSettings& settings) : state_(new State) {
    state_->header = header;
    state_->sink = std::move(sink);
    state_->settings = settings;
    state_->encoding.sink = &state_->sink;
}

PngStream::~PngStream() {
    state_->release();
    delete state_;
}

const std::string& PngStream::error() const { return state_->encoding.message; }

void PngStream::gatherInRows(uint8_t* pixels, int stride) {
    state_->rowsGiven = pixels;
    state_->rowsGivenStride = stride;
}

bool PngStream::begin() {
    State& s = *state_;
    const PngImage& image = s.header;
    if (s.failed || s.png != nullptr) return s.stop("the PNG stream was begun twice");
    if (image.width <= 0 || image.height <= 0) return s.stop("no picture to encode");
    const size_t rowBytes = static_cast<size_t>(image.width) * (image.alpha ? 4 : 3);
    const size_t imageBytes = (rowBytes + 1) * static_cast<size_t>(image.height);
    s.whole = s.settings.filter != PngFilter::Adaptive &&
        imageBytes / static_cast<size_t>(image.height) == rowBytes + 1 && imageBytes <= s.settings.wholeImageBytes;
    const bool inRows = s.whole && s.rowsGiven != nullptr && s.rowsGivenStride > 0 &&
        rowBytes + 1 <= static_cast<size_t>(s.rowsGivenStride);
    try {
        s.row.resize(rowBytes);
        if (inRows) s.staged.resize(rowBytes + 1);
        if (s.whole && !inRows) s.image.reset(new uint8_t[imageBytes]);
        s.gathered = inRows ? s.rowsGiven : s.image.get();
        s.imageBytes = imageBytes;
    } catch (...) {
        return s.stop("no memory for the PNG encoder");
    }
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.encoding, onError, onWarning);
    if (s.png == nullptr) return s.stop("no memory for the PNG encoder");
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return s.stop("no memory for the PNG encoder");
    if (setjmp(png_jmpbuf(s.png))) return s.stop("the PNG encoder failed");
    png_set_write_fn(s.png, &s.encoding, onWrite, onFlush);
    png_set_compression_level(s.png, s.settings.level);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, filterFlags(s.settings.filter));
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.dpiX > 0 && image.dpiY > 0 && std::isfinite(image.dpiX) && std::isfinite(image.dpiY)) {
        const double x = std::round(image.dpiX / 0.0254), y = std::round(image.dpiY / 0.0254);
        if (x >= 1 && y >= 1 && x <= 0x7FFFFFFF && y <= 0x7FFFFFFF)
            png_set_pHYs(s.png, s.info, static_cast<png_uint_32>(x), static_cast<png_uint_32>(y), PNG_RESOLUTION_METER);
    }
    png_write_info(s.png, s.info);
    return true;
}

bool PngStream::addRows(const uint8_t* pixels, int stride, int count) {
    State& s = *state_;
    if (s.failed || s.png == nullptr) return s.stop("the PNG stream is not begun");
    if (pixels == nullptr || count < 0 || stride < s.header.width * 4 || count > s.header.height - s.rowsWritten)
        return s.stop("rows the PNG does not have");
    if (s.whole) {
        const size_t rowBytes = s.row.size() + 1;
        const bool inRows = s.gathered == s.rowsGiven;
        if (inRows &&
            (stride != s.rowsGivenStride || pixels != s.rowsGiven + static_cast<ptrdiff_t>(s.rowsWritten) * stride))
            return s.stop("rows from other memory than the stream gathers in");
        for (int y = 0; y < count; ++y) {
            const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * stride;
            uint8_t* out = s.gathered + rowBytes * static_cast<size_t>(s.rowsWritten + y);
            // A row's image data lies over the rows before it and its own
            // first pixels, so it is made whole before it is put in place.
            if (inRows) {
                filteredRow(in, s.header.width, s.header.alpha, s.settings.filter, s.row.data(), s.staged.data());
                std::memcpy(out, s.staged.data(), rowBytes);
            } else {
                filteredRow(in, s.header.width, s.header.alpha, s.settings.filter, s.row.data(), out);
            }
        }
        s.rowsWritten += count;
        return true;
    }
    if (setjmp(png_jmpbuf(s.png))) return s.stop("the PNG encoder failed");
    for (int y = 0; y < count; ++y) {
        convertRow(pixels + static_cast<ptrdiff_t>(y) * stride, s.header.width, s.header.alpha, s.row.data());
        png_write_row(s.png, s.row.data());
    }
    s.rowsWritten += count;
    return true;
}

namespace {

// The gathered image data compressed as one zlib stream into `compressed`,
// written as IDAT chunks and the IEND chunk through libpng, which frames
// and checksums them. False when there was no memory for it. libpng may
// long-jump out of the writing: `compressed` is the stream's to free, and
// the compressor is freed before.
bool writeWholeImage(png_structp png, int level, const uint8_t* image, size_t imageBytes,
                     std::unique_ptr<uint8_t[]>& compressed) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (compressor == nullptr) return false;
    size_t length = 0;
    try {
        const size_t bound = libdeflate_zlib_compress_bound(compressor, imageBytes);
        compressed.reset(new uint8_t[bound]);
        length = libdeflate_zlib_compress(compressor, image, imageBytes, compressed.get(), bound);
    } catch (...) {
        length = 0;
    }
    libdeflate_free_compressor(compressor);
    if (length == 0) return false;
    static constexpr png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    for (size_t at = 0; at < length; at += kIdatBytes)
        png_write_chunk(png, kIdat, compressed.get() + at, std::min(kIdatBytes, length - at));
    png_write_chunk(png, kIend, nullptr, 0);
    return true;
}

} // namespace

bool PngStream::finish() {
    State& s = *state_;
    if (s.failed || s.png == nullptr) return s.stop("the PNG stream is not begun");
    if (s.rowsWritten != s.header.height) return s.stop("the PNG's rows are not all given");
    if (setjmp(png_jmpbuf(s.png))) return s.stop("the PNG encoder failed");
    if (s.whole) {
        if (!writeWholeImage(s.png, s.settings.level, s.gathered, s.imageBytes, s.compressed))
            return s.stop("no memory for the PNG encoder");
    } else {
        png_write_end(s.png, s.info);
    }
    s.release();
    return true;
}

bool writePng(const PngImage& image, const PngSink& sink, std::string* error, const PngSettings& settings) {
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.stride < image.width * 4) {
        *error = "no picture to encode";
        return false;
    }
    PngStream stream(image, sink, settings);
    if (stream.begin() && stream.addRows(image.pixels, image.stride, image.height) && stream.finish()) return true;
    *error = stream.error();
    return false;
}

} // namespace wpgtool
