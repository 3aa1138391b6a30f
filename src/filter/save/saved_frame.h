// The frame a saved picture declares, shared by the WPG2 and WPG1 writers.
#ifndef WPG_FILTER_SAVE_SAVED_FRAME_H
#define WPG_FILTER_SAVE_SAVED_FRAME_H

#include <cmath>

#include "wpg/vector.h"

namespace wpg {

// The frame renders fit (vecGetRenderFrame), or the drawing's declared page
// where that lies within a unit of it on every side: a page read from a
// file that only rounds the extent renders as the extent, yet goes out
// again as it came, so that coordinates rounded on writing, which move the
// extent by less than a unit, leave a second conversion's page as the
// first's. VEC_FRAME_DECLARED or VEC_FRAME_DRAWING as the render frame is,
// or a result code.
inline int32_t savedFrame(const VectorHandle* drawing, VecPoint* cornerA, VecPoint* cornerB) {
    const int32_t frame = vecGetRenderFrame(drawing, cornerA, cornerB);
    VecPoint pageA{}, pageB{};
    if (frame == VEC_FRAME_DRAWING && vecGetDeclaredFrame(drawing, &pageA, &pageB) == 1 &&
        std::fabs(pageA.x - cornerA->x) < 1.0 && std::fabs(pageA.y - cornerA->y) < 1.0 &&
        std::fabs(pageB.x - cornerB->x) < 1.0 && std::fabs(pageB.y - cornerB->y) < 1.0) {
        *cornerA = pageA;
        *cornerB = pageB;
    }
    return frame;
}

} // namespace wpg

#endif
