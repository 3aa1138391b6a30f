// fltSave: writes a drawing as a WPG2 file.
//
// The file is written under a temporary name beside the target and put in
// its place only once every byte, the length patch included, is written and
// flushed: a failed save never leaves a half-written file, and never costs
// the caller the file that was there before.
#include <cstring>
#include <new>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"
#include "wpg/filter.h"

namespace wpg {

namespace {

constexpr int32_t kLengthField = 20;

void writeWpg2Header(RecordWriter& w) {
    putBytes(w, kWpgSignature, 4);
    putU32(w, kWpg2HeaderSize); // first record
    const uint8_t product[4] = {1, 0x16, 2, 0};
    putBytes(w, product, 4);
    putU32(w, 0);
    putU32(w, 3);
    putU32(w, 0); // file length, patched at the end
    putU16(w, 0);
}

void writeStartWpg(RecordWriter& w, const VectorHandle* drawing) {
    // Extension: the settings records that follow (Brush Pattern, Form
    // Settings); readers take them as the picture's defaults.
    putRecordHeader(w, 0x04, kWpg2StartWpg, 2, 23);
    putU16(w, 100);
    putU16(w, 100);
    putU8(w, 0); // 16-bit coordinates
    const uint16_t box[4] = {
        static_cast<uint16_t>(lowBits16(drawing->extentA.x) + 1),
        static_cast<uint16_t>(lowBits16(drawing->extentA.y) + 1),
        static_cast<uint16_t>(lowBits16(drawing->extentB.x) + 1),
        static_cast<uint16_t>(lowBits16(drawing->extentB.y) + 1),
    };
    for (int pass = 0; pass < 2; ++pass) // viewport, then image box
        for (uint16_t v : box) putU16(w, v);
    putU16(w, 0);
}

void writeBrushPattern(RecordWriter& w) {
    putRecordHeader(w, 0x03, kWpg2BrushPattern, 0, 2);
    putU16(w, 0);
}

void writeFormSettings(RecordWriter& w) {
    putRecordHeader(w, 0x03, kWpg2FormSettings, 0, 17);
    putU16(w, 8500);
    putU16(w, 11000);
    putZeros(w, 13);
}

void writeEndWpg(RecordWriter& w) { putRecordHeader(w, 0x04, kWpg2EndWpg, 0, 0); }

// Writes the whole file to the open temporary; 1 or the first failure.
int32_t writeFile(ImgFile file, VectorHandle* drawing, RecordWriter& w) {
    initRecordWriter(w, file);
    writeWpg2Header(w);
    writeStartWpg(w, drawing);
    writeBrushPattern(w);
    writeFormSettings(w);
    if (!recordsOk(w)) return w.result;
    const int32_t objects = writeObjects(drawing, &w);
    if (objects != FLT_SUCCESS) return objects;
    if (!recordsOk(w)) return w.result;
    writeEndWpg(w);
    flushRecords(w);
    if (!recordsOk(w)) return w.result;

    if (w.written > INT32_MAX) return FLT_ERR_FILE_FORMAT;
    const int32_t end = imgSeekFile(file, 0, IMG_SEEK_END);
    if (end != w.written) return FLT_ERR_FILE_WRITE;
    if (imgSeekFile(file, kLengthField, IMG_SEEK_SET) != kLengthField) return FLT_ERR_FILE_WRITE;
    const uint32_t length = static_cast<uint32_t>(end);
    const uint8_t field[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    if (imgWriteFile(file, field, 4) != 4) return FLT_ERR_FILE_WRITE;
    const int32_t flushed = imgFlushFile(file);
    return flushed == FLT_SUCCESS ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
}

int32_t saveDrawing(const char* target, VectorHandle* drawing) {
    if (!target || !*target) return FLT_ERR_FILE_CREATE;
    // The kernel refuses what is not a regular file we may replace, and
    // keeps the old file until the new one is complete.
    const ImgFile file = imgBeginReplace(target, nullptr);
    if (file == -1) return FLT_ERR_FILE_CREATE;
    auto* writer = static_cast<RecordWriter*>(FLT_ALLOC(1, static_cast<int32_t>(sizeof(RecordWriter))));
    if (!writer) {
        imgAbandonReplace(file);
        return FLT_ERR_NO_MEMORY;
    }
    int32_t result = FLT_ERR_FILE_WRITE;
    try {
        result = writeFile(file, drawing, *writer);
    } catch (const std::bad_alloc&) {
        result = FLT_ERR_NO_MEMORY;
    } catch (...) {
        result = FLT_ERR_FILE_WRITE;
    }
    if (result == FLT_SUCCESS) result = imgCommitReplace(file, nullptr);
    else imgAbandonReplace(file);
    FLT_FREE(writer);
    return result;
}

} // namespace

} // namespace wpg

extern "C" int32_t fltSave(FilterSaveData* save) {
    try {
        if (!save) return FLT_ERR_INVALID_PARAMETER;
        if (save->format != FLT_SAVE_FORMAT_WPG2) return FLT_ERR_FILE_FORMAT;
        if (!save->drawing) return FLT_ERR_INVALID_PARAMETER;
        return wpg::saveDrawing(save->fileName, save->drawing);
    } catch (const std::bad_alloc&) {
        return FLT_ERR_NO_MEMORY;
    } catch (...) {
        return FLT_ERR_INVALID_PARAMETER;
    }
}
