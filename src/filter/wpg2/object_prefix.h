// The object prefix at the start of Polyline, Polyspline, Polycurve,
// Rectangle, Arc, Compound Polygon, Bitmap and Text Line data: a flag word
// and the optional blocks it announces.
#ifndef WPG_FILTER_WPG2_OBJECT_PREFIX_H
#define WPG_FILTER_WPG2_OBJECT_PREFIX_H

#include <cstdint>

#include "filter/record_cursor.h"
#include "filter/wpg2/transform.h"
#include "filter/wpg2_format/framing.h"

namespace wpg {

struct Wpg2ObjectPrefix {
    Wpg2ObjectFlags flags{};
    uint16_t flagWord = 0;
    // The rotation, scale, skew and translation blocks as one map; the
    // identity when the prefix has none of them.
    Wpg2Transform transform{};
    double translateX = 0.0; // the translation block alone, file units
    double translateY = 0.0;
    int32_t size = 0; // bytes the prefix occupies
};

// Reads the prefix from the cursor's position (the start of the record's
// data) and leaves the cursor after it. FLT_ERR_FILE_FORMAT when the record
// is shorter than its prefix.
int32_t readObjectPrefix(RecordCursor& cursor, Wpg2ObjectPrefix* prefix);

} // namespace wpg

#endif
