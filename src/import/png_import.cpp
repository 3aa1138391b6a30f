// PNG through libpng: every colour type and depth expanded to 8-bit RGBA
// rows, the size checked before a row is decoded, pHYs for the real size.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "import/import_internal.h"
#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg::import {

namespace {

constexpr double kMetresPerInch = 0.0254;
// Signature, then IHDR's length and type, width, height, depth, colour
// type, compression, filter and interlace bytes.
constexpr size_t kIhdrTypeAt = 12;
constexpr size_t kIhdrEnd = kIhdrTypeAt + 17;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct MemoryReader {
    const uint8_t* bytes;
    size_t size;
    size_t offset;
};

struct ErrorState {
    std::string message;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->offset) png_error(png, "the PNG data ends early");
    std::memcpy(out, reader->bytes + reader->offset, count);
    reader->offset += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    if (state->message.empty()) state->message = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng's own allocations go through the kernel, so the allocation-failure
// hook reaches them too.
png_voidp allocate(png_structp, png_alloc_size_t size) {
    if (size > INT32_MAX) return nullptr;
    return imgAlloc(static_cast<int32_t>(size), 1, __LINE__, "png import");
}

void release(png_structp, png_voidp block) {
    if (block) imgFree(block, __LINE__, "png import");
}

// The decoder's blocks, freed however it ends (a longjmp out of libpng
// included: none of these has a destructor that would be skipped).
struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* rows = nullptr; // one RGBA row, or the whole image when interlaced
    ~PngSession() {
        if (rows) imgFree(rows, __LINE__, "png import");
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

int32_t decode(PngSession& session, MemoryReader& reader, const ImportOptions& options, VectorHandle* drawing,
               RasterBuilder& raster, std::string* problem) {
    png_structp png = session.png;
    png_infop info = session.info;
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    // An interlaced picture is decoded whole before it is flattened.
    int32_t result = checkDeclaredSize(ImageKind::Png, width, height, interlaced ? 1 : 0, problem);
    if (result != FLT_SUCCESS) return result;
    const int64_t working = interlaced ? int64_t{width} * height : 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        *problem = "the PNG's rows do not expand to RGBA";
        return FLT_ERR_UNSUPPORTED_BITMAP;
    }

    result = raster.begin(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (result != FLT_SUCCESS) {
        *problem = "no room for the PNG's " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return result;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t bufferRows = interlaced ? height : 1;
    if (interlaced && imgChargePixels(working) != FLT_SUCCESS) {
        *problem = "no room in the pixel budget for the interlaced PNG's working copy";
        return FLT_ERR_PIXEL_BUDGET;
    }
    session.rows = static_cast<uint8_t*>(
        imgAlloc(static_cast<int32_t>(bufferRows), static_cast<int32_t>(rowBytes), __LINE__, "png import"));
    if (!session.rows) {
        *problem = "no memory for the PNG's rows";
        return FLT_ERR_NO_MEMORY;
    }
    std::memset(session.rows, 0, bufferRows * rowBytes);
    if (interlaced) {
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, session.rows + y * rowBytes, nullptr);
        for (png_uint_32 y = 0; y < height; ++y)
            raster.putRgbaRow(static_cast<int32_t>(y), session.rows + y * rowBytes, options);
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, session.rows, nullptr);
            raster.putRgbaRow(static_cast<int32_t>(y), session.rows, options);
        }
    }

    double dpiX = 0, dpiY = 0;
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0) {
        dpiX = resX * kMetresPerInch;
        dpiY = resY * kMetresPerInch;
    }
    return raster.place(drawing, dpiX, dpiY);
}

} // namespace

int32_t importPng(const uint8_t* bytes, size_t size, const ImportOptions& options, VectorHandle* drawing,
                  std::string* problem) {
    // IHDR comes first in every PNG: its size is checked before libpng reads
    // the chunks that follow it.
    if (size >= kIhdrEnd && std::memcmp(bytes + kIhdrTypeAt, "IHDR", 4) == 0) {
        const int64_t width = bigEndian32(bytes + kIhdrTypeAt + 4);
        const int64_t height = bigEndian32(bytes + kIhdrTypeAt + 8);
        const bool interlaced = bytes[kIhdrTypeAt + 16] != 0;
        const int32_t declared = checkDeclaredSize(ImageKind::Png, width, height, interlaced ? 1 : 0, problem);
        if (declared != FLT_SUCCESS) return declared;
    }
    ErrorState errors;
    PngSession session;
    session.png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning, nullptr, allocate, release);
    if (!session.png) return FLT_ERR_NO_MEMORY;
    session.info = png_create_info_struct(session.png);
    if (!session.info) return FLT_ERR_NO_MEMORY;
    MemoryReader reader{bytes, size, 0};
    RasterBuilder raster;
    // Nothing below the setjmp holds a destructor of its own: the session
    // and the raster live above it.
    if (setjmp(png_jmpbuf(session.png))) {
        *problem = "the PNG is damaged: " + (errors.message.empty() ? std::string("libpng stopped") : errors.message);
        return FLT_ERR_FILE_FORMAT;
    }
    return decode(session, reader, options, drawing, raster, problem);
}

} // namespace wpg::import
