// fltSave: writes a drawing as a WPG2 file.
//
// The file is written under a temporary name beside the target and put in
// its place only once every byte, the length patch included, is written and
// flushed: a failed save never leaves a half-written file, and never costs
// the caller the file that was there before.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"
#include "wpg/filter.h"

namespace wpg {

namespace {

constexpr int32_t kLengthField = 20;
constexpr int32_t kTempAttempts = 32;

std::atomic<uint64_t> g_tempCounter{0};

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

// An extent corner value as Start WPG stores it: truncated, plus one.
double startWpgValue(double v) { return std::isfinite(v) ? std::trunc(v) + 1.0 : 0.0; }

// Whether the extent's four values fit 16-bit fields.
bool extentFits16(const VectorHandle* drawing) {
    const double values[4] = {drawing->extentA.x, drawing->extentA.y, drawing->extentB.x, drawing->extentB.y};
    for (double v : values) {
        if (!std::isfinite(v)) continue; // written as 1 either way
        const double written = startWpgValue(v);
        if (written < -32768.0 || written > 32767.0) return false;
    }
    return true;
}

void writeStartWpg(RecordWriter& w, const VectorHandle* drawing) {
    // Extension: the settings records that follow (Brush Pattern, Form
    // Settings); readers take them as the picture's defaults.
    const bool wide = w.coordBytes == 4;
    putRecordHeader(w, 0x04, kWpg2StartWpg, 2, wide ? 39 : 23);
    putU16(w, 100);
    putU16(w, 100);
    putU8(w, wide ? 1 : 0); // 32-bit or 16-bit coordinates
    const double extent[4] = {drawing->extentA.x, drawing->extentA.y, drawing->extentB.x, drawing->extentB.y};
    for (int pass = 0; pass < 2; ++pass) { // viewport, then image box
        for (double v : extent) {
            if (wide) putCoord(w, startWpgValue(v));
            else putU16(w, static_cast<uint16_t>(lowBits16(v) + 1));
        }
    }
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

// A name beside `target` that no file has: "<target>.<hex>.tmp", created
// with an exclusive open. Answers the handle or -1.
ImgFile createTemporary(const char* target, char* name, size_t capacity) {
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t seed = now ^ (reinterpret_cast<uintptr_t>(name) << 16);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        uint64_t v = seed + 0x9E3779B97F4A7C15ull * (g_tempCounter.fetch_add(1) + 1);
        v ^= v >> 31;
        v *= 0xBF58476D1CE4E5B9ull;
        v ^= v >> 29;
        std::snprintf(name, capacity, "%s.%012llx.tmp", target,
                      static_cast<unsigned long long>(v & 0xFFFFFFFFFFFFull));
        const ImgFile file = imgOpenFile(name, IMG_O_BINARY | IMG_O_TRUNC | IMG_O_CREAT | IMG_O_EXCL | IMG_O_RDWR,
                                         IMG_S_IWRITE);
        if (file != -1) return file;
    }
    return -1;
}

// An existing target must be one the caller may write: replacing a
// read-only file (or a directory) by renaming over it would bypass that.
bool targetReplaceable(const char* target) {
    const ImgFile readable = imgOpenFile(target, IMG_O_BINARY | IMG_O_RDONLY, 0);
    if (readable == -1) return true; // no such file (or not ours to read): the create decides
    imgCloseFile(readable);
    const ImgFile writable = imgOpenFile(target, IMG_O_BINARY | IMG_O_RDWR, 0);
    if (writable == -1) return false;
    imgCloseFile(writable);
    return true;
}

// Writes the whole file to the open temporary; 1 or the first failure.
int32_t writeFile(ImgFile file, VectorHandle* drawing, RecordWriter& w, int32_t coordBytes) {
    initRecordWriter(w, file);
    w.coordBytes = coordBytes;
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
    if (!targetReplaceable(target)) return FLT_ERR_FILE_CREATE;

    const size_t targetLength = std::strlen(target);
    const size_t capacity = targetLength + 32;
    if (capacity > INT32_MAX) return FLT_ERR_FILE_CREATE;
    auto* temporary = static_cast<char*>(FLT_ALLOC(static_cast<int32_t>(capacity), 1));
    if (!temporary) return FLT_ERR_NO_MEMORY;
    auto* writer = static_cast<RecordWriter*>(FLT_ALLOC(1, static_cast<int32_t>(sizeof(RecordWriter))));
    if (!writer) {
        FLT_FREE(temporary);
        return FLT_ERR_NO_MEMORY;
    }

    // 16-bit coordinates while everything fits them; the first value that
    // does not starts the file again with 32-bit ones.
    int32_t result = FLT_ERR_FILE_CREATE;
    for (int32_t coordBytes = extentFits16(drawing) ? 2 : 4; coordBytes <= 4; coordBytes += 2) {
        const ImgFile file = createTemporary(target, temporary, capacity);
        if (file == -1) {
            result = FLT_ERR_FILE_CREATE;
            break;
        }
        try {
            result = writeFile(file, drawing, *writer, coordBytes);
        } catch (const std::bad_alloc&) {
            result = FLT_ERR_NO_MEMORY;
        } catch (...) {
            result = FLT_ERR_FILE_WRITE;
        }
        const int32_t closed = imgCloseFile(file);
        if (result == FLT_SUCCESS && closed != FLT_SUCCESS) result = FLT_ERR_FILE_WRITE;
        if (result == FLT_SUCCESS) result = imgRenameFile(temporary, target);
        if (result != FLT_SUCCESS) imgRemoveFile(temporary);
        if (result != kNeedsWideCoordinates) break;
    }
    FLT_FREE(writer);
    FLT_FREE(temporary);
    return result;
}

} // namespace

} // namespace wpg

extern "C" int32_t fltSave(FilterSaveData* save) {
    wpg::clearSaveFailure();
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

extern "C" const char* fltLastSaveFailure(void) { return wpg::saveFailureText(); }
