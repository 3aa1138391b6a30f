// Allocation-failure sweeps: every allocation of a load (both modes, files
// covering every record type of both versions) and of a save (drawings with
// every object kind) fails in turn. Each run must end with a result code,
// leave no block live and, in load mode 1, hand the caller's drawing flags
// back; a failed save leaves an existing file as it was and nothing else.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "save/save_support.h"
#include "support/alloc_sweep.h"

namespace wpgtest {
namespace {

// An allocation that fails turns into no memory, or, for a record's data
// block, into an unreadable record; a few kernel results are not looked at
// (a curve's add, the painting), so the call may still succeed.
bool acceptableAfterFailedAllocation(int32_t r) {
    return r == FLT_SUCCESS || r == FLT_ERR_NO_MEMORY || r == FLT_ERR_FILE_READ;
}

TEST(AllocationSweep, LoadIntoCallersDrawingEverySample) {
    for (const SampleFile& sample : sampleFiles()) {
        SCOPED_TRACE(sample.name);
        TempFile file(sample.bytes);
        VectorHandle drawing;
        // Shared between callbacks: the one that can still see the drawing's flags is not told
        // which allocation failed, and the one that is told reports the change.
        bool flagsKept = true;
        const int64_t allocations = sweepAllocationFailures(
            [&] {
                // The drawing outlives a single run, so each run clears and initialises it again
                // instead of starting from what the last one freed.
                std::memset(&drawing, 0, sizeof drawing);
                vecInitDrawing(&drawing);
                // Set after `vecInitDrawing`, so the load starts from this value whatever the
                // initialisation stored in the flags.
                drawing.flags = kCallerFlags;
                return loadDrawing(file.path(), &drawing);
            },
            [&](int64_t k, int32_t result) {
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                } else {
                    EXPECT_TRUE(acceptableAfterFailedAllocation(result)) << "allocation " << k << ": " << result;
                }
                if (!flagsKept) ADD_FAILURE() << "flags changed when allocation " << k << " failed";
            },
            [&] {
                // The flags have to be compared before the drawing is freed, as nothing here
                // promises that they survive `vecFreeDrawing`.
                flagsKept = drawing.flags == kCallerFlags;
                vecFreeDrawing(&drawing);
            });
        // A sweep that met no allocation would pass every check above without having tested a
        // failure.
        EXPECT_GT(allocations, 0);
    }
}

TEST(AllocationSweep, RenderEverySample) {
    for (const SampleFile& sample : sampleFiles()) {
        SCOPED_TRACE(sample.name);
        TempFile file(sample.bytes);
        int32_t calls = 0;
        sweepAllocationFailures(
            [&] {
                const Rendering r = render(file.path(), 24, 18);
                // The callback can return only the result code, so the row count leaves through
                // the captured variable.
                calls = r.calls;
                return r.result;
            },
            [&](int64_t k, int32_t result) {
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                } else {
                    EXPECT_TRUE(acceptableAfterFailedAllocation(result)) << "allocation " << k << ": " << result;
                }
                // A host is told of success only when it got every row.
                if (result == FLT_SUCCESS) {
                    // One call for each row of the 24 x 18 picture. A load that stopped early but
                    // still returned success would show up as a smaller count.
                    EXPECT_EQ(calls, 18) << "allocation " << k;
                }
            });
    }
}

TEST(AllocationSweep, FileInfoEverySample) {
    for (const SampleFile& sample : sampleFiles()) {
        SCOPED_TRACE(sample.name);
        TempFile file(sample.bytes);
        // Opened once, outside the sweep, so opening is not among the swept steps. All runs share
        // this handle and nothing here rewinds it between them.
        const ImgFile handle = imgOpenFile(file.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
        ASSERT_GE(handle, 0);
        FileInfo fileInfo;
        FilterInfoData info;
        sweepAllocationFailures(
            [&] {
                // Clearing the structure before each run is what gives the `format` check below
                // its meaning: a nonzero value can only come from this run.
                std::memset(&fileInfo, 0, sizeof fileInfo);
                std::memset(&info, 0, sizeof info);
                info.file = handle;
                info.fileInfo = &fileInfo;
                return fltInfo(&info);
            },
            [&](int64_t k, int32_t result) {
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                } else {
                    // Stricter than for loading: success is not accepted once an allocation has
                    // failed, and the only codes allowed are no memory and a file format error.
                    EXPECT_TRUE(result == FLT_ERR_NO_MEMORY || result == FLT_ERR_FILE_FORMAT)
                        << "allocation " << k << ": " << result;
                    EXPECT_EQ(fileInfo.format, 0) << "FileInfo written on failure";
                }
            });
        imgCloseFile(handle);
    }
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    // A directory that cannot be opened gives an empty set, which the caller's comparison with one
    // expected name then reports as a failure.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // Only the two directory entries are left out; other names that begin with a dot are
            // kept, so a hidden leftover file is noticed too.
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

// A drawing with every object kind the kernel holds, in two layers.
void fillEveryKind(savetest::Drawing& d, bool indexedRaster) {
    using namespace savetest;
    d.line(pt(0, 0), pt(100, 50), solidPen(0x0000FF, 2));
    d.rectangle(pt(10, 10), pt(60, 40), solidPen(0x00FF00), solidBrush(0xFF0000));
    d.polyline({pt(0, 0), pt(20, 80), pt(40, 0), pt(60, 80)}, solidPen(0x123456));
    // Seven points make two joined curves: a start, then three points for each, with (40, 0)
    // shared as the end of the first and the start of the second.
    d.polyBezier({pt(0, 0), pt(10, 30), pt(30, 30), pt(40, 0), pt(50, -30), pt(70, -30), pt(80, 0)},
                 solidPen(0x654321));
    d.polygon({pt(100, 100), pt(150, 100), pt(125, 140)}, noPen(), solidBrush(0x00FFFF));
    d.ellipse(pt(200, 200), 40, 20, solidPen(0), hollowBrush());
    // Points and types pair up one to one, eight of each. The first figure is a move, one curve of
    // three points and a closing point; the second is a move, a line and a closing point.
    d.path({pt(0, 200), pt(50, 250), pt(60, 260), pt(70, 250), pt(100, 200), pt(0, 300), pt(50, 300), pt(25, 350)},
           {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE,
            VEC_PT_CLOSE},
           solidPen(0x808080), solidBrush(0x202020));
    d.text(pt(300, 300), u"Wg", 40, solidPen(0x0000AA));
    if (indexedRaster) {
        Bitmap bitmap(5, 3, 8);
        // Three entries of four bytes, matching the count of 3 passed below. The rows use only the
        // indices 0 to 2, so each pixel has a palette entry.
        const uint8_t palette[] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
        imgSetBitmapPalette(&bitmap.get(), palette, 3);
        for (int32_t row = 0; row < 3; ++row) bitmap.putRow(row, {0, 1, 2, 1, 0});
        d.raster(pt(400, 400), pt(450, 430), bitmap.get());
    } else {
        Bitmap bitmap(3, 2, 24);
        // Nine bytes are three pixels of 24 bits, one full row.
        bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        bitmap.putRow(1, {9, 8, 7, 6, 5, 4, 3, 2, 1});
        d.raster(pt(400, 400), pt(430, 420), bitmap.get());
    }
}

TEST(AllocationSweep, SaveDrawingsWithEveryObjectKind) {
    // A drawing gets one raster, either indexed or 24-bit, so covering both takes two complete
    // sweeps.
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed raster" : "24-bit raster");
        savetest::Drawing drawing;
        fillEveryKind(drawing, indexed);
        TempDir dir;
        const std::string target = dir.file("picture.wpg");
        const Bytes previous = {'o', 'l', 'd'};
        sweepAllocationFailures(
            [&] {
                // Rewritten before each run because a successful save replaces the file; without
                // this, a later failure would be compared with the wrong contents.
                writeFileBytes(target, previous);
                return saveDrawing(drawing.get(), target);
            },
            [&](int64_t k, int32_t result) {
                // Holds for success and failure alike: the target must be there and must be the
                // only file, so a temporary file left by the save fails the test.
                EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"picture.wpg"})
                    << "allocation " << k << " left a file behind";
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                }
                // A save may succeed although an allocation failed, but then the file must load.
                // Otherwise the only code accepted is no memory, and the target must still hold
                // the three old bytes.
                if (result == FLT_SUCCESS) {
                    EXPECT_EQ(loadAndFree(target), FLT_SUCCESS) << "allocation " << k;
                } else {
                    EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << "allocation " << k;
                    EXPECT_EQ(readFileBytes(target), previous) << "allocation " << k;
                }
            });
    }
}

} // namespace
} // namespace wpgtest
