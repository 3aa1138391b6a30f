// JPEG through libjpeg: greys and colours decoded to RGB rows, the size
// checked before the first scan line, JFIF density for the real size. A
// stream that ends early is refused rather than delivered with grey rows.
// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "import/import_internal.h"
#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg::import {

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr int kDensityDotsPerInch = 1;
constexpr int kDensityDotsPerCentimetre = 2;
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool warned;
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) are corrupt or missing data, which libjpeg papers
// over; the first one is kept and the picture refused at the end.
void onMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && !errors->warned) {
        (*info->err->format_message)(info, errors->message);
        errors->warned = true;
    }
}

struct JpegSession {
    jpeg_decompress_struct info{};
    bool created = false;
    uint8_t* row = nullptr;
    ~JpegSession() {
        if (row) imgFree(row, __LINE__, "jpeg import");
        if (created) jpeg_destroy_decompress(&info);
    }
};

int32_t decode(JpegSession& session, ErrorManager& errors, const uint8_t* bytes, size_t size, VectorHandle* drawing,
               RasterBuilder& raster, std::string* problem) {
    jpeg_decompress_struct& info = session.info;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    int32_t result = checkDeclaredSize(ImageKind::Jpeg, info.image_width, info.image_height, 0, problem);
    if (result != FLT_SUCCESS) return result;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        *problem = "the JPEG holds CMYK colours, which are not read";
        return FLT_ERR_UNSUPPORTED_BITMAP;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        *problem = "the JPEG does not decode to RGB";
        return FLT_ERR_UNSUPPORTED_BITMAP;
    }
    const int32_t width = static_cast<int32_t>(info.output_width);
    const int32_t height = static_cast<int32_t>(info.output_height);
    result = raster.begin(width, height);
    if (result != FLT_SUCCESS) {
        *problem = "no room for the JPEG's " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return result;
    }
    session.row = static_cast<uint8_t*>(imgAlloc(width, 3, __LINE__, "jpeg import"));
    if (!session.row) {
        *problem = "no memory for the JPEG's rows";
        return FLT_ERR_NO_MEMORY;
    }
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<int32_t>(info.output_scanline);
        JSAMPROW rows[1] = {session.row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        raster.putRgbRow(y, session.row);
    }
    jpeg_finish_decompress(&info);
    if (errors.warned) {
        *problem = std::string("the JPEG is damaged or cut short: ") + errors.message;
        return FLT_ERR_FILE_FORMAT;
    }

    double dpiX = 0, dpiY = 0;
    if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0) {
        if (info.density_unit == kDensityDotsPerInch) {
            dpiX = info.X_density;
            dpiY = info.Y_density;
        } else if (info.density_unit == kDensityDotsPerCentimetre) {
            dpiX = info.X_density * kCentimetresPerInch;
            dpiY = info.Y_density * kCentimetresPerInch;
        }
    }
    return raster.place(drawing, dpiX, dpiY);
}

} // namespace

int32_t importJpeg(const uint8_t* bytes, size_t size, const ImportOptions&, VectorHandle* drawing,
                   std::string* problem) {
    ErrorManager errors;
    std::memset(&errors, 0, sizeof errors);
    JpegSession session;
    session.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    RasterBuilder raster;
    // The session and the raster live above the jump and are freed by their
    // destructors whichever way the decoder ends.
    if (setjmp(errors.jump)) {
        *problem = std::string("the JPEG is damaged: ") + errors.message;
        return FLT_ERR_FILE_FORMAT;
    }
    jpeg_create_decompress(&session.info);
    session.created = true;
    // Progressive and multi-scan pictures keep their coefficients; libjpeg
    // refuses what passes this rather than growing without end.
    session.info.mem->max_memory_to_use = kMaxDecoderMemory;
    return decode(session, errors, bytes, size, drawing, raster, problem);
}

} // namespace wpg::import
