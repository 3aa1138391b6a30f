// The WPG1 record loop: one layer, the attribute state, and the dispatch of
// every record to its handler.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/readers.h"
#include "filter/wpg1/detect.h"
#include "filter/wpg1/wpg1_state.h"
#include "kernel/vector/world_point.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// Records at least this long are checked against what the file still holds
// before their block is requested, so a corrupt length cannot ask for
// gigabytes.
constexpr uint32_t kCheckedRecordLength = 1u << 20;

int32_t skipRecord(Wpg1State& state) {
    int32_t length = readWpg1Length(state.file);
    if (length < 0) return length;
    skipWpg1Data(state.file, length);
    return FLT_SUCCESS;
}

// Version, flags, then the page's width and height: the picture is drawn
// on that page, origin at its lower left. A length other than 6 means the
// stream is not framed the way this reader expects. A later picture of the
// file (after End WPG) keeps the first one's page.
int32_t handleStartWpg(Wpg1State& state) {
    int32_t length = readWpg1Length(state.file);
    if (length < 0) return length;
    if (length != kWpg1StartWpgLength) return FLT_ERR_FILE_FORMAT;
    uint8_t data[kWpg1StartWpgLength];
    if (imgReadFile(state.file, data, length) != length) {
        // Cut short: the next type read ends the run.
        imgSeekFile(state.file, 0, IMG_SEEK_END);
        return FLT_SUCCESS;
    }
    if (state.pageDeclared) return FLT_SUCCESS;
    const int32_t units = vecSetUnitsPerInch(state.drawing, kWpg1UnitsPerInch);
    if (units != FLT_SUCCESS) return units;
    RecordCursor cursor(data, sizeof data);
    cursor.skip(2);
    const uint16_t width = cursor.u16();
    const uint16_t height = cursor.u16();
    const int32_t result = cursor.result();
    if (result != FLT_SUCCESS) return result;
    state.pageDeclared = true;
    const VecPoint origin = worldPoint(0.0, 0.0);
    const VecPoint corner = worldPoint(width, height);
    return vecSetDeclaredFrame(state.drawing, &origin, &corner);
}

using Wpg1Handler = int32_t (*)(Wpg1State&);

Wpg1Handler handlerOf(Wpg1Reader reader) {
    switch (reader) {
    case Wpg1Reader::Refused: return nullptr;
    case Wpg1Reader::Skipped: return skipRecord;
    case Wpg1Reader::StartWpg: return handleStartWpg;
    case Wpg1Reader::FillAttributes: return handleWpg1FillAttributes;
    case Wpg1Reader::LineAttributes: return handleWpg1LineAttributes;
    case Wpg1Reader::ColorMap: return handleWpg1ColorMap;
    case Wpg1Reader::Line: return handleWpg1Line;
    case Wpg1Reader::Polyline: return handleWpg1Polyline;
    case Wpg1Reader::Rectangle: return handleWpg1Rectangle;
    case Wpg1Reader::Polygon: return handleWpg1Polygon;
    case Wpg1Reader::Ellipse: return handleWpg1Ellipse;
    case Wpg1Reader::CurvedPolyline: return handleWpg1CurvedPolyline;
    case Wpg1Reader::ClosedBezierFigure: return handleWpg1ClosedBezierFigure;
    case Wpg1Reader::GraphicsText: return handleWpg1Text;
    case Wpg1Reader::GraphicsTextAttributes: return handleWpg1TextAttributes;
    case Wpg1Reader::Bitmap1: return handleWpg1Bitmap1;
    case Wpg1Reader::Bitmap2: return handleWpg1Bitmap2;
    }
    return nullptr;
}

int32_t dispatchRecord(Wpg1State& state, uint8_t type) {
    const Wpg1Handler handler = handlerOf(wpg1RecordKind(type).reader);
    if (!handler) return FLT_ERR_FILE_FORMAT;
    return handler(state);
}

bool readType(ImgFile file, uint8_t* type) { return imgReadFile(file, type, 1) == 1; }

int32_t addDefaultLayer(Wpg1State& state, LayerEntry* entry) {
    std::memset(&entry->desc, 0, sizeof(entry->desc));
    entry->desc.size = static_cast<int32_t>(sizeof(VecLayerDesc));
    static const char kName[] = "Default Layer";
    static_assert(sizeof(kName) <= sizeof(entry->desc.name) / sizeof(entry->desc.name[0]));
    for (size_t i = 0; i < sizeof(kName); ++i) entry->desc.name[i] = static_cast<uint8_t>(kName[i]);
    entry->desc.visible = 1;
    entry->desc.locked = 0;
    entry->desc.reserved = 0;
    int32_t result = vecAddLayer(state.drawing, &entry->desc, &entry->handle, 0);
    if (result != FLT_SUCCESS) return result;
    return vecSetActiveLayer(state.drawing, &entry->handle);
}

// Shows a watcher the record whose type byte was just read at `offset`:
// its length is read ahead and the file put back, so the handler reads the
// record as it would unwatched. False when the record is not framed whole
// (or its type refused); the watch then holds why.
bool showRecord(Wpg1State& state, RecordWatch* watch, int64_t offset, uint8_t type) {
    if (type == 0) {
        watch->cause = RecordStop::RefusedType;
        return false;
    }
    const int32_t dataOffset = imgSeekFile(state.file, 0, IMG_SEEK_CUR);
    const int32_t length = readWpg1Length(state.file);
    const int32_t dataStart = imgSeekFile(state.file, 0, IMG_SEEK_CUR);
    if (dataOffset < 0 || imgSeekFile(state.file, dataOffset, IMG_SEEK_SET) != dataOffset) return true;
    if (length < 0) {
        watch->cause = RecordStop::HeaderCut;
        return false;
    }
    const int32_t headerSize = dataStart - static_cast<int32_t>(offset);
    if (watch->seen) watch->seen(watch->context, {offset, headerSize, length, 0, 0, type});
    watch->cause =
        offset + headerSize + length > state.fileEnd ? RecordStop::DataBeyondEnd : RecordStop::RefusedByReader;
    return true;
}

int32_t dispatchWatched(Wpg1State& state, RecordWatch* watch, uint8_t type) {
    if (!watch) return dispatchRecord(state, type);
    const int64_t offset = static_cast<int64_t>(imgSeekFile(state.file, 0, IMG_SEEK_CUR)) - 1;
    watch->stopRecord = offset;
    const bool framed = showRecord(state, watch, offset, type);
    // Unframed, the handler meets the same fault and answers for it.
    const int32_t result = dispatchRecord(state, type);
    if (result == FLT_SUCCESS) {
        watch->stopRecord = -1;
        watch->cause = RecordStop::None;
        watch->endOffset = imgSeekFile(state.file, 0, IMG_SEEK_CUR);
    } else if (framed && result != FLT_ERR_FILE_READ) {
        watch->cause = RecordStop::RefusedByReader;
    }
    return result;
}

// The loop proper. End WPG ends the picture unless a whole Start WPG record
// follows at once; whatever else follows it (WordPerfect leaves stray bytes
// there, a lone 0x0F with a short length among them) is not read.
int32_t readRecords(Wpg1State& state, RecordWatch* watch) {
    uint8_t type = 0;
    if (!readType(state.file, &type)) return FLT_SUCCESS;
    for (;;) {
        int32_t result = dispatchWatched(state, watch, type);
        if (result != FLT_SUCCESS) return result;
        bool ended = type == kWpg1EndWpg;
        if (!readType(state.file, &type)) return FLT_SUCCESS;
        if (ended && (type != kWpg1StartWpg || !wholeWpg1StartFollows(state.file))) return FLT_SUCCESS;
    }
}

} // namespace

uint32_t lookupColor(const Wpg1State& state, uint8_t index) {
    const uint8_t* entry = state.colors.data() + static_cast<size_t>(index) * 4;
    return static_cast<uint32_t>(entry[2]) | (static_cast<uint32_t>(entry[1]) << 8) |
        (static_cast<uint32_t>(entry[0]) << 16);
}

void skipWpg1Data(ImgFile file, int32_t length) {
    if (length <= 0) return;
    if (imgSeekFile(file, length, IMG_SEEK_CUR) < 0) imgSeekFile(file, 0, IMG_SEEK_END);
}

int32_t readWpg1Record(Wpg1State& state, Wpg1Record* record) {
    record->data = nullptr;
    record->length = 0;
    int32_t length = readWpg1Length(state.file);
    if (length < 0) return length;
    uint32_t size = static_cast<uint32_t>(length);
    if (size >= kCheckedRecordLength) {
        int32_t here = imgSeekFile(state.file, 0, IMG_SEEK_CUR);
        int32_t end = imgSeekFile(state.file, 0, IMG_SEEK_END);
        if (here < 0 || end < 0 || imgSeekFile(state.file, here, IMG_SEEK_SET) != here) return FLT_ERR_FILE_READ;
        if (static_cast<int64_t>(end) - here < length) return FLT_ERR_FILE_READ;
    }
    uint8_t* data = static_cast<uint8_t*>(FLT_ALLOC(length, 1));
    if (!data) return FLT_ERR_NO_MEMORY;
    if (length > 0 && imgReadFile(state.file, data, length) != length) {
        FLT_FREE(data);
        return FLT_ERR_FILE_READ;
    }
    record->data = data;
    record->length = size;
    return FLT_SUCCESS;
}

int32_t readWpg1File(ImgFile file, VectorHandle* drawing, LayerEntry* defaultLayer, RecordWatch* watch) {
    if (!drawing || !defaultLayer) return FLT_ERR_INVALID_PARAMETER;
    Wpg1State state;
    state.file = file;
    state.drawing = drawing;
    std::memset(&state.brush, 0, sizeof(state.brush));
    state.brush.size = static_cast<int32_t>(sizeof(VecBrush));
    std::memset(&state.pen, 0, sizeof(state.pen));
    state.pen.size = static_cast<int32_t>(sizeof(VecPen));
    std::memset(&state.textTemplate, 0, sizeof(state.textTemplate));

    int32_t result = addDefaultLayer(state, defaultLayer);
    if (result != FLT_SUCCESS) return result;

    if (watch) {
        state.fileEnd = imgSeekFile(file, 0, IMG_SEEK_END);
        watch->endOffset = kWpg1HeaderSize;
    }
    if (imgSeekFile(file, kWpg1HeaderSize, IMG_SEEK_SET) != kWpg1HeaderSize) return FLT_ERR_FILE_READ;
    return readRecords(state, watch);
}

} // namespace wpg
