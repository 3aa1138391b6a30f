// What the load driver hands the two version readers.
#ifndef WPG_FILTER_READERS_H
#define WPG_FILTER_READERS_H

#include <cstdint>

#include "wpg/filter.h"

namespace wpg {

constexpr int kLayerTableSize = 10;

// The drawing flags the readers and the finishing operations run under in
// load mode 1.
constexpr int32_t kLoadingDrawingFlags = 0x2002;

// One layer of the load: its descriptor and the kernel's handle for it.
// Entry 0 is the default layer, "Default Layer".
struct LayerEntry {
    VecLayerDesc desc;
    VecLayerHandle handle;
};

struct LayerTable {
    LayerEntry entries[kLayerTableSize];
};

// One record as the record loop frames it, for a listing of the records
// the load reads (wpg dump --records).
struct RecordFrame {
    int64_t offset = 0; // of its first byte: the class byte (WPG2) or type byte (WPG1)
    int32_t headerSize = 0; // bytes before the data
    int64_t length = 0; // data bytes the header announces (negative in a broken WPG2 header)
    int32_t extension = 0; // WPG2 only
    uint8_t recordClass = 0; // WPG2 only
    uint8_t type = 0;
};

// Why a record loop stopped before the end of the picture.
enum class RecordStop : uint8_t {
    None,
    FileHeaderCut, // the file ends inside the file header
    FirstRecordInHeader, // the header puts the first record inside itself
    FirstRecordBeyondEnd,
    HeaderCut, // the file ends inside a record's type, class, extension or length
    NegativeLength,
    DataBeyondEnd, // the record announces more data than the file holds
    NoRecordEndsAtLength, // the records run past the file length the header gives
    RefusedType, // a record type no picture holds (WPG1 type 0)
    RefusedByReader, // the record's reader refused its data
    RasterOnly, // a WPG1 file of bitmaps alone, which the filter leaves to raster readers
    OutOfMemory,
};

// Lets a caller watch a load record by record. `seen` is called for every
// record whose header is whole, before its data is read; the loop notes
// where it stopped, so a listing stops where the load does.
struct RecordWatch {
    void (*seen)(void* context, const RecordFrame& frame) = nullptr;
    void* context = nullptr;
    // Filled by the loop: the record being read when it answered (-1 when
    // it stopped before any record header), and where reading ended.
    int64_t stopRecord = -1;
    RecordStop cause = RecordStop::None;
    int64_t endOffset = -1;
    // The header as the loop read it: version 1 or 2 (0 before it knew),
    // first record, and the file length a 26-byte WPG2 header gives (-1
    // without one).
    int32_t version = 0;
    int64_t firstRecord = -1;
    int64_t lengthField = -1;
};

// Reads the WPG2 header and every record into the drawing. 1 or a result
// code; frees its own buffers, never closes the file or frees the drawing.
int32_t readWpg2Records(ImgFile file, VectorHandle* drawing, LayerTable* layers, RecordWatch* watch = nullptr);

// Reads a WPG1 file into the drawing, using the first layer-table entry.
// 1 (or the 0 of a bitmap row overrun) or a result code; frees its own
// buffers, never closes the file or touches the drawing's flags.
int32_t readWpg1File(ImgFile file, VectorHandle* drawing, LayerEntry* defaultLayer, RecordWatch* watch = nullptr);

// Reads the file with the reader of its WPG version. A WPG1 file holding
// only bitmaps is refused with FLT_ERR_FILE_FORMAT, as fltLoad refuses it,
// unless `bitmapsAlone` asks for it to be read. 1 or a result code.
int32_t readPicture(ImgFile file, VectorHandle* drawing, LayerTable* layers, RecordWatch* watch = nullptr,
                    bool bitmapsAlone = false);

// The operations that finish a drawing once its records are read.
int32_t finishLoadedDrawing(VectorHandle* drawing);

// A WPG1 file that holds only bitmaps, read into the caller's drawing as
// fltLoad reads other files in load mode 1. fltLoad refuses such files so
// that a host gives them to its raster filter; the wpg tool has none and
// reads them with this. FLT_ERR_FILE_FORMAT for any other file.
int32_t loadRasterOnlyWpg1(const char* fileName, VectorHandle* drawing);

// Reads the named file into a drawing of its own, as fltLoad does in load
// mode 1 (and, with `bitmapsAlone`, a WPG1 file of bitmaps alone as
// loadRasterOnlyWpg1 does), showing `watch` every record; frees everything
// before it answers the load's answer. What `wpg dump --records` lists.
int32_t watchLoad(const char* fileName, RecordWatch* watch, bool bitmapsAlone = false);

// Hands the rendering bitmap to the host's callback one row per call, last
// stored row first.
int32_t deliverRows(ImgBitmap* rendering, void* callbackInfo, ImgBitmap* hostBitmap, FilterRowCallback callback,
                    void* userData);

} // namespace wpg

#endif
