// fltLoad: opens the file, lets the reader of its WPG version fill the
// drawing, finishes the drawing and, in load mode 0, renders it and hands the
// host its rows.
//
// The driver alone releases the file and the drawing. Everything it holds is
// recorded in one LoadState, released by one routine on every path, so a
// failure anywhere (an exception included) leaves nothing behind.
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/entry_guard.h"
#include "filter/readers.h"
#include "wpg/filter.h"

namespace wpg {

namespace {

struct LoadState {
    ImgFile file = -1;
    VectorHandle privateDrawing{};
    VectorHandle* drawing = nullptr;
    bool ownsDrawing = false; // privateDrawing holds a drawing to free
    VectorHandle* restoreFlagsOf = nullptr;
    int32_t savedFlags = 0;
    ImgBitmap* rendering = nullptr;
    bool renderingHasStorage = false;
    ImgPaintContext* context = nullptr;
    LayerTable layers{};
    // The load's pixel account: the caller's when its thread has one, else
    // one of the load's own, charged by every bitmap the load creates.
    ImgPixelAccount ownAccount{};
    ImgPixelAccount* account = nullptr;
    ImgPixelAccount* previousAccount = nullptr;
    bool accountSet = false;
    int64_t reservedPixels = 0; // held for the rendering until it is made
};

void openAccount(LoadState& s) {
    s.account = imgCurrentPixelAccount();
    if (s.account) return;
    s.ownAccount = ImgPixelAccount{imgGetPixelBudget(), 0};
    s.account = &s.ownAccount;
    s.previousAccount = imgUsePixelAccount(s.account);
    s.accountSet = true;
}

// Gives back the room held for the rendering, just before the rendering
// charges it for real.
void releaseReservation(LoadState& s) {
    if (s.account) s.account->used -= s.reservedPixels;
    s.reservedPixels = 0;
}

// Gives back whatever the load still holds, in the reverse order of taking.
void release(LoadState& s) {
    if (s.context) {
        imgDeletePaintContext(s.context);
        s.context = nullptr;
    }
    if (s.rendering) {
        if (s.renderingHasStorage) imgFreeBitmap(s.rendering);
        FLT_FREE(s.rendering);
        s.rendering = nullptr;
        s.renderingHasStorage = false;
    }
    if (s.ownsDrawing) {
        vecFreeDrawing(&s.privateDrawing);
        s.ownsDrawing = false;
    }
    if (s.restoreFlagsOf) {
        s.restoreFlagsOf->flags = s.savedFlags;
        s.restoreFlagsOf = nullptr;
    }
    if (s.file >= 0) {
        imgCloseFile(s.file);
        s.file = -1;
    }
    releaseReservation(s);
    if (s.accountSet) {
        imgUsePixelAccount(s.previousAccount);
        s.accountSet = false;
    }
}

int32_t renderAndDeliver(LoadState& s, FilterLoadData* load) {
    s.rendering = static_cast<ImgBitmap*>(FLT_ALLOC(1, static_cast<int32_t>(sizeof(ImgBitmap))));
    if (!s.rendering) return FLT_ERR_NO_MEMORY;
    std::memset(s.rendering, 0, sizeof(ImgBitmap));
    int32_t result = imgInitBitmap(s.rendering, static_cast<int32_t>(sizeof(ImgBitmap)), load->width, load->height, 24);
    if (result != FLT_SUCCESS) return result;
    // Painting honours the row order, so the picture is stored the way the
    // host's bitmap stores it.
    s.rendering->rowOrder = load->bitmap->rowOrder;
    releaseReservation(s);
    result = imgAllocBitmapData(s.rendering, 1);
    if (result != FLT_SUCCESS) return result;
    s.renderingHasStorage = true;

    // The surface painted into is charged as a second image of the output.
    if (imgPixelsLeft() < static_cast<int64_t>(load->width) * load->height) return FLT_ERR_PIXEL_BUDGET;
    s.context = imgCreatePaintContext(s.rendering);
    if (!s.context) return FLT_ERR_NO_MEMORY;
    imgFillBitmap(s.rendering, 0);
    VectorHandle* drawing = s.drawing;
    vecResetView(drawing, 0);
    drawing->viewport = VecRect{0, 0, load->width, load->height};
    vecSetPan(drawing, VecIntPoint{0, 0});
    if (load->paintOption == 1) drawing->paintOption = 1;
    // Over the work limit nothing is painted; out of pixels part of it is:
    // neither is the picture.
    result = vecPaint(s.context, drawing, 1);
    if (result != FLT_SUCCESS) return result;

    // Only the bitmap is held while the host takes its rows.
    vecFreeDrawing(&s.privateDrawing);
    s.ownsDrawing = false;
    s.drawing = nullptr;
    imgDeletePaintContext(s.context);
    s.context = nullptr;

    ImgBitmap* host = load->bitmap;
    if (load->resolution) {
        host->resolutionX = load->resolution->x;
        host->resolutionY = load->resolution->y;
    }
    host->rowOrder = IMG_ROWS_TOP_DOWN;
    return deliverRows(s.rendering, load->callbackInfo, host, load->callback, load->userData);
}

int32_t load(LoadState& s, FilterLoadData* load) {
    s.file = imgOpenFile(load->fileName, IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (s.file == -1) return FLT_ERR_FILE_OPEN;

    openAccount(s);
    switch (load->loadMode) {
    case FLT_LOAD_RENDER: {
        if (!load->callback || !load->bitmap) return FLT_ERR_INVALID_PARAMETER;
        // The rendering bitmap and the surface painted into it are held
        // from the start, so a picture's rasters cannot take their room.
        if (load->width > 0 && load->height > 0) {
            const int64_t rendering = 2 * static_cast<int64_t>(load->width) * load->height;
            const int32_t charged = imgChargePixels(rendering);
            if (charged != FLT_SUCCESS) return charged;
            s.reservedPixels = rendering;
        }
        // Within the budget, still refused before anything is read or held:
        // no surface painted into can be that long.
        if (load->width > IMG_MAX_PAINT_SIDE || load->height > IMG_MAX_PAINT_SIDE) return FLT_ERR_PAGE_TOO_LARGE;
        const int32_t result = vecInitDrawing(&s.privateDrawing);
        if (result != FLT_SUCCESS) return result;
        s.ownsDrawing = true;
        s.drawing = &s.privateDrawing;
        break;
    }
    case FLT_LOAD_DRAWING:
        if (!load->drawing) return FLT_ERR_INVALID_PARAMETER;
        s.drawing = load->drawing;
        s.savedFlags = s.drawing->flags;
        s.restoreFlagsOf = s.drawing;
        s.drawing->flags = kLoadingDrawingFlags;
        break;
    default: return FLT_ERR_INVALID_PARAMETER;
    }

    int32_t result = readPicture(s.file, s.drawing, &s.layers);
    if (result != FLT_SUCCESS) return result;
    result = finishLoadedDrawing(s.drawing);
    if (result != FLT_SUCCESS) return result;
    if (load->loadMode == FLT_LOAD_DRAWING) return FLT_SUCCESS;
    return renderAndDeliver(s, load);
}

} // namespace

int32_t deliverRows(ImgBitmap* rendering, void* callbackInfo, ImgBitmap* hostBitmap, FilterRowCallback callback,
                    void* userData) {
    uint8_t* row = static_cast<uint8_t*>(FLT_ALLOC(rendering->bytesPerRow, 1));
    if (!row) return FLT_ERR_NO_MEMORY;
    imgAccessBitmap(rendering);
    const int32_t height = rendering->height;
    int32_t answer = FLT_SUCCESS;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t copied = imgGetBitmapRows(rendering, row, height - 1 - i, rendering->bytesPerRow);
        if (copied < 1) {
            answer = copied;
            break;
        }
        int32_t flags = FLT_ROW_ALWAYS;
        if (i == 0) flags |= FLT_ROW_FIRST;
        if (i == height - 1) flags |= FLT_ROW_LAST;
        // A host callback that throws ends the delivery like one that
        // refuses the row, and the row block is still freed.
        answer = guardedCall([&] { return callback(callbackInfo, hostBitmap, row, flags, i, 1, userData); });
        if (answer != FLT_SUCCESS) break;
    }
    imgReleaseBitmap(rendering);
    FLT_FREE(row);
    return answer;
}

} // namespace wpg

extern "C" FLT_EXPORT int32_t fltLoad(FilterLoadData* load) {
    if (!load) return FLT_ERR_INVALID_PARAMETER;
    wpg::LoadState state;
    const int32_t result = wpg::guardedCall([&] { return wpg::load(state, load); });
    wpg::release(state);
    return result;
}
