// The object prefix at the start of Polyline, Polyspline, Polycurve,
// Rectangle, Bitmap and Text Line data: a flag word and the optional blocks
// it announces.
#ifndef WPG_FILTER_WPG2_OBJECT_PREFIX_H
#define WPG_FILTER_WPG2_OBJECT_PREFIX_H

#include <cstdint>

#include "filter/record_cursor.h"
#include "filter/wpg2/framing.h"

namespace wpg {

struct Wpg2ObjectPrefix {
    Wpg2ObjectFlags flags{};
    uint16_t flagWord = 0;
    double translateX = 0.0;
    double translateY = 0.0;
    int32_t size = 0; // bytes the prefix occupies
};

// Reads the prefix from the cursor's position (the start of the record's
// data) and leaves the cursor after it. FLT_ERR_FILE_FORMAT when the record
// is shorter than its prefix.
int32_t readObjectPrefix(RecordCursor& cursor, Wpg2ObjectPrefix* prefix);

// A whole part and its fraction digits: 3 and 25 give 3.25, -2 and 75 give
// -2.75.
double decodeFraction(int32_t whole, uint16_t digits);

} // namespace wpg

#endif
