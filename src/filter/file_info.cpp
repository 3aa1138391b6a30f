// fltInfo: tells the host whether a file is a WPG picture this filter reads.
#include <new>

#include "filter/alloc_tag.h"
#include "filter/entry_guard.h"
#include "filter/wpg1/detect.h"
#include "filter/wpg2_format/framing.h"
#include "wpg/filter.h"

namespace wpg {

namespace {

// WordPerfect writes some WPG2 files with the 16-byte header of WPG1 (first
// record at byte 16); the version bytes, not the header length, tell them
// apart from WPG1.
constexpr uint8_t kWpg2LongHeader = 0x1A;
constexpr uint8_t kWpg2ShortHeader = 0x10;

bool hasSignature(const uint8_t* h) {
    for (int i = 0; i < 4; ++i) {
        if (h[i] != kWpgSignature[i]) return false;
    }
    return true;
}

bool hasWpg2Version(const uint8_t* h) { return hasWpgVersion(h, kWpg2MajorVersion); }

void fillFileInfo(const FilterInfoData* info) {
    FileInfo* out = info->fileInfo;
    out->format = FLT_FORMAT_WPG;
    out->width = info->width;
    out->height = info->height;
    out->bitsPerPixel = 24;
    out->hostField444 = 1;
    out->hostField448 = 1;
}

// FLT_SUCCESS for a WPG2 header; FLT_ERR_FILE_FORMAT for one that claims
// to be WPG2 and is not (never tested as WPG1); FLT_ERR_FILE_READ or
// FLT_ERR_NO_MEMORY; 0 when the WPG1 test decides.
int32_t classifyHeader(ImgFile file) {
    auto* header = static_cast<uint8_t*>(FLT_ALLOC(kWpg2HeaderSize, 1));
    if (!header) return FLT_ERR_NO_MEMORY;
    int32_t result = 0;
    if (imgSeekFile(file, 0, IMG_SEEK_SET) != 0 || imgReadFile(file, header, kWpg2HeaderSize) != kWpg2HeaderSize) {
        result = FLT_ERR_FILE_READ;
    } else if (hasSignature(header) &&
               (header[4] == kWpg2LongHeader || (header[4] == kWpg2ShortHeader && hasWpg2Version(header)))) {
        const bool reserved = header[12] == 0 && header[13] == 0 && header[14] == 0;
        result = hasWpg2Version(header) && reserved ? FLT_SUCCESS : FLT_ERR_FILE_FORMAT;
    }
    FLT_FREE(header);
    return result;
}

int32_t runInfo(FilterInfoData* info) {
    if (!info || !info->fileInfo) return FLT_ERR_INVALID_PARAMETER;
    const int32_t header = classifyHeader(info->file);
    if (header != 0) {
        if (header == FLT_SUCCESS) fillFileInfo(info);
        return header;
    }
    // Whatever keeps the WPG1 test from answering yes, running out of memory
    // included, means the file is not one this filter reads.
    if (isWpg1File(info->file) != 1) return FLT_ERR_FILE_FORMAT;
    if (isWpg1RasterOnly(info->file)) return FLT_ERR_FILE_FORMAT;
    fillFileInfo(info);
    return FLT_SUCCESS;
}

} // namespace

} // namespace wpg

extern "C" FLT_EXPORT int32_t fltInfo(FilterInfoData* info) {
    return wpg::guardedCall([&] { return wpg::runInfo(info); });
}
