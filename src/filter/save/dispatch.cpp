// Object dispatch and the attribute records written before each object.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/save/save_internal.h"

namespace wpg {

namespace {

// The size at which hatch lines read back exactly where the painter draws
// them: the painter keeps them at least two device pixels apart, so denser
// ones depend on the size they are painted at. Windows dashes, whose
// lengths follow the device width, are laid out at the same size.
constexpr double kHatchReferencePixels = 1024.0;

// Kinds this kernel never stores but whose records lay out their pen and
// brush like these ones: 8 to 12 like an ellipse, 18 and 19 like a polyline.
const VecPen* penOfOtherKind(int32_t kind, const void* record) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    if (kind >= 8 && kind <= 12) return reinterpret_cast<const VecPen*>(bytes + offsetof(VecEllipse, pen));
    return reinterpret_cast<const VecPen*>(bytes + offsetof(VecPolyline, pen));
}

const VecBrush* brushOfOtherKind(int32_t kind, const void* record) {
    if (kind == 8 || kind == 11 || kind == 12)
        return reinterpret_cast<const VecBrush*>(static_cast<const uint8_t*>(record) + offsetof(VecEllipse, brush));
    return nullptr;
}

// The pen of an object whose outline may be dashed; null for text and
// rasters.
VecPen* dashablePen(int32_t kind, void* record) {
    auto* any = static_cast<VecAnyObject*>(record);
    switch (kind) {
    case VEC_KIND_LINE: return &any->line.pen;
    case VEC_KIND_RECTANGLE: return &any->rectangle.pen;
    case VEC_KIND_POLYLINE: return &any->polyline.pen;
    case VEC_KIND_POLYBEZIER: return &any->polyBezier.pen;
    case VEC_KIND_POLYGON: return &any->polygon.pen;
    case VEC_KIND_ELLIPSE: return &any->ellipse.pen;
    case VEC_KIND_PATH: return &any->path.pen;
    default: return nullptr;
    }
}

// Room for the largest record of every kind the dispatch fetches.
union FetchedRecord {
    VecAnyObject object;
    uint8_t bytes[512];
};

int32_t writeConverted(Wpg2WriteContext* context, int32_t kind, void* record) {
    if (kind == VEC_KIND_TEXT) {
        auto* text = static_cast<VecText*>(record);
        if (text->height < 0.0) text->height *= -1.0;
    }
    VecPointList list{0, nullptr, nullptr};
    const int32_t converted = vecObjectToPoints(record, &list);
    if (converted != FLT_SUCCESS) {
        vecFreePoints(&list);
        return converted;
    }
    int32_t result;
    switch (kind) {
    case VEC_KIND_TEXT: {
        const auto* text = static_cast<const VecText*>(record);
        result = writeTextOutlines(context, &list, &text->pen, text->position);
        break;
    }
    case VEC_KIND_POLYBEZIER: {
        const auto* curve = static_cast<const VecPolyBezier*>(record);
        result = writePointPath(context, &list, &curve->pen, nullptr);
        break;
    }
    case VEC_KIND_ELLIPSE: {
        const auto* ellipse = static_cast<const VecEllipse*>(record);
        result = writePointPath(context, &list, &ellipse->pen, &ellipse->brush);
        break;
    }
    default:
        result = writePointPath(context, &list, penOfOtherKind(kind, record), brushOfOtherKind(kind, record));
        break;
    }
    vecFreePoints(&list);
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
    const int32_t kind = object->kind;
    ++context->objectNumber;
    context->objectKind = kind;
    if (kind < 2 || kind > 19 || kind == 16 || kind == 17) return FLT_SUCCESS;
    writeLayerChange(context, drawing, object);

    FetchedRecord fetched;
    std::memset(&fetched, 0, sizeof fetched);
    void* record = &fetched;
    const int32_t got = vecGetObject(drawing, object, kind, record);
    if (got != FLT_SUCCESS) return got;

    // A Windows dash style goes out as the object without its outline, then
    // the outline's dashes as geometry.
    VecPen* pen = dashablePen(kind, record);
    VecPen dashed{};
    VecPointList outline{0, nullptr, nullptr};
    if (pen && windowsDashed(pen)) {
        const int32_t converted = vecObjectToPoints(record, &outline);
        if (converted != FLT_SUCCESS) {
            vecFreePoints(&outline);
            if (kind == VEC_KIND_POLYLINE || kind == VEC_KIND_POLYGON || kind == VEC_KIND_PATH)
                vecFreeObject(kind, record);
            return converted;
        }
        dashed = *pen;
        pen->style = VEC_PEN_NONE;
    } else {
        pen = nullptr;
    }

    int32_t result;
    switch (kind) {
    case VEC_KIND_LINE: result = writeLine(context, &fetched.object.line); break;
    case VEC_KIND_RECTANGLE: result = writeRectangle(context, &fetched.object.rectangle); break;
    case VEC_KIND_POLYLINE:
        result = writePolyline(context, &fetched.object.polyline);
        vecFreeObject(kind, record);
        break;
    case VEC_KIND_POLYGON:
        result = writePolygon(context, &fetched.object.polygon);
        vecFreeObject(kind, record);
        break;
    case VEC_KIND_PATH:
        result = writePathObject(context, &fetched.object.path);
        vecFreeObject(kind, record);
        break;
    case VEC_KIND_RASTER: result = writeRaster(context, &fetched.object.raster); break;
    default: result = writeConverted(context, kind, record); break;
    }
    if (pen && result == FLT_SUCCESS && context->out->result == FLT_SUCCESS)
        result = writeDashes(context, &dashed, &outline);
    vecFreePoints(&outline);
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
    int32_t kind = 0;
};

int32_t findFarObject(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* search = static_cast<FarSearch*>(user);
    ++search->number;
    FetchedRecord fetched;
    std::memset(&fetched, 0, sizeof fetched);
    if (vecGetObject(drawing, object, object->kind, &fetched) != FLT_SUCCESS) return FLT_SUCCESS;
    VecPointList list{0, nullptr, nullptr};
    if (vecObjectToPoints(&fetched, &list) == FLT_SUCCESS) {
        for (int32_t i = 0; i < list.count && !search->found; ++i) {
            int32_t value;
            if (!toCoord32(list.points[i].x, &value) || !toCoord32(list.points[i].y, &value)) {
                search->found = search->number;
                search->kind = object->kind;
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
    const char* kind;
    switch (context->objectKind) {
    case VEC_KIND_LINE: kind = "a line"; break;
    case VEC_KIND_RECTANGLE: kind = "a rectangle"; break;
    case VEC_KIND_POLYLINE: kind = "a polyline"; break;
    case VEC_KIND_POLYBEZIER: kind = "a Bezier curve"; break;
    case VEC_KIND_POLYGON: kind = "a polygon"; break;
    case VEC_KIND_ELLIPSE: kind = "an ellipse"; break;
    case VEC_KIND_PATH: kind = "a path"; break;
    case VEC_KIND_TEXT: kind = "a text"; break;
    case VEC_KIND_RASTER: kind = "a raster picture"; break;
    default: kind = "an object"; break;
    }
    std::snprintf(buffer, static_cast<size_t>(capacity), "object %lld (%s)",
                  static_cast<long long>(context->objectNumber), kind);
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
    const double longer = std::fmax(std::fabs(drawing->extentB.x - drawing->extentA.x),
                                    std::fabs(drawing->extentB.y - drawing->extentA.y));
    context.hatchMinSpacing = std::isfinite(longer) ? 2.0 * longer / kHatchReferencePixels : 0.0;
    context.dashReferenceScale = longer > 0.0 && std::isfinite(longer) ? kHatchReferencePixels / longer : 0.0;
    context.layersWritten = anyHiddenLayer(drawing);
    context.lastLayer = -1;
    int32_t result = FLT_SUCCESS;
    if (first) {
        result = writeRectangle(&context, first);
        if (result == FLT_SUCCESS) result = out->result;
    }
    if (result == FLT_SUCCESS) result = vecEnumObjects(drawing, writeObjectCallback, &context, 0);
    releaseContextScratch(&context);
    return result;
}

} // namespace wpg
