// A VecPoint as every reader and the kernel write one: x and y, z 0.0 and
// the unused bytes zero. Header only, for the filter and the kernel alike.
#ifndef WPG_KERNEL_VECTOR_WORLD_POINT_H
#define WPG_KERNEL_VECTOR_WORLD_POINT_H

#include <cstring>

#include "wpg/records.h"

namespace wpg {

inline VecPoint worldPoint(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

} // namespace wpg

#endif
