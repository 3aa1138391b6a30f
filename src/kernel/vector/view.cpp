// The view of a drawing: its render frame (the declared page, or the extent)
// fitted into its viewport.
#include "kernel/vector/view.h"

#include <cmath>

#include "kernel/vector/drawing_state.h"

namespace wpg::vec {

ViewTransform drawingView(const VectorHandle* drawing) {
    ViewTransform view;
    if (!drawing) return view;
    const VecDrawingState* state = drawingState(drawing);

    const VecRect& vp = drawing->viewport;
    const double vw = static_cast<double>(static_cast<int64_t>(vp.right) - vp.left);
    const double vh = static_cast<double>(static_cast<int64_t>(vp.bottom) - vp.top);

    Box frame;
    renderFrame(drawing, state, &frame);
    double ax = frame.minX, ay = frame.minY;
    double bx = frame.maxX, by = frame.maxY;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) ax = ay = bx = by = 0.0;
    const double ew = bx - ax, eh = by - ay;

    // A picture with no width (a vertical line) or no height is fitted along
    // the axis it has; a point, an empty drawing or an empty viewport keeps
    // world units as pixels.
    double scale = 1.0;
    if (vw > 0 && vh > 0) {
        const bool hasW = ew > 0 && std::isfinite(ew);
        const bool hasH = eh > 0 && std::isfinite(eh);
        if (hasW && hasH) scale = std::fmin(vw / ew, vh / eh);
        else if (hasW) scale = vw / ew;
        else if (hasH) scale = vh / eh;
    }
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;

    // Centres computed by halves so that extents near the double range do
    // not overflow.
    const double cx = ax / 2 + bx / 2, cy = ay / 2 + by / 2;
    const double dcx = vp.left + (vw > 0 ? vw / 2 : 0.0);
    const double dcy = vp.top + (vh > 0 ? vh / 2 : 0.0);
    const double panX = state ? state->pan.x : 0.0;
    const double panY = state ? state->pan.y : 0.0;
    view.scale = scale;
    view.offsetX = dcx - cx * scale + panX;
    view.offsetY = dcy + cy * scale + panY;
    if (!std::isfinite(view.offsetX) || !std::isfinite(view.offsetY)) {
        view.scale = 1.0;
        view.offsetX = dcx + panX;
        view.offsetY = dcy + panY;
    }
    return view;
}

} // namespace wpg::vec

using namespace wpg::vec;

namespace {

// The view is computed from the extent and the viewport whenever it is
// needed, so bringing it back to the fit means a current extent and no pan.
// The store keeps the extent exact; the handle's copy is written again in
// case a caller overwrote it.
int32_t resetView(VectorHandle* drawing) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    publishExtent(drawing, state);
    state->pan = VecIntPoint{0, 0};
    return FLT_SUCCESS;
}

} // namespace

extern "C" {

int32_t vecResetTransform(VectorHandle* drawing, int32_t /*a*/, int32_t /*b*/) { return resetView(drawing); }

int32_t vecResetCamera(VectorHandle* drawing, int32_t /*a*/) { return resetView(drawing); }

int32_t vecResetView(VectorHandle* drawing, int32_t /*a*/) { return resetView(drawing); }

int32_t vecSetPan(VectorHandle* drawing, VecIntPoint pan) {
    VecDrawingState* state = drawingState(drawing);
    if (!state) return FLT_ERR_INVALID_PARAMETER;
    state->pan = pan;
    return FLT_SUCCESS;
}

} // extern "C"
