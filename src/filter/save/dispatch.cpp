// Object dispatch and the attribute records written before each object.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"
#include "kernel/vector/kinds.h"

namespace wpg {

namespace {

using vec::KindFields;
using vec::ObjectKind;

// The object's outline as points, made at most once: by the writer of a
// kind written from its points, or for the dashes of its outline, and
// shared by both.
struct ObjectPoints {
    const VecObjectHeader* object;
    VecPointList list{0, nullptr, nullptr};
    int32_t result = 0; // 0 until made, then vecObjectToPoints' answer

    int32_t get(const VecPointList** out) {
        if (result == 0) result = vecObjectToPoints(object, &list);
        *out = &list;
        return result;
    }
    void release() { vecFreePoints(&list); }
};

// An outlined object: `write(pen)` emits it with the pen to draw. A Windows
// dash style goes out as the object without its outline, then the
// outline's dashes as geometry.
template <typename Write>
int32_t writeStroked(Wpg2WriteContext* context, ObjectPoints& points, const VecPen* pen, Write&& write) {
    if (!windowsDashed(pen)) return write(pen);
    const VecPointList* outline = nullptr;
    const int32_t converted = points.get(&outline);
    if (converted != FLT_SUCCESS) return converted;
    VecPen undashed = *pen;
    undashed.style = VEC_PEN_NONE;
    const int32_t result = write(&undashed);
    if (result != FLT_SUCCESS || context->out->result != FLT_SUCCESS) return result;
    return writeDashes(context, pen, outline);
}

// A kind written from its record, outlined with the record's pen.
template <typename Record>
int32_t writeRecord(Wpg2WriteContext* context, ObjectPoints& points, const VecObjectHeader* object,
                    int32_t (*writer)(Wpg2WriteContext*, const Record*, const VecPen*)) {
    return writeStroked(context, points, vec::penOf(object), [&](const VecPen* drawn) {
        return writer(context, reinterpret_cast<const Record*>(object), drawn);
    });
}

// A kind written from its outline's points, with the pen and brush the
// kind table gives it (none where its record has none).
int32_t writeFromPoints(Wpg2WriteContext* context, ObjectPoints& points, const VecObjectHeader* object) {
    const VecBrush* brush = vec::brushOf(object);
    return writeStroked(context, points, vec::penOf(object), [&](const VecPen* drawn) {
        const VecPointList* list = nullptr;
        const int32_t converted = points.get(&list);
        if (converted != FLT_SUCCESS) return converted;
        return writePointPath(context, list, drawn, brush);
    });
}

// The stored record as handed over by the enumeration, read in place.
int32_t writeStoredObject(Wpg2WriteContext* context, const VecObjectHeader* object, ObjectKind kind) {
    ObjectPoints points{object};
    int32_t result = FLT_SUCCESS;
    switch (kind) {
    case ObjectKind::Line: result = writeRecord(context, points, object, writeLine); break;
    case ObjectKind::Rectangle: result = writeRecord(context, points, object, writeRectangle); break;
    case ObjectKind::Polyline: result = writeRecord(context, points, object, writePolyline); break;
    case ObjectKind::Polygon: result = writeRecord(context, points, object, writePolygon); break;
    case ObjectKind::Path: result = writeRecord(context, points, object, writePathObject); break;
    case ObjectKind::PolyBezier:
    case ObjectKind::Ellipse: result = writeFromPoints(context, points, object); break;
    case ObjectKind::Text: {
        // Glyphs are filled in the pen's colour, never stroked: no dashes.
        const VecPointList* glyphs = nullptr;
        result = points.get(&glyphs);
        if (result == FLT_SUCCESS)
            result = writeTextOutlines(context, glyphs, vec::penOf(object),
                                       reinterpret_cast<const VecText*>(object)->position);
        break;
    }
    case ObjectKind::Raster: result = writeRaster(context, reinterpret_cast<const VecRaster*>(object)); break;
    }
    points.release();
    return result;
}

// Layer records, written only for a drawing with a hidden layer (without
// one every layer reads back as the one default layer, as it always did).
// The reader gives each Layer record a layer of its own and makes it
// active, for up to kLayerRecords of them.
constexpr int32_t kLayerRecords = 9;

bool anyHiddenLayer(const VectorHandle* drawing) {
    const int32_t layers = vecLayerCount(drawing);
    for (int32_t i = 0; i < layers; ++i) {
        VecLayerDesc desc{};
        desc.size = static_cast<int32_t>(sizeof desc);
        if (vecGetLayerDesc(drawing, i, &desc) == FLT_SUCCESS && !desc.visible) return true;
    }
    return false;
}

void writeLayerChange(Wpg2WriteContext* context, const VectorHandle* drawing, const VecObjectHeader* object) {
    if (!context->layersWritten) return;
    const int32_t layer = vecGetObjectLayer(drawing, object);
    if (layer < 0 || layer == context->lastLayer || context->layerRecords >= kLayerRecords) return;
    VecLayerDesc desc{};
    desc.size = static_cast<int32_t>(sizeof desc);
    if (vecGetLayerDesc(drawing, layer, &desc) != FLT_SUCCESS) return;
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2Layer, 0, 6);
    putU32(w, 0);
    putU16(w,
           static_cast<uint16_t>(kLayerActive | (desc.visible ? 0 : kLayerHidden) | (desc.locked ? kLayerLocked : 0)));
    context->lastLayer = layer;
    ++context->layerRecords;
}

int32_t writeObjectCallback(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* context = static_cast<Wpg2WriteContext*>(user);
    ++context->objectNumber;
    // The store holds only kinds of the table; anything else is passed by.
    const KindFields* fields = vec::fieldsOf(object);
    context->objectKind = fields;
    context->piecePen = nullptr;
    if (!fields) return FLT_SUCCESS;
    writeLayerChange(context, drawing, object);
    int32_t result = writeStoredObject(context, object, fields->kind);
    // A failure of the file (or a value the format cannot hold) met while
    // the object was emitted ends the save, like the writer's own failure.
    if (result == FLT_SUCCESS) result = context->out->result;
    // Words met while emitting (a coordinate out of range) learn which
    // object they are about.
    if (result == FLT_ERR_NOT_WRITABLE && std::strncmp(saveFailureText(), "object ", 7) != 0) {
        char object[96], words[512];
        std::snprintf(words, sizeof words, "%s: %s", describeObject(context, object, sizeof object), saveFailureText());
        setSaveFailure("%s", words);
    }
    return result;
}

} // namespace

namespace {

struct FarSearch {
    int64_t number = 0;
    int64_t found = 0;
    const KindFields* kind = nullptr;
};

int32_t findFarObject(VectorHandle*, const VecObjectHeader* object, void* user) {
    auto* search = static_cast<FarSearch*>(user);
    ++search->number;
    VecPointList list{0, nullptr, nullptr};
    if (vecObjectToPoints(object, &list) == FLT_SUCCESS) {
        for (int32_t i = 0; i < list.count && !search->found; ++i) {
            int32_t value;
            if (!toCoord32(list.points[i].x, &value) || !toCoord32(list.points[i].y, &value)) {
                search->found = search->number;
                search->kind = vec::fieldsOf(object);
            }
        }
    }
    vecFreePoints(&list);
    return search->found ? 0 : FLT_SUCCESS; // 0 ends the walk
}

} // namespace

void describeFarObject(VectorHandle* drawing, char* buffer, int32_t capacity) {
    FarSearch search;
    vecEnumObjects(drawing, findFarObject, &search, 0);
    buffer[0] = '\0';
    if (!search.found) return;
    Wpg2WriteContext context;
    std::memset(&context, 0, sizeof context);
    context.objectNumber = search.found;
    context.objectKind = search.kind;
    describeObject(&context, buffer, capacity);
}

const char* describeObject(const Wpg2WriteContext* context, char* buffer, int32_t capacity) {
    std::snprintf(buffer, static_cast<size_t>(capacity), "object %lld (%s)",
                  static_cast<long long>(context->objectNumber),
                  context->objectKind ? context->objectKind->phrase : "an object");
    return buffer;
}

namespace {

void* grownBlock(void** block, int64_t* size, int64_t bytes) {
    if (bytes < 0 || bytes > INT32_MAX) return nullptr;
    if (*block && *size >= bytes) return *block;
    int64_t grown = *size * 2;
    if (grown < bytes) grown = bytes;
    if (grown > INT32_MAX) grown = bytes;
    if (grown < 64) grown = 64;
    FLT_FREE(*block);
    *block = FLT_ALLOC(static_cast<int32_t>(grown), 1);
    *size = *block ? grown : 0;
    return *block;
}

} // namespace

void* contextScratch(Wpg2WriteContext* context, int64_t bytes) {
    return grownBlock(&context->scratch, &context->scratchBytes, bytes);
}

void* hatchScratch(Wpg2WriteContext* context, int64_t bytes) {
    return grownBlock(&context->hatchScratch, &context->hatchScratchBytes, bytes);
}

void releaseContextScratch(Wpg2WriteContext* context) {
    FLT_FREE(context->scratch);
    context->scratch = nullptr;
    context->scratchBytes = 0;
    FLT_FREE(context->hatchScratch);
    context->hatchScratch = nullptr;
    context->hatchScratchBytes = 0;
}

int32_t writeObjects(VectorHandle* drawing, RecordWriter* out, const VecRectangle* first) {
    Wpg2WriteContext context;
    imgFillMemory(&context, 0, static_cast<int32_t>(sizeof context));
    context.file = out->file;
    context.out = out;
    context.scratch = nullptr;
    context.scratchBytes = 0;
    context.hatchScratch = nullptr;
    context.hatchScratchBytes = 0;
    vecGetLineLayout(drawing, &context.lineLayout);
    context.layersWritten = anyHiddenLayer(drawing);
    context.lastLayer = -1;
    int32_t result = FLT_SUCCESS;
    if (first) {
        result = writeRectangle(&context, first, &first->pen);
        if (result == FLT_SUCCESS) result = out->result;
    }
    if (result == FLT_SUCCESS) result = vecEnumObjects(drawing, writeObjectCallback, &context, 0);
    releaseContextScratch(&context);
    return result;
}

} // namespace wpg
