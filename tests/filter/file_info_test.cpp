/*
 * Checks which files fltInfo accepts and exactly which bytes of the host's FileInfo it changes.
 * runInfo fills the record with a fixed pattern before the call, and the result is compared
 * bytewise with patternInfo after a refusal or expectedInfo after a success. One table of files
 * drives the acceptance test; the others cover the size passed through from the host, bad
 * arguments and failing allocations. The helpers share kPattern, so the fill and the expected
 * images have to change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "open_file.h"
#include "support/alloc_sweep.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::OpenedFile;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;

namespace {

// A nonzero fill also reveals a stray write of zero, which a cleared record would hide.
constexpr uint8_t kPattern = 0xA5;

// Works on a copy, so calls can be nested to change several bytes of one file.
Bytes withByte(Bytes bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Meant for cutting: a count above the current size would make resize append zero bytes instead.
Bytes firstBytes(Bytes bytes, size_t count) {
    bytes.resize(count);
    return bytes;
}

Bytes wpg2File() { return Wpg2Builder().startWpg().formSettings().penForeColor(255, 0, 0).endWpg().finish(); }
// WordPerfect's own form: the 16-byte header, the first record at 16.
Bytes wpg2ShortHeaderFile() { return Wpg2Builder(true).startWpg().formSettings().endWpg().finish(); }

Bytes bitmapData() { return Bytes(20, 0x00); }
Bytes lineData() { return {0, 0, 0, 0, 10, 0, 10, 0}; }
// The line record is what makes this file acceptable; with the bitmap alone, as in v1RasterOnly,
// fltInfo refuses it with a format error.
Bytes v1Drawing() { return Wpg1Builder().start().record(0x0B, bitmapData()).record(0x05, lineData()).end().finish(); }
Bytes v1RasterOnly() { return Wpg1Builder().start().record(0x0B, bitmapData()).end().finish(); }
// A bitmap record of `n` data bytes that read as Line records to a scan
// that misjudges the length, then End WPG.
Bytes v1BitmapOf(size_t n, bool lineAfter) {
    Wpg1Builder b;
    // The size picks the length form under test: 254 takes one byte, 255 the word form and 65536
    // the five-byte form.
    b.start().record(0x14, Bytes(n, 0x05));
    // With the line the file must be accepted, without it refused. The pair shows that the scan
    // both skips the whole bitmap and still finds what comes after it.
    if (lineAfter) b.record(0x05, lineData());
    return b.end().finish();
}

struct InfoCase {
    const char* name;
    Bytes bytes;
    // Also decides what the record must look like afterwards: filled for FLT_SUCCESS, untouched
    // for anything else.
    int32_t result;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for the tests.
const std::vector<InfoCase>& infoCases() {
    // Too short a file is a read error even when it is complete in itself, as the 18-byte WPG1
    // file and the 24-byte short-header WPG2 file show. Byte 4 gives the offset of the first
    // record, 0x1A for 26 or 0x10 for 16. Offset 16 occurs in both versions, so the major version
    // in byte 10 has to tell them apart there, and 3 is refused. WPG1 files must also pass the
    // raster-only scan.
    static const std::vector<InfoCase> cases = {
        {"empty file", {}, FLT_ERR_FILE_READ},
        {"25 bytes of a WPG2 header", firstBytes(wpg2File(), 25), FLT_ERR_FILE_READ},
        {"WPG1 file of 18 bytes", Wpg1Builder().end().finish(), FLT_ERR_FILE_READ},
        {"short-header WPG2 file of 24 bytes", Wpg2Builder(true).endWpg().finish(), FLT_ERR_FILE_READ},
        {"WPG2 file", wpg2File(), FLT_SUCCESS},
        {"WPG2 header alone", Wpg2Builder().finish(), FLT_SUCCESS},
        {"WPG2 file with the 16-byte header", wpg2ShortHeaderFile(), FLT_SUCCESS},
        {"WPG2 byte 15 is not tested", withByte(wpg2File(), 15, 0x7E), FLT_SUCCESS},
        {"WPG2 bytes 5-7 and 16-25 are not tested",
         withByte(withByte(withByte(withByte(wpg2File(), 5, 0x33), 7, 0xFF), 16, 0x99), 25, 0x01), FLT_SUCCESS},
        {"WPG2 byte 12 nonzero", withByte(wpg2File(), 12, 1), FLT_ERR_FILE_FORMAT},
        {"WPG2 byte 13 nonzero", withByte(wpg2File(), 13, 1), FLT_ERR_FILE_FORMAT},
        {"WPG2 byte 14 nonzero", withByte(wpg2File(), 14, 0x80), FLT_ERR_FILE_FORMAT},
        {"16-byte WPG2 header, byte 12 nonzero", withByte(wpg2ShortHeaderFile(), 12, 1), FLT_ERR_FILE_FORMAT},
        {"WPG2 product type 2", withByte(wpg2File(), 8, 2), FLT_ERR_FILE_FORMAT},
        {"WPG2 file type 0x17", withByte(wpg2File(), 9, 0x17), FLT_ERR_FILE_FORMAT},
        {"WPG2 minor version 1", withByte(wpg2File(), 11, 1), FLT_ERR_FILE_FORMAT},
        {"first record at 26 but major version 1", withByte(wpg2File(), 10, 1), FLT_ERR_FILE_FORMAT},
        {"16-byte header with major version 3", withByte(wpg2ShortHeaderFile(), 10, 3), FLT_ERR_FILE_FORMAT},
        {"byte 4 neither 0x1A nor 0x10", withByte(wpg2File(), 4, 0x1B), FLT_ERR_FILE_FORMAT},
        {"byte 4 zero", withByte(v1Drawing(), 4, 0x00), FLT_ERR_FILE_FORMAT},
        {"no signature", withByte(wpg2File(), 0, 0x00), FLT_ERR_FILE_FORMAT},
        {"text file", Bytes(40, 'x'), FLT_ERR_FILE_FORMAT},
        {"WPG1 bitmap and drawing records", v1Drawing(), FLT_SUCCESS},
        {"WPG1 raster only", v1RasterOnly(), FLT_ERR_FILE_FORMAT},
        {"WPG1 with neither kind", Wpg1Builder().start().record(0x0E, {0, 0, 1, 0, 0, 0}).end().finish(), FLT_SUCCESS},
        {"WPG1 bytes 12-15 are not tested", withByte(withByte(v1Drawing(), 12, 9), 15, 9), FLT_SUCCESS},
        {"WPG1 minor version 1", withByte(v1Drawing(), 11, 1), FLT_ERR_FILE_FORMAT},
        {"WPG1 length 0xFE, raster only", v1BitmapOf(254, false), FLT_ERR_FILE_FORMAT},
        {"WPG1 length FF FF 00, raster only", v1BitmapOf(255, false), FLT_ERR_FILE_FORMAT},
        {"WPG1 five-byte length, raster only", v1BitmapOf(65536, false), FLT_ERR_FILE_FORMAT},
        {"WPG1 five-byte length, then a line", v1BitmapOf(65536, true), FLT_SUCCESS},
        {"WPG1 truncated bitmap record",
         Wpg1Builder().start().raw({0x0B, 0xFF, 0xE8, 0x03, 0x05, 0x05, 0x05, 0x05}).finish(), FLT_ERR_FILE_FORMAT},
        {"WPG1 truncated record after a line",
         Wpg1Builder().start().record(0x05, lineData()).raw({0x0B, 0xFF, 0xE8, 0x03, 0x00}).finish(), FLT_SUCCESS},
        {"WPG1 raster only with stray bytes after End WPG",
         Wpg1Builder().start().record(0x0B, bitmapData()).end().raw({0x05, 0x08, 0, 0, 0, 0, 1, 0, 1, 0}).finish(),
         FLT_ERR_FILE_FORMAT},
    };
    return cases;
}

struct InfoRun {
    int32_t result;
    FileInfo info;
};

// Makes one fltInfo call and returns its result together with the record as the call left it. The
// width and height stand for what a host would supply.
InfoRun runInfo(ImgFile file, int32_t width, int32_t height) {
    InfoRun run{};
    std::memset(&run.info, kPattern, sizeof run.info);
    FilterInfoData data;
    // Members of the request that the test does not set are zero rather than indeterminate.
    std::memset(&data, 0, sizeof data);
    data.file = file;
    data.fileInfo = &run.info;
    data.width = width;
    data.height = height;
    run.result = fltInfo(&data);
    return run;
}

// The image of a record that fltInfo has not touched, expected after each refused call.
FileInfo patternInfo() {
    FileInfo info;
    std::memset(&info, kPattern, sizeof info);
    return info;
}

// Only the six fields the filter owns change; every host byte keeps the
// pattern.
FileInfo expectedInfo(int32_t width, int32_t height) {
    FileInfo info = patternInfo();
    // Written as a number on purpose of comparison: another test checks the same field against
    // FLT_FORMAT_WPG, so the two together fix that constant at 260.
    info.format = 260;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = 24;
    info.hostField444 = 1;
    info.hostField448 = 1;
    return info;
}

// Comparing the raw bytes catches a write to a host field that no test names, which a comparison
// of selected members would miss.
bool sameBytes(const FileInfo& a, const FileInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FltInfo, AcceptsExactlyTheFilesItReads) {
    for (const InfoCase& c : infoCases()) {
        SCOPED_TRACE(c.name);
        wpgtest::LiveBlockGuard guard;
        OpenedFile f(c.bytes);
        const InfoRun run = runInfo(f.handle(), 640, 480);
        EXPECT_EQ(run.result, c.result);
        if (c.result == FLT_SUCCESS) {
            EXPECT_TRUE(sameBytes(run.info, expectedInfo(640, 480))) << "FileInfo filled wrongly";
        } else {
            EXPECT_TRUE(sameBytes(run.info, patternInfo())) << "FileInfo written on failure";
        }
        // A return of 0 is fine, since the file may be empty or the position at its end; a
        // negative one would mean the handle no longer works.
        uint8_t probe = 0;
        EXPECT_GE(imgReadFile(f.handle(), &probe, 1), 0) << "the host's handle must stay open";
    }
}

TEST(FltInfo, CopiesTheHostSizeForBothVersions) {
    const Bytes files[] = {wpg2File(), wpg2ShortHeaderFile(), v1Drawing()};
    // Negative and extreme sizes must come back unchanged with FLT_SUCCESS: fltInfo neither checks
    // their range nor replaces them with a size from the picture.
    const int32_t sizes[][2] = {{0, 0}, {1, 1}, {4000, 3000}, {-5, 7}, {INT32_MAX, INT32_MIN}};
    for (const Bytes& file : files) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
            OpenedFile f(file);
            // The handle's position is the host's business: fltInfo starts at 0.
            imgSeekFile(f.handle(), 17, IMG_SEEK_SET);
            const InfoRun run = runInfo(f.handle(), size[0], size[1]);
            // Stops here on a failure, because the record would then still hold the pattern and
            // the checks below would only add noise.
            ASSERT_EQ(run.result, FLT_SUCCESS);
            EXPECT_EQ(run.info.format, FLT_FORMAT_WPG);
            EXPECT_EQ(run.info.bitsPerPixel, 24);
            EXPECT_EQ(run.info.width, size[0]);
            EXPECT_EQ(run.info.height, size[1]);
        }
    }
}

TEST(FltInfo, RefusesMissingRecordsAndBadHandles) {
    EXPECT_EQ(fltInfo(nullptr), FLT_ERR_INVALID_PARAMETER);
    OpenedFile f(wpg2File());
    FilterInfoData data;
    std::memset(&data, 0, sizeof data);
    data.file = f.handle();
    // The file is a good one, so the missing record is the sole reason for the refusal.
    data.fileInfo = nullptr;
    EXPECT_EQ(fltInfo(&data), FLT_ERR_INVALID_PARAMETER);

    // An unusable handle shows up as a failed read, not as an invalid parameter, and the record
    // stays untouched.
    const InfoRun run = runInfo(-1, 10, 10);
    EXPECT_EQ(run.result, FLT_ERR_FILE_READ);
    EXPECT_TRUE(sameBytes(run.info, patternInfo()));
}

TEST(FltInfo, FreesItsBuffersWhenAllocationsFail) {
    const struct {
        const char* name;
        Bytes bytes;
        int32_t result;
        // Blocks requested by an undisturbed call. The WPG2 rows and the short file need just the
        // header buffer; the WPG1 rows and the file of zeros go on to the WPG1 test, which takes a
        // second one.
        int64_t allocations;
    } cases[] = {
        {"WPG2", wpg2File(), FLT_SUCCESS, 1},
        {"WPG2 refused", withByte(wpg2File(), 13, 1), FLT_ERR_FILE_FORMAT, 1},
        {"short file", {0xFF, 0x57}, FLT_ERR_FILE_READ, 1},
        {"WPG1 with a drawing", v1Drawing(), FLT_SUCCESS, 2},
        {"WPG1 raster only", v1RasterOnly(), FLT_ERR_FILE_FORMAT, 2},
        {"not WPG", Bytes(30, 0), FLT_ERR_FILE_FORMAT, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFile f(c.bytes);
        // Lives outside the lambdas so that the checking one can inspect the record left by the
        // call just made.
        InfoRun run{};
        const int64_t allocations = wpgtest::sweepAllocationFailures(
            [&] {
                run = runInfo(f.handle(), 3, 4);
                return run.result;
            },
            [&](int64_t k, int32_t result) {
                // The header buffer is the first block; the WPG1 test's own
                // buffer the second, and a WPG1 test that cannot run means
                // the file is not one this filter reads.
                const int32_t expected = k == 0 ? c.result : k == 1 ? FLT_ERR_NO_MEMORY : FLT_ERR_FILE_FORMAT;
                // For the WPG1 drawing this gives FLT_SUCCESS at k = 0, FLT_ERR_NO_MEMORY at 1 and
                // FLT_ERR_FILE_FORMAT at 2, although the file itself is good. A further allocation
                // in fltInfo would need both this expression and the table revised.
                EXPECT_EQ(result, expected) << "allocation " << k << " failing";
                if (result != FLT_SUCCESS) {
                    EXPECT_TRUE(sameBytes(run.info, patternInfo()));
                }
            });
        EXPECT_EQ(allocations, c.allocations);
    }
}

} // namespace
