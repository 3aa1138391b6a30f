#include "filter/wpg2/object_prefix.h"

namespace wpg {

int32_t readObjectPrefix(RecordCursor& cursor, Wpg2ObjectPrefix* prefix) {
    *prefix = Wpg2ObjectPrefix{};
    const uint32_t start = cursor.position;
    const uint16_t word = cursor.u16();
    prefix->flagWord = word;
    decodeObjectFlags(word, &prefix->flags);
    if (word & kObjEditLock) cursor.skip(4);
    if (word & kObjIdentifier) {
        // One word, or two when the first has its top bit set: Presentations
        // numbers its objects past 32767.
        const uint16_t id = cursor.u16();
        if (id & kObjLongIdentifier) cursor.skip(2);
    }

    Wpg2Transform t;
    if (word & kObjRotate) {
        // The angle only describes the matrix that follows it, which is
        // complete: the scale and skew bits then add nothing.
        cursor.skip(4);
        t.m11 = decodeFixed32(cursor.u32());
        t.m22 = decodeFixed32(cursor.u32());
        t.m12 = decodeFixed32(cursor.u32());
        t.m21 = decodeFixed32(cursor.u32());
    } else {
        if (word & kObjScale) {
            t.m11 = decodeFixed32(cursor.u32());
            t.m22 = decodeFixed32(cursor.u32());
        }
        if (word & kObjSkew) {
            t.m12 = decodeFixed32(cursor.u32());
            t.m21 = decodeFixed32(cursor.u32());
        }
    }
    if (word & kObjTranslate) {
        const uint16_t fractionX = cursor.u16();
        const int32_t wholeX = cursor.i32();
        const uint16_t fractionY = cursor.u16();
        const int32_t wholeY = cursor.i32();
        t.tx = decodeFixed48(fractionX, wholeX);
        t.ty = decodeFixed48(fractionY, wholeY);
        prefix->translateX = t.tx;
        prefix->translateY = t.ty;
    }
    // Taper: never met in WordPerfect's own files; passed over.
    if (word & kObjTaper) cursor.skip(8);
    prefix->size = static_cast<int32_t>(cursor.position - start);
    if (!cursor.ok()) return cursor.result();
    prefix->transform = t;
    return FLT_SUCCESS;
}

} // namespace wpg
