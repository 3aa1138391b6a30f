// wpg render on WPG1 pictures: placement and row order reach the PNG.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/wpg_builder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::Wpg1Builder;
using wpgtest::operator+;

std::string wpgBinary() {
    const char* dir = std::getenv("WPG_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/wpg";
}

Bytes u16s(std::initializer_list<uint16_t> values) {
    ByteWriter w;
    for (uint16_t v : values) w.u16(v);
    return w.bytes;
}

struct Png {
    cairo_surface_t* surface = nullptr;
    explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // 0xRRGGBB of a pixel.
    uint32_t at(int x, int y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    }
};

// Renders the WPG1 bytes at 200 x 200 pixels.
std::string render(const wpgtest::TempDir& dir, const Bytes& picture) {
    const std::string in = dir.file("picture.wpg");
    const std::string out = dir.file("picture.png");
    wpgtest::writeFileBytes(in, picture);
    const std::string command = "'" + wpgBinary() + "' render '" + in + "' -o '" + out + "' --size 200x200 >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return out;
}

bool isRed(uint32_t c) { return (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) < 0x20 && (c & 0xFF) < 0x20; }
bool isWhite(uint32_t c) { return (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0; }
bool isBlack(uint32_t c) { return (c >> 16) < 0x20 && ((c >> 8) & 0xFF) < 0x20 && (c & 0xFF) < 0x20; }

TEST(Wpg1Render, RedRectangleInTheUpperLeftQuarter) {
    wpgtest::TempDir dir;
    // Colour 0 white, colour 1 red; no outlines. WPG y grows upwards, so the
    // upper half of the picture is y 500 to 1000.
    const Bytes picture = Wpg1Builder()
                              .start()
                              .record(0x0E, {0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})
                              .record(0x02, {0, 0, 0, 0})
                              .record(0x01, {1, 0})
                              .record(0x07, u16s({0, 0, 1000, 1000}))
                              .record(0x01, {1, 1})
                              .record(0x07, u16s({0, 500, 500, 500}))
                              .end()
                              .finish();
    Png png(render(dir, picture));
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(png.width(), 200);
    ASSERT_EQ(png.height(), 200);
    for (int y = 10; y < 90; y += 20)
        for (int x = 10; x < 90; x += 20) {
            EXPECT_TRUE(isRed(png.at(x, y))) << x << "," << y << " " << std::hex << png.at(x, y);
            EXPECT_TRUE(isWhite(png.at(x + 100, y))) << x + 100 << "," << y;
            EXPECT_TRUE(isWhite(png.at(x, y + 100))) << x << "," << y + 100;
            EXPECT_TRUE(isWhite(png.at(x + 100, y + 100))) << x + 100 << "," << y + 100;
        }
}

TEST(Wpg1Render, FirstBitmapRowIsTheTop) {
    wpgtest::TempDir dir;
    // 8 rows of 8 pixels: row 0 white (colour 15), the rest black. A line
    // with no pen makes the file more than a bitmap.
    ByteWriter bitmap;
    bitmap.u16(8).u16(8).u16(8).u16(75).u16(75);
    bitmap.raw({0x88, 15, 0x88, 0, 0x00, 6});
    const Bytes picture = Wpg1Builder()
                              .start(8, 8)
                              .record(0x02, {0, 0, 0, 0})
                              .record(0x05, u16s({0, 0, 8, 8}))
                              .record(0x0B, bitmap.bytes)
                              .end()
                              .finish();
    Png png(render(dir, picture));
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(png.height(), 200);
    for (int x = 10; x < 200; x += 40) {
        EXPECT_TRUE(isWhite(png.at(x, 10))) << x << " " << std::hex << png.at(x, 10);
        EXPECT_TRUE(isBlack(png.at(x, 100))) << x;
        EXPECT_TRUE(isBlack(png.at(x, 190))) << x;
    }
}

// fltInfo and fltLoad leave a WPG1 file of bitmaps alone to a host's raster
// filter; the tool has none, so it renders such a file itself.
TEST(Wpg1Render, PictureOfOnlyABitmapIsRenderedByTheTool) {
    wpgtest::TempDir dir;
    // Colour 0 white, colour 1 red; one row of four pixels: white, red, red, white.
    const Bytes picture = Wpg1Builder()
                              .start(4, 1)
                              .record(0x0E, {0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})
                              .record(0x0B, u16s({4, 1, 8, 75, 75}) + Bytes{0x04, 0, 1, 1, 0})
                              .end()
                              .finish();
    for (const char* paper : {"", " --background black"}) { // black paper is the host's way, through fltLoad
        SCOPED_TRACE(paper);
        const std::string in = dir.file("raster.wpg");
        const std::string out = dir.file("raster.png");
        wpgtest::writeFileBytes(in, picture);
        const std::string command =
            "'" + wpgBinary() + "' render '" + in + "' -o '" + out + "' --size 40x10" + paper + " >/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        Png png(out);
        ASSERT_TRUE(png.ok());
        EXPECT_TRUE(isWhite(png.at(5, 5))) << std::hex << png.at(5, 5);
        EXPECT_TRUE(isRed(png.at(15, 5))) << std::hex << png.at(15, 5);
        EXPECT_TRUE(isRed(png.at(25, 5))) << std::hex << png.at(25, 5);
        EXPECT_TRUE(isWhite(png.at(35, 5))) << std::hex << png.at(35, 5);
    }
    // dump reads it the same way.
    const std::string listing = dir.file("dump.txt");
    const std::string dump = "'" + wpgBinary() + "' dump '" + dir.file("raster.wpg") + "' >'" + listing + "'";
    const int status = std::system(dump.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dump;
    const Bytes text = wpgtest::readFileBytes(listing);
    EXPECT_NE(std::string(text.begin(), text.end()).find("raster 4x1"), std::string::npos);
}

} // namespace
