// Files of the imaging kernel: open flag mapping, buffered reads and seeks
// against the file's bytes, write buffering and write failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/wpg_builder.h"
#include "wpg/imaging.h"

using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

// Larger than the kernel's buffers, so that reads cross refills.
Bytes patternBytes(size_t count, uint32_t seed) {
    // The standard fixes the output sequence of mt19937, so a seed gives the same bytes on each
    // platform and a failing comparison can be repeated.
    Bytes bytes(count);
    std::mt19937 gen(seed);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    return bytes;
}

constexpr int32_t kReadOnly = IMG_O_BINARY | IMG_O_RDONLY;
// Opening for both reading and writing lets a test read back through the handle that created the
// file. The truncation discards whatever stood there before.
constexpr int32_t kCreateWrite = IMG_O_BINARY | IMG_O_CREAT | IMG_O_TRUNC | IMG_O_RDWR;

// One row of the table for MapOntoOpen. When `opens` is false the test returns right after the
// open, so the three fields behind it play no part in that row.
struct OpenCase {
    const char* name;
    bool fileExists;
    int32_t flags;
    int32_t permission;
    bool opens;
    bool canRead;
    bool canWrite;
    size_t sizeAfterOpen; // of a 10-byte file when it existed
};

class OpenFlags : public ::testing::TestWithParam<OpenCase> {};

// Probes the opened handle in a fixed order: size, write, seek, read. The order matters for new
// files: in CreateMissing the size is 0, the write adds one byte, the seek returns to 0, and so
// the read can answer 1.
TEST_P(OpenFlags, MapOntoOpen) {
    const OpenCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("f.bin");
    // Ten bytes make a kept file (size 10) differ from a truncated one (size 0) in the check of
    // `sizeAfterOpen`.
    if (c.fileExists) wpgtest::writeFileBytes(path, Bytes(10, 0x41));
    const ImgFile f = imgOpenFile(path.c_str(), c.flags, c.permission);
    if (!c.opens) {
        EXPECT_EQ(f, -1);
        return;
    }
    ASSERT_NE(f, -1);
    struct stat st {};
    // The size is taken before the first write, so it shows what the open alone did to the file.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), c.sizeAfterOpen);
    uint8_t byte = 0x42;
    EXPECT_EQ(imgWriteFile(f, &byte, 1), c.canWrite ? 1 : -1);
    // Expected to succeed on a read-only handle too, where the write has just been refused: a
    // refusal for lack of access must not disable the handle for seeks and reads.
    EXPECT_EQ(imgSeekFile(f, 0, IMG_SEEK_SET), 0);
    const int32_t got = imgReadFile(f, &byte, 1);
    // A handle without read access has to answer -1. An answer of 0 would be taken for the end of
    // the file.
    if (!c.canRead) EXPECT_EQ(got, -1);
    else EXPECT_EQ(got, 1);
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
}

// The lambda makes the row's name part of the test name, and googletest accepts there just
// letters, digits and underscores, without duplicates. UnknownAccessModeRefused has an existing
// file, so that its refusal cannot come from a missing one.
INSTANTIATE_TEST_SUITE_P(
    Imaging, OpenFlags,
    ::testing::Values(OpenCase{"ReadMissing", false, kReadOnly, IMG_S_IREAD, false, false, false, 0},
                      OpenCase{"ReadExisting", true, kReadOnly, IMG_S_IREAD, true, true, false, 10},
                      OpenCase{"CreateTruncateEmptiesFile", true, kCreateWrite, IMG_S_IWRITE, true, true, true, 0},
                      OpenCase{"CreateMissing", false, kCreateWrite, IMG_S_IWRITE, true, true, true, 0},
                      OpenCase{"WriteOnlyCannotRead", true, IMG_O_WRONLY, 0, true, false, true, 10},
                      OpenCase{"WriteWithoutCreateNeedsFile", false, IMG_O_WRONLY, 0, false, false, false, 0},
                      OpenCase{"ExclusiveOnExistingFails", true, IMG_O_CREAT | IMG_O_EXCL | IMG_O_WRONLY, IMG_S_IWRITE,
                               false, false, false, 0},
                      OpenCase{"UnknownAccessModeRefused", true, 0x3, 0, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImagingFiles, PermissionOfCreatedFile) {
    TempDir dir;
    const std::string writable = dir.file("w"), readOnly = dir.file("r");
    ImgFile f = imgOpenFile(writable.c_str(), kCreateWrite, IMG_S_IWRITE);
    ASSERT_NE(f, -1);
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    // The handle is opened for reading and writing although the file is created read-only. The
    // mode given at creation governs later opens, so this first one must still succeed.
    f = imgOpenFile(readOnly.c_str(), kCreateWrite, IMG_S_IREAD);
    ASSERT_NE(f, -1);
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    struct stat st {};
    ASSERT_EQ(stat(writable.c_str(), &st), 0);
    // Just the owner's bits are checked here, because the umask of the process may take away those
    // of the group and of others.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_TRUE(st.st_mode & S_IRUSR);
    ASSERT_EQ(stat(readOnly.c_str(), &st), 0);
    // A umask can remove permission bits but not add them, so a write bit found here would have
    // been asked for by the open.
    EXPECT_FALSE(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    EXPECT_TRUE(st.st_mode & S_IRUSR);
}

TEST(ImagingFiles, AppendWritesAtTheEnd) {
    TempDir dir;
    const std::string path = dir.file("a");
    wpgtest::writeFileBytes(path, {1, 2, 3});
    // No seek follows this open. The two bytes must land behind the three existing ones because of
    // the append flag alone; without it they would overwrite 1 and 2.
    const ImgFile f = imgOpenFile(path.c_str(), IMG_O_WRONLY | IMG_O_APPEND, 0);
    ASSERT_NE(f, -1);
    const uint8_t more[] = {4, 5};
    EXPECT_EQ(imgWriteFile(f, more, 2), 2);
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    EXPECT_EQ(wpgtest::readFileBytes(path), (Bytes{1, 2, 3, 4, 5}));
}

// Two styles of answer are pinned down: calls that return a count, a position or a handle fail
// with -1, while flush, close, rename and remove return an FLT_ code.
TEST(ImagingFiles, BadHandlesAndArguments) {
    uint8_t byte = 0;
    // -1 is what a failed open returns, so a caller that passes it on unchecked gets an error from
    // each call. 0 is no handle either, and 99999 was never handed out here.
    for (ImgFile bad : {-1, 0, 99999}) {
        EXPECT_EQ(imgReadFile(bad, &byte, 1), -1);
        EXPECT_EQ(imgWriteFile(bad, &byte, 1), -1);
        EXPECT_EQ(imgSeekFile(bad, 0, IMG_SEEK_SET), -1);
        EXPECT_EQ(imgFlushFile(bad), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(imgCloseFile(bad), FLT_ERR_INVALID_PARAMETER);
    }
    EXPECT_EQ(imgOpenFile(nullptr, kReadOnly, IMG_S_IREAD), -1);
    EXPECT_EQ(imgRenameFile(nullptr, "x"), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgRemoveFile(nullptr), FLT_ERR_INVALID_PARAMETER);

    TempDir dir;
    const std::string path = dir.file("f");
    wpgtest::writeFileBytes(path, {1, 2, 3});
    const ImgFile f = imgOpenFile(path.c_str(), kReadOnly, IMG_S_IREAD);
    ASSERT_NE(f, -1);
    // A null buffer is an error just when bytes are wanted: one byte gives -1, while zero bytes
    // two lines below gives 0.
    EXPECT_EQ(imgReadFile(f, nullptr, 1), -1);
    EXPECT_EQ(imgReadFile(f, &byte, -1), -1);
    EXPECT_EQ(imgReadFile(f, nullptr, 0), 0);
    // An origin that is not known is refused, even with the harmless offset 0.
    EXPECT_EQ(imgSeekFile(f, 0, 7), -1);
    // The refused calls above leave the handle open and in order, so this close still succeeds.
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    EXPECT_EQ(imgCloseFile(f), FLT_ERR_INVALID_PARAMETER) << "a closed handle is no file";
}

// One step of a read/seek script: a seek (origin >= 0) or a read of `count`.
struct Step {
    // The sign tells reads from seeks, which works because the IMG_SEEK_ values are not negative.
    int32_t origin; // -1: read
    int32_t value; // seek offset or read count
};

// Plays a script on the kernel and on a model of the file, and compares
// every answer and every byte read.
void playScript(const Bytes& contents, const std::vector<Step>& script) {
    // The file is opened read-only and not written again, so `contents` stays a true model for the
    // whole script and `position` is the one thing the model has to track.
    TempDir dir;
    const std::string path = dir.file("r.bin");
    wpgtest::writeFileBytes(path, contents);
    const ImgFile f = imgOpenFile(path.c_str(), kReadOnly, IMG_S_IREAD);
    ASSERT_NE(f, -1);
    const int64_t size = static_cast<int64_t>(contents.size());
    int64_t position = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        const Step& s = script[i];
        // Puts the step's index into each failure message, without which a script of thousands of
        // steps could not be debugged.
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.origin < 0) {
            // One byte more than asked for, filled with 0xEE, so that the byte just behind the
            // answer can be checked. A 10-byte read that answers 5 must leave got[5] at 0xEE.
            std::vector<uint8_t> got(static_cast<size_t>(s.value) + 1, 0xEE);
            // What a file would give: with 200000 bytes, 10 wanted at 199995 gives 5, and at
            // 200100 the difference of -100 is clamped to 0.
            const int64_t expected = std::clamp<int64_t>(size - position, 0, s.value);
            ASSERT_EQ(imgReadFile(f, got.data(), s.value), expected);
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + expected, contents.begin() + position));
            EXPECT_EQ(got[static_cast<size_t>(expected)], 0xEE) << "read wrote past its answer";
            // Moves by the bytes delivered, not by those asked for, so a short read leaves the
            // model exactly at the end of the file.
            position += expected;
        } else {
            const int64_t base = s.origin == IMG_SEEK_SET ? 0 : s.origin == IMG_SEEK_CUR ? position : size;
            const int64_t target = base + s.value;
            const int32_t answer = imgSeekFile(f, s.value, s.origin);
            // A target before the start is refused and the model does not move. The next read then
            // shows whether the kernel stayed where it was as well.
            if (target < 0) {
                EXPECT_EQ(answer, -1);
            } else {
                // A target past the end is accepted and becomes the position, and reads from there
                // answer 0.
                EXPECT_EQ(answer, target);
                position = target;
            }
        }
    }
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
}

TEST(ImagingFiles, BufferedReadsAndSeeksMatchTheFile) {
    const Bytes contents = patternBytes(200000, 7);
    constexpr int32_t R = -1;
    // The positions run so: three reads reach 28; 65530 + 12 = 65542 crosses 65536; -20 and a read
    // of 3 give 65525, which the seek by 0 reports. Later 300000 - 300000 = 0, a read of 2 gives
    // 2, and 2 - 100 is refused, so the next read takes byte 2.
    playScript(contents,
               {
                   {R, 1},
                   {R, 1},
                   {R, 26}, // header bytes one by one
                   {IMG_SEEK_SET, 65530},
                   {R, 12}, // across the first refill
                   {IMG_SEEK_CUR, -20},
                   {R, 3}, // back inside the buffer
                   {IMG_SEEK_CUR, 0},
                   {R, 1}, // tell
                   {IMG_SEEK_SET, 10},
                   {R, 100000}, // large read past a buffer
                   {IMG_SEEK_END, -5},
                   {R, 10}, // short read at the end
                   {R, 4}, // at the end: 0
                   {IMG_SEEK_END, 100},
                   {R, 1}, // past the end: 0
                   {IMG_SEEK_SET, 300000},
                   {R, 8}, // past the end from the start
                   {IMG_SEEK_CUR, -300000},
                   {R, 2}, // and back again
                   {IMG_SEEK_CUR, -100},
                   {R, 1}, // before the start: refused
                   {IMG_SEEK_SET, -1},
                   {R, 1}, // refused, position unchanged
                   {IMG_SEEK_SET, 131072},
                   {R, 65536}, // exactly one buffer
                   {IMG_SEEK_SET, 199999},
                   {R, 1},
                   {R, 1},
               });
}

TEST(ImagingFiles, ManyTinyReadsAndSeeksMatchTheFile) {
    const Bytes contents = patternBytes(150001, 11);
    // A fixed seed keeps the script the same from run to run, so a reported step number can be
    // looked up again.
    std::mt19937 gen(3);
    std::vector<Step> script;
    for (int i = 0; i < 4000; ++i) {
        // Two of the four values fall to `default`, so about half the steps are reads, of 0 to 39
        // bytes. Absolute seeks go up to 159999 in a file of 150001 bytes, so some land past the
        // end; relative ones span -100 to 99 and can fall before the start.
        switch (gen() % 4) {
        case 0: script.push_back({IMG_SEEK_SET, static_cast<int32_t>(gen() % 160000)}); break;
        case 1: script.push_back({IMG_SEEK_CUR, static_cast<int32_t>(gen() % 200) - 100}); break;
        default: script.push_back({-1, static_cast<int32_t>(gen() % 40)}); break;
        }
    }
    playScript(contents, script);
}

// With size 0 each read answers 0. Seeking to the end gives 0, and seeking to 5 is still allowed
// and answers 5.
TEST(ImagingFiles, EmptyFile) { playScript({}, {{-1, 1}, {IMG_SEEK_END, 0}, {-1, 1}, {IMG_SEEK_SET, 5}, {-1, 5}}); }

TEST(ImagingFiles, BufferedWritesWithPatchedHeader) {
    // The way a saver writes: many small pieces, then a seek back to patch
    // a length field, then a flush.
    TempDir dir;
    const std::string path = dir.file("w.bin");
    const ImgFile f = imgOpenFile(path.c_str(), kCreateWrite, IMG_S_IWRITE);
    ASSERT_NE(f, -1);
    Bytes expected;
    const uint8_t zeros[4] = {0, 0, 0, 0};
    // Four placeholder bytes for the length field, overwritten once the rest has been written.
    EXPECT_EQ(imgWriteFile(f, zeros, 4), 4);
    expected.insert(expected.end(), zeros, zeros + 4);
    const Bytes big = patternBytes(70000, 5);
    for (int i = 0; i < 30000; ++i) {
        // Neighbouring bytes differ by 7 modulo 256, so a byte lost or written twice where the
        // buffer empties shifts the pattern and shows up in the comparison.
        const uint8_t b = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(imgWriteFile(f, &b, 1), 1);
        expected.push_back(b);
    }
    // A block of 70000 bytes arrives while small writes may still be pending. Those must reach the
    // file first, or the order of the bytes would change.
    EXPECT_EQ(imgWriteFile(f, big.data(), static_cast<int32_t>(big.size())), static_cast<int32_t>(big.size()));
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(imgWriteFile(f, nullptr, 0), 0);
    // 4 + 30000 + 70000 = 100004. An answer taken from the file on disk alone would be too small
    // while bytes are still waiting.
    EXPECT_EQ(imgSeekFile(f, 0, IMG_SEEK_END), static_cast<int32_t>(expected.size()))
        << "the end includes buffered bytes";
    EXPECT_EQ(imgSeekFile(f, 0, IMG_SEEK_SET), 0);
    const uint8_t length[4] = {0x12, 0x34, 0x56, 0x78};
    // Replaces the four zeros in place, so the length of the file stays 100004.
    EXPECT_EQ(imgWriteFile(f, length, 4), 4);
    std::copy(length, length + 4, expected.begin());
    EXPECT_EQ(imgFlushFile(f), FLT_SUCCESS);
    // Compared before the close, since closing writes pending bytes too and would hide a flush
    // that left some behind.
    EXPECT_EQ(wpgtest::readFileBytes(path), expected) << "a flush puts every byte in the file";
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    // The second comparison shows that the close did not write the flushed bytes again.
    EXPECT_EQ(wpgtest::readFileBytes(path), expected);
}

TEST(ImagingFiles, ReadAndWriteOnOneHandle) {
    TempDir dir;
    const std::string path = dir.file("rw.bin");
    wpgtest::writeFileBytes(path, {1, 2, 3, 4, 5, 6, 7, 8});
    const ImgFile f = imgOpenFile(path.c_str(), IMG_O_RDWR, 0);
    ASSERT_NE(f, -1);
    uint8_t got[8] = {};
    ASSERT_EQ(imgReadFile(f, got, 2), 2); // fills the read buffer with all 8 bytes
    const uint8_t patch[2] = {0xA0, 0xA1};
    ASSERT_EQ(imgWriteFile(f, patch, 2), 2); // bytes 2 and 3, still buffered
    // Reads and writes share one position: 2 after the first read, 4 after the write. This read
    // must therefore give the fifth and sixth bytes.
    ASSERT_EQ(imgReadFile(f, got, 2), 2);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 6);
    ASSERT_EQ(imgSeekFile(f, 0, IMG_SEEK_SET), 0);
    ASSERT_EQ(imgReadFile(f, got, 8), 8);
    EXPECT_EQ(Bytes(got, got + 8), (Bytes{1, 2, 0xA0, 0xA1, 5, 6, 7, 8})) << "no stale read buffer";
    // Writing past the end leaves a hole of zeros.
    ASSERT_EQ(imgSeekFile(f, 10, IMG_SEEK_SET), 10);
    ASSERT_EQ(imgWriteFile(f, patch, 1), 1);
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    // The file had 8 bytes and one byte was written at offset 10, so offsets 8 and 9 are the hole
    // and the size becomes 11.
    EXPECT_EQ(wpgtest::readFileBytes(path), (Bytes{1, 2, 0xA0, 0xA1, 5, 6, 7, 8, 0, 0, 0xA0}));
}

TEST(ImagingFiles, FailWriteHookTakesPartOfOneWrite) {
    TempDir dir;
    const std::string path = dir.file("short.bin");
    const ImgFile f = imgOpenFile(path.c_str(), kCreateWrite, IMG_S_IWRITE);
    ASSERT_NE(f, -1);
    const Bytes data = patternBytes(100, 1);
    // Arms the hook for the third write from here. That write takes 12 of its 25 bytes, half
    // rounded down, and the fourth is whole again.
    imgDebugFailWrite(3);
    std::vector<int32_t> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(imgWriteFile(f, data.data() + 25 * i, 25));
    // The hook is state outside the handle, so it is switched off before anything else writes.
    imgDebugFailWrite(0);
    EXPECT_EQ(answers, (std::vector<int32_t>{25, 25, 12, 25}));
    EXPECT_EQ(imgCloseFile(f), FLT_SUCCESS);
    // 25 + 25 + 12 = 62 bytes come from the first three writes. The fourth takes its source from
    // offset 75, so bytes 62 to 74 are missing and the file holds 87.
    Bytes expected(data.begin(), data.begin() + 62);
    expected.insert(expected.end(), data.begin() + 75, data.end());
    EXPECT_EQ(wpgtest::readFileBytes(path), expected) << "the file holds exactly the bytes taken";
}

TEST(ImagingFiles, FailureToWriteBufferedDataIsReported) {
    // /dev/full takes every open and refuses every write with ENOSPC, as a
    // full disk does: the buffered write itself succeeds, the flush must not.
    struct stat st {};
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    const uint8_t data[16] = {};
    // The last write error is kept outside the handles and survives from test to test; this call
    // clears it, so the zero expected next does not depend on what ran before.
    imgSetWriteLimit(0);
    EXPECT_EQ(imgLastWriteError(), 0);
    ImgFile f = imgOpenFile("/dev/full", IMG_O_WRONLY, 0);
    ASSERT_NE(f, -1);
    EXPECT_EQ(imgWriteFile(f, data, 16), 16);
    EXPECT_EQ(imgLastWriteError(), 0) << "nothing has failed yet";
    EXPECT_EQ(imgFlushFile(f), FLT_ERR_FILE_WRITE);
    EXPECT_EQ(imgLastWriteError(), ENOSPC) << "a caller can say the disk is full";
    // Sixteen bytes would fit in the buffer and were accepted before the flush. Now they are
    // refused, because the handle remembers its failed flush.
    EXPECT_EQ(imgWriteFile(f, data, 16), -1) << "the failure stays visible";
    EXPECT_EQ(imgSeekFile(f, 0, IMG_SEEK_SET), -1);
    EXPECT_EQ(imgCloseFile(f), FLT_ERR_FILE_WRITE);

    f = imgOpenFile("/dev/full", IMG_O_WRONLY, 0);
    ASSERT_NE(f, -1);
    EXPECT_EQ(imgWriteFile(f, data, 16), 16);
    // A fresh handle starts without the earlier failure, so its write is buffered again, and with
    // no flush in between the close is the first call able to report the loss.
    EXPECT_EQ(imgCloseFile(f), FLT_ERR_FILE_WRITE) << "close reports what it could not write";

    f = imgOpenFile("/dev/full", IMG_O_WRONLY, 0);
    ASSERT_NE(f, -1);
    // Too large to be held back in the buffer, unlike the 16 bytes above, so the error comes from
    // the write itself.
    const Bytes big(200000, 1);
    EXPECT_EQ(imgWriteFile(f, big.data(), static_cast<int32_t>(big.size())), -1) << "a direct write fails at once";
    EXPECT_EQ(imgCloseFile(f), FLT_ERR_FILE_WRITE);
    imgSetWriteLimit(0);
    EXPECT_EQ(imgLastWriteError(), 0) << "setting the write limit starts a new account";
}

TEST(ImagingFiles, RenameAndRemove) {
    TempDir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    wpgtest::writeFileBytes(a, {1});
    wpgtest::writeFileBytes(b, {2, 2});
    // The target exists and holds two bytes. Rename replaces it, so `b` ends up with the single
    // byte of `a`.
    EXPECT_EQ(imgRenameFile(a.c_str(), b.c_str()), FLT_SUCCESS);
    EXPECT_EQ(wpgtest::readFileBytes(b), Bytes{1});
    // `a` no longer exists after the first rename, so the same call now fails and leaves `b` for
    // the removal below.
    EXPECT_EQ(imgRenameFile(a.c_str(), b.c_str()), FLT_ERR_FILE_WRITE);
    EXPECT_EQ(imgRemoveFile(b.c_str()), FLT_SUCCESS);
    EXPECT_EQ(imgRemoveFile(b.c_str()), FLT_ERR_FILE_WRITE);
    EXPECT_EQ(imgOpenFile(b.c_str(), kReadOnly, IMG_S_IREAD), -1);
}

TEST(ImagingFiles, ThreadsOpenReadAndCloseDifferentFiles) {
    TempDir dir;
    constexpr int kThreads = 8;
    std::vector<Bytes> contents;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        // Length and seed both differ from thread to thread, from 70000 bytes up to 77000, so data
        // from another thread's handle cannot pass the comparison.
        contents.push_back(patternBytes(70000 + 1000 * t, 100 + t));
        paths.push_back(dir.file("t" + std::to_string(t)));
        wpgtest::writeFileBytes(paths.back(), contents.back());
    }
    // Each thread counts in its own element, so no lock is needed, and the vector is not resized
    // while they run.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while the threads run. The rest is
        // taken by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const ImgFile f = imgOpenFile(paths[t].c_str(), kReadOnly, IMG_S_IREAD);
                if (f == -1) {
                    ++mismatches[t];
                    continue;
                }
                // Reading byte by byte gives other threads many chances to open and close in
                // between. An error ends the loop just as the end of the file does, and then shows
                // as contents that are too short.
                Bytes got;
                uint8_t byte;
                while (imgReadFile(f, &byte, 1) == 1) got.push_back(byte);
                if (got != contents[t]) ++mismatches[t];
                if (imgCloseFile(f) != FLT_SUCCESS) ++mismatches[t];
            }
        });
    }
    // The counts may be read after the joins and not before, since until then the threads can
    // still change them.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

} // namespace
