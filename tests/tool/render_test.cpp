// wpg render and wpg dump, run as a user runs them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/wpg_builder.h"

namespace wpgtest {
namespace {

// With WPG_BINARY_DIR unset the path is relative, build/bin/wpg, so the tests must then run from
// the directory that holds build.
std::string wpgBinary() {
    const char* dir = std::getenv("WPG_BINARY_DIR");
    return std::string(dir ? dir : "build") + "/bin/wpg";
}

// A status of -1 means that no exit code exists: the pipe did not open, or the process ended
// without exiting normally, as after a signal.
struct ToolRun {
    int status;
    std::string output; // stdout and stderr
};

// The arguments go to the shell as they stand, so callers put paths in single quotes themselves.
ToolRun run(const std::string& arguments) {
    const std::string command = "'" + wpgBinary() + "' " + arguments + " 2>&1";
    ToolRun r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    // The loop has read to end of file, so closing cannot cut the tool's output short. pclose
    // returns a wait status, not the exit code, hence the macros.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A filled red rectangle in the upper-left quarter of a 1000 x 1000 picture
// (world y points up), a blue one in the lower-right.
Bytes redQuarter() {
    Wpg2Builder b;
    b.startWpg().formSettings();
    auto square = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        ByteWriter w;
        w.u16(0xA000).i16(x1).i16(y1).i16(x2).i16(y2);
        b.record(0x18, w.bytes);
    };
    // The brush colour holds for the records after it, so each colour must come before its square.
    // The dump test relies on red being the first object.
    b.brushForeColor(255, 0, 0);
    square(0, 500, 500, 1000);
    b.brushForeColor(0, 0, 255);
    square(500, 0, 1000, 500);
    b.endWpg();
    return b.finish();
}

// The row offset counts bytes, as the stride does, while x counts 4-byte pixels after the cast.
// The mask drops the top byte, so results compare as 0xRRGGBB.
uint32_t pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
}

TEST(WpgRender, UpperLeftQuarterIsRed) {
    const TempFile picture(redQuarter());
    const std::string png = picture.dir() + "/out.png";
    // Black paper: the bitmap exactly as a host receives it from load mode 0.
    const ToolRun r = run("render '" + picture.path() + "' -o '" + png + "' --background black");
    ASSERT_EQ(r.status, 0) << r.output;

    // cairo reports a missing or unreadable file through the surface's status, not a null pointer,
    // so the status is checked before any pixel is read.
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 1024);
    EXPECT_EQ(cairo_image_surface_get_height(s), 1024);
    // Counting gives one failure message instead of up to 62 x 62 x 3 = 11532. The 1000 units span
    // 1024 pixels, so the quarters meet at pixel 512, and the samples, 8 to 496 in each quarter,
    // stay clear of that border.
    int wrong = 0;
    // Away from the edges, where antialiasing may blend.
    for (int y = 8; y < 504; y += 8) {
        for (int x = 8; x < 504; x += 8) {
            if (pixel(s, x, y) != 0xFF0000) ++wrong;
            if (pixel(s, x + 512, y + 512) != 0x0000FF) ++wrong;
            // Nothing is drawn in the upper-right quarter, so the black paper shows.
            if (pixel(s, x + 512, y) != 0x000000) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    cairo_surface_destroy(s);
}

TEST(WpgRender, SizeOptionAndAspectRatio) {
    Wpg2Builder b;
    b.startWpg().formSettings();
    ByteWriter w;
    w.u16(0xA000).i16(0).i16(0).i16(2000).i16(500);
    b.brushForeColor(0, 255, 0).record(0x18, w.bytes).endWpg();
    const TempFile picture(b.finish());

    struct Case {
        std::string option;
        int width, height;
    };
    // The picture is 2000 x 500 units: by default the longer side becomes 1024 and the other 1024
    // * 500 / 2000 = 256. An explicit size is taken exactly, even at another aspect ratio.
    const Case cases[] = {{"", 1024, 256}, {"--size 300x200", 300, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string png = picture.dir() + "/sized.png";
        const ToolRun r = run("render '" + picture.path() + "' -o '" + png + "' " + c.option);
        ASSERT_EQ(r.status, 0) << r.output;
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(s), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(s), c.height);
        cairo_surface_destroy(s);
    }
}

TEST(WpgRender, FailuresNameTheFileAndTheResult) {
    // This file exists and can be opened, so its failure comes from its content, unlike the
    // missing path below.
    const TempFile broken(Bytes(40, 0x41));
    const ToolRun missing = run("render /nonexistent/x.wpg -o /tmp/never.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("/nonexistent/x.wpg"), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("FLT_ERR_FILE_OPEN"), std::string::npos) << missing.output;

    // No WPG picture: dump says so, as render, info and convert do, rather
    // than that the file ends early.
    for (const std::string& command :
         {"dump '" + broken.path() + "'", "render '" + broken.path() + "' -o /tmp/never.png"}) {
        SCOPED_TRACE(command);
        const ToolRun bad = run(command);
        EXPECT_EQ(bad.status, 1);
        EXPECT_NE(bad.output.find(broken.path() + ": FLT_ERR_FILE_FORMAT"), std::string::npos) << bad.output;
    }

    // The file is broken too, which alone would give status 1; a 2 shows that the zero width is
    // what gets reported.
    const ToolRun size = run("render '" + broken.path() + "' -o /tmp/never.png --size 0x10");
    EXPECT_EQ(size.status, 2) << "a usage error";
}

TEST(WpgDump, JsonListsTheRectangleWithCornersAndColours) {
    const TempFile picture(redQuarter());
    const ToolRun r = run("dump --json '" + picture.path() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    // run merges stderr into the output, so a stray warning would make this parse throw and fail
    // the test.
    const nlohmann::json out = nlohmann::json::parse(r.output);
    ASSERT_EQ(out["layers"].size(), 1u);
    EXPECT_EQ(out["layers"][0]["name"], "Default Layer");
    ASSERT_EQ(out["objects"].size(), 2u);
    const nlohmann::json& red = out["objects"][0];
    EXPECT_EQ(red["kind"], "rectangle");
    // Corners are in the picture's own units with y up, not in pixels. JSON numbers compare by
    // value, so 500 and 500.0 are equal here, while the text dump below must match character for
    // character.
    EXPECT_EQ(red["points"], nlohmann::json::parse("[[0.0, 500.0], [500.0, 1000.0]]"));
    EXPECT_EQ(red["brush"]["color"], "#ff0000");
    EXPECT_EQ(red["brush"]["style"], "solid");
    EXPECT_EQ(red["pen"]["style"], "none");
    EXPECT_EQ(out["objects"][1]["brush"]["color"], "#0000ff");

    const ToolRun text = run("dump '" + picture.path() + "'");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("rectangle points 2: (0, 500) (500, 1000)"), std::string::npos) << text.output;
}

} // namespace
} // namespace wpgtest
