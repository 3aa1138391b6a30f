// WPG1 bitmap records (types 1 and 2): run-length coded rows of 1, 4 or 8
// bits per pixel, decoded into a raster object.
#include <algorithm>
#include <climits>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/raster_budget.h"
#include "filter/wpg1/detect.h"
#include "filter/wpg1/wpg1_state.h"
#include "kernel/vector/world_point.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr int32_t kHeaderSize1 = 10;
constexpr int32_t kHeaderSize2 = 20;

// The palette a bitmap of this depth takes from the current colour table.
// A two-colour bitmap before any Color Map is black on white: its index 1
// is ink-free paper, not the display's dark blue.
int32_t setBitmapColors(ImgBitmap* bitmap, const Wpg1State& state, int32_t bitsPerPixel) {
    const int32_t entries = std::min(1 << bitsPerPixel, kWpg1PaletteEntries);
    if (bitsPerPixel == 1 && !state.colorMapSeen) {
        Wpg1Palette blackOnWhite{};
        wpg1palette::setEntry(blackOnWhite, 1, 0xFF, 0xFF, 0xFF);
        return imgSetBitmapPalette(bitmap, blackOnWhite.data(), entries);
    }
    return imgSetBitmapPalette(bitmap, state.colors.data(), entries);
}

// Refills the buffer once it is used up; false when the record's data (or
// the file) has no more bytes.
bool refill(Wpg1ByteReader* reader) {
    if (reader->unread <= 0) return false;
    int32_t want = static_cast<int32_t>(std::min<int64_t>(reader->unread, kWpg1ReaderBufferSize));
    int32_t got = imgReadFile(reader->file, reader->buffer, want);
    if (got <= 0) {
        reader->unread = 0;
        reader->filled = 0;
        reader->position = 0;
        return false;
    }
    // A short read means the file ended inside the record.
    reader->unread = got < want ? 0 : reader->unread - got;
    reader->filled = got;
    reader->position = 0;
    return true;
}

inline bool readBufferedByte(Wpg1ByteReader* reader, uint8_t* byte) {
    if (reader->position >= reader->filled && !refill(reader)) return false;
    *byte = reader->buffer[reader->position++];
    return true;
}

// Takes `count` bytes from the reader; those that fall before `limit` of
// `out` are written. False when the data ends first.
bool copyBytes(Wpg1ByteReader* reader, uint8_t* out, int32_t count, int32_t limit) {
    int32_t done = 0;
    while (done < count) {
        if (reader->position >= reader->filled && !refill(reader)) return false;
        int32_t chunk = std::min(count - done, reader->filled - reader->position);
        int32_t writable = std::clamp(limit - done, 0, chunk);
        if (writable > 0) std::memcpy(out + done, reader->buffer + reader->position, writable);
        reader->position += chunk;
        done += chunk;
    }
    return true;
}

// -1 for a depth WPG1 does not store.
int32_t rowBytesFor(uint32_t width, uint16_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1: return static_cast<int32_t>((width + 7) / 8);
    case 4: return static_cast<int32_t>((width + 1) / 2);
    case 8: return static_cast<int32_t>(width);
    default: return -1;
    }
}

struct BitmapHeader {
    uint16_t width;
    uint16_t height;
    uint16_t bitsPerPixel;
    uint16_t resolutionX;
    uint16_t resolutionY;
    VecPoint cornerA;
    VecPoint cornerB;
};

VecPoint point(double x, double y) { return worldPoint(x, y); }

int32_t readHeader(ImgFile file, int32_t headerSize, BitmapHeader* header) {
    uint8_t* block = static_cast<uint8_t*>(FLT_ALLOC(headerSize, 1));
    if (!block) return FLT_ERR_NO_MEMORY;
    if (imgReadFile(file, block, headerSize) != headerSize) {
        FLT_FREE(block);
        return FLT_ERR_FILE_READ;
    }
    RecordCursor cursor(block, static_cast<uint32_t>(headerSize));
    // Corners are signed like every WPG1 coordinate.
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (headerSize == kHeaderSize2) {
        cursor.skip(2);
        x1 = cursor.i16();
        y1 = cursor.i16();
        x2 = cursor.i16();
        y2 = cursor.i16();
    }
    header->width = cursor.u16();
    header->height = cursor.u16();
    header->bitsPerPixel = cursor.u16();
    header->resolutionX = cursor.u16();
    header->resolutionY = cursor.u16();
    if (headerSize == kHeaderSize2) {
        header->cornerA = point(x1, y1);
        header->cornerB = point(x2, y2);
    } else {
        header->cornerA = point(0, 0);
        header->cornerB = point(header->width, header->height);
    }
    int32_t result = cursor.result();
    // A picture without pixels cannot be a raster object; refusing it here
    // names the fault (a malformed record) instead of the kernel's refusal.
    if (result == FLT_SUCCESS && (header->width == 0 || header->height == 0)) result = FLT_ERR_FILE_FORMAT;
    FLT_FREE(block);
    return result;
}

// Decodes every row into the created bitmap. 1, or 0 when a row other than
// the last runs past its end. Coded data that ends early leaves the rows
// not reached as the bitmap was created.
int32_t decodeRows(ImgBitmap* bitmap, Wpg1ByteReader* reader, uint8_t* row, int32_t rowBytes, int32_t height) {
    int32_t repeat = 0;
    for (int32_t r = 0; r < height; ++r) {
        Wpg1RowResult decoded = decodeWpg1Row(reader, row, rowBytes, &repeat);
        if (decoded == kWpg1RowNoData) return FLT_SUCCESS;
        if (decoded == kWpg1RowOverrun && r != height - 1) return 0;
        imgPutBitmapRows(bitmap, row, r, rowBytes);
    }
    return FLT_SUCCESS;
}

// Everything after the record length; the file is left somewhere inside
// the record.
// The working blocks of one bitmap record, freed where they are made.
struct BitmapBuffers {
    uint8_t* input = nullptr; // the coded stream, read ahead
    uint8_t* row = nullptr; // one decoded row
    ~BitmapBuffers() {
        FLT_FREE(input);
        FLT_FREE(row);
    }
};

int32_t readBitmap(Wpg1State& state, int32_t headerSize, int32_t length, VecRaster* raster) {
    if (length < headerSize) return FLT_ERR_FILE_FORMAT;
    BitmapHeader header;
    int32_t result = readHeader(state.file, headerSize, &header);
    if (result != FLT_SUCCESS) return result;
    int32_t rowBytes = rowBytesFor(header.width, header.bitsPerPixel);
    if (rowBytes < 0) return FLT_ERR_FILE_FORMAT;

    result = vecInitObject(raster, VEC_KIND_RASTER);
    if (result != FLT_SUCCESS) return result;
    raster->header.size = static_cast<int32_t>(sizeof(VecRaster));
    raster->header.kind = VEC_KIND_RASTER;
    raster->cornerA = header.cornerA;
    raster->cornerB = header.cornerB;
    raster->bitmapRecordSize = static_cast<int32_t>(sizeof(int32_t) + sizeof(ImgBitmap));
    ImgBitmap* bitmap = &raster->bitmap;
    bitmap->width = header.width;
    bitmap->height = header.height;
    bitmap->bitsPerPixel = header.bitsPerPixel;
    bitmap->paletteCount = 0;
    bitmap->rowOrder = 0;
    bitmap->resolutionX = header.resolutionX;
    bitmap->resolutionY = header.resolutionY;

    if (vecKeepsRasterSizesOnly(state.drawing) == 1) {
        // A drawing made to be described: the size alone, rows left coded.
        result = imgInitBitmap(bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), header.width, header.height,
                               header.bitsPerPixel);
        if (result != FLT_SUCCESS) return result;
        bitmap->rowOrder = IMG_ROWS_TOP_DOWN;
        bitmap->resolutionX = header.resolutionX;
        bitmap->resolutionY = header.resolutionY;
        return vecAddObject(state.drawing, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, raster, nullptr);
    }
    if (!rasterFits(state.drawing, header.width, header.height, header.bitsPerPixel)) return FLT_ERR_PIXEL_BUDGET;
    result = imgCreateBitmap(bitmap, static_cast<int32_t>(sizeof(ImgBitmap)), 1, header.width, header.height,
                             header.bitsPerPixel, 1, 0, 1, 0, 0);
    if (result != FLT_SUCCESS) return result;
    if (!bitmap->pixels) return FLT_ERR_NO_MEMORY;

    result = setBitmapColors(bitmap, state, header.bitsPerPixel);
    if (result != FLT_SUCCESS) return result;
    bitmap->field48 = 1;
    bitmap->rowOrder = IMG_ROWS_TOP_DOWN; // WPG1 stores the top row first
    bitmap->resolutionX = header.resolutionX;
    bitmap->resolutionY = header.resolutionY;

    BitmapBuffers buffers;
    buffers.input = static_cast<uint8_t*>(FLT_ALLOC(kWpg1ReaderBufferSize, 1));
    if (!buffers.input) return FLT_ERR_NO_MEMORY;
    int32_t rowBufferSize = static_cast<int32_t>(header.width) * 4 + 16;
    buffers.row = static_cast<uint8_t*>(FLT_ALLOC(rowBufferSize, 1));
    if (!buffers.row) return FLT_ERR_NO_MEMORY;
    // A repeat before any decoded row repeats zeros, not stale memory.
    imgFillMemory(buffers.row, 0, rowBufferSize);

    Wpg1ByteReader reader;
    startWpg1ByteReader(&reader, state.file, buffers.input, static_cast<int64_t>(length) - headerSize);
    imgAccessBitmap(bitmap);
    result = decodeRows(bitmap, &reader, buffers.row, rowBytes, header.height);
    imgReleaseBitmap(bitmap);
    if (result != FLT_SUCCESS) return result;
    result = vecAddObject(state.drawing, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, raster, nullptr);
    // Added, the drawing holds these very pixels: the caller's free then
    // releases nothing of them.
    if (result == FLT_SUCCESS) {
        raster->bitmap.pixels = nullptr;
        raster->bitmap.palette = nullptr;
    }
    return result;
}

int32_t handleBitmap(Wpg1State& state, int32_t headerSize) {
    int32_t length = readWpg1Length(state.file);
    if (length < 0) return length;
    int32_t dataStart = imgSeekFile(state.file, 0, IMG_SEEK_CUR);
    if (dataStart < 0) return FLT_ERR_FILE_READ;

    VecRaster raster;
    std::memset(&raster, 0, sizeof(raster));
    const int32_t result = readBitmap(state, headerSize, length, &raster);
    // Added, the drawing holds the pixels and readBitmap has let go of them;
    // otherwise the bitmap made here goes as it came, as the WPG2 reader's does.
    if (raster.bitmap.pixels || raster.bitmap.palette) imgFreeBitmap(&raster.bitmap);
    if (result != FLT_SUCCESS) return result;

    // The reader reads ahead: put the file back on the next record.
    int64_t next = static_cast<int64_t>(dataStart) + length;
    if (next > INT32_MAX || imgSeekFile(state.file, static_cast<int32_t>(next), IMG_SEEK_SET) < 0)
        imgSeekFile(state.file, 0, IMG_SEEK_END);
    return FLT_SUCCESS;
}

} // namespace

void startWpg1ByteReader(Wpg1ByteReader* reader, ImgFile file, uint8_t* buffer, int64_t codedLength) {
    reader->file = file;
    reader->buffer = buffer;
    reader->position = 0;
    reader->filled = 0;
    reader->unread = codedLength > 0 ? codedLength : 0;
    refill(reader);
}

Wpg1RowResult decodeWpg1Row(Wpg1ByteReader* reader, uint8_t* row, int32_t rowBytes, int32_t* repeatCounter) {
    if (*repeatCounter > 0) {
        --*repeatCounter;
        return kWpg1RowDone;
    }
    int64_t e = 0;
    while (e < rowBytes) {
        uint8_t opcode = 0;
        if (!readBufferedByte(reader, &opcode)) return kWpg1RowNoData;
        int32_t room = static_cast<int32_t>(rowBytes - e);
        if (opcode & kWpg1RunFlag) {
            uint8_t operand = 0;
            if (!readBufferedByte(reader, &operand)) return kWpg1RowNoData;
            int32_t count = opcode == kWpg1RunFlag ? operand : (opcode & kWpg1CountMask);
            uint8_t value = opcode == kWpg1RunFlag ? 0xFF : operand;
            std::memset(row + e, value, std::min(count, room));
            e += count;
        } else if (opcode == kWpg1RepeatRows) {
            uint8_t count = 0;
            if (!readBufferedByte(reader, &count)) return kWpg1RowNoData;
            *repeatCounter = count;
            return kWpg1RowDone;
        } else {
            if (!copyBytes(reader, row + e, opcode, room)) return kWpg1RowNoData;
            e += opcode;
        }
    }
    return e > rowBytes ? kWpg1RowOverrun : kWpg1RowDone;
}

int32_t handleWpg1Bitmap1(Wpg1State& state) { return handleBitmap(state, kHeaderSize1); }
int32_t handleWpg1Bitmap2(Wpg1State& state) { return handleBitmap(state, kHeaderSize2); }

} // namespace wpg
