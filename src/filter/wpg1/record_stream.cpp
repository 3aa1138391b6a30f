// The WPG1 record loop: one layer, the attribute state, and the dispatch of
// every record to its handler.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/detect.h"
#include "filter/readers.h"
#include "filter/wpg1/wpg1_state.h"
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

// The data is not used; a length other than 6 means the stream is not
// framed the way this reader expects.
int32_t handleStartWpg(Wpg1State& state) {
    int32_t length = readWpg1Length(state.file);
    if (length < 0) return length;
    if (length != kWpg1StartWpgLength) return FLT_ERR_FILE_FORMAT;
    skipWpg1Data(state.file, length);
    return FLT_SUCCESS;
}

using Wpg1Handler = int32_t (*)(Wpg1State&);

// Types 0x00 and 0x10 are the loop's own; every type not named is skipped.
constexpr int kDispatchSize = 0x20;
constexpr Wpg1Handler kDispatch[kDispatchSize] = {
    nullptr,                           // 0x00: refused
    handleWpg1FillAttributes,          // 0x01
    handleWpg1LineAttributes,          // 0x02
    skipRecord,                        // 0x03
    handleWpg1Polygon,                 // 0x04 Polymarker: a filled polygon
    handleWpg1Line,                    // 0x05
    handleWpg1Polyline,                // 0x06
    handleWpg1Rectangle,               // 0x07
    handleWpg1Polygon,                 // 0x08
    handleWpg1Ellipse,                 // 0x09
    skipRecord,                        // 0x0A
    handleWpg1Bitmap1,                 // 0x0B
    handleWpg1Text,                    // 0x0C
    handleWpg1TextAttributes,          // 0x0D
    handleWpg1ColorMap,                // 0x0E
    handleStartWpg,                    // 0x0F
    skipRecord,                        // 0x10 End WPG: the loop decides what follows
    skipRecord,                        // 0x11
    skipRecord,                        // 0x12
    handleWpg1CurvedPolyline,          // 0x13
    handleWpg1Bitmap2,                 // 0x14
    skipRecord,                        // 0x15
    skipRecord,                        // 0x16
    skipRecord,                        // 0x17
    skipRecord,                        // 0x18
    skipRecord,                        // 0x19
    skipRecord,                        // 0x1A
    skipRecord,                        // 0x1B
    skipRecord,                        // 0x1C
    skipRecord,                        // 0x1D
    skipRecord,                        // 0x1E
    handleWpg1ClosedBezierFigure,      // 0x1F
};

int32_t dispatchRecord(Wpg1State& state, uint8_t type) {
    if (type == 0) return FLT_ERR_FILE_FORMAT;
    if (type >= kDispatchSize) return skipRecord(state);
    return kDispatch[type](state);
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

// The loop proper. End WPG ends the picture unless a whole Start WPG record
// follows at once; whatever else follows it (WordPerfect leaves stray bytes
// there, a lone 0x0F with a short length among them) is not read.
int32_t readRecords(Wpg1State& state) {
    uint8_t type = 0;
    if (!readType(state.file, &type)) return FLT_SUCCESS;
    for (;;) {
        int32_t result = dispatchRecord(state, type);
        if (result != FLT_SUCCESS) return result;
        bool ended = type == kWpg1EndWpg;
        if (!readType(state.file, &type)) return FLT_SUCCESS;
        if (ended && (type != kWpg1StartWpg || !wholeWpg1StartFollows(state.file))) return FLT_SUCCESS;
    }
}

} // namespace

const uint8_t kWpg1BuiltinColors[kWpg1BuiltinColorCount * 4] = {
    // The sixteen display colours.
    0x00, 0x00, 0x00, 0, 0xAA, 0x00, 0x00, 0, 0x00, 0xAA, 0x00, 0, 0xAA, 0xAA, 0x00, 0,
    0x00, 0x00, 0xAA, 0, 0xAA, 0x00, 0xAA, 0, 0x00, 0x55, 0xAA, 0, 0xAA, 0xAA, 0xAA, 0,
    0x55, 0x55, 0x55, 0, 0xFF, 0x55, 0x55, 0, 0x55, 0xFF, 0x55, 0, 0xFF, 0xFF, 0x55, 0,
    0x55, 0x55, 0xFF, 0, 0xFF, 0x55, 0xFF, 0, 0x55, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0,
    // A grey ramp up to white at 30; 31 is black.
    0x10, 0x10, 0x10, 0, 0x20, 0x20, 0x20, 0, 0x35, 0x35, 0x35, 0, 0x45, 0x45, 0x45, 0,
    0x55, 0x55, 0x55, 0, 0x65, 0x65, 0x65, 0, 0x75, 0x75, 0x75, 0, 0x8A, 0x8A, 0x8A, 0,
    0x9A, 0x9A, 0x9A, 0, 0xAA, 0xAA, 0xAA, 0, 0xBA, 0xBA, 0xBA, 0, 0xCA, 0xCA, 0xCA, 0,
    0xDF, 0xDF, 0xDF, 0, 0xEF, 0xEF, 0xEF, 0, 0xFF, 0xFF, 0xFF, 0, 0x00, 0x00, 0x00, 0,
};

uint32_t lookupColor(const Wpg1State& state, uint8_t index) {
    if (index >= state.colorCount) return 0;
    const uint8_t* entry = state.colors + static_cast<size_t>(index) * 4;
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
        if (here < 0 || end < 0 || imgSeekFile(state.file, here, IMG_SEEK_SET) != here)
            return FLT_ERR_FILE_READ;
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

int32_t readWpg1File(ImgFile file, VectorHandle* drawing, LayerEntry* defaultLayer) {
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

    if (imgSeekFile(file, kWpg1HeaderSize, IMG_SEEK_SET) != kWpg1HeaderSize) return FLT_ERR_FILE_READ;
    result = readRecords(state);
    if (state.ownedColors) FLT_FREE(state.ownedColors);
    return result;
}

} // namespace wpg
