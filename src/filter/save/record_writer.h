// A small buffered emitter of WPG2 records over imgWriteFile.
//
// The writers put fields a few bytes at a time; gathering them here keeps
// the number of kernel calls per object low. The emitter keeps the first
// failure it meets (a short write, a value the format cannot carry) and
// ignores everything after it, so a writer may emit a whole record and the
// save checks once per object.
#ifndef WPG_FILTER_SAVE_RECORD_WRITER_H
#define WPG_FILTER_SAVE_RECORD_WRITER_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "filter/wpg2_format/framing.h"
#include "filter/wpg2_format/record_types.h"
#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg {

struct RecordWriter {
    static constexpr int32_t kCapacity = 16 * 1024;
    ImgFile file = -1;
    int32_t result = FLT_SUCCESS; // first failure, FLT_SUCCESS while none
    int64_t written = 0; // bytes emitted so far, pending ones included
    int32_t used = 0;
    // Bytes per coordinate value: 2, or 4 once Start WPG asked for 32-bit
    // precision.
    int32_t coordBytes = 2;
    uint8_t buffer[kCapacity];
};

inline void initRecordWriter(RecordWriter& w, ImgFile file) {
    w.file = file;
    w.result = FLT_SUCCESS;
    w.written = 0;
    w.used = 0;
    w.coordBytes = 2;
}

inline bool recordsOk(const RecordWriter& w) { return w.result == FLT_SUCCESS; }

inline void failRecords(RecordWriter& w, int32_t code) {
    if (w.result == FLT_SUCCESS) w.result = code;
}

// Hands the pending bytes to the file; a short write fails the save.
inline void flushRecords(RecordWriter& w) {
    if (w.used == 0) return;
    if (w.result == FLT_SUCCESS) {
        const int32_t taken = imgWriteFile(w.file, w.buffer, w.used);
        if (taken != w.used) w.result = FLT_ERR_FILE_WRITE;
    }
    w.used = 0;
}

inline void putBytes(RecordWriter& w, const void* data, int32_t count) {
    if (w.result != FLT_SUCCESS || count <= 0) return;
    w.written += count;
    if (count <= RecordWriter::kCapacity - w.used) {
        std::memcpy(w.buffer + w.used, data, static_cast<size_t>(count));
        w.used += count;
        return;
    }
    flushRecords(w);
    if (count <= RecordWriter::kCapacity) {
        std::memcpy(w.buffer, data, static_cast<size_t>(count));
        w.used = count;
        return;
    }
    if (w.result == FLT_SUCCESS && imgWriteFile(w.file, data, count) != count) w.result = FLT_ERR_FILE_WRITE;
}

inline void putU8(RecordWriter& w, uint8_t v) { putBytes(w, &v, 1); }

inline void putU16(RecordWriter& w, uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    putBytes(w, b, 2);
}

inline void putU32(RecordWriter& w, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    putBytes(w, b, 4);
}

inline void putZeros(RecordWriter& w, int32_t count) {
    static constexpr uint8_t kZeros[32] = {};
    while (count > 0 && w.result == FLT_SUCCESS) {
        const int32_t n = count < 32 ? count : 32;
        putBytes(w, kZeros, n);
        count -= n;
    }
}

// The writer's 8-byte header form, with the class the record table gives
// the type; `length` must be below 2^24.
inline void putRecordHeader(RecordWriter& w, Wpg2RecordClass recordClass, Wpg2RecordType type, uint8_t extension,
                            uint32_t length) {
    uint8_t header[kWpg2WrittenHeaderSize];
    encodeWpg2RecordHeader(header, static_cast<uint8_t>(recordClass), type, extension, length);
    putBytes(w, header, kWpg2WrittenHeaderSize);
}

inline void putRecordHeader(RecordWriter& w, Wpg2RecordType type, uint8_t extension, uint32_t length) {
    putRecordHeader(w, wpg2RecordKind(type).recordClass, type, extension, length);
}

// A record header whose extension (a count of following records) may need
// the 3- or 5-byte form; `extension` and `length` must be below 2^24.
inline void putRecordHeaderCounted(RecordWriter& w, Wpg2RecordType type, uint32_t extension, uint32_t length) {
    const uint8_t head[2] = {static_cast<uint8_t>(wpg2RecordKind(type).recordClass), type};
    putBytes(w, head, 2);
    uint8_t varInt[kVarIntMaxSize];
    putBytes(w, varInt, encodeVarInt(varInt, extension));
    encodeLongVarInt(varInt, length);
    putBytes(w, varInt, kVarIntMaxSize);
}

// A drawing coordinate as the 16-bit file value: truncated toward zero.
// False for a value that a 16-bit field would turn into another one (NaN
// and infinities included).
inline bool toCoord16(double v, int16_t* out) {
    if (!(v > -32769.0 && v < 32768.0)) return false;
    *out = static_cast<int16_t>(static_cast<int32_t>(v));
    return true;
}

// The same for a 32-bit field.
inline bool toCoord32(double v, int32_t* out) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Internal to the writer: a coordinate met at 16-bit precision that needs
// 32 bits. The save driver starts the file again at 32-bit precision.
constexpr int32_t kNeedsWideCoordinates = -1000;

// A value that even 32 bits cannot hold (or NaN): the save is refused.
void refuseCoordinate(RecordWriter& w, double v);

// Emits a coordinate of the file's precision, truncated toward zero.
inline void putCoord(RecordWriter& w, double v) {
    if (w.coordBytes == 2) {
        int16_t c;
        if (!toCoord16(v, &c)) {
            failRecords(w, kNeedsWideCoordinates);
            return;
        }
        putU16(w, static_cast<uint16_t>(c));
        return;
    }
    int32_t c;
    if (!toCoord32(v, &c)) {
        refuseCoordinate(w, v);
        return;
    }
    putU32(w, static_cast<uint32_t>(c));
}

// A count or another value of coordinate size (a Polyline's point count).
inline void putCoordCount(RecordWriter& w, int64_t n) {
    if (w.coordBytes == 2) putU16(w, static_cast<uint16_t>(n));
    else putU32(w, static_cast<uint32_t>(n));
}

} // namespace wpg

#endif
