// wpg convert with pictures of other formats and WPG1 output, as a user runs
// it: PNG, JPEG and SVG in, WPG2 or WPG1 out, and the options' mistakes
// refused as usage errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/image_fixtures.h"
#include "tool/tool_run.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Rgba;
using wpgtest::TempDir;
using wpgtooltest::quoted;
using wpgtooltest::runWpg;
using wpgtooltest::ToolResult;

// Feeds generated PNG, JPEG and SVG images and WPG pictures to "wpg convert", and one to render,
// then checks the status, the messages and the version byte of what was written. Most generated
// images share one painter, opaque blue for x below 6 and fully transparent red from there on.
// Each test or table case works in its own temporary folder. versionOf serves both ways: 1 or 2
// shows which kind of WPG came out, and 0 that none did.
Rgba halves(int32_t x, int32_t) { return x < 6 ? Rgba{20, 40, 220, 255} : Rgba{230, 30, 30, 0}; }

// The WPG major version byte of the file, 0 when it is not there.
int versionOf(const std::string& path) {
    const Bytes bytes = wpgtest::readFileBytes(path);
    // The size test comes first, so an empty or short file gives 0 without being indexed. A file
    // that exists but lacks either of the two header bytes also gives 0.
    return bytes.size() > 10 && bytes[0] == 0xFF && bytes[9] == 0x16 ? bytes[10] : 0;
}

TEST(ConvertFormats, ImagesBecomeWpgPicturesOfEitherVersion) {
    struct Case {
        const char* what;
        const char* input;
        Bytes bytes;
        const char* options;
        int version;
        const char* infoHas; // in `wpg info --json` of the output
    } cases[] = {
        {"PNG to WPG2", "logo.png", wpgtest::makePng(wpgtest::PngKind::Rgba, 12, 8, halves, 3780), "", 2,
         "\"pixels\":[12,8]"},
        {"PNG to WPG1", "logo.png", wpgtest::makePng(wpgtest::PngKind::Palette, 12, 8, halves), "--wpg1", 1,
         "\"bitmapOnly\":true"},
        {"JPEG to 16-colour WPG1", "photo.jpg", wpgtest::makeJpeg(12, 8, halves, 72), "--wpg1 --colors 16", 1,
         "\"version\":1"},
        {"SVG drawn 60 pixels wide", "chart.svg",
         wpgtest::bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='1in' height='0.5in'>"
                          "<circle cx='20' cy='20' r='15' fill='teal'/></svg>"),
         "--width 60 -b '#ffeedd'", 2, "\"inches\":[1.0,0.5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case: two cases use the name logo.png, and no case may find the
        // out.wpg of the one before.
        TempDir dir;
        wpgtest::writeFileBytes(dir.file(c.input), c.bytes);
        const std::string out = dir.file("out.wpg");
        const ToolResult run =
            runWpg(dir, "convert " + quoted(dir.file(c.input)) + " " + quoted(out) + " " + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(versionOf(out), c.version);
        // The tool reads its own output back, so the case also shows that the written file can be
        // parsed again.
        const ToolResult info = runWpg(dir, "info --json " + quoted(out));
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(c.infoHas), std::string::npos) << info.out;
        // Every case ends as a single bitmap, the SVG included: it is drawn 60 pixels wide, yet
        // still measures 1.0 x 0.5 inches, so the pixel count does not change the picture's size.
        EXPECT_NE(info.out.find("\"raster\":1"), std::string::npos) << info.out;
    }
}

TEST(ConvertFormats, AWpgPictureConvertsToWpg1) {
    TempDir dir;
    const char* sourceDir = std::getenv("WPG_SOURCE_DIR");
    // The environment has to name the source tree. Stopping here keeps a null pointer from
    // reaching the std::string below.
    ASSERT_NE(sourceDir, nullptr);
    const std::string source = std::string(sourceDir) + "/examples/wpg1_shapes.wpg";
    const ToolResult run = runWpg(dir, "convert " + quoted(source) + " " + quoted(dir.file("back.wpg")) + " --wpg1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(versionOf(dir.file("back.wpg")), 1);
}

TEST(ConvertFormats, MistakesAreUsageErrorsAndHostileImagesFailInWords) {
    const Bytes png = wpgtest::makePng(wpgtest::PngKind::Rgb, 4, 4, halves);
    // A header that declares 10,000,000,000 pixels with no data to match. The refusal has to quote
    // the declared size.
    const Bytes huge = wpgtest::pngHeaderOnly(100000, 100000);
    const Bytes photo = wpgtest::makeJpeg(32, 32, halves);
    const Bytes cut(photo.begin(), photo.begin() + static_cast<long>(photo.size() / 2));
    struct Case {
        const char* what;
        // Points at the images above, which must outlive the table; several cases share one image
        // without copying it.
        const Bytes* bytes;
        const char* options;
        // Mistakes in the options give 2, and images that cannot be used give 1.
        int status;
        const char* words;
    } cases[] = {
        {"--colors without --wpg1", &png, "--colors 16", 2, "--wpg1"},
        {"a colour count WPG1 has no table for", &png, "--wpg1 --colors 17", 2, "--colors"},
        {"a transparent background", &png, "-b none", 2, "no transparency"},
        {"no CSS colour", &png, "-b notacolour", 2, "not a CSS colour"},
        {"a PNG declaring 100000 x 100000", &huge, "", 1, "100000 x 100000"},
        {"a JPEG cut in half", &cut, "", 1, "JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The extension .img says nothing about the format, so the tool has to recognise the image
        // by its contents.
        wpgtest::writeFileBytes(dir.file("in.img"), *c.bytes);
        const ToolResult run =
            runWpg(dir, "convert " + quoted(dir.file("in.img")) + " " + quoted(dir.file("out.wpg")) + " " + c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_EQ(versionOf(dir.file("out.wpg")), 0) << "no output is left behind";
    }
}

// A catalogue's previews are outputs too: converting logo.png beside itself
// with --index writes logo.wpg and never a preview over the logo itself; a
// render's preview beside its SVG is likewise never its input.
TEST(ConvertFormats, APreviewNeverReplacesTheInput) {
    TempDir dir;
    const Bytes logo = wpgtest::makePng(wpgtest::PngKind::Rgba, 12, 8, halves, 3780);
    wpgtest::writeFileBytes(dir.file("logo.png"), logo);
    // The output folder is the input's own, so a preview of logo.wpg would be called logo.png,
    // which is the input. The batch must go without it and report status 1.
    const ToolResult converted =
        runWpg(dir, "convert -q " + quoted(dir.file("logo.png")) + " --index --out-dir " + quoted(dir.path()));
    EXPECT_EQ(converted.status, 1) << converted.err;
    EXPECT_NE(converted.err.find("has no preview in the catalogue"), std::string::npos) << converted.err;
    EXPECT_EQ(wpgtest::readFileBytes(dir.file("logo.png")), logo);
    EXPECT_EQ(versionOf(dir.file("logo.wpg")), 2) << "the conversion itself is done";

    // A WPG picture named as a PNG, drawn to SVG in its own folder.
    const Bytes picture = wpgtest::readFileBytes(dir.file("logo.wpg"));
    // The same clash from the other side: scan.svg would get a preview named scan.png, and that
    // name belongs to the WPG picture being read.
    wpgtest::writeFileBytes(dir.file("scan.png"), picture);
    const ToolResult rendered = runWpg(
        dir, "render -q " + quoted(dir.file("scan.png")) + " --format svg --index --out-dir " + quoted(dir.path()));
    EXPECT_EQ(rendered.status, 1) << rendered.err;
    EXPECT_NE(rendered.err.find("the preview: "), std::string::npos) << rendered.err;
    EXPECT_EQ(wpgtest::readFileBytes(dir.file("scan.png")), picture);
}

// A save that fails (here past the file size limit, as on a full disk)
// says so once, naming the file and the result, and leaves no file.
TEST(ConvertFormats, AFailedSaveSaysSoOnce) {
    TempDir dir;
    const std::string source = dir.file("noise.png");
    uint32_t seed = 7;
    // Noise hardly compresses, so 200 x 200 x 3 bytes stay near 120,000 in the output. The seed is
    // fixed and captured by reference, so it advances from pixel to pixel and gives the same
    // picture on every run; the uint32_t arithmetic wraps by definition.
    wpgtest::writeFileBytes(source, wpgtest::makePng(wpgtest::PngKind::Rgb, 200, 200, [&seed](int32_t, int32_t) {
                                seed = seed * 1103515245u + 12345u;
                                return Rgba{static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                                            static_cast<uint8_t>(seed >> 8), 255};
                            }));
    const std::string target = dir.file("noise.wpg");
    const std::string err = dir.file(".stderr");
    // Blocks of 512 bytes: the 120 KB picture cannot be written in 8 KB.
    const std::string command = "trap '' XFSZ; ulimit -f 16; " + quoted(wpgtooltest::toolPath()) + " convert " +
        quoted(source) + " " + quoted(target) + " 2>" + quoted(err);
    // The tool is the last command in the string, so the status of sh is the tool's own.
    const int raw = std::system(("sh -c " + quoted(command)).c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string words = wpgtooltest::slurp(err);
    EXPECT_NE(words.find("saving " + target), std::string::npos) << words;
    const size_t first = words.find("FLT_ERR_FILE_WRITE");
    ASSERT_NE(first, std::string::npos) << words;
    // The second search starts one character past the first hit, so it finds only a repetition.
    EXPECT_EQ(words.find("FLT_ERR_FILE_WRITE", first + 1), std::string::npos) << "the code said twice: " << words;
    EXPECT_NE(words.find(std::strerror(EFBIG)), std::string::npos) << "the system's reason: " << words;
    EXPECT_EQ(versionOf(target), 0) << "no output is left behind";

    // A batch's summary line says it once too, with the reason.
    const std::string batch = "trap '' XFSZ; ulimit -f 16; " + quoted(wpgtooltest::toolPath()) + " convert " +
        quoted(source) + " --out-dir " + quoted(dir.file("out")) + " 2>" + quoted(err);
    const int batchRaw = std::system(("sh -c " + quoted(batch)).c_str());
    ASSERT_TRUE(WIFEXITED(batchRaw));
    EXPECT_EQ(WEXITSTATUS(batchRaw), 1);
    const std::string summary = wpgtooltest::slurp(err);
    // The full line is spelled out to fix its order: the input's name, the error code with its
    // meaning, then the output path and the system's reason in brackets.
    const std::string line = "noise.png: FLT_ERR_FILE_WRITE: the output file cannot be written in full (saving " +
        dir.file("out") + "/noise.wpg failed: " + std::strerror(EFBIG) + ")";
    EXPECT_NE(summary.find(line), std::string::npos) << summary;
    EXPECT_EQ(versionOf(dir.file("out") + "/noise.wpg"), 0) << "no output is left behind";
}

} // namespace
