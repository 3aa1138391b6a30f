// Every allocation of a WPG1 load may fail: the reader answers
// FLT_ERR_NO_MEMORY and holds no block afterwards.
#include <gtest/gtest.h>

#include "support/alloc_sweep.h"
#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

// Mixes shapes, text, bitmaps, attributes and colour maps so that the sweep reaches the
// allocations behind each of them. A second start and end pair with one more line follows the
// first. Adding or removing a record that yields an object changes the count of 13 expected below.
Bytes everyRecordType() {
    return Wpg1Builder()
        .start()
        .record(0x01, fillAttributes(5, 3))
        .record(0x02, lineAttributes(2, 4, 3))
        .record(0x03, {1, 2})
        .record(0x04, pointList({{1, 1}, {2, 2}, {3, 1}}))
        .record(0x05, kLine)
        .record(0x06, pointList({{1, 1}, {2, 2}}))
        .record(0x07, u16s({1, 2, 3, 4}))
        .record(0x08, pointList({{1, 1}, {2, 2}, {3, 1}}))
        .record(0x09, u16s({10, 10, 5, 4}))
        .record(0x0A, {1})
        .record(0x0B, bitmap1(4, 3, 8, {0x84, 0x07, 0x00, 0x01}))
        .record(0x0C, graphicsText(5, 6, "before"))
        .record(0x0D, textAttributes(10, 20, 0x1950, 1, 2, 15, 0))
        .record(0x0C, graphicsText(5, 6, "after"))
        .record(0x0E, {0, 0, 2, 0, 1, 2, 3, 4, 5, 6})
        .record(0x0E, {0, 0, 1, 0, 9, 9, 9})
        .record(0x11, {1})
        .record(0x13, pointList({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 4))
        .record(0x14, bitmap2(0, 0, 8, 8, 8, 2, 1, {0x01, 0xFF, 0x00, 0x00}))
        .record(0x1C, {1, 2, 3})
        .record(0x1F, pointList({{1, 1}, {2, 2}, {3, 3}, {1, 1}}))
        .end()
        .start()
        .record(0x05, kLine)
        .end()
        .finish();
}

TEST(Wpg1AllocationSweep, EveryFailureIsNoMemoryAndLeavesNoBlock) {
    wpgtest::TempFile file(everyRecordType());
    // Opened once, outside the sweep. No run rewinds the handle, so the reader has to find the
    // start of the file itself.
    ImgFile handle = imgOpenFile(file.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
    ASSERT_NE(handle, -1);
    VectorHandle drawing;
    wpg::LayerEntry layer;
    // Tells the cleanup whether there is a drawing to free, because vecInitDrawing can be the call
    // that runs out of memory.
    bool initialised = false;
    size_t objectsAfterFullLoad = 0;
    int64_t allocations = wpgtest::sweepAllocationFailures(
        [&]() -> int32_t {
            std::memset(&drawing, 0, sizeof(drawing));
            int32_t result = vecInitDrawing(&drawing);
            initialised = result == FLT_SUCCESS;
            if (!initialised) return result;
            return wpg::readWpg1File(handle, &drawing, &layer);
        },
        [&](int64_t k, int32_t result) {
            if (k == 0) {
                EXPECT_EQ(result, FLT_SUCCESS);
                // The cleanup below fills this count in, so the check depends on the cleanup of
                // the full load having run before the result is judged.
                EXPECT_EQ(objectsAfterFullLoad, 13u);
            } else {
                EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << "allocation " << k;
            }
        },
        [&]() {
            if (!initialised) return;
            // Counts only while the total is still 0, so the first drawing with objects in it
            // fixes the number. That has to be the full load and not a partial one.
            if (objectsAfterFullLoad == 0)
                vecEnumObjects(
                    &drawing,
                    [](VectorHandle*, const VecObjectHeader*, void* user) -> int32_t {
                        ++*static_cast<size_t*>(user);
                        return 1;
                    },
                    &objectsAfterFullLoad, 0);
            vecFreeDrawing(&drawing);
            initialised = false;
        });
    // Guards against a sweep that passes only because hardly anything was allocated.
    EXPECT_GT(allocations, 20);
    imgCloseFile(handle);
}

} // namespace
} // namespace wpg1test
