// Bounded little-endian reads over one record's data block.
//
// Every reader takes its fields through a cursor. A read past the end yields
// 0, reads nothing and marks the cursor as overrun, so a reader may take all
// its fields and check once: a record shorter than its fields is refused with
// FLT_ERR_FILE_FORMAT.
#ifndef WPG_FILTER_RECORD_CURSOR_H
#define WPG_FILTER_RECORD_CURSOR_H

#include <cstdint>
#include <cstring>

#include "wpg/result.h"

namespace wpg {

struct RecordCursor {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    bool overrun = false;

    RecordCursor() = default;
    RecordCursor(const void* block, uint32_t length) : data(static_cast<const uint8_t*>(block)), size(length) {}

    uint32_t remaining() const { return position <= size ? size - position : 0; }
    bool has(uint64_t count) const { return !overrun && count <= remaining(); }
    bool ok() const { return !overrun; }
    // FLT_SUCCESS, or FLT_ERR_FILE_FORMAT once any read ran past the end.
    int32_t result() const { return overrun ? FLT_ERR_FILE_FORMAT : FLT_SUCCESS; }

    // Moves to an absolute position; past the end marks an overrun.
    void seek(uint64_t to) {
        if (to > size) {
            overrun = true;
            position = size;
        } else {
            position = static_cast<uint32_t>(to);
        }
    }
    void skip(uint64_t count) {
        if (!take(count)) return;
        position += static_cast<uint32_t>(count);
    }
    // The next `count` bytes, or null (and an overrun) when fewer remain.
    const uint8_t* bytes(uint64_t count) {
        if (!take(count)) return nullptr;
        const uint8_t* at = data + position;
        position += static_cast<uint32_t>(count);
        return at;
    }

    uint8_t u8() {
        const uint8_t* p = bytes(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() {
        const uint8_t* p = bytes(2);
        return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        const uint8_t* p = bytes(4);
        return p ? static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24)
                 : 0;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }

private:
    bool take(uint64_t count) {
        if (overrun || count > remaining()) {
            overrun = true;
            return false;
        }
        return true;
    }
};

// Little-endian values at a fixed position of a buffer the caller has
// checked to be long enough (file headers read whole).
inline uint16_t loadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace wpg

#endif
