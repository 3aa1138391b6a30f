// Small files that are costly to read or paint: a few hundred bytes to a
// megabyte whose records ask for gigabytes of pixels or minutes of painting.
// The resource tests and the cost benchmark run each at the default budgets.
#ifndef WPG_TEST_SUPPORT_COSTLY_FILES_H
#define WPG_TEST_SUPPORT_COSTLY_FILES_H

#include <string>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

struct CostlyFile {
    std::string name;
    Bytes bytes;
};

// `count` WPG2 Bitmap Data records whose run-length codes fill a 16383 x
// 16383 24-bit bitmap each (about 150 bytes per bitmap).
Bytes manyRunLengthBitmaps(int count);
// The WPG1 form: an 8-bit type 1 bitmap of 16383 x 16383 from repeated runs.
Bytes wpg1RunLengthBitmap();
// `count` full-page crossed-hatch WPG1 rectangles on a 30000-unit page.
Bytes hatchedRectangles(int count);
// One WPG2 Compound Polygon of `count` filled triangles over the page.
Bytes triangleCompound(int count);
// Four WPG2 polylines of 8000 points each under a pen of 30000 units.
Bytes widePenPolylines();
// `count` full-page solid WPG1 rectangles.
Bytes solidRectangles(int count);
// A WPG2 file of empty records (class 0, type 0, no data) about `size`
// bytes long, with the 16-byte header and no End WPG.
Bytes emptyRecords(size_t size);

// The table: each of the above at the sizes the bounded-cost checks use.
std::vector<CostlyFile> costlyFiles();

} // namespace wpgtest

#endif
