// State of one WPG1 run and the interface between the record loop and the
// record handlers. Internal to the WPG1 reader.
#ifndef WPG_FILTER_WPG1_STATE_H
#define WPG_FILTER_WPG1_STATE_H

#include <cstdint>

#include "filter/alloc_tag.h"
#include "filter/record_cursor.h"
#include "filter/wpg1/default_palette.h"
#include "filter/wpg1/wpg1_records.h"
#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/result.h"
#include "wpg/vector.h"

namespace wpg {

struct Wpg1State {
    ImgFile file = -1;
    VectorHandle* drawing = nullptr;
    VecPen pen;
    VecBrush brush;
    // The current colour table: the default palette with the entries Color
    // Map records replaced. Vector colours and bitmaps read it alike.
    Wpg1Palette colors = kWpg1DefaultPalette;
    bool colorMapSeen = false;
    int32_t horizontalAlign = -1;
    int32_t verticalAlign = -1;
    bool templateBuilt = false;
    bool pageDeclared = false; // the first Start WPG gave the drawing its page
    VecText textTemplate;
    int64_t fileEnd = 0; // set only for a watched load
};

// One record's data, read whole. The caller frees `data` with FLT_FREE.
struct Wpg1Record {
    uint8_t* data = nullptr;
    uint32_t length = 0;
};

// Reads the record length at the file position (just after the type byte)
// and the data into a block of exactly that size. 1, FLT_ERR_FILE_READ
// (length unreadable or data short) or FLT_ERR_NO_MEMORY; on failure no
// block is held.
int32_t readWpg1Record(Wpg1State& state, Wpg1Record* record);

// Reads the record and hands its data to `build`, which answers the
// handler's result; the data block is freed on every path.
template <typename Build>
int32_t withWpg1Record(Wpg1State& state, Build build) {
    Wpg1Record record;
    int32_t result = readWpg1Record(state, &record);
    if (result != FLT_SUCCESS) return result;
    result = build(static_cast<const Wpg1Record&>(record));
    FLT_FREE(record.data);
    return result;
}

// Moves the file forward by `length` bytes; a target past the end of the
// file leaves it at the end, so the next type read ends the run.
void skipWpg1Data(ImgFile file, int32_t length);

// 0x00BBGGRR of the current table's entry.
uint32_t lookupColor(const Wpg1State& state, uint8_t index);

// Record handlers: entered just after the type byte, they leave the file at
// the next record's type byte and answer 1 or a result code.
int32_t handleWpg1FillAttributes(Wpg1State& state);
int32_t handleWpg1LineAttributes(Wpg1State& state);
int32_t handleWpg1ColorMap(Wpg1State& state);

int32_t handleWpg1Line(Wpg1State& state);
int32_t handleWpg1Polyline(Wpg1State& state);
int32_t handleWpg1Rectangle(Wpg1State& state);
int32_t handleWpg1Polygon(Wpg1State& state); // also Polymarker
int32_t handleWpg1Ellipse(Wpg1State& state);
int32_t handleWpg1CurvedPolyline(Wpg1State& state);
int32_t handleWpg1ClosedBezierFigure(Wpg1State& state);

int32_t handleWpg1TextAttributes(Wpg1State& state);
int32_t handleWpg1Text(Wpg1State& state);

int32_t handleWpg1Bitmap1(Wpg1State& state);
int32_t handleWpg1Bitmap2(Wpg1State& state);

// Buffered reader of a bitmap's coded rows. It reads the file ahead in
// blocks of kWpg1ReaderBufferSize bytes but never beyond the record's data.
constexpr int32_t kWpg1ReaderBufferSize = 31744;

struct Wpg1ByteReader {
    ImgFile file = -1;
    uint8_t* buffer = nullptr; // kWpg1ReaderBufferSize bytes
    int32_t position = 0; // next byte in the buffer
    int32_t filled = 0; // bytes of the buffer that hold record data
    int64_t unread = 0; // record bytes not yet read from the file
};

// Reads the first block of coded data. `codedLength` is the number of
// record bytes that follow the file position.
void startWpg1ByteReader(Wpg1ByteReader* reader, ImgFile file, uint8_t* buffer, int64_t codedLength);

// Produces one row into `row` (rowBytes bytes are written at most).
// kWpg1RowDone: the row is complete (or a repeat of the previous one);
// kWpg1RowOverrun: its last opcode ran past the row's end; kWpg1RowNoData:
// the coded data ended before the row did.
enum Wpg1RowResult : int32_t { kWpg1RowDone = 1, kWpg1RowOverrun = 2, kWpg1RowNoData = 3 };
Wpg1RowResult decodeWpg1Row(Wpg1ByteReader* reader, uint8_t* row, int32_t rowBytes, int32_t* repeatCounter);

} // namespace wpg

#endif
