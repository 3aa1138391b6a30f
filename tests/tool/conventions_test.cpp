// The wpg tool as a new user tries it: exit statuses, pipes, formats from
// names, sizes the usual way and true sizes in every format, quiet mode,
// and render outputs that never lose the file they replace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cairo.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool/png_file.h"
#include "tool/tool_run.h"
#include "wpg2/real_files_fixtures.h"

using wpgtest::Bytes;
using wpgtest::namesIn;
using wpgtest::readFileBytes;
using wpgtest::TempDir;
using wpgtest::writeFileBytes;

using wpgtooltest::pngFacts;
using wpgtooltest::PngFacts;
using wpgtooltest::runWpg;
using wpgtooltest::slurp;
using wpgtooltest::ToolResult;

namespace {

// Runs the wpg tool as a separate process on small pictures built in memory and judges it by exit
// status, by what it prints and by what is left on disk. Most tests make a Folder, hand an
// argument string to runWpg and look at the ToolResult, then at the output through pngFacts,
// pngPixel or a text search. The argument strings pass through a shell, so paths go through q
// first and redirections may stand among the arguments. Where a pipe, a terminal, parallel runs or
// a private mount are needed, the test composes its own command line for std::system.
std::string q(const std::string& s) { return wpgtooltest::quoted(s); }

// A red polyline over (0, 0)-(2400, 1200): 2 x 1 inches.
Bytes twoByOneInches() {
    wpgtest::ByteWriter points;
    // The 3 counts the points that follow: (0, 0), (1200, 1200) and (2400, 0). At 1200 units to
    // the inch the extent of 2400 x 1200 gives the 2 x 1 inches on which the expected sizes below
    // rest.
    points.u16(0x8000).u16(3).i16(0).i16(0).i16(1200).i16(1200).i16(2400).i16(0);
    return wpgtest::Wpg2Builder()
        .startWpg()
        .formSettings()
        .penForeColor(255, 0, 0)
        .record(0x15, points.bytes)
        .endWpg()
        .finish();
}

// One 4 x 2 black-and-white bitmap over (0, 0)-(4800, 2400), nothing else:
// row 0 white, black, white, black; row 1 the other way round.
Bytes rasterOnly() {
    wpgtest::Wpg2Builder b;
    b.startWpg().formSettings();
    b.record(0x1B, wpgtest::bitmapPlacement(0, 0, 4800, 2400), 0x04, 1);
    // One bit per pixel, highest bit first, a set bit being white: 0xA0 starts with 1010 and 0x50
    // with 0101. Each row of four pixels fits in one byte.
    b.record(0x0E, wpgtest::pixelData(4, 2, 1, 0, {0xA0, 0x50}));
    b.endWpg();
    return b.finish();
}

// The colour of pixel (x, y) of a PNG file, 0xRRGGBB.
uint32_t pngPixel(const std::string& path, int x, int y) {
    // The whole file is decoded again on each call, so this suits small pictures only. x and y
    // must lie inside the picture, as nothing here checks them.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Returned when the file does not load. It has more than 24 bits, so it cannot equal a masked
    // pixel and a comparison with a real colour fails.
    uint32_t v = 0xDEADBEEF;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // cairo gives the stride in bytes and may pad rows, so the row is found with byte
        // arithmetic before it is read as 32-bit pixels.
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        // cairo keeps a pixel in one native-endian 32-bit word with the top byte for alpha or
        // unused; the mask leaves red, green and blue.
        v = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // On failure cairo returns an error surface, not a null pointer, so the same destroy call
    // serves both outcomes.
    cairo_surface_destroy(s);
    return v;
}

// Decodes the picture data and not just the header, so a file that was cut short does not pass.
bool decodesAsPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// A temporary folder that starts with one input picture. dir must stay declared before in, because
// members are initialised in that order and the path of in is made from dir.
struct Folder {
    TempDir dir;
    std::string in = dir.file("in.wpg");
    Folder() { writeFileBytes(in, twoByOneInches()); }
    // The folder's entries without the two files that hold captured output, so a test can list
    // exactly what the tool left. The order is that of namesIn, and callers compare with
    // alphabetical lists.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const std::string& n : namesIn(dir.path()))
            if (n != ".stdout" && n != ".stderr") out.push_back(n);
        return out;
    }
};

// One table covers the refusals: status 2 is for a command line the tool will not act on, status 1
// for an input that cannot be read. The folder's listing at the end shows that no refused command
// made a file.
TEST(ToolConventions, ExitStatusesAndMessages) {
    Folder f;
    // A second valid picture, for the case where "convert A B" could mean two inputs or an input
    // and an output.
    const std::string other = f.dir.file("other.wpg");
    writeFileBytes(other, twoByOneInches());
    ASSERT_EQ(::mkdir(f.dir.file("folder").c_str(), 0755), 0);
    const std::string in = q(f.in);
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* says; // on stderr (or on stdout for --version)
    };
    // The arguments hold only path text, so link.wpg can be named here before the link exists.
    const Case cases[] = {
        {"version", "--version", 0, "wpg 0.1."},
        {"unknown option before the command", "--bogus", 2, "unknown option --bogus"},
        {"unknown option of a command", "render --bogus " + in, 2, "--bogus"},
        {"no command", "", 2, "subcommand"},
        {"unknown extension", "render " + in + " -o " + q(f.dir.file("out.jpg")), 2, "png, svg, pdf, ps or eps"},
        {"no extension", "render " + in + " -o " + q(f.dir.file("out")), 2, "--format"},
        {"the input as output", "render " + in + " -o " + q(f.in) + " --format png", 2, "input itself"},
        {"a link to the input as output", "convert " + in + " " + q(f.dir.file("link.wpg")), 2, "input itself"},
        {"missing input", "render " + q(f.dir.file("nope.wpg")) + " -o " + q(f.dir.file("o.png")), 1,
         "No such file or directory"},
        {"a folder as input", "render " + q(f.dir.file("folder")) + " -o " + q(f.dir.file("o.png")), 1, "directory"},
        {"convert to another format", "convert " + in + " " + q(f.dir.file("out.png")), 2, ".wpg"},
        {"convert onto itself", "convert " + in + " " + in, 2, "input itself"},
        {"convert A B with B a picture", "convert " + in + " " + q(other), 2, "--force"},
        {"bad size", "render " + in + " -o " + q(f.dir.file("o.png")) + " --size 0x10", 2, "--size"},
        {"stretch without a box", "render " + in + " -o " + q(f.dir.file("o.png")) + " --stretch", 2, "--stretch"},
    };
    // The link has to be there before the loop runs. Otherwise link.wpg would be an ordinary new
    // output name and the convert would have nothing to refuse.
    ASSERT_EQ(::symlink(f.in.c_str(), f.dir.file("link.wpg").c_str()), 0);
    const Bytes otherBefore = readFileBytes(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = runWpg(f.dir, c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Both streams are searched together, so the --version case, which answers on stdout,
        // needs no branch of its own.
        EXPECT_NE((r.err + r.out).find(c.says), std::string::npos) << r.err << r.out;
    }
    EXPECT_EQ(readFileBytes(other), otherBefore) << "a refused convert leaves its second file alone";
    EXPECT_EQ(readFileBytes(f.in), twoByOneInches());
    // None of out.jpg, out, o.png and out.png may appear; the two pictures, the folder and the
    // link were all made by the test itself.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"folder", "in.wpg", "link.wpg", "other.wpg"}));

    // What was refused without --force is done with it.
    const ToolResult forced = runWpg(f.dir, "convert " + in + " " + q(other) + " --force");
    EXPECT_EQ(forced.status, 0) << forced.err;
}

TEST(ToolConventions, StandardInputAndOutput) {
    Folder f;
    // -o -: only the picture on stdout, the status line on stderr.
    const ToolResult png = runWpg(f.dir, "render " + q(f.in) + " -o -");
    ASSERT_EQ(png.status, 0) << png.err;
    // The eight bytes of the PNG signature must come first, so a status line printed ahead of the
    // picture on stdout would fail here.
    EXPECT_EQ(png.out.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(pngFacts(png.out).width, 1024u);
    EXPECT_NE(png.err.find("1024x512"), std::string::npos) << png.err;
    EXPECT_EQ(f.names(), std::vector<std::string>{"in.wpg"}) << "no file named -";

    const std::string tool = q(wpgtooltest::toolPath());
    const std::string piped = f.dir.file("piped.txt");
    // A pipeline's exit status is that of its last command, here file, so the 0 says nothing of
    // the tool. Its work is judged from the description file wrote.
    ASSERT_EQ(std::system((tool + " render " + q(f.in) + " -o - 2>/dev/null | file - > " + q(piped)).c_str()), 0);
    EXPECT_NE(slurp(piped).find("PNG image data, 1024 x 512"), std::string::npos) << slurp(piped);

    // - as input: standard input, read whole before the filter seeks in it.
    const std::string svg = f.dir.file("out.svg");
    // Here the tool comes last in the pipeline, so the 0 is its own status. Its input is a real
    // pipe, which cannot seek.
    ASSERT_EQ(std::system(("cat " + q(f.in) + " | " + tool + " render -q - -o " + q(svg)).c_str()), 0);
    EXPECT_NE(slurp(svg).find("<svg"), std::string::npos);
    const std::string wpg = f.dir.file("copy.wpg");
    // The same dash, but now standard input is a regular file opened by the shell, so both kinds
    // of standard input are covered.
    ASSERT_EQ(std::system((tool + " convert -q - " + q(wpg) + " < " + q(f.in)).c_str()), 0);
    EXPECT_EQ(slurp(wpg).compare(0, 4, "\xFFWPC"), 0);
    // /dev/stdout on a pipe is a pipe: refused, with a pointer to -o -.
    const std::string refused = f.dir.file("refused.txt");
    // The trailing cat turns standard output into a pipe and also supplies the exit status. The
    // refusal is therefore looked for in the saved stderr text.
    ASSERT_EQ(
        std::system((tool + " render " + q(f.in) + " --format png -o /dev/stdout 2> " + q(refused) + " | cat").c_str()),
        0);
    EXPECT_NE(slurp(refused).find("named pipe"), std::string::npos) << slurp(refused);
    EXPECT_NE(slurp(refused).find("-o -"), std::string::npos) << slurp(refused);
    // The shell takes the redirection out of the string, so the tool itself sees only "dump -".
    const ToolResult dump = runWpg(f.dir, "dump - < " + q(f.in));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("polyline"), std::string::npos) << dump.out;
    const ToolResult info = runWpg(f.dir, "info - < " + q(f.in));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("2.00 x 1.00 in"), std::string::npos) << info.out;
    // A pipe given by name is read like standard input.
    const std::string fifo = f.dir.file("pipe"), said = f.dir.file("said.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a named pipe for writing blocks until someone opens it for reading. The cat must
    // therefore run in the background, or the tool that is to read the pipe would not get started.
    ASSERT_EQ(
        std::system(
            ("(cat " + q(f.in) + " > " + q(fifo) + " &); " + tool + " info " + q(fifo) + " > " + q(said)).c_str()),
        0);
    EXPECT_NE(slurp(said).find("2.00 x 1.00 in"), std::string::npos) << slurp(said);
}

// Standard output on a terminal (script(1) gives the tool one) takes text,
// and a binary picture is refused before any work instead of filling the
// screen with its bytes.
TEST(ToolConventions, BinaryPicturesAreNotWrittenToATerminal) {
    Folder f;
    const std::string tool = q(wpgtooltest::toolPath());
    // The first three cases are refused as usage errors, status 2; SVG is text and goes through
    // with status 0.
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"render " + q(f.in) + " -o -", 2, "standard output is a terminal, which cannot show a PNG"},
        {"render " + q(f.in) + " -o - --format pdf", 2, "cannot show a PDF"},
        {"convert " + q(f.in) + " -", 2, "cannot show a WPG file"},
        {"render -q " + q(f.in) + " -o - --format svg", 0, "<svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string said = f.dir.file("terminal.txt");
        // The echo ends the inner command with success and prints the tool's status as text. That
        // way a nonzero result from script(1) means that it could not run, not that the tool
        // refused.
        const std::string inner = tool + " " + c.arguments + "; echo status=$?";
        // inner already holds quoted paths and is quoted once more, since two shells read it: the
        // one std::system starts and the one script(1) starts. The typescript goes to /dev/null
        // because the terminal's output is already redirected to terminal.txt.
        const int raw = std::system(("script -qec " + q(inner) + " /dev/null > " + q(said) + " 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "script(1) runs";
        const std::string text = slurp(said);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("status=" + std::to_string(c.status)), std::string::npos) << text;
        // IHDR is the name of the first chunk in a PNG, so it would show up if picture data had
        // reached the terminal.
        EXPECT_EQ(text.find("IHDR"), std::string::npos) << "no picture bytes on the terminal";
    }
    EXPECT_EQ(f.names(), std::vector<std::string>({"in.wpg", "terminal.txt"}));
}

TEST(ToolConventions, SizesTheUsualWay) {
    Folder f;
    struct Case {
        const char* options;
        uint32_t width, height;
        uint32_t physX, physY; // pixels per metre: the size's dpi / 0.0254
    };
    // The expected densities follow from the 2 x 1 inch picture. "-w 300" gives 300 / 2 = 150 dpi,
    // and 150 / 0.0254 = 5905.5, rounded to 5906. In "-w 300 -h 50" the height is the tighter
    // limit, so the width becomes 100. With --stretch or --size the two directions are set apart:
    // 40x30 is 20 dpi across (787) and 30 dpi down (1181).
    const Case cases[] = {
        {"", 1024, 512, 20157, 20157}, // 512 dpi
        {"-w 300", 300, 150, 5906, 5906}, // 150 dpi
        {"-h 100", 200, 100, 3937, 3937}, // 100 dpi
        {"-w 300 -h 300", 300, 150, 5906, 5906}, // fits the box
        {"-w 300 -h 50", 100, 50, 1969, 1969}, // fits the box the other way
        {"-w 300 -h 300 --stretch", 300, 300, 5906, 11811},
        {"--size 40x30", 40, 30, 787, 1181},
        {"--zoom 0.5", 512, 256, 10079, 10079},
        {"--dpi 150.5", 301, 151, 5925, 5945}, // 301 / 2 in, 150.5 rounded up / 1 in
        {"--dpi 72", 144, 72, 2835, 2835},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Every case writes to the same name, and neighbouring cases expect different sizes, so a
        // picture left over from the case before would be caught.
        const std::string out = f.dir.file("sized.png");
        const ToolResult r = runWpg(f.dir, "render " + q(f.in) + " -o " + q(out) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const PngFacts facts = pngFacts(slurp(out));
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.physX, c.physX);
        EXPECT_EQ(facts.physY, c.physY);
        EXPECT_EQ(facts.colorType, 2) << "opaque: 24-bit RGB";
    }
    // The renders above came out opaque with no background option given; this one asks for no
    // background and must carry an alpha channel.
    const ToolResult clear =
        runWpg(f.dir, "render " + q(f.in) + " -o " + q(f.dir.file("c.png")) + " --background none");
    ASSERT_EQ(clear.status, 0) << clear.err;
    EXPECT_EQ(pngFacts(slurp(f.dir.file("c.png"))).colorType, 6) << "transparent: RGBA";
}

TEST(ToolConventions, TrueSizesInEveryFormat) {
    Folder f;
    struct Case {
        // The extension picks the format, except for x.out, whose extension means nothing and
        // which needs --format.
        const char* output;
        const char* options;
        const char* says;
    };
    // Resolution changes the pixel grid and not the printed size: at --dpi 600 the viewBox grows
    // to 2 x 600 = 1200 by 600, while width and height stay at 2in and 1in.
    const Case cases[] = {
        // The picture's real size, as the PDF page has it; a size asked for
        // in pixels stays in pixels (96 to the inch, as a PDF takes them).
        {"a.svg", "", "width=\"2in\" height=\"1in\" viewBox=\"0 0 1024 512\""},
        {"c.svg", "--dpi 600", "width=\"2in\" height=\"1in\" viewBox=\"0 0 1200 600\""},
        {"b.svg", "-w 800", "width=\"800px\" height=\"400px\" viewBox=\"0 0 800 400\""},
        // 2 x 1 inches at 72 points to the inch, whatever the pixel size.
        {"a.pdf", "", "/MediaBox [ 0 0 144 72 ]"},
        {"b.pdf", "--dpi 600", "/MediaBox [ 0 0 144 72 ]"},
        // A size in pixels is taken at 96 to the inch: 960 px = 10 in = 720 pt.
        {"c.pdf", "-w 960", "/MediaBox [ 0 0 720 360 ]"},
        {"a.ps", "", "%%BoundingBox: 0 0 144 72"},
        {"a.eps", "", "%!PS-Adobe-3.0 EPSF-3.0"},
        {"b.eps", "", "%%BoundingBox: 0 0 144 72"},
        {"x.out", "--format eps", "%!PS-Adobe-3.0 EPSF-3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.options);
        const std::string out = f.dir.file(c.output);
        const ToolResult r = runWpg(f.dir, "render " + q(f.in) + " -o " + q(out) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        // The output is searched as raw bytes, so the expected text has to stand in it
        // uncompressed, in a PDF as well. Only the first 400 bytes go into a failure message.
        EXPECT_NE(slurp(out).find(c.says), std::string::npos) << slurp(out).substr(0, 400);
    }
}

TEST(ToolConventions, RasterOnlyPicturesKeepTheirPixels) {
    TempDir dir;
    const std::string in = dir.file("scan.wpg");
    writeFileBytes(in, rasterOnly());
    struct Case {
        const char* options;
        uint32_t width, height;
        int blockSize; // pixels each source pixel became; 0: scaled smoothly, not checked
    };
    // With no option the picture keeps its own 4 x 2 pixels. A whole-number factor must repeat
    // pixels exactly: 12 / 4 = 3 and --zoom 5 gives 5. "-w 10" is a factor of 2.5, which has no
    // equal blocks, hence the 0.
    const Case cases[] = {{"", 4, 2, 1}, {"-w 12", 12, 6, 3}, {"--zoom 5", 20, 10, 5}, {"-w 10", 10, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = dir.file("scan.png");
        const ToolResult r = runWpg(dir, "render " + q(in) + " -o " + q(out) + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const PngFacts facts = pngFacts(slurp(out));
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        // Besides skipping the smooth case, this keeps the divisions below from dividing by zero.
        if (c.blockSize == 0) continue;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                // Integer division maps an output pixel back to its source pixel, and the source
                // is a checkerboard. With blocks of 3, pixel (4, 1) comes from column 1, row 0;
                // the sum 1 is odd, so it is black.
                const bool white = ((x / c.blockSize) + (y / c.blockSize)) % 2 == 0;
                // An ASSERT stops at the first wrong pixel, so a bad scale does not print a
                // failure for each of up to 200 pixels.
                ASSERT_EQ(pngPixel(out, static_cast<int>(x), static_cast<int>(y)), white ? 0xFFFFFFu : 0u)
                    << x << "," << y;
            }
        }
    }
}

TEST(ToolConventions, QuietPrintsNothingButErrors) {
    Folder f;
    const ToolResult one = runWpg(f.dir, "render -q " + q(f.in) + " -o " + q(f.dir.file("q.png")));
    EXPECT_EQ(one.status, 0);
    // Joining the two streams checks in one comparison that both are empty.
    EXPECT_EQ(one.out + one.err, "");
    // The folder "o" does not exist yet, so the batch has to create it, and without a word.
    const ToolResult batch = runWpg(f.dir, "render -q " + q(f.in) + " --out-dir " + q(f.dir.file("o")));
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(batch.out + batch.err, "");
    const ToolResult convert = runWpg(f.dir, "convert -q " + q(f.in) + " " + q(f.dir.file("q.wpg")));
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.out + convert.err, "");
    // -q silences reports, not failures: the message still has to name the missing file.
    const ToolResult failing =
        runWpg(f.dir, "render -q " + q(f.dir.file("none.wpg")) + " -o " + q(f.dir.file("q.png")));
    EXPECT_EQ(failing.status, 1);
    EXPECT_NE(failing.err.find("none.wpg"), std::string::npos);
}

// Render outputs are replaced as fltSave's are: refused when special, never
// truncated or removed when the write fails.
TEST(ToolConventions, RenderOutputsNeverLoseTheOldFile) {
    Folder f;
    const std::string fifo = f.dir.file("pipe.png"), device = f.dir.file("full.png");
    // Nobody reads from this pipe, so a tool that simply opened it for writing would hang here
    // instead of failing the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A node with the numbers of the system's "full" device; only root may
    // make one (CI runs as root).
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // Being unable to make the node is accepted only from an ordinary user; for root it is a test
    // failure, so the device case cannot drop out unnoticed there.
    if (!haveDevice) {
        ASSERT_NE(geteuid(), 0u);
    }
    for (const std::string& target : {fifo, device}) {
        if (target == device && !haveDevice) continue;
        SCOPED_TRACE(target);
        const ToolResult r = runWpg(f.dir, "render " + q(f.in) + " -o " + q(target));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(target == fifo ? "named pipe" : "a device"), std::string::npos) << r.err;
        struct stat st;
        // lstat looks at the entry itself. The type check after it shows that the node was not
        // swapped for a regular file by a rename.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0) << "the node is still there";
        EXPECT_TRUE(target == fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
    }

    // A full disk: a file system of two pages of its own, in a private mount
    // namespace, holding an old output that the new, larger one cannot
    // replace (one page is the old file's): cairo's and libpng's last writes
    // and the final flush are all checked.
    const std::string mnt = f.dir.file("small");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    const std::string big = f.dir.file("big.wpg");
    {
        wpgtest::Wpg2Builder b;
        b.startWpg().formSettings().penForeColor(0, 0, 0);
        // Two thousand separate lines make every output format larger than the space left. The end
        // point i * 7 % 2000 spreads the lines out: i = 300 runs from (300, 0) to (100, 1200). All
        // values stay below 2000 and fit in int16_t.
        for (int i = 0; i < 2000; ++i) {
            wpgtest::ByteWriter points;
            points.u16(0x8000)
                .u16(2)
                .i16(static_cast<int16_t>(i))
                .i16(0)
                .i16(static_cast<int16_t>(i * 7 % 2000))
                .i16(1200);
            b.record(0x15, points.bytes);
        }
        writeFileBytes(big, b.endWpg().finish());
    }
    // Status 3 marks a mount that failed, which the ASSERT on the script's status then reports
    // instead of letting the renders run on the ordinary disk.
    std::string body = "set -u\nmount -t tmpfs -o size=8k none " + q(mnt) + " || exit 3\n";
    // For each format the script writes the old file, renders over it, then appends the tool's
    // status, the file's contents and the folder's listing to a report. The reports lie outside
    // the small file system, or they would run out of space too. The closing rm frees the page for
    // the next format.
    for (const char* name : {"old.svg", "old.png", "old.pdf", "old.eps"}) {
        const std::string target = mnt + "/" + name, report = f.dir.file(std::string(name) + ".report");
        body += "printf 'old picture' > " + q(target) + "\n" + q(wpgtooltest::toolPath()) + " render " + q(big) +
            " -o " + q(target) + " -w 1500 2> " + q(report) + "\necho status $? >> " + q(report) + "\ncat " +
            q(target) + " >> " + q(report) + "\necho >> " + q(report) + "\nls -A " + q(mnt) + " >> " + q(report) +
            "\nrm " + q(target) + "\n";
    }
    const std::string script = f.dir.file("full-disk.sh");
    {
        // The braces end the stream's life here, so the script is flushed and closed before sh
        // reads it.
        std::ofstream s(script);
        s << body;
    }
    // -r maps the caller to root in a new user namespace where needed, so
    // this runs for anyone the kernel lets make namespaces.
    const int ran = std::system(("unshare -rm sh " + q(script)).c_str());
    ASSERT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << "unshare failed";
    for (const char* name : {"old.svg", "old.png", "old.pdf", "old.eps"}) {
        SCOPED_TRACE(name);
        const std::string report = slurp(f.dir.file(std::string(name) + ".report"));
        EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
        // The three lines must follow each other: the status, the old contents unchanged, then the
        // listing. ls -A also shows hidden names, so a leftover temporary sorted ahead of the
        // target would break the match.
        EXPECT_NE(report.find("status 1\nold picture\n" + std::string(name) + "\n"), std::string::npos) << report;
    }
}

TEST(ToolConventions, TwoRendersToOneFileLeaveOneWholePicture) {
    Folder f;
    const std::string out = f.dir.file("shared.png");
    const std::string tool = q(wpgtooltest::toolPath());
    std::string command;
    // Six renders run at once in the background, with widths from 600 to 605, so that the
    // surviving file can be told to come from one of them.
    for (int i = 0; i < 6; ++i)
        command += tool + " render -q " + q(f.in) + " -o " + q(out) + " -w " + std::to_string(600 + i) + " & ";
    command += "wait";
    // A plain wait returns 0 whatever the renders returned, so this checks the shell alone; the
    // outcome is judged from the file below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(decodesAsPng(out));
    const PngFacts facts = pngFacts(slurp(out));
    EXPECT_GE(facts.width, 600u);
    EXPECT_LE(facts.width, 605u);
    // Every render's temporary must be gone, not only that of the one whose picture stayed.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"in.wpg", "shared.png"}));
}

// The kernel's test hook stops the render with its complete temporary on
// disk; the test then interrupts it there.
TEST(ToolConventions, AnInterruptedRenderLeavesTheOldFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Each signal gets a fresh folder, because the exact number of files is checked below.
        Folder f;
        const std::string out = f.dir.file("old.png");
        writeFileBytes(out, {'o', 'l', 'd'});
        // The arguments are passed as a list and not through a shell, so the paths are not quoted.
        const pid_t child = wpgtooltest::startStoppedBeforeRename({"render", "-q", f.in, "-o", out});
        ASSERT_GT(child, 0) << "the hook did not stop the save";
        EXPECT_EQ(f.names().size(), 3u) << "in, old and the temporary";
        // The number returned has to be the signal that was sent, so an interrupted render may not
        // look like an ordinary exit.
        EXPECT_EQ(wpgtooltest::interruptStopped(child, signal), signal);
        EXPECT_EQ(readFileBytes(out), (Bytes{'o', 'l', 'd'}));
        // The temporary seen a moment ago has to be gone, so the tool must still tidy up after the
        // signal arrives.
        EXPECT_EQ(f.names(), (std::vector<std::string>{"in.wpg", "old.png"}));
    }
}

// A folder's own index.html (a home page beside its clipart) is never
// replaced by the catalogue; a catalogue page is, when the batch runs again.
TEST(ToolConventions, TheCatalogueKeepsAPageItDidNotWrite) {
    Folder f;
    ASSERT_EQ(::mkdir(f.dir.file("sub").c_str(), 0755), 0);
    writeFileBytes(f.dir.file("sub/in.wpg"), twoByOneInches());
    const Bytes home = {'<', 'p', '>', 'h', 'o', 'm', 'e', '<', '/', 'p', '>'};
    writeFileBytes(f.dir.file("index.html"), home);
    // The output folder is the input folder, so with --keep-tree the pages land at index.html,
    // where the home page is, and at sub/index.html, where nothing is yet.
    const std::string batch = "render -q " + q(f.in) + " " + q(f.dir.file("sub/in.wpg")) +
        " --keep-tree --index -w 64 --out-dir " + q(f.dir.path());
    const ToolResult kept = runWpg(f.dir, batch);
    // The page that was left alone counts as a failure of the batch, although the rest of the work
    // is done.
    EXPECT_EQ(kept.status, 1) << kept.err;
    EXPECT_NE(kept.err.find("index.html is a page the catalogue did not write: it is left as it is"), std::string::npos)
        << kept.err;
    EXPECT_EQ(readFileBytes(f.dir.file("index.html")), home);
    EXPECT_NE(slurp(f.dir.file("sub/index.html")).find("sub/in.wpg"), std::string::npos) << "the other page is written";
    // Its own pages it replaces.
    ASSERT_EQ(::unlink(f.dir.file("index.html").c_str()), 0);
    // The first pass finds no top page and writes one; the second finds the page of the first and
    // has to replace it without complaint.
    for (int run = 0; run < 2; ++run) {
        const ToolResult again = runWpg(f.dir, batch);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_NE(slurp(f.dir.file("index.html")).find("catalogue-data"), std::string::npos);
    }
}

TEST(ToolConventions, BatchesKeepTheTreeAndWriteAContactSheet) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("cd").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("cd/animals").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("cd/plants").c_str(), 0755), 0);
    writeFileBytes(dir.file("cd/animals/cat.wpg"), twoByOneInches());
    writeFileBytes(dir.file("cd/plants/cat.wpg"), twoByOneInches());
    // Forty letters x do not form a WPG header, so this file has to fail while its neighbours
    // succeed.
    writeFileBytes(dir.file("cd/plants/broken.wpg"), Bytes(40, 'x'));
    const std::string inputs = q(dir.file("cd/animals/cat.wpg")) + " " + q(dir.file("cd/plants/cat.wpg")) + " " +
        q(dir.file("cd/plants/broken.wpg"));
    const std::string out = dir.file("out");

    // Without --keep-tree both cat.wpg files would become out/cat.png. The clash is a usage error,
    // and the message has to name the option that solves it.
    const ToolResult flat = runWpg(dir, "render " + inputs + " --out-dir " + q(out));
    EXPECT_EQ(flat.status, 2) << "two cat.png";
    EXPECT_NE(flat.err.find("--keep-tree"), std::string::npos) << flat.err;

    const ToolResult tree = runWpg(dir, "render -q " + inputs + " --out-dir " + q(out) + " --keep-tree --index");
    EXPECT_EQ(tree.status, 1) << "one file failed";
    // Only the part of the path below the inputs' common folder is kept: cd/animals/cat.wpg
    // becomes out/animals/cat.png, without the cd.
    EXPECT_TRUE(decodesAsPng(out + "/animals/cat.png"));
    EXPECT_TRUE(decodesAsPng(out + "/plants/cat.png"));
    // The catalogue: the top page leads to each folder's page, which shows
    // its pictures and its failure.
    const std::string index = slurp(out + "/index.html");
    EXPECT_NE(index.find("href=\"animals/index.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"plants/index.html\""), std::string::npos) << index;
    const std::string animals = slurp(out + "/animals/index.html"), plants = slurp(out + "/plants/index.html");
    EXPECT_NE(animals.find("<img src=\"cat.png\""), std::string::npos) << animals;
    EXPECT_NE(plants.find("<img src=\"cat.png\""), std::string::npos) << plants;
    EXPECT_NE(animals.find("1024 x 512 px"), std::string::npos) << animals;
    EXPECT_NE(plants.find("broken.wpg"), std::string::npos) << plants;
    EXPECT_NE(plants.find("failed"), std::string::npos) << plants;
    // The colon matters: it looks for a failure entry with its reason, which belongs on the plants
    // page only.
    EXPECT_EQ(animals.find("failed:"), std::string::npos) << "a failure shows in its own folder";

    // convert follows the same batch rules: one bad input makes the status 1, and the good ones
    // are still written under their own folders.
    const ToolResult converted =
        runWpg(dir, "convert -q " + inputs + " --out-dir " + q(dir.file("wpg")) + " --keep-tree");
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(slurp(dir.file("wpg/animals/cat.wpg")).compare(0, 4, "\xFFWPC"), 0);
    EXPECT_EQ(slurp(dir.file("wpg/plants/cat.wpg")).compare(0, 4, "\xFFWPC"), 0);
}

} // namespace
