// Small files that are costly to read or paint: a few hundred bytes to a
// megabyte whose records ask for gigabytes of pixels or minutes of painting.
// The resource tests and the cost benchmark run each at the default budgets.
#ifndef WPG_TEST_SUPPORT_COSTLY_FILES_H
#define WPG_TEST_SUPPORT_COSTLY_FILES_H

#include <string>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

// How many times longer the work around painting (reading, estimating, the
// process itself) takes in this build: the sanitizers slow it several
// times, while painting stays bounded by the CPU time really spent.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBuildSlowdown = 10.0;
#else
constexpr double kBuildSlowdown = 1.0;
#endif

struct CostlyFile {
    std::string name;
    Bytes bytes;
};

// `count` WPG2 Bitmap Data records whose run-length codes fill a 16383 x
// 16383 24-bit bitmap each (about 150 bytes per bitmap).
Bytes manyRunLengthBitmaps(int count);
// The WPG1 form: an 8-bit type 1 bitmap of side x side from repeated runs.
Bytes wpg1RunLengthBitmap(int16_t side = 16383);
// `count` full-page crossed-hatch WPG1 rectangles on a 30000-unit page.
Bytes hatchedRectangles(int count);
// One WPG2 Compound Polygon of `count` filled triangles over the page.
Bytes triangleCompound(int count);
// Four WPG2 polylines of 8000 points each under a pen of 30000 units.
Bytes widePenPolylines();
// `records` WPG2 Polylines (or Polycurves, `curves`) of `points` random
// points (anchors) each over a 30000-unit page, under a `pen`-unit pen:
// long outlines crossing themselves everywhere.
Bytes randomOutlines(int records, int points, bool curves, int16_t pen);
// Ten closed, filled curved shapes of 800 anchors each under a pen 18
// inches wide on an eight-inch page, as two real clipart pictures have
// them: cheap to paint (the pen's sides fall outside the picture).
Bytes widePenClipart();
// `count` full-page solid WPG1 rectangles.
Bytes solidRectangles(int count);
// A WPG2 file of empty records (class 0, type 0, no data) about `size`
// bytes long, with the 16-byte header and no End WPG.
Bytes emptyRecords(size_t size);

// `count` WPG2 bitmaps of side x side 24-bit pixels, each one record of
// run-length codes (about 90 bytes a bitmap at 3000): cheap to store,
// `count` x side x side x 3 bytes once decoded or converted.
Bytes squareRunLengthBitmaps(int count, int16_t side);
// `count` WPG1 texts of `characters` letters each, on a 30000-unit page.
Bytes longTexts(int count, int characters);

// The table: each of the above at the sizes the bounded-cost checks use.
std::vector<CostlyFile> costlyFiles();
// Small files whose conversion or listing once wrote or held hundreds of
// megabytes: many large bitmaps, many hatched pages, long texts.
std::vector<CostlyFile> costlyToConvert();

} // namespace wpgtest

#endif
