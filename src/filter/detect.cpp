#include "filter/detect.h"

#include "filter/alloc_tag.h"
#include "filter/record_cursor.h"
#include "filter/wpg2/framing.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr int32_t kWpg1HeaderSize = 16;

// WPG1 record types as the raster-only scan sees them.
constexpr uint8_t kWpg1StartWpg = 0x0F;
constexpr uint8_t kWpg1EndWpg = 0x10;

bool isWpg1BitmapRecord(uint8_t type) { return type == 0x0B || type == 0x14; }

bool isWpg1DrawingRecord(uint8_t type) {
    switch (type) {
    case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0C:
    case 0x11: case 0x13: case 0x15: case 0x16: case 0x17: case 0x18: case 0x1A:
    case 0x1B:
    // WordPerfect's extended border figure carries real geometry.
    case 0x1F:
        return true;
    default:
        return false;
    }
}

bool readByte(ImgFile file, uint8_t* out) { return imgReadFile(file, out, 1) == 1; }

bool readWord(ImgFile file, uint16_t* out) {
    uint8_t bytes[2];
    if (imgReadFile(file, bytes, 2) != 2) return false;
    *out = loadU16(bytes);
    return true;
}

bool matchesWpg1Header(const uint8_t* h) {
    for (int i = 0; i < 4; ++i) {
        if (h[i] != kWpgSignature[i]) return false;
    }
    return h[4] == 0x10 && h[8] == 0x01 && h[9] == 0x16 && h[10] == 0x01 && h[11] == 0x00;
}

} // namespace

int32_t isWpg1File(ImgFile file) {
    auto* header = static_cast<uint8_t*>(FLT_ALLOC(kWpg1HeaderSize, 1));
    if (!header) return FLT_ERR_NO_MEMORY;
    int32_t result = FLT_ERR_FILE_READ;
    if (imgSeekFile(file, 0, IMG_SEEK_SET) == 0 &&
        imgReadFile(file, header, kWpg1HeaderSize) == kWpg1HeaderSize) {
        result = matchesWpg1Header(header) ? 1 : FLT_ERR_FILE_FORMAT;
    }
    FLT_FREE(header);
    return result;
}

int32_t readWpg1Length(ImgFile file) {
    uint8_t first = 0;
    if (!readByte(file, &first)) return FLT_ERR_FILE_READ;
    if (first != 0xFF) return first;
    uint16_t word = 0;
    if (!readWord(file, &word)) return FLT_ERR_FILE_READ;
    if (!(word & 0x8000)) return word;
    uint16_t low = 0;
    if (!readWord(file, &low)) return FLT_ERR_FILE_READ;
    // At most 0x7FFF * 65536 + 0xFFFF, which fits a signed 32-bit value.
    return static_cast<int32_t>((static_cast<uint32_t>(word & 0x7FFF) << 16) | low);
}

bool wholeWpg1StartFollows(ImgFile file) {
    const int32_t here = imgSeekFile(file, 0, IMG_SEEK_CUR);
    if (here < 0) return false;
    const int32_t length = readWpg1Length(file);
    const int32_t data = imgSeekFile(file, 0, IMG_SEEK_CUR);
    const int32_t end = imgSeekFile(file, 0, IMG_SEEK_END);
    imgSeekFile(file, here, IMG_SEEK_SET);
    return length == kWpg1StartWpgLength && data >= 0 && end >= 0 && end - data >= kWpg1StartWpgLength;
}

bool isWpg1RasterOnly(ImgFile file) {
    bool sawBitmap = false;
    bool sawDrawing = false;
    if (imgSeekFile(file, kWpg1HeaderSize, IMG_SEEK_SET) != kWpg1HeaderSize) return false;
    uint8_t type = 0;
    if (!readByte(file, &type)) return false;
    for (;;) {
        if (isWpg1BitmapRecord(type)) sawBitmap = true;
        if (isWpg1DrawingRecord(type)) sawDrawing = true;
        const int32_t length = readWpg1Length(file);
        if (length < 0) break;
        // A seek past the end is allowed; the next read then ends the scan.
        // A position the kernel cannot reach (beyond 2^31) ends it too.
        if (imgSeekFile(file, length, IMG_SEEK_CUR) < 0) break;
        uint8_t next = 0;
        if (!readByte(file, &next)) break;
        // The reader stops at End WPG unless another picture follows, so
        // bytes after it that do not start one cannot change the answer.
        if (type == kWpg1EndWpg && (next != kWpg1StartWpg || !wholeWpg1StartFollows(file))) break;
        type = next;
    }
    return sawBitmap && !sawDrawing;
}

} // namespace wpg
