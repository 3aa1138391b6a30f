// wpg convert as a user sees it: the output is a WPG2 file the tool itself
// accepts, and failures say which file and which step.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/wpg_builder.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;

namespace {

// WPG_BINARY_DIR names the build folder. Without it the path is build/bin/wpg, relative to the
// working directory, so the test must then start from the folder that holds build.
std::string wpgTool() {
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

// A file that cannot be opened gives an empty string, so a lost stderr reads the same as a silent
// tool.
std::string slurpText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes keep the shell from splitting or expanding a path. The path itself must hold no
// single quote, as that would end the quoting early.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct ToolRun {
    // Stays -1 for a run that did not exit normally, a value no exit status can equal.
    int status = -1;
    std::string err;
};

// The arguments reach the shell as they stand, so callers quote each path themselves. Every run in
// the same folder overwrites the one stderr file, which is why its text is copied into the result
// before returning.
ToolRun wpg(const TempDir& dir, const std::string& arguments) {
    const std::string err = dir.file("stderr");
    const std::string command = quoted(wpgTool()) + " " + arguments + " >/dev/null 2>" + quoted(err);
    const int raw = std::system(command.c_str());
    ToolRun r;
    // std::system returns a wait status, not an exit status: on Linux an exit with 2 arrives as
    // 512. The macros unpack it, and a failure to start the shell (-1) also ends up as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = slurpText(err);
    return r;
}

// The second word is the point count and must match the pairs after it: 3, then (0,0), (100,50)
// and (200,0).
Bytes polylineData() {
    ByteWriter w;
    w.u16(0x8000).u16(3).i16(0).i16(0).i16(100).i16(50).i16(200).i16(0);
    return w.bytes;
}

TEST(WpgConvert, Wpg2InputGivesAFileThatWpgInfoAccepts) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
    wpgtest::writeFileBytes(in,
                            Wpg2Builder()
                                .startWpg()
                                .formSettings()
                                .penForeColor(255, 0, 0)
                                .penSize(2, 2)
                                .record(0x15, polylineData())
                                .endWpg()
                                .finish());
    const ToolRun convert = wpg(dir, "convert " + quoted(in) + " " + quoted(out));
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Bytes saved = wpgtest::readFileBytes(out);
    // This has to be an ASSERT: it ends the test before saved[10] can read past the end of a short
    // file.
    ASSERT_GE(saved.size(), 26u);
    EXPECT_EQ(saved[10], 2) << "a WPG2 file";
    const ToolRun info = wpg(dir, "info " + quoted(out));
    EXPECT_EQ(info.status, 0) << info.err;
}

TEST(WpgConvert, Wpg1InputIsWrittenAsWpg2) {
    TempDir dir;
    const std::string in = dir.file("old.wpg"), out = dir.file("new.wpg");
    // The data is four little-endian words, a line from (0,0) to (10,10).
    wpgtest::writeFileBytes(in, Wpg1Builder().start().record(0x05, {0, 0, 0, 0, 10, 0, 10, 0}).end().finish());
    const ToolRun convert = wpg(dir, "convert " + quoted(in) + " " + quoted(out));
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Bytes saved = wpgtest::readFileBytes(out);
    ASSERT_GE(saved.size(), 26u);
    EXPECT_EQ(saved[10], 2);
    EXPECT_EQ(wpg(dir, "info " + quoted(out)).status, 0);
}

// render names its output with -o; convert takes the same spelling for its
// IN OUT form, and refuses it where it would be ambiguous.
TEST(WpgConvert, OutputOptionIsTheInOutForm) {
    TempDir dir;
    const std::string in = dir.file("in.wpg"), pair = dir.file("pair.wpg"), named = dir.file("named.wpg");
    wpgtest::writeFileBytes(in, Wpg2Builder().startWpg().formSettings().record(0x15, polylineData()).endWpg().finish());
    // The two-name form runs first. Its output is the reference for the -o run below, and pair.wpg
    // then serves as an existing second input for the misuse case.
    ASSERT_EQ(wpg(dir, "convert " + quoted(in) + " " + quoted(pair)).status, 0);
    const ToolRun withOption = wpg(dir, "convert " + quoted(in) + " -o " + quoted(named));
    ASSERT_EQ(withOption.status, 0) << withOption.err;
    // The files must agree byte for byte, so nothing in the output may depend on its name or on
    // which spelling asked for it.
    EXPECT_EQ(wpgtest::readFileBytes(named), wpgtest::readFileBytes(pair));
    // With -o both plain names count as inputs, so one output cannot serve them. With --out-dir
    // there would be two places to write one picture.
    const struct {
        const char* name;
        std::string arguments;
    } misuses[] = {
        {"two inputs", quoted(in) + " " + quoted(pair) + " -o " + quoted(dir.file("x.wpg"))},
        {"with --out-dir", quoted(in) + " --out-dir " + quoted(dir.path()) + " -o " + quoted(dir.file("y.wpg"))},
    };
    for (const auto& misuse : misuses) {
        SCOPED_TRACE(misuse.name);
        const ToolRun r = wpg(dir, "convert " + misuse.arguments);
        // Status 2 marks a misuse of the command line; a file that cannot be read or written gives
        // 1, as the failure test below expects.
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("-o OUT takes one input"), std::string::npos) << r.err;
    }
    // The refusal has to come before any output is opened, or an empty x.wpg or y.wpg would be
    // left behind.
    EXPECT_FALSE(std::ifstream(dir.file("x.wpg")).good());
    EXPECT_FALSE(std::ifstream(dir.file("y.wpg")).good());
}

TEST(WpgConvert, FailuresNameTheStepTheFileAndTheCode) {
    TempDir dir;
    const std::string missing = dir.file("missing.wpg"), out = dir.file("out.wpg");
    ToolRun r = wpg(dir, "convert " + quoted(missing) + " " + quoted(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("loading"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FLT_ERR_FILE_OPEN"), std::string::npos) << r.err;

    const std::string in = dir.file("in.wpg");
    // This input has no objects but is valid, so the failure that follows can only come from the
    // writing step.
    wpgtest::writeFileBytes(in, Wpg2Builder().startWpg().formSettings().endWpg().finish());
    // The parent folder is never created, so opening the output fails with ENOENT, whose system
    // text is checked below.
    const std::string unwritable = dir.file("no-such-dir/out.wpg");
    r = wpg(dir, "convert " + quoted(in) + " " + quoted(unwritable));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(unwritable), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// A folder in a batch, named with or without its final slash, fails as a
// folder, and the pictures beside it are converted.
TEST(WpgConvert, AFolderInABatchFailsAsAFolder) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, Wpg2Builder().startWpg().formSettings().endWpg().finish());
    ASSERT_EQ(::mkdir(dir.file("pictures").c_str(), 0755), 0);
    // All three spellings share one output folder. From the second pass on, out/in.wpg already
    // exists, and the picture must still count as the one converted file without --force.
    for (const std::string folder : {"pictures", "pictures/", "pictures//"}) {
        SCOPED_TRACE(folder);
        const ToolRun r = wpg(
            dir, "convert " + quoted(in) + " " + quoted(dir.file(folder)) + " --out-dir " + quoted(dir.file("out")));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("1 of 2 files converted"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("it is a directory"), std::string::npos) << r.err;
        // "pictures/" has nothing after its last slash, so a check of the extension would blame
        // the name. The folder has to be recognised before that.
        EXPECT_EQ(r.err.find("does not end in .wpg"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("out/in.wpg")));
        // An empty base name plus the extension would give out/.wpg, the file a trailing slash
        // could produce by mistake.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/.wpg")));
    }
}

} // namespace

#include <cairo.h>

namespace {

// Pixels of a PNG as 0x00RRGGBB, empty when it cannot be read.
std::vector<uint32_t> pngPixels(const std::string& path, int* width, int* height) {
    std::vector<uint32_t> out;
    // On failure cairo returns an error surface instead of null. That makes the status call valid
    // here and the destroy call right on both paths; width and height then keep the caller's
    // values.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        *width = cairo_image_surface_get_width(s);
        *height = cairo_image_surface_get_height(s);
        // Rows start stride bytes apart, which may be more than four times the width, so each row
        // is found by its byte offset and only then indexed by pixel. The mask drops the top byte:
        // 0xFFFF0000 becomes 0x00FF0000.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < *height; ++y)
            for (int x = 0; x < *width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return out;
}

TEST(WpgConvert, ConvertedWpg1FileRendersLikeTheOriginal) {
    TempDir dir;
    const std::string in = dir.file("old.wpg"), out = dir.file("new.wpg");
    ByteWriter lineAttributes, fillAttributes, line, rectangle, polygon;
    lineAttributes.u8(1).u8(12).u16(30); // solid, colour 12, width
    fillAttributes.u8(1).u8(9); // solid, colour 9
    line.u16(0).u16(0).u16(4000).u16(3000);
    rectangle.u16(500).u16(500).u16(2000).u16(1200);
    polygon.u16(3).u16(3000).u16(200).u16(3900).u16(200).u16(3450).u16(2000);
    wpgtest::writeFileBytes(in,
                            Wpg1Builder()
                                .start(4000, 3000)
                                .record(0x02, lineAttributes.bytes)
                                .record(0x01, fillAttributes.bytes)
                                .record(0x05, line.bytes)
                                .record(0x07, rectangle.bytes)
                                .record(0x08, polygon.bytes)
                                .end()
                                .finish());
    ASSERT_EQ(wpg(dir, "convert " + quoted(in) + " " + quoted(out)).status, 0);
    const std::string a = dir.file("a.png"), b = dir.file("b.png");
    // The same command and size draw both files, so a difference in the pixels comes from the
    // conversion.
    ASSERT_EQ(wpg(dir, "render --size 200x150 -o " + quoted(a) + " " + quoted(in)).status, 0);
    ASSERT_EQ(wpg(dir, "render --size 200x150 -o " + quoted(b) + " " + quoted(out)).status, 0);
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<uint32_t> pa = pngPixels(a, &wa, &ha), pb = pngPixels(b, &wb, &hb);
    // Equal sizes make index i the same pixel in both pictures and keep pb[i] in range. If one PNG
    // cannot be read its sizes stay 0 and differ from the other's; if neither can, both are 0 and
    // the check for an empty pa catches it.
    ASSERT_EQ(wa, wb);
    ASSERT_EQ(ha, hb);
    ASSERT_FALSE(pa.empty());
    // Inked pixels are counted against the first pixel, whatever its colour, so two blank renders
    // cannot pass as alike.
    size_t differing = 0, inked = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] != pb[i]) ++differing;
        if (pa[i] != pa[0]) ++inked;
    }
    // At 200x150 there are 30000 pixels: more than 1500 must be inked and fewer than 300 may
    // differ, which leaves room for small changes along edges.
    EXPECT_GT(inked, pa.size() / 20) << "the picture draws something";
    EXPECT_LT(differing, pa.size() / 100) << differing << " of " << pa.size() << " pixels differ";
}

} // namespace
