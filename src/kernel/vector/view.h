// The view of a drawing: how world coordinates (x right, y up) map onto the
// device of a paint context (x right, y down).
#ifndef WPG_KERNEL_VECTOR_VIEW_H
#define WPG_KERNEL_VECTOR_VIEW_H

#include "wpg/records.h"

namespace wpg::vec {

// device x = offsetX + world x * scale; device y = offsetY - world y * scale.
struct ViewTransform {
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

// The drawing's current view: its render frame (renderFrame) fitted into
// its viewport, aspect ratio kept, centred, shifted by the pan.
ViewTransform drawingView(const VectorHandle* drawing);

} // namespace wpg::vec

#endif
