// build/bin/wpg on pictures as WordPerfect writes them: `dump` shows the
// points where their transforms put them, `render` keeps a ring's hole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "wpg2/real_files_fixtures.h"

namespace wpgtest {
namespace {

std::string toolPath() {
    // Without the variable the path is relative, so the tests must then run from the directory
    // that holds build.
    const char* binary = std::getenv("WPG_BINARY_DIR");
    return std::string(binary ? binary : "build") + "/bin/wpg";
}

// Runs the tool with `arguments` (file names quoted by the caller); answers
// the exit status and fills `out` with its standard output.
int runTool(const TempDir& dir, const std::string& arguments, std::string* out) {
    // Each call overwrites the same stdout.txt, so the output has to be read before the next one.
    // The single quotes let paths contain spaces, but not a single quote.
    const std::string stdoutFile = dir.file("stdout.txt");
    const std::string command = "'" + toolPath() + "' " + arguments + " >'" + stdoutFile + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    std::ifstream in(stdoutFile);
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    // std::system returns a wait status, not an exit code. The -1 for a run that did not exit
    // normally cannot be confused with an exit status, which lies between 0 and 255.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

Bytes ringPicture() {
    Wpg2Builder b;
    b.startWpg().formSettings();
    b.brushForeColor(0xFF, 0xFF, 0xFF);
    b.record(0x15, polylineData(0x6000, square(0, 0, 100, 100)));
    b.brushForeColor(0x00, 0x00, 0x00);
    ByteWriter parent;
    // The scale and then the move put the outer square on 10 to 90 and the inner one on 30 to 70.
    parent.u16(0x600A).raw(scaleBlock(2.0, 2.0)).raw(translationBlock(10, 10));
    b.record(0x1A, parent.bytes, 0x04, 2);
    b.record(0x15, polylineData(0x0000, square(0, 0, 40, 40)));
    b.record(0x15, polylineData(0x0000, square(10, 10, 30, 30)));
    b.endWpg();
    return b.finish();
}

TEST(RealFilesTool, DumpShowsTransformedPoints) {
    TempDir dir;
    const std::string path = dir.file("placed.wpg");
    Wpg2Builder b;
    b.startWpg().formSettings().penForeColor(0, 0, 0);
    // (10, 20) becomes (3 * 10 + 1000, 0.5 * 20 + 7000) = (1030, 7010), and (30, 40) becomes
    // (1090, 7020). None of the four numbers is in the input, so finding them shows that the
    // transform was applied.
    b.record(0x15, polylineData(0x800A, {10, 20, 30, 40}, scaleBlock(3.0, 0.5) + translationBlock(1000, 7000)));
    b.endWpg();
    const Bytes bytes = b.finish();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    ASSERT_EQ(runTool(dir, "dump '" + path + "'", &out), 0) << out;
    EXPECT_NE(out.find("1030"), std::string::npos) << out;
    EXPECT_NE(out.find("7010"), std::string::npos) << out;
    EXPECT_NE(out.find("1090"), std::string::npos) << out;
    EXPECT_NE(out.find("7020"), std::string::npos) << out;
}

// What the records of a page colour, a dashed and mitred pen, a gradient
// and a turned raster set shows in the dump.
TEST(RealFilesTool, DumpShowsPageDashesGradientsAndPlacement) {
    TempDir dir;
    const std::string path = dir.file("state.wpg");
    Wpg2Builder b;
    ByteWriter start;
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(2000).i16(1000).fill(8).u16(0);
    // The final 1 makes the next record a setting of Start WPG, which is why the 0x31 there
    // colours the page and not the brush.
    b.record(0x01, start.bytes, 0x03, 1);
    b.record(0x31, {0x00, 0x33, 0x66, 0x99, 0x00}); // the page colour
    b.formSettings().penForeColor(0, 0, 0).penSize(10, 10);
    b.record(0x29, {8, 0});
    b.record(0x2E, {2});
    b.record(0x15, polylineData(0x8000, {0, 0, 500, 0, 500, 500}));
    ByteWriter gradient;
    // The angle is 16.16 fixed point. The centre is a pair of fractions of the 16-bit range: 65500
    // prints as 1.0 and 32750 as 0.5.
    gradient.u32(90u << 16).u16(65500).u16(32750).u8(0x40);
    b.record(0x2F, gradient.bytes);
    b.record(0x31, gradientBrush(0xDF, 0x99, 0x94, 0xFF, 0xCC, 0xA4));
    b.record(0x15, polylineData(0x6000, square(100, 200, 300, 400)));
    ByteWriter turn;
    // 0xFFFF0000 is -1.0 and 0x00010000 is 1.0 in 16.16, the two sines of a quarter turn. It takes
    // (x, y) to (-y, x), so the corner (0, 50) goes to (-50, 0), the last two numbers of the
    // expected placement, and (100, 50) to (-50, 100).
    turn.u32(90u << 16).u32(0).u32(0).u32(0xFFFF0000u).u32(0x00010000u);
    b.record(0x1B, bitmapPlacement(0, 0, 100, 50, 0x0010, turn.bytes), 0x04, 1);
    b.record(0x0E, pixelData(1, 1, 8, 0, {1, 2, 3}));
    b.endWpg();
    writeFileBytes(path, b.finish());
    std::string out;
    ASSERT_EQ(runTool(dir, "dump '" + path + "'", &out), 0) << out;
    EXPECT_NE(out.find("page (0, 0) - (2000, 1000) brush #336699"), std::string::npos) << out;
    EXPECT_NE(out.find("dashes [164.0,55.0,18.0,55.0] join miter"), std::string::npos) << out;
    EXPECT_NE(out.find("gradient linear to #ffcca4 angle 90.0 centre [1.0,0.5] box [100.0,200.0,300.0,400.0]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("placed [0.0,100.0,50.0,0.0,-50.0,0.0]"), std::string::npos) << out;
}

uint32_t rgbAt(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t v;
    // Cairo keeps a 32-bit pixel in native byte order with red in bits 16 to 23, so the result is
    // 0xRRGGBB. Rows are stepped by the stride, which may exceed four times the width.
    std::memcpy(&v, data + y * stride + 4 * x, 4);
    return v & 0xFFFFFF;
}

TEST(RealFilesTool, RenderedRingKeepsItsHole) {
    TempDir dir;
    const std::string path = dir.file("ring.wpg"), png = dir.file("ring.png");
    const Bytes bytes = ringPicture();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    ASSERT_EQ(runTool(dir, "render '" + path + "' -o '" + png + "' --size 100x100", &out), 0);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    // Cairo requires a flush before the pixels are read directly, as rgbAt does.
    cairo_surface_flush(s);
    EXPECT_EQ(rgbAt(s, 15, 50), 0x000000u) << "the ring";
    EXPECT_EQ(rgbAt(s, 50, 50), 0xFFFFFFu) << "its hole";
    EXPECT_EQ(rgbAt(s, 50, 5), 0xFFFFFFu) << "outside it";
    cairo_surface_destroy(s);
}

} // namespace
} // namespace wpgtest
