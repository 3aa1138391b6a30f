// Drawings and their layers.
#include <atomic>
#include <cmath>
#include <cstring>

#include "kernel/vector/drawing_state.h"

namespace wpg::vec {

namespace {

// Handle and layer-handle validation uses a serial per drawing, so a layer
// handle of one drawing (or of a freed one) is refused by another.
std::atomic<uint32_t> g_nextSerial{1};

uint32_t newSerial() {
    uint32_t s = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    if (s == 0) s = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    return s;
}

struct HandleMark {
    uint32_t magic;
    uint32_t serial;
};
static_assert(sizeof(HandleMark) <= sizeof(VectorHandle::kernel4));

HandleMark readHandleMark(const VectorHandle* d) {
    HandleMark m;
    std::memcpy(&m, d->kernel4, sizeof m);
    return m;
}

void writeHandleMark(VectorHandle* d, const HandleMark& m) { std::memcpy(d->kernel4, &m, sizeof m); }

VecPoint worldPoint(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

} // namespace

void Box::add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!valid) {
        minX = maxX = x;
        minY = maxY = y;
        valid = true;
        return;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
}

void Box::add(const Box& other) {
    if (!other.valid) return;
    add(other.minX, other.minY);
    add(other.maxX, other.maxY);
}

void Box::shift(double dx, double dy) {
    if (!valid) return;
    minX += dx;
    maxX += dx;
    minY += dy;
    maxY += dy;
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        valid = false;
}

VecDrawingState* drawingState(const VectorHandle* drawing) {
    if (!drawing) return nullptr;
    const HandleMark m = readHandleMark(drawing);
    if (m.magic != kHandleMagic) return nullptr;
    VecDrawingState* state = drawing->state;
    if (!state || state->magic != kStateMagic || state->serial != m.serial) return nullptr;
    return state;
}

void publishExtent(VectorHandle* drawing, const VecDrawingState* state) {
    const Box& e = state->extent;
    drawing->extentA = e.valid ? worldPoint(e.minX, e.minY) : worldPoint(0.0, 0.0);
    drawing->extentB = e.valid ? worldPoint(e.maxX, e.maxY) : worldPoint(0.0, 0.0);
}

void recomputeExtent(VectorHandle* drawing, VecDrawingState* state) {
    Box all;
    for (const Layer& layer : state->layers)
        for (const StoredObject& o : layer.objects) all.add(o.box);
    state->extent = all;
    publishExtent(drawing, state);
}

} // namespace wpg::vec

using namespace wpg::vec;

extern "C" {

int32_t vecInitDrawing(VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        std::memset(drawing, 0, sizeof *drawing);
        VecDrawingState* state = new VecDrawingState;
        state->magic = kStateMagic;
        state->serial = newSerial();
        drawing->state = state;
        writeHandleMark(drawing, HandleMark{kHandleMagic, state->serial});
        drawing->extentA = worldPoint(0.0, 0.0);
        drawing->extentB = worldPoint(0.0, 0.0);
        return FLT_SUCCESS;
    });
}

int32_t vecFreeDrawing(VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    VecDrawingState* state = drawingState(drawing);
    if (state) {
        for (Layer& layer : state->layers) {
            for (StoredObject& o : layer.objects) {
                releaseRecordContents(o.record->kind, o.record);
                VEC_FREE(o.record);
            }
        }
        state->magic = 0;
        delete state;
    }
    drawing->state = nullptr;
    writeHandleMark(drawing, HandleMark{0, 0});
    drawing->extentA = worldPoint(0.0, 0.0);
    drawing->extentB = worldPoint(0.0, 0.0);
    return FLT_SUCCESS;
}

int32_t vecAddLayer(VectorHandle* drawing, const VecLayerDesc* desc, VecLayerHandle* handle,
                    int32_t /*reserved*/) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !desc || desc->size != static_cast<int32_t>(sizeof(VecLayerDesc)))
        return FLT_ERR_INVALID_PARAMETER;
    return guarded([&]() -> int32_t {
        if (state->layers.size() >= UINT32_MAX) return FLT_ERR_NO_MEMORY;
        Layer layer;
        layer.desc = *desc;
        // A name without its terminating zero would run off the record.
        layer.desc.name[63] = 0;
        state->layers.push_back(std::move(layer));
        if (handle) {
            handle->index = static_cast<uint32_t>(state->layers.size() - 1);
            handle->drawingSerial = state->serial;
        }
        return FLT_SUCCESS;
    });
}

int32_t vecSetActiveLayer(VectorHandle* drawing, const VecLayerHandle* handle) {
    VecDrawingState* state = drawingState(drawing);
    if (!state || !handle || handle->drawingSerial != state->serial ||
        handle->index >= state->layers.size())
        return FLT_ERR_INVALID_PARAMETER;
    state->activeLayer = handle->index;
    return FLT_SUCCESS;
}

int32_t vecLayerCount(const VectorHandle* drawing) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    return static_cast<int32_t>(state->layers.size());
}

int32_t vecGetLayerDesc(const VectorHandle* drawing, int32_t index, VecLayerDesc* desc) {
    const VecDrawingState* state = drawingState(drawing);
    if (!state || !desc || index < 0 || static_cast<size_t>(index) >= state->layers.size())
        return FLT_ERR_INVALID_PARAMETER;
    *desc = state->layers[static_cast<size_t>(index)].desc;
    return FLT_SUCCESS;
}

} // extern "C"
