// The conventions a user of rsvg-convert and vips brings: short options,
// CSS colours, --help and --version after the command, and every usage
// error said the same way.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>

#include "support/wpg_builder.h"
#include "tool_run.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using namespace wpgtooltest;

namespace {

// A red line across 2400 x 1200 units: 2 x 1 inches, the corners empty.
Bytes twoByOne() {
    // The diagonal must miss the top-left pixel, because readCorner samples that pixel to learn
    // the paper colour.
    ByteWriter points;
    // The second word is the number of points and must agree with the coordinate pairs after it:
    // here 2, for (0, 0) and (2400, 1200). At 1200 units to the inch that spans 2 x 1 inches.
    points.u16(0x8000).u16(2).i16(0).i16(0).i16(2400).i16(1200);
    return wpgtest::Wpg2Builder()
        .startWpg()
        .formSettings()
        .penForeColor(255, 0, 0)
        .record(0x15, points.bytes)
        .endWpg()
        .finish();
}

// The zeros stay when the PNG cannot be read, so a missing or damaged output fails the width check
// instead of passing unnoticed.
struct Corner {
    int width = 0, height = 0;
    uint32_t argb = 0; // the top-left pixel, unpremultiplied
};

// Reads the size and the first pixel of a PNG through cairo and undoes the alpha
// premultiplication, so that the result can be compared with a colour written as on the command
// line.
Corner readCorner(const std::string& path) {
    Corner c;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        c.width = cairo_image_surface_get_width(s);
        c.height = cairo_image_surface_get_height(s);
        // The top-left pixel is the first 32-bit word of the data, so the stride is not needed.
        // Cairo stores it in native byte order, with alpha in the high byte.
        uint32_t v = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
        // RGB24 leaves the high byte undefined; setting it makes an image without alpha compare as
        // opaque.
        if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) v |= 0xFF000000u;
        const uint32_t a = v >> 24;
        // Alpha 0 would divide by zero below, and at alpha 255 the channels are already the plain
        // values.
        if (a != 0 && a != 255) {
            // Adding half of the divisor rounds to the nearest value. With alpha 0x80, a full red
            // is stored as 128 and comes back as (128 * 255 + 64) / 128 = 255.
            auto un = [a](uint32_t channel) { return (channel * 255 + a / 2) / a; };
            v = a << 24 | un((v >> 16) & 0xFF) << 16 | un((v >> 8) & 0xFF) << 8 | un(v & 0xFF);
        }
        c.argb = v;
    }
    // Cairo returns an error surface rather than null when loading fails, so the destroy belongs
    // to both paths.
    cairo_surface_destroy(s);
    return c;
}

// Renders one picture once per row and checks size and paper colour together. With no size option
// the longer side is 1024 pixels, so the 2:1 picture gives 1024 x 512, and a zoom of 0.5 gives 512
// x 256.
TEST(ShortOptions, EachConventionAsATableRow) {
    TempDir dir;
    const std::string in = dir.file("line.wpg");
    wpgtest::writeFileBytes(in, twoByOne());
    // Worked rows: -d 50 makes 2 x 1 inches into 100 x 50 pixels. A box of 200 x 200 keeps the
    // proportions and gives 200 x 100. In rgb(100%,0%,50%) the 50% is 127.5, expected as 0x80. The
    // file f.out has no PNG extension, so there -f has to name the format.
    const struct {
        const char* options;
        const char* output;
        int width, height;
        uint32_t corner;
    } cases[] = {
        {"-a", "a.png", 1024, 512, 0xFFFFFFFFu},
        {"-a -w 300", "b.png", 300, 150, 0xFFFFFFFFu},
        {"-z 0.5", "c.png", 512, 256, 0xFFFFFFFFu},
        {"--zoom 2", "d.png", 2048, 1024, 0xFFFFFFFFu},
        {"-d 50", "e.png", 100, 50, 0xFFFFFFFFu},
        {"-f png", "f.out", 1024, 512, 0xFFFFFFFFu},
        {"-w 200 -h 200", "g.png", 200, 100, 0xFFFFFFFFu}, // -h is the height, as in rsvg-convert
        {"-b navy", "h.png", 1024, 512, 0xFF000080u},
        {"-b RebeccaPurple", "i.png", 1024, 512, 0xFF663399u},
        {"-b lightgoldenrodyellow", "j.png", 1024, 512, 0xFFFAFAD2u},
        {"-b '#abc'", "k.png", 1024, 512, 0xFFAABBCCu},
        {"-b '#a1b2c3'", "l.png", 1024, 512, 0xFFA1B2C3u},
        {"-b '#ff000080'", "m.png", 1024, 512, 0x80FF0000u},
        {"-b '#0f08'", "n.png", 1024, 512, 0x8800FF00u},
        {"-b 'rgb(10, 20, 30)'", "o.png", 1024, 512, 0xFF0A141Eu},
        {"-b 'rgb(100%,0%,50%)'", "p.png", 1024, 512, 0xFFFF0080u},
        {"-b 'rgba(0, 0, 255, 0.5)'", "q.png", 1024, 512, 0x800000FFu},
        {"-b transparent", "r.png", 1024, 512, 0x00000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = dir.file(c.output);
        // The options are appended as they stand, so each row carries its own quotes around a # or
        // a parenthesis.
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(out) + " " + c.options);
        // A failed run ends the whole test here, since there would be no picture to measure.
        ASSERT_EQ(r.status, 0) << r.err;
        const Corner got = readCorner(out);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        // Half-transparent paper comes back through premultiplied pixels.
        const uint32_t tolerance = (c.corner >> 24) == 0xFF || (c.corner >> 24) == 0 ? 0 : 2;
        // Compares blue, green, red and alpha in turn, from the lowest byte up. For 0x80FF0000 the
        // tolerance of 2 covers alpha as well, so 0x7E to 0x82 pass there; opaque and fully
        // transparent papers must match exactly.
        for (int shift = 0; shift < 32; shift += 8) {
            const int want = static_cast<int>((c.corner >> shift) & 0xFF),
                      have = static_cast<int>((got.argb >> shift) & 0xFF);
            EXPECT_LE(std::abs(want - have), static_cast<int>(tolerance)) << std::hex << got.argb;
        }
    }
}

// Each message has to begin with the program and, once a command is recognised, that command. A
// misspelt command such as rendr has no command to name, so its message starts with wpg alone.
TEST(ShortOptions, UsageErrorsAllSayTheCommandFirst) {
    TempDir dir;
    const std::string in = dir.file("line.wpg");
    wpgtest::writeFileBytes(in, twoByOne());
    const std::string out = quoted(dir.file("x.png"));
    // The texts are beginnings of messages, several cut short before a limit or a list, so that
    // changing a bound or adding a command does not break the row.
    const struct {
        std::string arguments;
        const char* says;
    } cases[] = {
        {"render " + quoted(in) + " -o " + out + " --bogus", "wpg render: the following argument was not expected"},
        {"render -o " + out, "wpg render: FILE is required"},
        {"render " + quoted(in) + " -o " + out + " -w abc", "wpg render: --width: takes a whole number from 1 to"},
        {"render " + quoted(in) + " -o " + out + " -w 1.5", "wpg render: --width: takes a whole number from 1 to"},
        {"render " + quoted(in) + " -o " + out + " -w 0", "wpg render: --width: takes a whole number from 1 to"},
        {"render " + quoted(in) + " -o " + out + " --max-work 1e9",
         "wpg render: --max-work: takes a whole number of at least 1, not 1e9"},
        {"render " + quoted(in) + " -o " + out + " -z half", "wpg render: --zoom: takes a number from"},
        {"convert " + quoted(in) + " x.wpg --max-output-bytes 12k", "wpg convert: --max-output-bytes: takes a whole"},
        {"rendr " + quoted(in), "wpg: rendr is not a command: the commands are info, render"},
        {"render " + quoted(in) + " -o " + out + " -b chartreuse2", "wpg render: --background"},
        {"render " + quoted(in) + " -o " + out + " -b '#12345'", "wpg render: --background"},
        {"render " + quoted(in) + " -o " + out + " -b 'rgb(300, 0, 0)'", "wpg render: --background"},
        {"render " + quoted(in) + " -o " + out + " -a --stretch -w 5 -h 5", "wpg render: "},
        {"render " + quoted(in) + " -o " + out + " --text-as words", "wpg render: --text-as"},
        {"info --bogus " + quoted(in), "wpg info: the following argument was not expected"},
        {"dump", "wpg dump: FILE is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = runWpg(dir, c.arguments);
        // Status 2 stands for a wrong command line; a run that starts and then fails on a picture
        // gives 1, as the recursive test below expects.
        EXPECT_EQ(r.status, 2);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: a warning printed ahead of the message would fail it.
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("Run with --help"), std::string::npos) << "one style of message";
    }
}

// Help and version are successful runs: status 0, with the text on standard output rather than on
// the error stream.
TEST(ShortOptions, HelpAndVersionAfterAnyCommand) {
    TempDir dir;
    // The short form for render is -? because -h is its height; the info, dump and extract rows
    // show -h giving help there.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--version", "wpg "},
        {"render --version", "wpg "},
        {"info --version", "wpg "},
        {"dump --version", "wpg "},
        {"convert --version", "wpg "},
        {"render --help", "Usage:"},
        {"render -?", "--height"},
        {"info -h", "Usage:"},
        {"dump -h", "Usage:"},
        {"convert -?", "Usage:"},
        {"--help", "render"},
        // Each command's options, named before it or after it; the list of
        // commands with their summaries.
        {"--help render", "--height"},
        {"-? convert", "--wpg1"},
        {"extract -h", "--out-dir"},
        {"--help", "Take the pictures out of WordPerfect documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = runWpg(dir, c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        // The text may stand anywhere in the output, unlike the prefix test for errors, so the
        // layout of the help can change freely.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

} // namespace

namespace {

// A folder given with -r: pictures by name and by content below it, a link
// to a picture inside the tree, none to one outside it or to a folder, and
// one record per input in the report.
TEST(ShortOptions, RecursiveFoldersAndTheReport) {
    TempDir dir;
    const std::string tree = dir.file("tree"), outside = dir.file("outside");
    // The -p option also creates tree and tree/b on the way to the deeper folders.
    ASSERT_EQ(
        std::system(("mkdir -p " + quoted(tree + "/a") + " " + quoted(tree + "/b/c") + " " + quoted(outside)).c_str()),
        0);
    wpgtest::writeFileBytes(tree + "/a/one.wpg", twoByOne());
    // This one has no extension and can be found only by its content.
    wpgtest::writeFileBytes(tree + "/b/c/no-extension", twoByOne());
    // The reverse case: the name says WPG, in capitals, but the content does not. It must appear
    // in the report as a failure, while notes.txt, which matches neither way, must not appear.
    wpgtest::writeFileBytes(tree + "/b/broken.WPG", {'n', 'o', 't'});
    wpgtest::writeFileBytes(tree + "/b/notes.txt", {'t', 'e', 'x', 't'});
    wpgtest::writeFileBytes(outside + "/far.wpg", twoByOne());
    // The first link is relative and resolves from tree/b, where it lies, to tree/a/one.wpg. The
    // other two lead out of the tree, one to a file and one to a folder.
    ASSERT_EQ(std::system(("ln -s ../a/one.wpg " + quoted(tree + "/b/near.wpg") + " && ln -s " +
                           quoted(outside + "/far.wpg") + " " + quoted(tree + "/b/far.wpg") + " && ln -s " +
                           quoted(outside) + " " + quoted(tree + "/linked"))
                              .c_str()),
              0);
    const std::string out = dir.file("out"), report = dir.file("report.json");
    const ToolResult r =
        runWpg(dir, "render -r " + quoted(tree) + " --out-dir " + quoted(out) + " --report " + quoted(report));
    // One bad input makes the status 1, yet the others are still drawn, as the loop below checks.
    EXPECT_EQ(r.status, 1) << "the broken picture fails: " << r.err;
    const std::string json = slurp(report);
    // The rows stand in the order the report must have, sorted by path. A .wpg extension is
    // replaced by .png, a name without one gets .png added, and the folders below the tree are
    // repeated under the output folder.
    const struct {
        std::string path, output;
        bool ok;
    } expected[] = {
        {tree + "/a/one.wpg", out + "/a/one.png", true},
        {tree + "/b/broken.WPG", "", false},
        {tree + "/b/c/no-extension", out + "/b/c/no-extension.png", true},
        {tree + "/b/near.wpg", out + "/b/near.png", true},
    };
    size_t at = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        // The key is part of the search, so a path that merely occurs in another field does not
        // count as a record.
        const size_t record = json.find("\"path\": \"" + e.path + "\"");
        ASSERT_NE(record, std::string::npos) << json;
        // Each record must begin after the one before it. The first passes against 0 because the
        // JSON has at least an opening bracket ahead of it.
        EXPECT_GT(record, at) << "input order";
        at = record;
        if (e.ok) {
            EXPECT_NE(json.find("\"" + e.output + "\""), std::string::npos) << json;
            // Opens the picture as well as finding its name: readCorner gives width 0 for a file
            // that is missing or unreadable.
            EXPECT_EQ(readCorner(e.output).width, 1024);
        }
    }
    EXPECT_EQ(json.find("far.wpg"), std::string::npos) << "a link out of the tree is not followed";
    EXPECT_EQ(json.find("linked"), std::string::npos) << "a link to a folder is not entered";
    EXPECT_EQ(json.find("notes.txt"), std::string::npos);
    // Only the beginning of the error name is fixed, so any error of that family will do for the
    // broken picture.
    EXPECT_NE(json.find("\"result\": \"FLT_ERR_FILE_"), std::string::npos) << json;
    EXPECT_NE(json.find("\"seconds\": "), std::string::npos);

    // A folder without -r is an input that fails, status 1, and the message tells the user which
    // option to add.
    const ToolResult folder = runWpg(dir, "render " + quoted(tree) + " --out-dir " + quoted(out));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("give -r"), std::string::npos) << folder.err;

    // The report never replaces a picture: one of the inputs (also through
    // a link to it) or any other, and nothing is drawn.
    const std::string picture = tree + "/a/one.wpg";
    // This picture is not an input of the runs below, so it tests the rule for other pictures
    // apart from the rule for inputs.
    const std::string other = dir.file("other.wpg");
    wpgtest::writeFileBytes(other, twoByOne());
    // The second row names the input through a symbolic link, so comparing the two paths as text
    // would not be enough to catch it.
    const struct {
        std::string report;
        const char* says;
    } refused[] = {
        {picture, "is the input itself"},
        {tree + "/b/near.wpg", "is the input itself"},
        {other, "is an existing WPG picture, not a report"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.report);
        const ToolResult r = runWpg(dir,
                                    "render " + quoted(picture) + " --out-dir " + quoted(dir.file("never")) +
                                        " --report " + quoted(c.report));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("wpg render: --report: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // This is where the picture would have been drawn; its absence shows that the report path
        // is checked before any rendering.
        EXPECT_FALSE(std::filesystem::exists(dir.file("never/one.png")));
    }
    // Building the picture again gives the same bytes, so a fresh one serves as the expected
    // content.
    EXPECT_EQ(wpgtest::readFileBytes(picture), twoByOne());
    EXPECT_EQ(wpgtest::readFileBytes(other), twoByOne());
}

} // namespace
