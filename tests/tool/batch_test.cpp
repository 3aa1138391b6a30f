// wpg render and wpg convert over many files: outputs, summary, exit status,
// progress only on a terminal, and the same bytes whatever --jobs says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool_run.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;
using namespace wpgtooltest;

namespace {

// Builds a WPG2 file with k + 1 rectangles, since the loop runs from 0 to k inclusive, followed by
// one curve, so different k give different pictures. The red channel is 40 * i cast to a byte, so
// k up to 6 keeps the colours distinct (6 gives 240) before the value wraps; the tests here go no
// higher than 5.
Bytes rectangles(int k) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    for (int i = 0; i <= k; ++i) {
        ByteWriter w;
        // A flags word, then two opposite corners. Rectangle i starts at x = 100 * i and is 80
        // wide, leaving a gap of 20, and each is 50 taller than the last: i = 2 runs from (200, 0)
        // to (280, 400).
        w.u16(0xA000)
            .i16(static_cast<int16_t>(i * 100))
            .i16(0)
            .i16(static_cast<int16_t>(i * 100 + 80))
            .i16(static_cast<int16_t>(300 + i * 50));
        b.penForeColor(0, 0, 0)
            .penSize(4, 4)
            .brushForeColor(static_cast<uint8_t>(40 * i), 128, 200)
            .record(0x18, w.bytes);
    }
    ByteWriter curve; // a curve, so vector output holds Bezier segments
    curve.u16(0x8000).i16(2); // two anchors, each with its two control points
    // Twelve values are six x, y points, three for each of the two anchors, which must agree with
    // the count of 2 written just before. The loop variable is int16_t because i16() takes one
    // coordinate at a time.
    for (int16_t v : {0, 0, 0, 0, 200, 600, 400, 600, 600, 0, 600, 0}) curve.i16(v);
    b.record(0x17, curve.bytes);
    b.endWpg();
    return b.finish();
}

// The WPG1 member of a batch, so that one run goes through both file formats. The line from (0, 0)
// to (500, 300) lies inside the 1000 x 1000 picture that start() declares by default.
Bytes wpg1Lines() {
    ByteWriter line;
    line.u16(0).u16(0).u16(500).u16(300);
    return Wpg1Builder().start().record(0x02, {1, 4, 20, 0}).record(0x05, line.bytes).end().finish();
}

// A mixed batch of eleven inputs: eight that convert and three that fail, each for a different
// reason. The bad ones sit between and after the good ones, so a run has to carry on past a
// failure. good and bad hold names without extension, to which a test adds the extension of the
// output it expects; inputs holds full paths in command-line order. All of it lives in dir and
// goes when the Batch does.
struct Batch {
    TempDir dir;
    std::vector<std::string> inputs;
    std::vector<std::string> good, bad;
    Batch() {
        // Writes the file and files its stem under good or bad: "one.wpg" is kept as "one". Inputs
        // are appended in call order, which the error-order checks rely on.
        auto add = [&](const std::string& name, const Bytes& bytes, bool ok) {
            const std::string path = dir.file(name);
            wpgtest::writeFileBytes(path, bytes);
            inputs.push_back(path);
            (ok ? good : bad).push_back(name.substr(0, name.find('.')));
        };
        add("one.wpg", rectangles(1), true);
        Bytes truncated = rectangles(3);
        // Cut after finish() has patched the length into the header, so the file still announces
        // 20 bytes more than it has.
        truncated.resize(truncated.size() - 20);
        add("cut.wpg", truncated, false);
        add("two.wpg", wpg1Lines(), true);
        add("notes.wpg", Bytes(64, 'x'), false);
        add("three.wpg", rectangles(5), true);
        for (int i = 0; i < 5; ++i) add("more" + std::to_string(i) + ".wpg", rectangles(i), true);
        // Listed as an input but never written, so opening it fails. It bypasses add(), which
        // would create the file.
        inputs.push_back(dir.file("absent.wpg"));
        bad.push_back("absent");
    }
    // Each path gets a leading space and shell quoting, so the result can be appended straight
    // after a command and its options.
    std::string inputArgs() const {
        std::string s;
        for (const std::string& in : inputs) s += " " + quoted(in);
        return s;
    }
};

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Runs the same batch through both commands and checks the three things a caller sees: exit
// status, output files and messages. A bad file must cost only its own output.
TEST(WpgBatch, RenderConvertsTheGoodFilesAndReportsTheBad) {
    Batch b;
    const struct {
        const char* command;
        const char* ext;
        const char* verb;
    } cases[] = {
        {"render", "png", "rendered"}, {"render --format svg", "svg", "rendered"}, {"convert", "wpg", "converted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A folder for each extension, so a file left by an earlier case cannot pass for an output
        // of this one.
        const std::string outDir = b.dir.file(std::string("out-") + c.ext);
        const ToolResult r = runWpg(b.dir, std::string(c.command) + " --out-dir " + quoted(outDir) + b.inputArgs());
        EXPECT_EQ(r.status, 1) << "a failure fails the run";
        for (const std::string& name : b.good) EXPECT_TRUE(exists(outDir + "/" + name + "." + c.ext)) << name;
        for (const std::string& name : b.bad) EXPECT_FALSE(exists(outDir + "/" + name + "." + c.ext)) << name;

        // The summary counts successes against all inputs, here "8 of 11 files rendered".
        EXPECT_NE(
            r.err.find(std::to_string(b.good.size()) + " of " + std::to_string(b.inputs.size()) + " files " + c.verb),
            std::string::npos)
            << r.err;
        // Each failure: file, result name, meaning; in input order.
        const std::string cut = b.dir.file("cut.wpg"), notes = b.dir.file("notes.wpg"),
                          absent = b.dir.file("absent.wpg");
        const size_t a1 = r.err.find(cut + ": FLT_ERR_FILE_READ: the file ends before the data it announces");
        const size_t a2 = r.err.find(notes + ": FLT_ERR_FILE_FORMAT: not a WPG file this filter reads");
        const size_t a3 = r.err.find(absent + ": FLT_ERR_FILE_OPEN: the file cannot be opened");
        // These checks must stand beside the order checks below: a missing message gives npos, the
        // largest size_t, and a2 < a3 would hold even if the last message never appeared.
        EXPECT_NE(a1, std::string::npos) << r.err;
        EXPECT_NE(a2, std::string::npos) << r.err;
        EXPECT_NE(a3, std::string::npos) << r.err;
        EXPECT_LT(a1, a2);
        EXPECT_LT(a2, a3);
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar when stderr is not a terminal";
    }
}

// The counterpart of the mixed batch: status 0 needs every file to succeed. The output folder does
// not exist beforehand, so the tool has to create it.
TEST(WpgBatch, AllGoodExitsZero) {
    TempDir dir;
    std::string args;
    for (int i = 0; i < 3; ++i) {
        wpgtest::writeFileBytes(dir.file("p" + std::to_string(i) + ".wpg"), rectangles(i));
        args += " " + quoted(dir.file("p" + std::to_string(i) + ".wpg"));
    }
    const ToolResult r = runWpg(dir, "render --out-dir " + quoted(dir.file("out")) + args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 of 3 files rendered"), std::string::npos) << r.err;
}

// Renders the batch with one job and with eight into separate folders and compares the files pair
// by pair. The exit status is not looked at, because the bad files make it nonzero in either run.
TEST(WpgBatch, JobsDoNotChangeTheBytes) {
    Batch b;
    for (const char* format : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(format);
        const std::string one = b.dir.file(std::string("jobs1-") + format),
                          eight = b.dir.file(std::string("jobs8-") + format);
        const std::string common = std::string("render --format ") + format + " --width 300" + b.inputArgs();
        runWpg(b.dir, common + " --jobs 1 --out-dir " + quoted(one));
        runWpg(b.dir, common + " --jobs 8 --out-dir " + quoted(eight));
        for (const std::string& name : b.good) {
            const std::string a = slurp(one + "/" + name + "." + format), c = slurp(eight + "/" + name + "." + format);
            // Two empty strings would compare equal, so the reference must be shown to hold
            // something first.
            ASSERT_FALSE(a.empty()) << name;
            // EXPECT_TRUE on the comparison, unlike EXPECT_EQ, does not print both files into the
            // log when they differ.
            EXPECT_TRUE(a == c) << name << " differs between --jobs 1 and --jobs 8";
        }
    }
}

// Takes one job with one thread as the reference for each paper, then compares other splits of
// jobs and threads with it, including a thread count of 0 and one left out altogether.
TEST(WpgBatch, PaintThreadsDoNotChangeTheBytes) {
    Batch b;
    // Black paper is the host's load mode 0, white the kernel onto cairo.
    for (const char* paper : {"black", "white"}) {
        SCOPED_TRACE(paper);
        const std::string common = std::string("render --width 700 --background ") + paper + b.inputArgs();
        const std::string one = b.dir.file(std::string("t1-") + paper);
        runWpg(b.dir, common + " --jobs 1 --threads 1 --out-dir " + quoted(one));
        for (const char* threads : {"--jobs 1 --threads 5", "--jobs 3 --threads 0", "--jobs 2"}) {
            SCOPED_TRACE(threads);
            // The option text holds spaces and dashes, so its hash serves as the folder name; it
            // only has to be stable within this process. The paper is part of the name so that the
            // second paper does not read the first one's files.
            const std::string other =
                b.dir.file(std::string("t") + std::to_string(std::hash<std::string>{}(threads)) + paper);
            const ToolResult r = runWpg(b.dir, common + " " + threads + " --out-dir " + quoted(other));
            EXPECT_EQ(r.status, 1) << "the bad files fail, nothing else: " << r.err;
            for (const std::string& name : b.good) {
                const std::string a = slurp(one + "/" + name + ".png"), c = slurp(other + "/" + name + ".png");
                ASSERT_FALSE(a.empty()) << name;
                EXPECT_TRUE(a == c) << name;
            }
        }
    }
}

// Every gallery picture (the document's and the slide show's pictures
// too), in bands at the default size and at 2000 pixels, opaque and
// transparent: the PNG bytes are the same on 1, 2, 7 and 15 threads.
TEST(WpgBatch, GalleryBytesDoNotDependOnTheThreads) {
    // getenv returns null when the variable is unset, and a std::string must not be built from
    // null, so the current directory stands in; the tests then have to start from the source root.
    const char* source = std::getenv("WPG_SOURCE_DIR");
    std::vector<std::string> pictures, containers;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(source ? source : ".") + "/examples")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".wpg") pictures.push_back(entry.path().string());
        if (extension == ".wpd" || extension == ".shw") containers.push_back(entry.path().string());
    }
    ASSERT_GE(pictures.size(), 8u) << "the gallery is missing";
    ASSERT_GE(containers.size(), 2u) << "the gallery's document and slide show are missing";
    // The directory iterator promises no order, but this string is built once and reused, so each
    // run gets the inputs in the same order.
    std::string inputs;
    for (const std::string& p : pictures) inputs += " " + wpgtooltest::quoted(p);
    for (const std::string& c : containers) inputs += " " + wpgtooltest::quoted(c);
    TempDir dir;
    for (const char* settings : {"", "--width 2000 --background none"}) {
        SCOPED_TRACE(settings);
        const std::string common = std::string("render -q --jobs 1 ") + settings + inputs;
        std::vector<std::string> outputs;
        for (const char* threads : {"1", "2", "7", "15"}) {
            // *settings is the terminating zero for the empty string, so the first pass writes to
            // "threads1" and the second to "threads1-big". Index 0 is the single-thread reference
            // and index 2 the run on 7 threads.
            outputs.push_back(dir.file(std::string("threads") + threads + (*settings ? "-big" : "")));
            const ToolResult r =
                runWpg(dir, common + " --threads " + threads + " --out-dir " + wpgtooltest::quoted(outputs.back()));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // Each PNG written, the containers' pictures among them.
        size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(outputs[0])) {
            const std::string name = entry.path().filename().string();
            const std::string one = slurp(entry.path().string());
            ASSERT_FALSE(one.empty()) << name;
            for (size_t i = 1; i < outputs.size(); ++i)
                EXPECT_TRUE(slurp(outputs[i] + "/" + name) == one) << name << " differs in " << outputs[i];
            ++written;
        }
        // One PNG for each picture and at least two for each container on average: with 8 pictures
        // and 2 containers, at least 12. Without this count, containers that yielded nothing would
        // go unnoticed.
        EXPECT_GE(written, pictures.size() + 2 * containers.size());
        for (const std::string& p : pictures) {
            const std::string name = std::filesystem::path(p).stem().string() + ".png";
            const std::string one = slurp(outputs[0] + "/" + name);
            ASSERT_FALSE(one.empty()) << name;
            // A file is encoded band by band as the bands finish; standard
            // output gets the picture encoded once painted. Same bytes.
            const ToolResult whole =
                runWpg(dir, std::string("render -q --threads 7 ") + settings + " -o - " + wpgtooltest::quoted(p));
            ASSERT_EQ(whole.status, 0) << whole.err;
            EXPECT_TRUE(whole.out == one) << name << " encoded beside painting differs from encoded at once";
            // Needs pngcheck on the path: the shell's status for a command it cannot find is
            // nonzero too and fails the test.
            const std::string check = "pngcheck -q " + wpgtooltest::quoted(outputs[2] + "/" + name) + " >/dev/null";
            EXPECT_EQ(std::system(check.c_str()), 0) << "pngcheck refuses " << name;
        }
    }
}

// A batch reuses the large blocks of one picture (its image, its PNG rows
// and their compression) for the next, instead of taking fresh pages from
// the kernel for every picture: 300 page faults for each 480-pixel picture
// when it did not. Counted as the difference between a batch of 24 and one
// of 4, so the faults of starting the tool cancel out.
TEST(WpgBatch, PicturesAfterTheFirstReuseTheirMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators, not glibc's, place the blocks";
#else
    TempDir dir;
    const std::string picture = dir.file("shapes.wpg");
    wpgtest::writeFileBytes(picture, rectangles(5));
    // Renders the given number of copies of one picture in a single process and returns its page
    // faults. One job and one thread send the pictures through one after another.
    auto faultsOfBatch = [&](int pictures) {
        std::vector<std::string> arguments{"render", "-q", "--width", "480", "--jobs", "1", "--threads", "1"};
        arguments.insert(arguments.end(), {"--out-dir", dir.file("out" + std::to_string(pictures))});
        for (int i = 0; i < pictures; ++i) {
            const std::string copy = dir.file("copy" + std::to_string(i) + ".wpg");
            // The copies need names of their own, because the tool refuses a file given twice. The
            // batch of 24 finds copies 0 to 3 from the batch of 4 already there, and copy_file
            // without options fails on an existing target.
            if (!std::filesystem::exists(copy)) std::filesystem::copy_file(picture, copy);
            arguments.push_back(copy);
        }
        const MeasuredRun run = runMeasured(dir, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.pageFaults;
    };
    const long few = faultsOfBatch(4), many = faultsOfBatch(24);
    // A counter that reads zero would make the difference below zero as well and pass without
    // measuring anything.
    ASSERT_GT(few, 0);
    // The 20 is 24 - 4, the extra pictures. Fewer than 800 extra faults pass; at 300 for each
    // picture there would be 6000.
    EXPECT_LT(static_cast<double>(many - few) / 20.0, 40.0) << few << " faults for 4 pictures, " << many << " for 24";
#endif
}

// Command lines refused as a whole end with status 2, as against 1 when single files fail in a
// run. The checks share one folder and the input a.wpg, whose bytes are compared at the very end,
// after each run that could have overwritten it.
TEST(WpgBatch, RefusesClashingOutputsAndMissingOutDir) {
    TempDir dir;
    const std::string a = dir.file("a.wpg");
    wpgtest::writeFileBytes(a, rectangles(1));
    const ToolResult twice =
        runWpg(dir, "render --out-dir " + quoted(dir.file("o")) + " " + quoted(a) + " " + quoted(a));
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("a.wpg is given twice: give each file once"), std::string::npos) << twice.err;
    EXPECT_EQ(twice.err.find("--keep-tree"), std::string::npos) << "keeping folders apart would not help";
    // Two names of one file, and two files whose outputs meet: only inputs
    // in different folders are told that --keep-tree keeps them apart.
    std::filesystem::create_directory(dir.file("sub"));
    // Both new files would become a.png in the output folder: one shares the whole name but lies
    // in another folder, the other shares the folder and differs only in extension. The folder sub
    // must also exist for "sub/../a.wpg" to resolve.
    wpgtest::writeFileBytes(dir.file("sub/a.wpg"), rectangles(2));
    wpgtest::writeFileBytes(dir.file("a.wpg2"), rectangles(2));
    struct Clash {
        const char* second;
        const char* says;
        bool keepTreeHint;
    } clashes[] = {
        {"sub/../a.wpg", "are the same file: give each file once", false},
        {"sub/a.wpg", "would both be written to", true},
        {"a.wpg2", "would both be written to", false},
    };
    for (const Clash& c : clashes) {
        SCOPED_TRACE(c.second);
        const ToolResult run = runWpg(
            dir, "render --out-dir " + quoted(dir.file("o")) + " " + quoted(a) + " " + quoted(dir.file(c.second)));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Compares two booleans, so the hint is required where it helps and must be absent where
        // it does not.
        EXPECT_EQ(run.err.find("--keep-tree") != std::string::npos, c.keepTreeHint) << run.err;
    }
    const ToolResult fileAsFolder = runWpg(dir, "render --out-dir " + quoted(a) + " " + quoted(dir.file("a.wpg2")));
    EXPECT_EQ(fileAsFolder.status, 2);
    EXPECT_NE(fileAsFolder.err.find("is a file, not a folder"), std::string::npos) << fileAsFolder.err;
    // A read-only folder gets no new folder inside it, even from root.
    const std::string readOnly = dir.file("ro");
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms(0555));
    // Two levels are missing, new and new/png, so the check that new does not exist shows that
    // creation stopped at the first.
    const ToolResult intoReadOnly = runWpg(dir, "render --out-dir " + quoted(readOnly + "/new/png") + " " + quoted(a));
    // Write permission comes back before the checks, so that anything the tool did make in there
    // can be removed with the temporary folder.
    std::filesystem::permissions(readOnly, std::filesystem::perms(0755));
    EXPECT_NE(intoReadOnly.status, 0);
    EXPECT_NE(intoReadOnly.err.find("cannot create the directory"), std::string::npos) << intoReadOnly.err;
    EXPECT_FALSE(std::filesystem::exists(readOnly + "/new")) << "nothing made inside the read-only folder";
    const ToolResult noDir = runWpg(dir, "render " + quoted(a) + " " + quoted(a));
    EXPECT_EQ(noDir.status, 2);
    EXPECT_NE(noDir.err.find("--out-dir"), std::string::npos) << noDir.err;
    // With the input's own folder as the output folder, a.wpg would be converted to a.wpg.
    const ToolResult self = runWpg(dir, "convert --out-dir " + quoted(dir.path()) + " " + quoted(a));
    EXPECT_EQ(self.status, 2) << "converting a file onto itself";
    // rectangles() gives the same bytes for the same k, so a fresh build serves as the copy to
    // compare with.
    const Bytes original = rectangles(1);
    EXPECT_EQ(slurp(a), std::string(original.begin(), original.end())) << "the input is left alone";
}

// Covers what the other tests cannot, since they capture stderr and so never see the bar.
TEST(WpgBatch, ProgressBarOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    Batch b;
    const std::string log = b.dir.file("typescript");
    // script(1) runs the tool on a pseudo-terminal and records what it shows.
    const std::string inner =
        quoted(toolPath()) + " render --jobs 2 --out-dir " + quoted(b.dir.file("tty")) + b.inputArgs();
    // inner already holds quoted arguments and is quoted again to reach script as the single
    // argument of -c. With -e script returns the tool's own exit status, which both status checks
    // here depend on.
    const std::string command = "script -qec " + quoted(inner) + " " + quoted(log) + " >/dev/null 2>&1";
    // Nonzero because the batch holds three bad files.
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string shown = slurp(log);
    EXPECT_NE(shown.find('\r'), std::string::npos) << "redrawn in place";
    const std::string total = "/" + std::to_string(b.inputs.size());
    // Looks for "11/11": failed files count as done, or the bar would stop at 8.
    EXPECT_NE(shown.find(std::to_string(b.inputs.size()) + total), std::string::npos) << "files done of total";
    EXPECT_NE(shown.find("time left"), std::string::npos);
    EXPECT_NE(shown.find("FLT_ERR_FILE_OPEN"), std::string::npos) << "the summary follows";

    // One file shows no bar: its output appearing is its progress.
    const std::string single = b.dir.file("single");
    // inputs[0] is one.wpg, a good file, so this run must end with status 0.
    const std::string one = wpgtooltest::quoted(toolPath()) + " render " + wpgtooltest::quoted(b.inputs[0]) + " -o " +
        wpgtooltest::quoted(b.dir.file("one.png"));
    ASSERT_EQ(
        std::system(("script -qec " + wpgtooltest::quoted(one) + " " + wpgtooltest::quoted(single) + " >/dev/null 2>&1")
                        .c_str()),
        0);
    const std::string shownForOne = slurp(single);
    EXPECT_EQ(shownForOne.find("1/1"), std::string::npos) << shownForOne;
    EXPECT_EQ(shownForOne.find("time left"), std::string::npos) << shownForOne;
}

} // namespace
