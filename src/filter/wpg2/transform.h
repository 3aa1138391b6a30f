// The affine map an object prefix places an object with, and the fixed-point
// values its blocks hold.
#ifndef WPG_FILTER_WPG2_TRANSFORM_H
#define WPG_FILTER_WPG2_TRANSFORM_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg {

// x' = m11 x + m12 y + tx, y' = m21 x + m22 y + ty.
struct Wpg2Transform {
    double m11 = 1.0;
    double m12 = 0.0;
    double m21 = 0.0;
    double m22 = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

// A signed 16.16 value: the low word is the fraction, the high word the
// signed whole part.
inline double decodeFixed32(uint32_t raw) { return static_cast<int32_t>(raw) / 65536.0; }

// A 16-bit fraction followed by a signed 32-bit whole part.
inline double decodeFixed48(uint16_t fraction, int32_t whole) { return whole + fraction / 65536.0; }

// True when the map turns or shears: axis-aligned shapes then stop being
// axis-aligned.
inline bool turnsOrShears(const Wpg2Transform& t) { return t.m12 != 0.0 || t.m21 != 0.0; }

inline bool isIdentity(const Wpg2Transform& t) {
    return t.m11 == 1.0 && t.m12 == 0.0 && t.m21 == 0.0 && t.m22 == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}

inline void mapPoint(const Wpg2Transform& t, double x, double y, double* outX, double* outY) {
    *outX = t.m11 * x + t.m12 * y + t.tx;
    *outY = t.m21 * x + t.m22 * y + t.ty;
}

inline VecPoint mappedPoint(const Wpg2Transform& t, double x, double y) {
    VecPoint p{};
    mapPoint(t, x, y, &p.x, &p.y);
    return p;
}

// `inner` first, then `outer`: a compound child's own placement inside its
// parent's.
inline Wpg2Transform composeTransforms(const Wpg2Transform& outer, const Wpg2Transform& inner) {
    Wpg2Transform t;
    t.m11 = outer.m11 * inner.m11 + outer.m12 * inner.m21;
    t.m12 = outer.m11 * inner.m12 + outer.m12 * inner.m22;
    t.m21 = outer.m21 * inner.m11 + outer.m22 * inner.m21;
    t.m22 = outer.m21 * inner.m12 + outer.m22 * inner.m22;
    t.tx = outer.m11 * inner.tx + outer.m12 * inner.ty + outer.tx;
    t.ty = outer.m21 * inner.tx + outer.m22 * inner.ty + outer.ty;
    return t;
}

} // namespace wpg

#endif
