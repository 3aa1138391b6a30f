// wpg info as a user and a script see it: exit status, stdout, stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/wpg_builder.h"
#include "wpg/result.h"
#include "wpg2/real_files_fixtures.h"

using wpgtest::Bytes;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;

namespace {

// A relative path from the fallback is resolved by the shell against the test's working directory.
std::string toolPath() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The text is returned with its line ends untouched, since the tests below compare whole outputs
// exactly. A file that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Both streams go to fixed names in dir, so the next run in that folder replaces them; the result
// holds copies. The redirections follow the arguments, which must therefore leave stdout and
// stderr alone.
RunResult runTool(const TempDir& dir, const std::string& arguments) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string command =
        shellQuoted(toolPath()) + " " + arguments + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    RunResult r;
    const int raw = std::system(command.c_str());
    // The exit status is packed inside raw and has to be unpacked before it can be compared with 0
    // or 1. Anything but a normal exit gives -1, which matches no expected status.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// Four little-endian words give the ends of a line, (0,0) and (10,10), the extent the tests below
// expect.
Bytes lineData() { return {0, 0, 0, 0, 10, 0, 10, 0}; }

// One file for each outcome of info. The folder is declared first, so it is constructed before the
// constructor body asks it for paths, and it is destroyed after the strings.
struct Files {
    TempDir dir;
    std::string v1, v2, rasterOnly, empty, text, missing;
    Files() {
        v1 = dir.file("v1.wpg");
        v2 = dir.file("v2.wpg");
        rasterOnly = dir.file("raster.wpg");
        empty = dir.file("empty.wpg");
        text = dir.file("notes.txt");
        // Only the path is made; nothing is written there, so opening it has to fail.
        missing = dir.file("missing.wpg");
        wpgtest::writeFileBytes(v1, Wpg1Builder().start().record(0x05, lineData()).end().finish());
        wpgtest::writeFileBytes(v2, Wpg2Builder().startWpg().formSettings().endWpg().finish());
        wpgtest::writeFileBytes(rasterOnly, wpgtest::wpg1BitmapOnly());
        // Zero bytes must be reported as a file that ends too early (FLT_ERR_FILE_READ), not as a
        // foreign format.
        wpgtest::writeFileBytes(empty, {});
        // With 64 bytes there is content to judge, so this refusal is about the format, unlike
        // that of the empty file.
        wpgtest::writeFileBytes(text, Bytes(64, 'a'));
    }
};

TEST(WpgInfo, AnswersForEachKindOfFile) {
    Files f;
    // The sizes in inches come from the frame, not the extent: the WPG1 page is 1000 units wide,
    // and 1000 / 1200 is 0.83, though its line spans only 10 units. The lone bitmap is framed by
    // itself, and 4 / 1200 rounds to 0.00. A refused file has an empty stdout and an accepted one
    // an empty stderr.
    const struct {
        const char* name;
        std::string path;
        int status;
        std::string out; // exact stdout
        std::string err; // exact stderr
    } cases[] = {
        {"WPG1", f.v1, 0,
         f.v1 +
             ": WPG version 1 picture, 0.83 x 0.83 in, 1024 x 1024 px at the default size\n"
             "  extent (0, 0) - (10, 10) at 1200 units to the inch, 1 layer, 1 object: 1 line\n"
             "  frame (0, 0) - (1000, 1000), the page the file declares\n",
         ""},
        {"WPG2", f.v2, 0,
         f.v2 +
             ": WPG version 2 picture, no size of its own (empty), 1024 x 1024 px at the default size\n"
             "  extent (0, 0) - (0, 0) at 1200 units to the inch, 1 layer, 0 objects\n"
             "  frame (0, 0) - (0, 0), the extent: the page the file declares, (0, 0) - (0, 0), has no area or "
             "holds nothing drawn\n",
         ""},
        // fltInfo refuses it for hosts; the tool reads it and says what it is.
        {"WPG1 of bitmaps alone", f.rasterOnly, 0,
         f.rasterOnly +
             ": WPG version 1 picture of bitmaps alone (which fltInfo leaves to a host's raster filter), 0.00 x "
             "0.00 in, 4 x 1 px at the default size\n"
             "  extent (0, 0) - (4, 1) at 1200 units to the inch, 1 layer, 1 object: 1 raster\n"
             "  frame (0, 0) - (4, 1), the extent: one bitmap alone is framed by itself\n",
         ""},
        {"empty", f.empty, 1, "", f.empty + ": FLT_ERR_FILE_READ: the file ends before the data it announces\n"},
        {"not WPG", f.text, 1, "",
         f.text + ": FLT_ERR_FILE_FORMAT: not a WPG file this filter reads, or a malformed record\n"},
        {"missing", f.missing, 1, "",
         f.missing + ": FLT_ERR_FILE_OPEN: the file cannot be opened (No such file or directory)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runTool(f.dir, "info " + shellQuoted(c.path));
        // Status and both streams are checked with EXPECT, so one wrong case shows all its
        // differences and the remaining cases still run.
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A page that only rounds the drawn extent (the files our writer saves)
// frames the picture as the extent does; info says the two agree instead
// of calling the page empty or beside the drawing.
TEST(WpgInfo, APageThatMatchesTheExtentIsNamedAsSuch) {
    TempDir dir;
    const std::string path = dir.file("tiles.wpg");
    Wpg2Builder b;
    // The declared page is exactly as large as the two tiles together: each is 118 wide, one from
    // 0 to 118 and one from 118 to 236, and both are 118 high.
    b.startWpgWithViewport(0, 0, 236, 118).formSettings();
    // Rounds up to whole bytes: (118 + 7) / 8 is 15, which holds 120 bits, so two bits pad each
    // row. A tile's data is then 15 * 118 = 1770 bytes.
    const int rowBytes = (118 + 7) / 8;
    for (int16_t left : {0, 118}) {
        // The placement record goes in before the bitmap data it positions, so each pass adds the
        // two in this order.
        b.record(0x1B, wpgtest::bitmapPlacement(left, 0, left + 118, 118), 0x04, 1);
        b.record(0x0E, wpgtest::pixelData(118, 118, 1, 0, Bytes(static_cast<size_t>(rowBytes) * 118, 0xF0)));
    }
    wpgtest::writeFileBytes(path, b.endWpg().finish());
    const RunResult r = runTool(dir, "info " + shellQuoted(path));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  frame (0, 0) - (236, 118), the extent, which the page the file declares matches to the "
                         "unit\n"),
              std::string::npos)
        << r.out;
    // This is the wording for a page that cannot be used, as for the empty WPG2 picture above. It
    // must not appear when page and extent agree.
    EXPECT_EQ(r.out.find("has no area"), std::string::npos) << r.out;
}

TEST(WpgInfo, GoesOnAfterARefusedFile) {
    Files f;
    // The refused file comes first, so finding the other two in the output proves that the run
    // went on past it.
    const RunResult r =
        runTool(f.dir, "info " + shellQuoted(f.empty) + " " + shellQuoted(f.v2) + " " + shellQuoted(f.v1));
    EXPECT_EQ(r.status, 1) << "one refused file fails the run";
    EXPECT_NE(r.out.find(f.v2 + ": WPG version 2"), std::string::npos);
    EXPECT_NE(r.out.find(f.v1 + ": WPG version 1"), std::string::npos);
    // The exact match shows that the two accepted files add nothing to stderr.
    EXPECT_EQ(r.err, f.empty + ": FLT_ERR_FILE_READ: the file ends before the data it announces\n");
}

TEST(WpgInfo, JsonGivesOneObjectPerFile) {
    Files f;
    // The order mixes versions and outcomes, and the checks below rely on it: the objects must
    // come out in the order of the arguments, with the missing file last.
    const RunResult r = runTool(f.dir,
                                "info --json " + shellQuoted(f.v2) + " " + shellQuoted(f.rasterOnly) + " " +
                                    shellQuoted(f.v1) + " " + shellQuoted(f.missing));
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    // The missing file gets an object too, so a script can pair objects with arguments by
    // position. The ASSERT also guards the indexing below.
    ASSERT_EQ(objects.size(), 4u);

    EXPECT_EQ(objects[0]["file"], f.v2);
    EXPECT_EQ(objects[0]["version"], 2);
    EXPECT_EQ(objects[0]["result"], "FLT_SUCCESS");
    EXPECT_EQ(objects[0]["format"], 260);
    EXPECT_EQ(objects[0]["bitsPerPixel"], 24);
    // A successful result carries no "meaning" key at all, rather than an empty one.
    EXPECT_FALSE(objects[0].contains("meaning"));

    EXPECT_EQ(objects[1]["file"], f.rasterOnly);
    EXPECT_EQ(objects[1]["version"], 1);
    EXPECT_EQ(objects[1]["result"], "FLT_SUCCESS");
    EXPECT_EQ(objects[1]["bitmapOnly"], true);
    EXPECT_FALSE(objects[1].contains("format")) << "fltInfo tells a host nothing of it";
    EXPECT_EQ(objects[1]["pixels"], nlohmann::json::array({4, 1}));
    EXPECT_EQ(objects[0]["bitmapOnly"], false);

    EXPECT_EQ(objects[2]["version"], 1);
    EXPECT_EQ(objects[2]["result"], "FLT_SUCCESS");
    // Both boxes: what is drawn, and the page the file declares that renders fit.
    EXPECT_EQ(objects[2]["extent"], nlohmann::json::parse("[[0, 0], [10, 10]]"));
    // The declared page is kept apart from the frame in use. Here they are equal because the page
    // has an area, and frameIs says which box was chosen.
    EXPECT_EQ(objects[2]["declaredFrame"], nlohmann::json::parse("[[0, 0], [1000, 1000]]"));
    EXPECT_EQ(objects[2]["frame"], nlohmann::json::parse("[[0, 0], [1000, 1000]]"));
    EXPECT_EQ(objects[2]["frameIs"], "declared");
    EXPECT_EQ(objects[0]["frameIs"], "drawing") << "a viewport of no area frames nothing";

    EXPECT_EQ(objects[3]["result"], "FLT_ERR_FILE_OPEN");
    // The refused files are still reported for a person on stderr.
    EXPECT_EQ(r.err.find(f.rasterOnly), std::string::npos);
    EXPECT_NE(r.err.find(f.missing + ": FLT_ERR_FILE_OPEN"), std::string::npos);
}

TEST(WpgInfo, HelpExplainsTheCommands) {
    TempDir dir;
    const RunResult top = runTool(dir, "--help");
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("info"), std::string::npos);
    const RunResult info = runTool(dir, "info --help");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("--json"), std::string::npos);
    EXPECT_NE(info.out.find("FILE"), std::string::npos);
    // Without a file the command has nothing to report on. The test asks only for a failure, not
    // for a particular status.
    const RunResult none = runTool(dir, "info");
    EXPECT_NE(none.status, 0) << "a file is required";
}

} // namespace
