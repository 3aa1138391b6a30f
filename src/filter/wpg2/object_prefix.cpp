#include "filter/wpg2/object_prefix.h"

#include <cstdio>

namespace wpg {

int32_t readObjectPrefix(RecordCursor& cursor, Wpg2ObjectPrefix* prefix) {
    *prefix = Wpg2ObjectPrefix{};
    const uint32_t start = cursor.position;
    const uint16_t word = cursor.u16();
    prefix->flagWord = word;
    decodeObjectFlags(word, &prefix->flags);
    if (word & kObjEditLock) cursor.skip(4);
    if (word & kObjIdentifier) cursor.skip(2);
    if (word & kObjRotate) {
        cursor.skip(20);
    } else {
        if (word & kObjScale) cursor.skip(8);
        if (word & kObjSkew) cursor.skip(8);
    }
    if (word & kObjTranslate) {
        const int32_t wholeX = cursor.i32();
        const uint16_t digitsX = cursor.u16();
        const int32_t wholeY = cursor.i32();
        const uint16_t digitsY = cursor.u16();
        prefix->translateX = decodeFraction(wholeX, digitsX);
        prefix->translateY = decodeFraction(wholeY, digitsY);
    }
    if (word & kObjTaper) cursor.skip(8);
    prefix->size = static_cast<int32_t>(cursor.position - start);
    return cursor.result();
}

double decodeFraction(int32_t whole, uint16_t digits) {
    if (digits == 0) return whole;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", digits);
    double scale = 1.0;
    for (int i = 0; i < length; ++i) scale *= 10.0;
    const double fraction = digits / scale;
    return whole >= 0 ? whole + fraction : whole - fraction;
}

} // namespace wpg
