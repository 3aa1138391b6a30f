// wpg on documents and slide shows: info lists the pictures inside, extract
// writes their exact bytes under DOCNAME-NN-NAME.wpg, render and convert
// take a document as the pictures it holds, and a container that lies is
// refused in words, quickly and in little memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "png_file.h"
#include "support/container_builder.h"
#include "support/wpg_builder.h"
#include "tool_run.h"

using namespace wpgtooltest;
using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;

namespace {

// The four pictures have different colours, so a mix-up shows as a wrong pixel or as unequal
// bytes. document() and slideShow() each pack a fresh file from them on every call, and the tests
// then compare the tool's output with these same members.
struct Fixtures {
    Bytes blue = wpgtest::squarePicture(0x20, 0x40, 0xC0);
    // This is the only one of the four with a fifth argument. The info test expects its full size
    // to be reported in spite of a length field of 0.
    Bytes red = wpgtest::squarePicture(0xC0, 0x10, 0x10, false, true);
    // The pictures put into a slide show pass true as the fourth argument, here, in slide and in
    // the show of the last test.
    Bytes background = wpgtest::squarePicture(0x10, 0xA0, 0x10, true);
    Bytes slide = wpgtest::squarePicture(0xE0, 0xE0, 0x00, true);
    // Builds from the inside out, since each call returns the id that the next one needs: the
    // picture, then the content tying it to a name, then the box listing that content. The order
    // of the two box() calls is the order the tests expect, blue as picture 1 and red as picture
    // 2. Only the first box also lists a caption.
    Bytes document() const {
        wpgtest::Wp6DocumentBuilder doc;
        const uint16_t a = doc.picture(blue);
        // A full DOS path on purpose: info must show it unchanged, while extract must cut it down
        // to WINDMILL for the file name.
        const uint16_t aBox = doc.boxContent({a}, "C:\\ART\\WINDMILL.WPG");
        const uint16_t b = doc.picture(red);
        const uint16_t bBox = doc.boxContent({b}, "city pic.wpg");
        ByteWriter caption;
        for (char c : std::string("Figure 1 Choose Setup")) caption.u8(static_cast<uint8_t>(c));
        const uint16_t captionId = doc.textPacket(caption.bytes);
        doc.box({aBox, captionId});
        doc.box({bBox});
        return doc.finish();
    }
    // The one layout name goes with the one entry of backgroundAndLayouts. The slide is given no
    // name, so the tool has to supply one. Background counts as picture 1 and the slide as picture
    // 2.
    Bytes slideShow() const {
        wpgtest::PresentationsStream show;
        show.layoutNames = {"Background"};
        show.backgroundAndLayouts = {background};
        show.slides = {slide};
        return wpgtest::presentationsFile(show);
    }
};

// Reads the output of --json as one object per line. Empty text gives an empty vector, which is
// why callers assert the size before they index. A line that isn't valid JSON, a blank one
// included, makes parse throw, and that fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

TEST(WpgContainers, InfoListsThePicturesOfADocument) {
    TempDir dir;
    const Fixtures f;
    wpgtest::writeFileBytes(dir.file("guide.wpd"), f.document());
    const ToolResult r = runWpg(dir, "info " + quoted(dir.file("guide.wpd")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 pictures"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1. C:\\ART\\WINDMILL.WPG"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("caption \"Figure 1 Choose Setup\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2. city pic.wpg"), std::string::npos) << r.out;

    const ToolResult j = runWpg(dir, "info --json " + quoted(dir.file("guide.wpd")));
    ASSERT_EQ(j.status, 0) << j.err;
    const auto objects = jsonLines(j.out);
    // One input file gives one line, however many pictures it holds; the pictures are an array
    // within that object.
    ASSERT_EQ(objects.size(), 1u);
    const nlohmann::json& doc = objects[0];
    EXPECT_EQ(doc["container"], "WordPerfect document");
    ASSERT_EQ(doc["pictures"].size(), 2u);
    const nlohmann::json& first = doc["pictures"][0];
    // The index in the output counts from 1, as the text listing and --picture do, although the
    // array position is 0.
    EXPECT_EQ(first["index"], 1);
    EXPECT_EQ(first["name"], "C:\\ART\\WINDMILL.WPG");
    EXPECT_EQ(first["caption"], "Figure 1 Choose Setup");
    EXPECT_EQ(first["version"], 2);
    EXPECT_EQ(first["bytes"], f.blue.size());
    EXPECT_EQ(first["result"], "FLT_SUCCESS");
    // The picture's viewport, 1200 units at 1200 to the inch (its square
    // is 1000 units wide).
    EXPECT_NEAR(first["inches"][0].get<double>(), 1200.0 / 1200.0, 0.02);
    // The size must be the whole of red, so the reader may not take the zero at its word and
    // report an empty picture.
    EXPECT_EQ(doc["pictures"][1]["bytes"], f.red.size()) << "a length field of 0 runs to the packet's end";
}

TEST(WpgContainers, InfoNamesWhatItCannotRead) {
    TempDir dir;
    ByteWriter wp51;
    // Only the start of a file with filler behind it. The tool has to recognise the format from
    // these leading bytes, and to explain itself instead of reporting zero pictures.
    wp51.raw({0xFF, 0x57, 0x50, 0x43}).u32(0x100).raw({0x01, 0x0A, 0x00, 0x01}).fill(300);
    wpgtest::writeFileBytes(dir.file("old.wpd"), wp51.bytes);
    const ToolResult r = runWpg(dir, "info " + quoted(dir.file("old.wpd")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("FLT_ERR_FILE_FORMAT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a WordPerfect 5.1 document: its pictures are not read yet"), std::string::npos) << r.err;
}

// A folder given to extract is refused as a folder, as every command
// refuses one, not as a file that ends early.
TEST(WpgContainers, ExtractRefusesAFolderAsAFolder) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("documents").c_str(), 0755), 0);
    const ToolResult r =
        runWpg(dir, "extract " + quoted(dir.file("documents")) + " --out-dir " + quoted(dir.file("out")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("FLT_ERR_FILE_OPEN"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FLT_ERR_FILE_READ"), std::string::npos) << r.err;
}

// dump reads WPG records; a document or a wrapped picture is named instead
// of listed as records from a made-up first record.
TEST(WpgContainers, DumpNamesADocumentInsteadOfListingItsBytes) {
    TempDir dir;
    const Fixtures f;
    wpgtest::writeFileBytes(dir.file("guide.wpd"), f.document());
    wpgtest::writeFileBytes(dir.file("wrapped.wpg"), wpgtest::oleFile({{"CONTENTS", f.blue}}));
    // Two files by two forms of dump make four runs. Standard output must be empty in each, so the
    // refusal has to come before any record is printed.
    for (const char* name : {"guide.wpd", "wrapped.wpg"}) {
        for (const char* how : {"dump --records ", "dump "}) {
            SCOPED_TRACE(std::string(how) + name);
            const ToolResult r = runWpg(dir, how + quoted(dir.file(name)));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("wpg extract takes them out"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("records from byte"), std::string::npos) << r.err;
        }
    }
}

TEST(WpgContainers, ExtractWritesEachPictureByteForByte) {
    TempDir dir;
    const Fixtures f;
    wpgtest::writeFileBytes(dir.file("guide.wpd"), f.document());
    wpgtest::writeFileBytes(dir.file("show.shw"), f.slideShow());
    const ToolResult r = runWpg(dir,
                                "extract " + quoted(dir.file("guide.wpd")) + " " + quoted(dir.file("show.shw")) +
                                    " --out-dir " + quoted(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The names show the naming rule: folder and extension are dropped, so C:\ART\WINDMILL.WPG
    // becomes guide-01-WINDMILL.wpg, and a blank becomes an underscore, as in city_pic. Numbering
    // starts again at 01 for each container. The bytes member is a reference into f, which must
    // outlive this array.
    const struct {
        const char* name;
        const Bytes& bytes;
    } expected[] = {
        {"guide-01-WINDMILL.wpg", f.blue},
        {"guide-02-city_pic.wpg", f.red},
        {"show-01-Background.wpg", f.background},
        {"show-02-slide_1.wpg", f.slide},
    };
    // Exactly four, so a stray or temporary file left in the folder fails the test too.
    EXPECT_EQ(wpgtest::namesIn(dir.file("out")).size(), 4u);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(wpgtest::readFileBytes(dir.file(std::string("out/") + e.name)), e.bytes);
        EXPECT_NE(r.out.find(e.name), std::string::npos) << r.out;
    }

    // Again over the same folder: the files are replaced, not doubled.
    const ToolResult again =
        runWpg(dir, "extract --json " + quoted(dir.file("guide.wpd")) + " --out-dir " + quoted(dir.file("out")));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(wpgtest::namesIn(dir.file("out")).size(), 4u);
    const auto objects = jsonLines(again.out);
    ASSERT_EQ(objects.size(), 1u);
    // Array position 1 is the second picture, hence the 02 in the path. The path begins with the
    // output folder just as it was given.
    EXPECT_EQ(objects[0]["pictures"][1]["output"], dir.file("out") + "/guide-02-city_pic.wpg");
}

TEST(WpgContainers, ExtractKeepTreeKeepsSameNamedDocumentsApart) {
    TempDir dir;
    const Fixtures f;
    for (const char* folder : {"a", "b"}) {
        std::filesystem::create_directories(dir.file(folder));
        wpgtest::writeFileBytes(dir.file(std::string(folder) + "/guide.wpd"), f.document());
    }
    const std::string inputs = quoted(dir.file("a/guide.wpd")) + " " + quoted(dir.file("b/guide.wpd"));
    // Both documents would write guide-01-WINDMILL.wpg into the same folder. The tool must refuse
    // with status 2 and name the option that helps, not let the second overwrite the first.
    const ToolResult clash = runWpg(dir, "extract " + inputs + " --out-dir " + quoted(dir.file("flat")));
    EXPECT_EQ(clash.status, 2) << clash.err;
    EXPECT_NE(clash.err.find("--keep-tree"), std::string::npos) << clash.err;
    const ToolResult r = runWpg(dir, "extract " + inputs + " --keep-tree --out-dir " + quoted(dir.file("tree")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the part of the path below the folder shared by both inputs is kept: b/guide.wpd lands
    // in tree/b.
    EXPECT_EQ(wpgtest::readFileBytes(dir.file("tree/b/guide-01-WINDMILL.wpg")), f.blue);
}

TEST(WpgContainers, RenderDrawsEveryPictureOfADocument) {
    TempDir dir;
    const Fixtures f;
    wpgtest::writeFileBytes(dir.file("show.shw"), f.slideShow());
    wpgtest::writeFileBytes(dir.file("guide.wpd"), f.document());
    wpgtest::writeFileBytes(dir.file("loose.wpg"), f.blue);
    const ToolResult r =
        runWpg(dir,
               "render -q " + quoted(dir.file("show.shw")) + " " + quoted(dir.file("guide.wpd")) + " " +
                   quoted(dir.file("loose.wpg")) + " --index --out-dir " + quoted(dir.file("png")) + " -w 64");
    ASSERT_EQ(r.status, 0) << r.err;
    const struct {
        const char* name;
        // Red, green and blue as 0xRRGGBB, taken from the fixtures: squarePicture(0x20, 0x40,
        // 0xC0) gives 0x2040C0.
        uint32_t colour;
    } expected[] = {
        {"show-01-Background.png", 0x10A010}, {"show-02-slide_1.png", 0xE0E000}, {"guide-01-WINDMILL.png", 0x2040C0},
        {"guide-02-city_pic.png", 0xC01010},  {"loose.png", 0x2040C0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const PngFile png(dir.file(std::string("png/") + e.name));
        ASSERT_TRUE(png.ok());
        // The middle of the image lies inside the square, and a fraction works for whatever pixel
        // size the picture comes out at.
        EXPECT_EQ(png.atFraction(0.5, 0.5), e.colour);
    }
    const std::string index = slurp(dir.file("png/index.html"));
    // Grouped under the document, named as its pictures are: below the
    // folder the inputs share.
    EXPECT_NE(index.find("<h2>show.shw</h2>"), std::string::npos) << index;
    EXPECT_NE(index.find("<h2>guide.wpd</h2>"), std::string::npos) << index;
    EXPECT_NE(index.find("data-name=\"show.shw [1: "), std::string::npos) << index;
    // A loose picture given after the documents stands before their
    // headings, not under the last one.
    const size_t loose = index.find("data-name=\"loose.wpg\"");
    ASSERT_NE(loose, std::string::npos) << index;
    // If there were no heading at all, find would return npos, the largest value, and this would
    // pass. The two heading checks above rule that case out.
    EXPECT_LT(loose, index.find("<h2>")) << index;

    // One output: the document's only picture, or the one --picture names.
    const ToolResult ambiguous =
        runWpg(dir, "render " + quoted(dir.file("guide.wpd")) + " -o " + quoted(dir.file("x.png")));
    // Status 2, because two pictures cannot go into one output file. The message must give the
    // valid range so that the user can choose.
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_NE(ambiguous.err.find("--picture N (1 to 2)"), std::string::npos) << ambiguous.err;
    const ToolResult chosen =
        runWpg(dir, "render " + quoted(dir.file("guide.wpd")) + " --picture 2 -w 32 -o " + quoted(dir.file("x.png")));
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(PngFile(dir.file("x.png")).atFraction(0.5, 0.5), 0xC01010u);
    const ToolResult beyond =
        runWpg(dir, "render " + quoted(dir.file("guide.wpd")) + " --picture 3 -o " + quoted(dir.file("y.png")));
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("holding 2 pictures, not 3"), std::string::npos) << beyond.err;
    // A loose picture is its own picture 1, and has no other.
    const ToolResult first =
        runWpg(dir, "render " + quoted(dir.file("loose.wpg")) + " --picture 1 -w 32 -o " + quoted(dir.file("l.png")));
    EXPECT_EQ(first.status, 0) << first.err;
    const ToolResult other =
        runWpg(dir, "render " + quoted(dir.file("loose.wpg")) + " --picture 2 -o " + quoted(dir.file("z.png")));
    // Status 2 here, where picture 3 of the guide gave 1: a loose picture does not take part in
    // numbering beyond 1, while a document may simply hold fewer pictures than asked for.
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("is a picture by itself, not a document: --picture 2 names no picture of it"),
              std::string::npos)
        << other.err;
    // A refused request must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("z.png")));
}

// The names match those of extract, but the bytes are not compared, since convert writes a new
// file. The result is judged by rendering it again and looking for red's colour.
TEST(WpgContainers, ConvertWritesEachPictureAsWpg2) {
    TempDir dir;
    const Fixtures f;
    wpgtest::writeFileBytes(dir.file("guide.wpd"), f.document());
    const ToolResult r =
        runWpg(dir, "convert -q " + quoted(dir.file("guide.wpd")) + " --out-dir " + quoted(dir.file("wpg")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(wpgtest::namesIn(dir.file("wpg")),
              (std::vector<std::string>{"guide-01-WINDMILL.wpg", "guide-02-city_pic.wpg"}));
    const ToolResult back = runWpg(
        dir, "render " + quoted(dir.file("wpg/guide-02-city_pic.wpg")) + " -w 32 -o " + quoted(dir.file("c.png")));
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(PngFile(dir.file("c.png")).atFraction(0.5, 0.5), 0xC01010u);
}

// A document whose index claims 65535 entries, one whose child lists loop,
// a slide show whose section table lies and OLE files nested deeper than
// the budget: each refused with its reason, in well under a second of CPU
// and 256 MB (the child's own counters from wait4).
TEST(WpgContainers, LyingContainersAreRefusedWithinBounds) {
    TempDir dir;
    wpgtest::Wp6DocumentBuilder longIndex;
    longIndex.picture(wpgtest::squarePicture(1, 1, 1));
    // One real picture but a claim of 65535 entries, so a reader that trusts the count would run
    // far beyond the file.
    longIndex.setEntryCount(65535);
    wpgtest::Wp6DocumentBuilder loop;
    // The two packets differ only in their second word, 2 in the first and 1 in the second, so
    // each names the other and following the children would never end.
    loop.packet(0x40, ByteWriter().u16(1).u16(2).u16(1).u16(0).bytes, 0x01);
    loop.packet(0x40, ByteWriter().u16(1).u16(1).u16(1).u16(0).bytes, 0x01);
    wpgtest::PresentationsStream show;
    show.backgroundAndLayouts = {wpgtest::squarePicture(1, 1, 1, true)};
    // The stream is finished first and damaged afterwards, so everything but the two bytes at 26
    // and 27 stays well formed. That is also why it is wrapped by hand with oleFile below.
    Bytes lyingStream = show.finish();
    lyingStream[26] = 0xFF;
    lyingStream[27] = 0xFF;
    Bytes nested = wpgtest::oleFile({{"CONTENTS", wpgtest::squarePicture(1, 1, 1)}});
    // With the innermost file made above, eight more wrappings give nine OLE files inside one
    // another.
    for (int i = 0; i < 8; ++i) nested = wpgtest::oleFile({{"Package", nested}});
    const struct {
        const char* name;
        Bytes bytes;
        const char* words;
    } cases[] = {
        {"long-index.wpd", longIndex.finish(), "runs past the end"},
        {"loop.wpd", loop.finish(), "loop"},
        {"lying.shw", wpgtest::oleFile({{"PRESENTATION_MAIN", lyingStream}}), "section table"},
        {"nested.doc", nested, "nested"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wpgtest::writeFileBytes(dir.file(c.name), c.bytes);
        // Forked by hand instead of through runWpg, because wait4 needs the process id to return
        // the CPU time and memory of this one child.
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string tool = toolPath();
            const std::string path = dir.file(c.name);
            const std::string err = dir.file("err.txt");
            // Redirected before execl, so the tool inherits both streams. Mode w empties err.txt
            // for each case, so words from an earlier refusal cannot satisfy a later one.
            freopen(err.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            execl(tool.c_str(), tool.c_str(), "info", path.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the destructors and buffers copied from the
            // test process, and 127 differs from the expected 1, so a tool that cannot start is
            // not taken for a refusal.
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        // A tool killed by a signal has no exit status to read, so a crash stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(slurp(dir.file("err.txt")).find(c.words), std::string::npos) << slurp(dir.file("err.txt"));
        // User and system time together, with microseconds brought to seconds: 0 s and 250000 µs
        // give 0.25.
        const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        EXPECT_LT(cpuSeconds, 1.0);
        // Linux reports ru_maxrss in kilobytes, so 256 * 1024 is 256 MB.
        EXPECT_LT(usage.ru_maxrss, 256L * 1024);
    }
}

} // namespace
