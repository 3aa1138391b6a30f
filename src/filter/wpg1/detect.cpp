#include "filter/wpg1/detect.h"

#include "filter/alloc_tag.h"
#include "filter/record_cursor.h"
#include "filter/wpg1/wpg1_records.h"
#include "filter/wpg2_format/framing.h"
#include "wpg/result.h"

namespace wpg {

namespace {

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
    // The first record starts right after the header.
    return h[4] == kWpg1HeaderSize && hasWpgVersion(h, kWpg1MajorVersion);
}

} // namespace

int32_t isWpg1File(ImgFile file) {
    auto* header = static_cast<uint8_t*>(FLT_ALLOC(kWpg1HeaderSize, 1));
    if (!header) return FLT_ERR_NO_MEMORY;
    int32_t result = FLT_ERR_FILE_READ;
    if (imgSeekFile(file, 0, IMG_SEEK_SET) == 0 && imgReadFile(file, header, kWpg1HeaderSize) == kWpg1HeaderSize) {
        result = matchesWpg1Header(header) ? 1 : FLT_ERR_FILE_FORMAT;
    }
    FLT_FREE(header);
    return result;
}

int32_t readWpg1Length(ImgFile file) {
    uint8_t first = 0;
    if (!readByte(file, &first)) return FLT_ERR_FILE_READ;
    if (first != kWpg1LengthEscape) return first;
    uint16_t word = 0;
    if (!readWord(file, &word)) return FLT_ERR_FILE_READ;
    if (!(word & kWpg1LongLengthFlag)) return word;
    uint16_t low = 0;
    if (!readWord(file, &low)) return FLT_ERR_FILE_READ;
    // At most 0x7FFF * 65536 + 0xFFFF, which fits a signed 32-bit value.
    return static_cast<int32_t>((static_cast<uint32_t>(word ^ kWpg1LongLengthFlag) << 16) | low);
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
        const Wpg1Reader reader = wpg1RecordKind(type).reader;
        if (reader == Wpg1Reader::Bitmap1 || reader == Wpg1Reader::Bitmap2) sawBitmap = true;
        if (wpg1RecordKind(type).drawing) sawDrawing = true;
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
