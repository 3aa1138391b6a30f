// wpg on costly files: the output image counts against the load's pixel
// budget on any paper, a refusal over the painting work limit says how to
// raise it, and record listings stream in constant memory. Peak memory is
// the child's own (runMeasured).
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/costly_files.h"
#include "support/wpg_builder.h"
#include "tool_run.h"

using wpgtest::TempDir;
using namespace wpgtooltest;

namespace {

constexpr long kPeakBoundKb = 256 * 1024;

TEST(WpgBoundedCost, CostlyFilesRenderOrFailWithinTheMemoryBound) {
    TempDir dir;
    for (const wpgtest::CostlyFile& file : wpgtest::costlyFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.file("costly.wpg");
        wpgtest::writeFileBytes(path, file.bytes);
        for (const char* paper : {"white", "black"}) {
            SCOPED_TRACE(paper);
            const MeasuredRun run =
                runMeasured(dir, {"render", "-q", "--background", paper, path, "-o", dir.file("out.png")});
            ASSERT_GE(run.status, 0);
            EXPECT_LT(run.peakKb, kPeakBoundKb);
            EXPECT_LE(run.status, 1) << run.err;
        }
    }
}

// A raster that cannot be decoded and kept within the load's pixels is
// refused before its pixels exist, in a load without a render too; a
// conversion refuses it sooner, as more than its output may carry, and
// with the pixel budget even once that limit is lifted. Only a refusal the
// output's limit caused says how to raise it.
TEST(WpgBoundedCost, HugeRastersAreRefusedBeforeTheirPixelsByDumpAndConvert) {
    TempDir dir;
    const std::string path = dir.file("raster.wpg");
    wpgtest::writeFileBytes(path, wpgtest::manyRunLengthBitmaps(1));
    struct Case {
        std::vector<std::string> arguments;
        const char* code;
        bool raiseHint;
    };
    const Case cases[] = {
        {{"dump", path}, "FLT_ERR_PIXEL_BUDGET", false},
        {{"convert", path, dir.file("copy.wpg")}, "output byte limit of 67108864 bytes", true},
        {{"convert", "--max-output-bytes", "9000000000000", path, dir.file("copy.wpg")}, "FLT_ERR_PIXEL_BUDGET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const MeasuredRun run = runMeasured(dir, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.code), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("raise it with --max-output-bytes") != std::string::npos, c.raiseHint) << run.err;
        EXPECT_LT(run.peakKb, kPeakBoundKb);
    }
}

TEST(WpgBoundedCost, OutputSizeCountsAgainstThePixelBudgetOnAnyPaper) {
    TempDir dir;
    const std::string path = dir.file("small.wpg");
    wpgtest::writeFileBytes(path, wpgtest::solidRectangles(1));
    for (const char* paper : {"white", "black", "none"}) {
        SCOPED_TRACE(paper);
        const MeasuredRun run = runMeasured(
            dir, {"render", "--size", "30000x30000", "--background", paper, path, "-o", dir.file("huge.png")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("FLT_ERR_PIXEL_BUDGET"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("pixels one load may create"), std::string::npos) << run.err;
        EXPECT_LT(run.peakKb, kPeakBoundKb);
    }
}

TEST(WpgBoundedCost, WorkLimitNamesItselfAndHowToRaiseIt) {
    TempDir dir;
    const std::string path = dir.file("hatched.wpg");
    wpgtest::writeFileBytes(path, wpgtest::hatchedRectangles(2));
    const MeasuredRun small = runMeasured(dir, {"render", "--max-work", "1000", path, "-o", dir.file("a.png")});
    EXPECT_EQ(small.status, 1);
    EXPECT_NE(small.err.find("FLT_ERR_WORK_LIMIT"), std::string::npos) << small.err;
    EXPECT_NE(small.err.find("--max-work"), std::string::npos) << small.err;
    const MeasuredRun enough = runMeasured(dir, {"render", "-q", path, "-o", dir.file("b.png")});
    EXPECT_EQ(enough.status, 0) << enough.err;
}

// The limit a refusal suggests, passed back, lets the same render through,
// in every output format.
TEST(WpgBoundedCost, TheSuggestedWorkLimitWorksWhenPassedBack) {
    TempDir dir;
    const std::string path = dir.file("hatched.wpg");
    wpgtest::writeFileBytes(path, wpgtest::hatchedRectangles(20));
    for (const char* format : {"png", "svg", "pdf", "eps"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.file(std::string("out.") + format);
        const MeasuredRun refused = runMeasured(dir, {"render", "--max-work", "1000", path, "-o", out});
        EXPECT_EQ(refused.status, 1);
        const size_t at = refused.err.find("--max-work ");
        ASSERT_NE(at, std::string::npos) << refused.err;
        const std::string suggested =
            refused.err.substr(at + 11, refused.err.find_first_not_of("0123456789", at + 11) - at - 11);
        ASSERT_FALSE(suggested.empty()) << refused.err;
        EXPECT_GT(std::stoll(suggested), 1000);
        EXPECT_NE(refused.err.find("over the limit of 1000"), std::string::npos) << refused.err;
        const MeasuredRun passed = runMeasured(dir, {"render", "-q", "--max-work", suggested, path, "-o", out});
        EXPECT_EQ(passed.status, 0) << passed.err;
    }
}

// The number after `words` in a message, or -1.
long long numberAfter(const std::string& text, const std::string& words) {
    const size_t at = text.find(words);
    if (at == std::string::npos) return -1;
    const size_t from = at + words.size();
    const size_t to = text.find_first_not_of("0123456789", from);
    return to == from ? -1 : std::stoll(text.substr(from, to - from));
}

// Two thousand hatched squares of a few pixels each: each costs cairo
// its own set-up (a clip, a save and a restore, the lines) far beyond
// what its few pixels are estimated at, so under a limit the estimate
// just passes, the work really spent runs past twice the limit.
wpgtest::Bytes smallHatchedSquares() {
    wpgtest::Wpg1Builder b;
    b.start(30000, 30000);
    b.record(0x01, {31, 1}); // crossed hatch
    for (int i = 0; i < 2000; ++i) {
        const int x = (i * 977) % 29000, y = (i * 613) % 29000;
        b.record(0x07, wpgtest::ByteWriter().u16(x).u16(y).u16(10).u16(10).bytes);
    }
    return b.end().finish();
}

// Stopped by the work really spent (the estimate having passed), the
// message says what was spent, that it was more than the estimate, and a
// limit that lets the same picture through when passed back.
TEST(WpgBoundedCost, AStoppedPaintingNamesTheWorkSpent) {
    TempDir dir;
    const std::string path = dir.file("squares.wpg"), out = dir.file("out.png");
    wpgtest::writeFileBytes(path, smallHatchedSquares());
    const MeasuredRun refused = runMeasured(dir, {"render", "--threads", "1", "--max-work", "1", path, "-o", out});
    const long long estimate = numberAfter(refused.err, "needs about ");
    ASSERT_GT(estimate, 1000) << refused.err;
    // The smallest limit the estimate passes.
    const long long limit = estimate * 2 / 3 + 1;
    const MeasuredRun stopped =
        runMeasured(dir, {"render", "--threads", "1", "--max-work", std::to_string(limit), path, "-o", out});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.err.find("FLT_ERR_WORK_LIMIT"), std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find("needs about"), std::string::npos) << "the estimate is not what stopped it";
    const long long spent = numberAfter(stopped.err, "was stopped after ");
    EXPECT_GT(spent, 2 * limit) << stopped.err;
    EXPECT_EQ(numberAfter(stopped.err, "over twice the limit of "), limit) << stopped.err;
    EXPECT_EQ(numberAfter(stopped.err, "estimated at "), estimate) << stopped.err;
    const long long suggested = numberAfter(stopped.err, "--max-work ");
    EXPECT_GE(suggested, spent) << stopped.err;
    // Projected from how far every pass came, the objects outside a band
    // counted, not many times what the whole takes.
    EXPECT_LT(suggested, 10 * spent) << stopped.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << "a stopped painting writes no file";
    const MeasuredRun passed =
        runMeasured(dir, {"render", "-q", "--threads", "1", "--max-work", std::to_string(suggested), path, "-o", out});
    EXPECT_EQ(passed.status, 0) << passed.err;
}

// A size worked out from the picture (--dpi, --zoom) longer than any
// output can be painted at is refused as a page too large, in words that
// say why, and nothing is written.
TEST(WpgBoundedCost, AnOutputTooLongIsRefusedAsAPageTooLarge) {
    TempDir dir;
    const std::string path = dir.file("page.wpg");
    wpgtest::writeFileBytes(path, wpgtest::solidRectangles(1)); // 30000 units, 25 inches
    const std::vector<std::vector<std::string>> cases = {
        {"--dpi", "2000", "-o", dir.file("out.png")},
        {"--zoom", "40", "-o", dir.file("out.pdf")},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> arguments = {"render", path};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const MeasuredRun run = runMeasured(dir, arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("FLT_ERR_PAGE_TOO_LARGE"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("larger than 32767 pixels on a side"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(options.back()));
    }
}

// One rectangle and a record the reader passes over, `size` bytes long,
// written to `path`; nothing of it is held once it is written.
void writePaddedPicture(const std::string& path, size_t size) {
    wpgtest::Wpg2Builder b;
    b.startWpg().formSettings().brushForeColor(0, 0, 0);
    b.record(0x18, wpgtest::ByteWriter().u16(0x2000).i16(0).i16(0).i16(1000).i16(1000).bytes);
    b.record(0x7E, wpgtest::Bytes(size));
    wpgtest::writeFileBytes(path, b.endWpg().finish());
    // A child's peak counts what this process held when it forked.
    malloc_trim(0);
}

// Standard input is held once, in place: a picture read from it, as a
// file or through a pipe, costs its bytes beside what reading it by name
// costs (a file once cost twice them, copied as its buffer grew past its
// size), and an endless stream stops at the byte budget.
TEST(WpgBoundedCost, StandardInputIsHeldOnce) {
    TempDir dir;
    const std::string path = dir.file("padded.wpg");
    constexpr long kPictureKb = 16 * 1024, kBudgetKb = 256 * 1024, kSlackKb = 8 * 1024;
    writePaddedPicture(path, size_t{kPictureKb} * 1024);
    const MeasuredRun byName = runMeasured(dir, {"info", path});
    ASSERT_EQ(byName.status, 0) << byName.err;
    for (const MeasuredInput from : {MeasuredInput::File, MeasuredInput::Pipe}) {
        SCOPED_TRACE(from == MeasuredInput::File ? "a file" : "a pipe");
        const MeasuredRun run = runMeasured(dir, {"info", "-"}, from, path);
        EXPECT_EQ(run.status, 0) << run.err;
        // The sanitizers keep freed blocks resident here, which the child's
        // peak counts too and which hides the bytes.
        if (wpgtest::kBuildSlowdown == 1.0) {
            EXPECT_GT(run.peakKb - byName.peakKb, kPictureKb / 2) << "the bytes are held";
        }
        EXPECT_LT(run.peakKb - byName.peakKb, kPictureKb + kSlackKb);
    }
    const MeasuredRun endless = runMeasured(dir, {"info", "-"}, MeasuredInput::File, "/dev/zero");
    EXPECT_EQ(endless.status, 1);
    EXPECT_NE(endless.err.find("holds more than 268435456 bytes"), std::string::npos) << endless.err;
    EXPECT_LT(endless.peakKb - byName.peakKb, kBudgetKb + kSlackKb);
}

// Long texts, each one object whose line is filled as one path: refused
// before painting, or painted or stopped within about the backstop (twice
// the default limit: 2^31 units a megapixel, a fifth of a megapixel at
// least, a unit about a nanosecond of one core) at 1024 x 768 and as a
// 256-pixel thumbnail. The 55,000 characters are estimated just under the
// limit at 1024 and take seconds there.
TEST(WpgBoundedCost, LongTextsAreStoppedWithinTheBackstop) {
    TempDir dir;
    struct Text {
        int count, characters;
    };
    const Text texts[] = {{1, 55000}, {1, 60000}, {16, 65000}};
    const struct Size {
        const char* size;
        double backstopSeconds;
    } sizes[] = {{"1024x768", 2 * 0.75 * 2.147483648}, {"256x256", 2 * 0.2 * 2.147483648}};
    for (const Text& text : texts) {
        const std::string path = dir.file("text.wpg");
        wpgtest::writeFileBytes(path, wpgtest::longTexts(text.count, text.characters));
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::to_string(text.count) + " x " + std::to_string(text.characters) + " at " + size.size);
            const MeasuredRun run =
                runMeasured(dir, {"render", "-q", "--size", size.size, path, "-o", dir.file("t.png")});
            ASSERT_GE(run.status, 0);
            EXPECT_LE(run.status, 1) << run.err;
            if (run.status == 1) {
                EXPECT_NE(run.err.find("FLT_ERR_WORK_LIMIT"), std::string::npos) << run.err;
            }
            EXPECT_LT(run.cpuSeconds, 1.5 * size.backstopSeconds + 0.5 * wpgtest::kBuildSlowdown);
        }
    }
}

// SVG, PDF, PS and EPS outputs are held to a byte limit the user can
// raise: over it nothing is written and the message names the limit.
TEST(WpgBoundedCost, VectorOutputsStopAtTheirByteLimit) {
    TempDir dir;
    const std::string path = dir.file("hatched.wpg");
    wpgtest::writeFileBytes(path, wpgtest::hatchedRectangles(2));
    for (const char* format : {"svg", "pdf", "ps", "eps"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.file(std::string("out.") + format);
        const MeasuredRun over = runMeasured(dir, {"render", "--max-output-bytes", "2000", path, "-o", out});
        EXPECT_EQ(over.status, 1);
        EXPECT_NE(over.err.find("FLT_ERR_OUTPUT_LIMIT"), std::string::npos) << over.err;
        EXPECT_NE(over.err.find("more than 2000 bytes"), std::string::npos) << over.err;
        EXPECT_NE(over.err.find("--max-output-bytes"), std::string::npos) << over.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << "a refused output is not written";
        const MeasuredRun within = runMeasured(dir, {"render", "-q", path, "-o", out});
        EXPECT_EQ(within.status, 0) << within.err;
        EXPECT_GT(std::filesystem::file_size(out), 2000u) << "the limit was below the output";
        std::filesystem::remove(out);
    }
}

TEST(WpgBoundedCost, RecordListingsStreamInConstantMemory) {
    TempDir dir;
    const std::string small = dir.file("small.wpg"), large = dir.file("large.wpg");
    wpgtest::writeFileBytes(small, wpgtest::emptyRecords(1 << 12));
    wpgtest::writeFileBytes(large, wpgtest::emptyRecords(1 << 21));
    for (const char* form : {"--json", "--records"}) {
        SCOPED_TRACE(form);
        const MeasuredRun a = runMeasured(dir, {"dump", "--records", form, small});
        const MeasuredRun b = runMeasured(dir, {"dump", "--records", form, large});
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        // Half a million records more cost no more than a few megabytes.
        EXPECT_LT(b.peakKb - a.peakKb, 16 * 1024);
    }
}

// A dump prints each object as the drawing is walked: 40,000 objects cost
// the drawing's own memory (about 330 bytes an object), not a document of
// them all (over 200 MB once).
TEST(WpgBoundedCost, ObjectDumpsStreamOverTheDrawing) {
    TempDir dir;
    const std::string small = dir.file("small.wpg"), large = dir.file("large.wpg");
    wpgtest::writeFileBytes(small, wpgtest::solidRectangles(10));
    wpgtest::writeFileBytes(large, wpgtest::solidRectangles(40000));
    for (const char* form : {"--json", "-v"}) {
        SCOPED_TRACE(form);
        const MeasuredRun a = runMeasured(dir, {"dump", form, small});
        const MeasuredRun b = runMeasured(dir, {"dump", form, large});
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_LT(b.peakKb - a.peakKb, 64 * 1024);
    }
}

// Conversions of the files that once wrote or held hundreds of megabytes
// are done or refused with their cause within the memory bound, and a
// refused one leaves the existing target as it was.
TEST(WpgBoundedCost, ConversionsStayWithinTheirOutputLimit) {
    TempDir dir;
    const std::string target = dir.file("kept.wpg");
    const wpgtest::Bytes kept = wpgtest::solidRectangles(1);
    for (const wpgtest::CostlyFile& file : wpgtest::costlyToConvert()) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.file("costly.wpg");
        wpgtest::writeFileBytes(path, file.bytes);
        wpgtest::writeFileBytes(target, kept);
        const MeasuredRun run = runMeasured(dir, {"convert", "-q", "--force", path, target});
        EXPECT_LT(run.peakKb, kPeakBoundKb);
        ASSERT_LE(run.status, 1) << run.err;
        if (run.status == 0) {
            EXPECT_LE(std::filesystem::file_size(target), uintmax_t{64} << 20);
        } else {
            EXPECT_TRUE(run.err.find("FLT_ERR_OUTPUT_LIMIT") != std::string::npos ||
                        run.err.find("FLT_ERR_PIXEL_BUDGET") != std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("--max-output-bytes"), std::string::npos) << run.err;
            EXPECT_EQ(wpgtest::readFileBytes(target), kept) << "a refused conversion leaves its target";
        }
    }
}

// The limit is the user's: below a picture's bitmaps (refused as they are
// read, before their pixels exist) or its records (refused while writing),
// and raised past them.
TEST(WpgBoundedCost, TheConversionLimitCanBeRaised) {
    TempDir dir;
    struct Case {
        const char* what;
        wpgtest::Bytes bytes;
        const char* below;
        const char* words;
    };
    const Case cases[] = {
        {"two 300 x 300 bitmaps (540000 bytes of pixels)", wpgtest::squareRunLengthBitmaps(2, 300), "400000",
         "its bitmaps hold too many pixels; a file within the output byte limit of 400000 bytes"},
        {"twenty hatched pages", wpgtest::hatchedRectangles(20), "10000", "the file would take more than 10000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("in.wpg"), out = dir.file("out.wpg");
        wpgtest::writeFileBytes(path, c.bytes);
        const MeasuredRun below = runMeasured(dir, {"convert", "--max-output-bytes", c.below, path, out});
        EXPECT_EQ(below.status, 1);
        EXPECT_NE(below.err.find(c.words), std::string::npos) << below.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        const MeasuredRun raised = runMeasured(dir, {"convert", "--max-output-bytes", "100000000", path, out});
        EXPECT_EQ(raised.status, 0) << raised.err;
        EXPECT_GT(std::filesystem::file_size(out), std::stoull(c.below));
        std::filesystem::remove(out);
        // To standard output the same limit holds.
        const MeasuredRun piped = runMeasured(dir, {"convert", "--max-output-bytes", c.below, path, "-"});
        EXPECT_EQ(piped.status, 1);
        EXPECT_NE(piped.err.find(c.words), std::string::npos) << piped.err;
    }
}

// wpg info lists a picture without decoding its bitmaps: twenty 3000 x
// 3000 of them (once 525 MB) cost no more than a small picture does, give
// or take a few megabytes.
TEST(WpgBoundedCost, InfoDecodesNoBitmap) {
    TempDir dir;
    const std::string path = dir.file("bitmaps.wpg"), small = dir.file("small.wpg");
    wpgtest::writeFileBytes(path, wpgtest::squareRunLengthBitmaps(20, 3000));
    wpgtest::writeFileBytes(small, wpgtest::solidRectangles(1));
    for (const char* form : {"--json", "-v"}) {
        SCOPED_TRACE(form);
        const MeasuredRun reference = runMeasured(dir, {"info", form, small});
        const MeasuredRun run = runMeasured(dir, {"info", form, path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.peakKb - reference.peakKb, 16 * 1024);
    }
}

} // namespace
