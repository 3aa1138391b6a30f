// Vector outputs as a reader of them sees them: SVG <text> that rsvg-convert
// draws where the outlines are, PDF words pdftotext finds, SVG and PDF of
// the same real size, and no paper unless asked for.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/wpg_builder.h"
#include "tool_run.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using namespace wpgtooltest;

namespace {

// Takes the examples folder from WPG_SOURCE_DIR, or from the current directory when the variable
// is not set, so a run by hand has to start in the source root.
std::string galleryPicture(const std::string& name) {
    const char* dir = std::getenv("WPG_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/examples/" + name;
}

// Text Data with a face name, a height and the characters.
Bytes textData(const std::string& face, int16_t height, const std::string& text) {
    // The offsets after the face name move by two bytes per character. For a name of 11 characters
    // the name starts at 68, its terminator at 90, the height at 121 and the text at 126.
    ByteWriter w;
    w.fill(68, 0);
    // Each character becomes a 16-bit unit with a zero high byte, low byte first, which holds for
    // the plain ASCII names used here.
    for (char c : face) w.u8(static_cast<uint8_t>(c)).u8(0);
    w.u16(0);
    // Pads with zeros up to the height field. The name and its terminator end at 70 + 2n, so this
    // resize always grows the buffer and cuts nothing off.
    w.bytes.resize(99 + 2 * face.size(), 0);
    w.i16(height);
    // The height ends at 101 + 2n; three more zero bytes lead to the characters, which take one
    // byte each and have no terminator.
    w.bytes.resize(104 + 2 * face.size(), 0);
    for (char c : text) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

// A Text Line at (x, y) with its alignment bytes, no prefix blocks.
Bytes textLine(int16_t x, int16_t y, uint8_t horizontal, uint8_t vertical) {
    ByteWriter w;
    // The position comes after two zero words, and the two alignment bytes follow it. The pictures
    // here pass 0 for a line that starts at its position and 6 for one centred on it.
    w.u16(0).u16(0).i16(x).i16(y).u8(horizontal).u8(vertical).fill(4, 0);
    return w.bytes;
}

// A 4800 x 2400 WPG2 picture with three lines of text in named faces and
// colours, the middle one centred on its position.
Bytes wpg2Words() {
    // Each line of text takes three steps in this order: the pen colour, the Text Line record with
    // the position, then the Text Data with face and characters. The text is expected in the pen
    // colour, so (20, 40, 120) must come out as #142878 in the SVG.
    wpgtest::Wpg2Builder b;
    b.startWpg().formSettings();
    ByteWriter frame;
    // The frame spans the full 4800 x 2400 units, which makes the picture 4 x 2 inches whatever
    // the extent of the words.
    frame.u16(0x2000).i16(0).i16(0).i16(4800).i16(2400);
    b.penForeColor(0, 0, 0).brushForeColor(255, 255, 255).record(0x18, frame.bytes);
    b.penForeColor(20, 40, 120).record(0x1C, textLine(300, 1800, 0, 0));
    b.record(0x0F, textData("Liberation Serif", 20000, "Quarterly report"));
    b.penForeColor(180, 20, 20).record(0x1C, textLine(2400, 1100, 6, 0));
    b.record(0x0F, textData("DejaVu Sans", 16000, "Sales up"));
    b.penForeColor(0, 100, 0).record(0x1C, textLine(300, 400, 0, 0));
    b.record(0x0F, textData("Liberation Mono", 13000, "code 42"));
    b.endWpg();
    return b.finish();
}

// The pixels are packed row by row without stride padding, so pixel (x, y) is at y * width + x. An
// unreadable file leaves the vector empty, which callers check before indexing.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// Unlike readCorner in the short options test, this keeps the channels premultiplied. The tests
// here look at opaque or fully transparent pixels, where both forms are equal.
Picture readPng(const std::string& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Rows are stepped by the stride in bytes, since cairo may pad them; the cast to
                // 32-bit pixels comes after that step.
                const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                p.argb.push_back(alpha ? v : (v | 0xFF000000u));
            }
    }
    cairo_surface_destroy(s);
    return p;
}

// Runs a helper program quietly and gives its exit status, or -1 when it did not exit normally. A
// program that is not installed makes the shell return 127, so the test fails instead of being
// skipped.
int run(const std::string& command) {
    const int raw = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Collects the text elements in document order. The pattern allows no element nested inside the
// text, so words split into spans would not match and the count in the test would be wrong.
std::vector<std::string> textElements(const std::string& svg) {
    std::vector<std::string> out;
    const std::regex element("<text [^>]*>[^<]*</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// The space before the name keeps a search for width from matching inside stroke-width. A missing
// attribute gives a marker that differs from an empty value. The name goes into the pattern as it
// is, so it must hold no regex characters.
std::string attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(element, m, std::regex(" " + name + "=\"([^\"]*)\""))) return "<none>";
    return m[1];
}

// Cuts out what lies between the end of the opening tag and the closing tag. It needs an element
// as textElements returns it; with the first bracket at 11 and the closing tag at 14, the two
// characters from 12 on are returned. Entities are not decoded.
std::string words(const std::string& element) {
    const size_t open = element.find('>'), close = element.rfind("</text>");
    return element.substr(open + 1, close - open - 1);
}

// Checks a built WPG2 picture and a WPG1 example with the same steps, then renders each again with
// --text-as paths to show that the words come from the default setting.
TEST(VectorText, SvgHoldsTheWordsWithTheirFacesSizesAndColours) {
    TempDir dir;
    const std::string built = dir.file("words.wpg");
    wpgtest::writeFileBytes(built, wpg2Words());
    const struct Expected {
        std::string words, family, fill;
        bool turned;
    } wpg2[] = {{"Quarterly report", "'Liberation Serif'", "#142878", false},
                {"Sales up", "'DejaVu Sans'", "#b41414", false},
                {"code 42", "'Liberation Mono'", "#006400", false}},
      gallery[] = {{"Sans, 360 units", "'DejaVu Sans', sans-serif", "#1d3557", false},
                   {"Serif, 300 units", "'DejaVu Serif', serif", "#e63946", false},
                   {"Default face, 240", "'DejaVu Sans'", "#2a9d8f", false},
                   {"centred", "'DejaVu Sans', sans-serif", "#1d3557", false},
                   {"right-aligned", "'DejaVu Sans', sans-serif", "#1d3557", false},
                   {"  angle 15", "'DejaVu Serif', serif", "#f4a261", true},
                   {"  angle 45", "'DejaVu Serif', serif", "#f4a261", true},
                   {"  angle 75", "'DejaVu Serif', serif", "#f4a261", true}};
    const struct {
        std::string input;
        std::vector<Expected> texts;
    } pictures[] = {{built, {std::begin(wpg2), std::end(wpg2)}},
                    {galleryPicture("wpg1_text.wpg"), {std::begin(gallery), std::end(gallery)}}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.input);
        const std::string svg = dir.file("words.svg");
        const ToolResult r = runWpg(dir, "render " + quoted(picture.input) + " -o " + quoted(svg));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> texts = textElements(slurp(svg));
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(texts.size(), picture.texts.size()) << slurp(svg).substr(0, 2000);
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i]);
            const Expected& e = picture.texts[i];
            EXPECT_EQ(words(texts[i]), e.words);
            EXPECT_EQ(attribute(texts[i], "font-family"), e.family);
            EXPECT_EQ(attribute(texts[i], "fill"), e.fill);
            // Two of the things expected here depend on this attribute: the leading spaces of the
            // angle lines and a position for each of them. Without it an SVG reader would drop
            // those spaces.
            EXPECT_EQ(attribute(texts[i], "xml:space"), "preserve");
            // Only the presence of a transform is compared with the row, not its angle; level
            // lines must have none.
            EXPECT_EQ(attribute(texts[i], "transform") != "<none>", e.turned);
            // One place for each character.
            const std::string x = attribute(texts[i], "x");
            // The positions are separated by single spaces, so their number is one more than the
            // spaces: 7 spaces for the 8 characters of Sales up. The words are ASCII, so bytes and
            // characters agree.
            EXPECT_EQ(static_cast<size_t>(std::count(x.begin(), x.end(), ' ')) + 1, e.words.size());
            // The conversion stops at a unit and gives 0 for a missing attribute, which fails here
            // too.
            EXPECT_GT(std::atof(attribute(texts[i], "font-size").c_str()), 10.0);
        }
        // Cairo writes glyph outlines into an SVG as symbols, so one of these would mean that the
        // text was also drawn as shapes.
        EXPECT_EQ(slurp(svg).find("<symbol"), std::string::npos) << "no glyph outlines left behind";

        const ToolResult paths =
            runWpg(dir, "render " + quoted(picture.input) + " -o " + quoted(svg) + " --text-as paths");
        ASSERT_EQ(paths.status, 0) << paths.err;
        EXPECT_TRUE(textElements(slurp(svg)).empty()) << "--text-as paths keeps outlines";
    }
}

// rsvg-convert draws the <text> where the kernel draws the outlines: the
// share of pixels of the 1024-pixel renders that differ clearly.
TEST(VectorText, RsvgConvertDrawsTheWordsWhereTheOutlinesAre) {
    TempDir dir;
    const std::string built = dir.file("words.wpg");
    wpgtest::writeFileBytes(built, wpg2Words());
    for (const std::string& input : {built, galleryPicture("wpg1_text.wpg")}) {
        SCOPED_TRACE(input);
        const std::string svg = dir.file("t.svg"), png = dir.file("t.png"), drawn = dir.file("rsvg.png");
        ASSERT_EQ(runWpg(dir, "render " + quoted(input) + " -o " + quoted(svg)).status, 0);
        ASSERT_EQ(runWpg(dir, "render " + quoted(input) + " -o " + quoted(png)).status, 0);
        const Picture outlines = readPng(png);
        ASSERT_EQ(std::max(outlines.width, outlines.height), 1024);
        // The same pixel size and a white ground make the two pictures comparable pixel by pixel,
        // as the PNG from render has white paper.
        ASSERT_EQ(run("rsvg-convert -b white -w " + std::to_string(outlines.width) + " -h " +
                      std::to_string(outlines.height) + " -o " + quoted(drawn) + " " + quoted(svg)),
                  0);
        const Picture text = readPng(drawn);
        ASSERT_EQ(text.argb.size(), outlines.argb.size());
        size_t differing = 0, ink = 0;
        for (size_t i = 0; i < text.argb.size(); ++i) {
            int gap = 0;
            // Takes the largest difference among blue, green and red; alpha is left out, both
            // pictures being on white.
            for (int shift = 0; shift < 24; shift += 8)
                gap = std::max(gap,
                               std::abs(static_cast<int>((text.argb[i] >> shift) & 0xFF) -
                                        static_cast<int>((outlines.argb[i] >> shift) & 0xFF)));
            // The threshold forgives the softer edges of another rasteriser: white against mid
            // grey, 255 and 127, is a gap of 128 and does not count, while white against black
            // does.
            if (gap > 128) ++differing;
            if ((outlines.argb[i] & 0xFFFFFF) != 0xFFFFFF) ++ink;
        }
        // Guards the limits below: a blank render would have no ink to compare, and this floor
        // keeps the tenth allowed further down at more than 1000 pixels.
        ASSERT_GT(ink, 10000u);
        // For the built picture of 1024 x 512 this allows about 10485 of 524288 pixels. On a
        // mostly white page that could still hide a misplaced line, hence the second limit.
        EXPECT_LT(static_cast<double>(differing), 0.02 * static_cast<double>(text.argb.size()))
            << differing << " differing pixels, " << ink << " not white";
        // Held to the ink too: a line of text out of place would differ by
        // far more than a tenth of it.
        EXPECT_LT(static_cast<double>(differing), 0.1 * static_cast<double>(ink));
    }
}

TEST(VectorText, PdfKeepsTheWordsInOrderAndEmbedsTheFaces) {
    TempDir dir;
    const std::string in = dir.file("words.wpg"), pdf = dir.file("words.pdf"), txt = dir.file("words.txt");
    wpgtest::writeFileBytes(in, wpg2Words());
    const struct {
        std::string option;
        bool words;
    } cases[] = {{"", true}, {"--text-as paths", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(runWpg(dir, "render " + quoted(in) + " -o " + quoted(pdf) + " " + c.option).status, 0);
        // The -raw option gives the text in the order of the page's content, so the comparisons
        // below test the order in which the words were written, not a layout that pdftotext works
        // out.
        ASSERT_EQ(run("pdftotext -raw " + quoted(pdf) + " " + quoted(txt)), 0);
        const std::string text = slurp(txt);
        const size_t a = text.find("Quarterly report"), b = text.find("Sales up"), d = text.find("code 42");
        if (c.words) {
            ASSERT_NE(a, std::string::npos) << text;
            ASSERT_NE(b, std::string::npos) << text;
            ASSERT_NE(d, std::string::npos) << text;
            EXPECT_LT(a, b);
            EXPECT_LT(b, d);
        } else {
            EXPECT_EQ(a, std::string::npos) << text;
        }
        // Calls the shell directly because run() throws the output away, and here the font list is
        // what the test reads. The text file is reused for it.
        ASSERT_EQ(std::system(("pdffonts " + quoted(pdf) + " > " + quoted(txt) + " 2>&1").c_str()), 0);
        // The name is searched anywhere in the list, so a subset prefix in front of it does no
        // harm. With outlines the face must be absent.
        EXPECT_EQ(slurp(txt).find("LiberationSerif") != std::string::npos, c.words) << slurp(txt);
    }
}

// Inches of an SVG length ("2.5in", "600px" at 96 to the inch).
double inches(const std::string& length) {
    // The conversion reads the leading number and ignores the unit, which the suffix then decides:
    // 600px becomes 600 / 96 = 6.25. Any other unit gives -1, which no expected size matches. The
    // length test keeps the suffix offset from wrapping below zero.
    const double v = std::atof(length.c_str());
    if (length.size() > 2 && length.compare(length.size() - 2, 2, "in") == 0) return v;
    if (length.size() > 2 && length.compare(length.size() - 2, 2, "px") == 0) return v / 96.0;
    return -1;
}

TEST(VectorText, SvgHasTheRealSizeOfThePdfPage) {
    TempDir dir;
    const std::string in = dir.file("words.wpg"), svg = dir.file("s.svg"), pdf = dir.file("s.pdf"),
                      info = dir.file("info.txt");
    wpgtest::writeFileBytes(in, wpg2Words()); // 4800 x 2400 units: 4 x 2 inches
    // A resolution does not change the size of a vector page, so --dpi 300 stays at 4 x 2 inches.
    // A width of 600 pixels does: 600 / 96 = 6.25 inches, and half of that, 3.125, for the height.
    const struct {
        std::string option;
        double width, height; // inches
        const char* unit;
    } cases[] = {{"", 4, 2, "in"}, {"--dpi 300", 4, 2, "in"}, {"-w 600", 6.25, 3.125, "px"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(runWpg(dir, "render " + quoted(in) + " -o " + quoted(svg) + " " + c.option).status, 0);
        ASSERT_EQ(runWpg(dir, "render " + quoted(in) + " -o " + quoted(pdf) + " " + c.option).status, 0);
        // Keeps the text only up to the end of the root tag, so that the width or height of an
        // inner element cannot be taken for the size of the picture.
        const std::string root = slurp(svg).substr(0, slurp(svg).find('>', slurp(svg).find("<svg")));
        const std::string width = attribute(root, "width"), height = attribute(root, "height");
        EXPECT_NE(width.find(c.unit), std::string::npos) << width;
        EXPECT_NEAR(inches(width), c.width, 0.002);
        EXPECT_NEAR(inches(height), c.height, 0.002);
        EXPECT_NE(attribute(root, "viewBox"), "<none>");
        ASSERT_EQ(std::system(("pdfinfo " + quoted(pdf) + " > " + quoted(info)).c_str()), 0);
        std::smatch m;
        // The match refers into this string, so it is kept in a variable that lives as long as the
        // match is read.
        const std::string facts = slurp(info);
        ASSERT_TRUE(std::regex_search(facts, m, std::regex("Page size: *([0-9.]+) x ([0-9.]+) pts"))) << facts;
        // PDF sizes are in points, 72 to the inch: a page 450 points wide must equal an SVG of
        // 6.25 inches.
        EXPECT_NEAR(std::atof(m[1].str().c_str()) / 72.0, inches(width), 0.002);
        EXPECT_NEAR(std::atof(m[2].str().c_str()) / 72.0, inches(height), 0.002);
    }
}

// A corner outside the picture's shapes: transparent in every vector output
// unless --background gives paper; a PNG keeps its white paper.
TEST(VectorText, VectorOutputsHaveNoPaperUnlessAsked) {
    TempDir dir;
    const std::string in = dir.file("line.wpg");
    ByteWriter points;
    points.u16(0x8000).u16(2).i16(0).i16(0).i16(2400).i16(1200);
    wpgtest::writeFileBytes(in,
                            wpgtest::Wpg2Builder()
                                .startWpg()
                                .formSettings()
                                .penForeColor(255, 0, 0)
                                .record(0x15, points.bytes)
                                .endWpg()
                                .finish());
    // The corner is transparent for SVG and PDF by default and opaque once a background is given;
    // the PNG row guards the opposite default.
    const struct {
        std::string format, option;
        uint32_t corner; // ARGB of the top-left pixel
    } cases[] = {
        {"svg", "", 0x00000000u},        {"pdf", "", 0x00000000u}, {"svg", "--background white", 0xFFFFFFFFu},
        {"pdf", "-b navy", 0xFF000080u}, {"png", "", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + c.option);
        const std::string out = dir.file("out." + c.format), png = dir.file("drawn.png");
        ASSERT_EQ(runWpg(dir, "render " + quoted(in) + " -o " + quoted(out) + " " + c.option).status, 0);
        if (c.format == "svg") {
            // No background option is passed here, so rsvg-convert leaves bare areas transparent
            // instead of hiding the very thing under test.
            ASSERT_EQ(run("rsvg-convert -w 200 -o " + quoted(png) + " " + quoted(out)), 0);
        } else if (c.format == "pdf") {
            // With -transp the missing paper stays transparent. With -singlefile pdftocairo adds
            // .png to the name by itself, so the four characters of the extension are cut off
            // first.
            ASSERT_EQ(run("pdftocairo -png -transp -singlefile -scale-to 200 " + quoted(out) + " " +
                          quoted(png.substr(0, png.size() - 4))),
                      0);
        } else {
            ASSERT_EQ(run("cp " + quoted(out) + " " + quoted(png)), 0);
        }
        const Picture p = readPng(png);
        ASSERT_FALSE(p.argb.empty());
        // An exact comparison works because the expected colours are either opaque or fully
        // transparent, and premultiplying changes neither.
        EXPECT_EQ(p.argb[0], c.corner) << std::hex << p.argb[0];
    }
}

} // namespace
