// wpg render to SVG and PDF, sizes and paper, as a user runs it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool_run.h"
#include "wpg/filter.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;
using namespace wpgtooltest;

namespace {

// 2400 x 1200 units: a red rectangle over the left half, a blue polyline on
// the right (its 40-unit pen reaching the right edge).
Bytes wpg2Picture() {
    // Colours and pen size are recorded ahead of the shape they apply to, so the order of the
    // records matters. The rectangle's 1200 of 2400 units make the left half; the polyline's last
    // point at x 2380 plus half the 40-unit pen gives 2400, the right edge.
    Wpg2Builder b;
    b.startWpg().formSettings();
    ByteWriter rect, line;
    rect.u16(0x2000).i16(0).i16(0).i16(1200).i16(1200);
    b.brushForeColor(255, 0, 0).record(0x18, rect.bytes);
    line.u16(0x8000).i16(3).i16(1300).i16(100).i16(1800).i16(1100).i16(2380).i16(600);
    b.penForeColor(0, 0, 255).penSize(40, 40).record(0x15, line.bytes);
    b.endWpg();
    return b.finish();
}

// WPG1 text and an ellipse.
Bytes wpg1TextPicture() {
    ByteWriter attributes, text, ellipse;
    attributes.u16(0).u16(300).fill(10).u16(0x1150).u8(0).u8(0).u8(0).u8(1).u16(0);
    // The text record starts with its length, so the 5 has to change together with the letters
    // that follow the position.
    text.u16(5).u16(100).u16(100).raw({'H', 'e', 'l', 'l', 'o'});
    ellipse.u16(1500).u16(600).u16(400).u16(300);
    return Wpg1Builder()
        .start(2000, 1000)
        .record(0x0D, attributes.bytes)
        .record(0x0C, text.bytes)
        .record(0x01, {1, 4})
        .record(0x09, ellipse.bytes)
        .end()
        .finish();
}

struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    // Pixels lie row after row from the top: in a picture 240 wide, (230, 5) is entry 5 * 240 +
    // 230 = 1430. Nothing checks the range, so x and y must lie inside a picture that was read.
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Copies the pixels out of cairo, so the result stays valid after the file is overwritten. A file
// that cannot be read gives a 0 x 0 picture with no pixels, which the callers' size checks then
// report.
Png readPng(const std::string& path) {
    Png png;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Cairo asks for a flush before its pixel memory is read directly.
        cairo_surface_flush(s);
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        const unsigned char* data = cairo_image_surface_get_data(s);
        // The stride counts bytes and may exceed width * 4, so each row is found through it and
        // not through the width.
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                // Without an alpha channel cairo leaves the top byte undefined. Setting it to FF
                // makes such a pixel opaque, so tests can compare all 32 bits, as in 0xFFFF0000
                // for red.
                png.argb.push_back(alpha ? v : (v | 0xFF000000u));
            }
    }
    cairo_surface_destroy(s);
    return png;
}

// Lets Python's XML parser judge the file: a parse error ends the script with a non-zero status,
// which gives false. A machine without python3 gives false too, so the test needs it installed.
bool wellFormedXml(const TempDir& dir, const std::string& path) {
    const std::string script = dir.file("check_xml.py");
    {
        // The enclosing block closes the stream, so the whole script is on disk before python3
        // opens it.
        std::ofstream out(script);
        out << "import sys, xml.dom.minidom\nxml.dom.minidom.parse(sys.argv[1])\n";
    }
    const std::string command = "python3 " + quoted(script) + " " + quoted(path) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Counts matches by searching again one character further on. A pattern such as "<path" finds
// opening tags only, since a closing tag has a slash after the bracket.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(WpgRenderVector, SvgIsWellFormedAndKeepsShapesAsPathsAndTextAsChosen) {
    TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
        std::string option;
        // Paths are a lower bound, texts an exact count. The WPG2 picture has a rectangle and a
        // polyline, so 2; the WPG1 one has an ellipse and one text, and with --text-as paths the
        // glyphs add at least one path and no text element remains.
        size_t minPaths, texts;
    } cases[] = {{"wpg2", wpg2Picture(), "", 2, 0},
                 {"wpg1 text", wpg1TextPicture(), "", 1, 1},
                 {"wpg1 text as paths", wpg1TextPicture(), "--text-as paths", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file("in.wpg"), svg = dir.file("out.svg");
        wpgtest::writeFileBytes(in, c.bytes);
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(svg) + " --width 600 " + c.option);
        // Stops the test here, because the cases share out.svg and a failed run could leave the
        // previous case's file to be examined.
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = slurp(svg);
        EXPECT_TRUE(wellFormedXml(dir, svg)) << text.substr(0, 400);
        EXPECT_NE(text.find("<svg"), std::string::npos);
        EXPECT_GE(count(text, "<path"), c.minPaths) << "shapes (and glyphs as paths) are vector paths";
        EXPECT_EQ(count(text, "<text"), c.texts);
        EXPECT_EQ(count(text, "<image"), 0u) << "nothing drawn as pixels";
        std::smatch m;
        // Must be an ASSERT, as m[1] means something only after a match. A width asked for in
        // pixels is expected back with the unit px.
        ASSERT_TRUE(std::regex_search(text, m, std::regex("width=\"(\\d+)px\"")));
        EXPECT_EQ(m[1], "600");
    }
}

TEST(WpgRenderVector, PdfAndFormatOverride) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, wpg2Picture());
    // --format names the format of a name without a picture format's
    // extension; a name with another format's extension is refused, so no
    // file holds one format under another's name.
    const struct {
        // The magic is what the file must begin with; an empty one marks a combination that must
        // be refused. The upper-case e.PDF checks that the extension's case does not matter.
        std::string output, option, magic;
    } cases[] = {
        {"a.pdf", "", "%PDF-"},        {"b.png", "--format pdf", ""}, {"c.out", "--format svg", "<?xml"},
        {"d.svg", "--format png", ""}, {"e.PDF", "", "%PDF-"},        {"f", "--format png", "\x89PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + " " + c.option);
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(dir.file(c.output)) + " " + c.option);
        if (c.magic.empty()) {
            // Status 2 is expected for a command line that is refused, unlike the 1 expected when
            // the output cannot be written.
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("does not end in"), std::string::npos) << r.err;
            EXPECT_FALSE(std::ifstream(dir.file(c.output)).good()) << "nothing written";
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // On a file shorter than the magic, substr returns what there is, so the comparison fails
        // instead of throwing.
        EXPECT_EQ(slurp(dir.file(c.output)).substr(0, c.magic.size()), c.magic);
    }
    const ToolResult bad = runWpg(dir, "render " + quoted(in) + " -o " + quoted(dir.file("x.svg")) + " --format gif");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--format"), std::string::npos) << bad.err;
}

TEST(WpgRenderVector, SizeOptions) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, wpg2Picture()); // extent 2400 x 1200
    const struct {
        std::string option;
        // The picture is twice as wide as high, so --width 500 gives 250 rows, while --size is
        // taken as given even where it changes the proportions. At 300 dpi, 2 x 1 inches become
        // 600 x 300.
        int width, height;
    } cases[] = {
        {"", 1024, 512},
        {"--size 300x200", 300, 200},
        {"--width 500", 500, 250},
        {"--dpi 100", 200, 100}, // two inches by one at 1200 units per inch
        {"--dpi 300 --background black", 600, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string png = dir.file("sized.png");
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(png) + " " + c.option);
        ASSERT_EQ(r.status, 0) << r.err;
        const Png p = readPng(png);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
    // In turn: a zero side, a size without its height, a zero width, two ways of sizing at once, a
    // resolution that would need 200000 x 100000 pixels, and an unknown colour. Only a failing
    // status and some message are required.
    const char* refused[] = {"--size 0x10",          "--size 10",    "--width 0",
                             "--width 100 --dpi 10", "--dpi 100000", "--background chartreuse2"};
    for (const char* option : refused) {
        SCOPED_TRACE(option);
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(dir.file("no.png")) + " " + option);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.err.empty());
    }
}

// The rows a host receives from load mode 0 (top row first), as 0xRRGGBB.
std::vector<uint32_t> hostRendering(const std::string& path, int width, int height) {
    // The callback is a plain function pointer and cannot capture, so it reaches this storage and
    // its width through callbackInfo.
    struct Rows {
        std::vector<uint32_t> pixels;
        int width;
    } rows{std::vector<uint32_t>(static_cast<size_t>(width) * height), width};
    auto bitmap = std::make_unique<ImgBitmap>();
    std::memset(bitmap.get(), 0, sizeof(ImgBitmap));
    bitmap->size = sizeof(ImgBitmap);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = 24;
    // Rows are padded to a multiple of 4 bytes: 241 pixels take 723 bytes, rounded up to 724.
    bitmap->bytesPerRow = (width * 3 + 3) & ~3;
    auto load = std::make_unique<FilterLoadData>();
    std::memset(load.get(), 0, sizeof(FilterLoadData));
    // Only a pointer to the name is stored, so path has to outlive the fltLoad call.
    load->fileName = path.c_str();
    load->loadMode = FLT_LOAD_RENDER;
    load->bitmap = bitmap.get();
    load->width = width;
    load->height = height;
    load->callbackInfo = &rows;
    // Receives a band of `count` rows, the first being row `number` of the picture, and stores
    // each at its own place. The rows within a band are bytesPerRow apart, padding included.
    load->callback = [](void* info, ImgBitmap* host, uint8_t* row, int32_t, int32_t number, int32_t count,
                        void*) -> int32_t {
        auto* r = static_cast<Rows*>(info);
        for (int32_t k = 0; k < count; ++k)
            for (int x = 0; x < r->width; ++x) {
                const uint8_t* p = row + k * host->bytesPerRow + 3 * x;
                // The bytes come as blue, green, red, so the third one moves to the top of
                // 0xRRGGBB.
                r->pixels[static_cast<size_t>(number + k) * r->width + x] = (p[2] << 16) | (p[1] << 8) | p[0];
            }
        return FLT_SUCCESS;
    };
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(fltLoad(load.get()), FLT_SUCCESS);
    return rows.pixels;
}

TEST(WpgRenderVector, PaperColours) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, wpg2Picture());
    // The paper option is pasted into a shell command, which is why the colour with a # comes in
    // single quotes. Every call rewrites paper.png, which works because readPng has copied the
    // pixels before the next call.
    auto render = [&](const std::string& paper) {
        const std::string png = dir.file("paper.png");
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(png) + " --size 240x120 " + paper);
        EXPECT_EQ(r.status, 0) << r.err;
        return readPng(png);
    };
    // Inside the red half, and an empty spot on the right.
    const Png white = render(""), black = render("--background black"), none = render("--background none"),
              blue = render("--background '#336699'");
    ASSERT_EQ(white.width, 240);
    // At 240 pixels for 2400 units, one pixel is 10 units: (60, 60) is at x 600, inside the
    // rectangle that ends at 1200, and (230, 5) is at x 2300 near the top edge, away from the
    // polyline.
    EXPECT_EQ(white.at(60, 60), 0xFFFF0000u);
    EXPECT_EQ(white.at(230, 5), 0xFFFFFFFFu) << "default paper is white";
    EXPECT_EQ(blue.at(230, 5), 0xFF336699u);
    EXPECT_EQ(none.at(230, 5) >> 24, 0u) << "no paper: transparent";
    // The shape stays opaque without paper; only the background disappears.
    EXPECT_EQ(none.at(60, 60), 0xFFFF0000u);

    // Black paper is the host's own bitmap, pixel for pixel.
    const std::vector<uint32_t> host = hostRendering(in, 240, 120);
    // Equal sizes are required first, because the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(black.argb.size(), host.size());
    // Differences are counted so that a mismatch gives one failure and not up to 240 * 120 = 28800
    // of them. The mask drops the alpha byte, which the host's pixels do not have.
    size_t differing = 0;
    for (size_t i = 0; i < host.size(); ++i)
        if ((black.argb[i] & 0xFFFFFF) != host[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(black.at(230, 5), 0xFF000000u);
}

TEST(WpgRenderVector, UnwritableOutputNamesTheFile) {
    TempDir dir;
    const std::string in = dir.file("in.wpg");
    wpgtest::writeFileBytes(in, wpg2Picture());
    for (const char* ext : {"svg", "pdf", "png"}) {
        SCOPED_TRACE(ext);
        // The directory is never created, so opening the output has to fail whatever the format.
        const std::string out = dir.file(std::string("missing-dir/out.") + ext);
        const ToolResult r = runWpg(dir, "render " + quoted(in) + " -o " + quoted(out));
        EXPECT_EQ(r.status, 1);
        // Refused before the input is read, naming the output and the reason.
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    }
}

} // namespace
