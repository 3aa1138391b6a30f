// Texts shown as glyphs of their faces on a caller's cairo context: the same
// pixels as the filled outlines, and the sink told of each text's words,
// face, weight, slant, colour and place.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "paint_canvas.h"
#include "wpg/cairo_paint.h"

namespace {

using paintcanvas::DrawingBuilder;

struct TextCase {
    const char* name;
    std::u16string chars;
    std::u16string face;
    int32_t weight = 400;
    uint8_t italic = 0;
    int32_t alignment = VEC_ALIGN_BASELINE;
    int32_t escapement = 0; // tenths of a degree
    int32_t lfWidth = 0;
    uint32_t color = 0x000000;
    double x = 100, y = 500, height = 120;
};

const TextCase kCases[] = {
    {"plain", u"Hello, world", u"DejaVu Sans"},
    {"bold red", u"Bold words", u"DejaVu Sans", 700, 0, VEC_ALIGN_BASELINE, 0, 0, 0x0000FF},
    {"italic serif", u"Slanted text", u"DejaVu Serif", 400, 1},
    {"centred on the middle", u"centre", u"Liberation Sans", 400, 0, VEC_ALIGN_CENTER | VEC_ALIGN_MIDDLE, 0, 0,
     0x226633, 1000, 500},
    {"right, top", u"right", u"Liberation Serif", 400, 0, VEC_ALIGN_RIGHT | VEC_ALIGN_TOP, 0, 0, 0, 1900, 900},
    {"rotated 30 degrees", u"turned", u"DejaVu Sans", 400, 0, VEC_ALIGN_BASELINE, 300, 0, 0, 600, 300},
    {"stretched", u"wide", u"DejaVu Sans Mono", 400, 0, VEC_ALIGN_BASELINE, 0, 150, 0, 200, 700},
    {"missing face", u"fallback \u00e9t\u00e9", u"No Such Face 42", 400, 0, VEC_ALIGN_BASELINE, 0, 0, 0, 100, 300},
};

void addText(DrawingBuilder& b, const TextCase& c, std::vector<std::u16string>& keep) {
    keep.push_back(c.chars);
    auto t = wpgtest::checkedRecord<VecText>(VEC_KIND_TEXT);
    t.position = paintcanvas::at(c.x, c.y);
    t.text = reinterpret_cast<uint16_t*>(keep.back().data());
    t.alignment = c.alignment;
    t.height = c.height;
    t.font.size = sizeof(VecFont);
    t.font.lfWeight = c.weight;
    t.font.lfItalic = c.italic;
    t.font.lfEscapement = c.escapement;
    t.font.lfWidth = c.lfWidth;
    for (size_t i = 0; i < c.face.size() && i < 31; ++i) t.font.lfFaceName[i] = c.face[i];
    t.pen = wpgtest::solidPen(c.color);
    b.add(VEC_KIND_TEXT, &t);
}

struct Shown {
    std::string utf8, family, requested;
    int32_t count = 0, bold = 0, italic = 0;
    uint32_t color = 0;
    std::vector<double> x;
    double y = 0, size = 0, matrix[6] = {};
};

void collect(void* user, const ImgShownText* t) {
    Shown s;
    s.utf8 = t->utf8;
    s.family = t->family;
    s.requested = t->requestedFamily;
    s.count = t->count;
    s.bold = t->bold;
    s.italic = t->italic;
    s.color = t->color;
    s.x.assign(t->x, t->x + t->count);
    s.y = t->y;
    s.size = t->fontSize;
    for (int i = 0; i < 6; ++i) s.matrix[i] = t->matrix[i];
    static_cast<std::vector<Shown>*>(user)->push_back(s);
}

// The drawing fitted into size x size on white, through a caller's context.
std::vector<uint32_t> paint(VectorHandle* drawing, int size, int32_t mode, std::vector<Shown>* shown) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawing->viewport = VecRect{0, 0, size, size};
    EXPECT_EQ(vecResetView(drawing, 0), FLT_SUCCESS);
    EXPECT_EQ(vecSetPan(drawing, VecIntPoint{0, 0}), FLT_SUCCESS);
    ImgPaintContext* context = imgCreateCairoPaintContext(cr, size, size);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(imgSetTextMode(context, mode, shown ? collect : nullptr, shown), FLT_SUCCESS);
    EXPECT_EQ(vecPaint(context, drawing, 0), FLT_SUCCESS);
    EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    cairo_surface_destroy(surface);
    return pixels;
}

int channelGap(uint32_t a, uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return gap;
}

TEST(GlyphText, GlyphsCoverWhatTheOutlinesCover) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DrawingBuilder b;
        b.frame(0, 0, 2000, 1000);
        std::vector<std::u16string> keep;
        addText(b, c, keep);
        // cairo's image surfaces put each glyph on a whole pixel: at 120
        // pixels to the em that moves an edge by a small share of the ink.
        const std::vector<uint32_t> outlines = paint(&b.drawing, 2000, IMG_TEXT_OUTLINES, nullptr);
        const std::vector<uint32_t> glyphs = paint(&b.drawing, 2000, IMG_TEXT_GLYPHS, nullptr);
        ASSERT_EQ(outlines.size(), glyphs.size());
        size_t ink = 0, differing = 0;
        for (size_t i = 0; i < outlines.size(); ++i) {
            if ((outlines[i] & 0xFFFFFF) != 0xFFFFFF) ++ink;
            if (channelGap(outlines[i], glyphs[i]) > 128) ++differing;
        }
        ASSERT_GT(ink, 2000u) << "the text draws";
        // Edge pixels may round differently; a glyph out of place, of
        // another face or size differs by a large share of its ink.
        EXPECT_LT(static_cast<double>(differing), 0.02 * ink) << differing << " of " << ink << " ink pixels";
    }
}

TEST(GlyphText, TheSinkHearsOfEveryTextInPaintingOrder) {
    DrawingBuilder b;
    b.frame(0, 0, 2000, 1000);
    std::vector<std::u16string> keep;
    for (const TextCase& c : kCases) addText(b, c, keep);
    std::vector<Shown> shown;
    paint(&b.drawing, 1000, IMG_TEXT_GLYPHS, &shown);
    ASSERT_EQ(shown.size(), std::size(kCases));
    const struct {
        const char* utf8;
        const char* family;
        int bold, italic;
        uint32_t color;
    } expected[] = {
        {"Hello, world", "DejaVu Sans", 0, 0, 0},  {"Bold words", "DejaVu Sans", 1, 0, 0x0000FF},
        {"Slanted text", "DejaVu Serif", 0, 1, 0}, {"centre", "Liberation Sans", 0, 0, 0x226633},
        {"right", "Liberation Serif", 0, 0, 0},    {"turned", "DejaVu Sans", 0, 0, 0},
        {"wide", "DejaVu Sans Mono", 0, 0, 0},     {"fallback \xc3\xa9t\xc3\xa9", "DejaVu Sans", 0, 0, 0},
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const Shown& s = shown[i];
        EXPECT_EQ(s.utf8, expected[i].utf8);
        EXPECT_EQ(s.family, expected[i].family);
        EXPECT_EQ(s.bold, expected[i].bold);
        EXPECT_EQ(s.italic, expected[i].italic);
        EXPECT_EQ(s.color, expected[i].color);
        EXPECT_EQ(static_cast<size_t>(s.count), kCases[i].chars.size());
        // One place per character, each after the one before.
        for (size_t k = 1; k < s.x.size(); ++k) EXPECT_GT(s.x[k], s.x[k - 1]);
        // 120 units of a 2000-unit extent fitted into 1000 pixels.
        EXPECT_NEAR(s.size, 60.0, 0.01);
    }
    EXPECT_EQ(shown[7].requested, "No Such Face 42") << "the face asked for is passed on";
    // Rotated: the matrix turns the line 30 degrees (counter-clockwise in
    // the world, so up on the device).
    EXPECT_NEAR(shown[5].matrix[0], std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(shown[5].matrix[1], -std::sin(M_PI / 6), 1e-9);
    // Stretched: the line's axis is longer than the one across it.
    EXPECT_GT(shown[6].matrix[0], 1.2);
    EXPECT_DOUBLE_EQ(shown[6].matrix[3], 1.0);
    // Right-aligned: the last character ends before the position.
    const double positionX = shown[4].matrix[4];
    EXPECT_LT(shown[4].x.back(), 0.0);
    EXPECT_GT(positionX, 900.0);
    // Centred: as much of the line before the position as after it.
    EXPECT_LT(shown[3].x.front(), 0.0);
}

TEST(GlyphText, OnlyCallersContextsShowGlyphs) {
    ImgBitmap bitmap{};
    ASSERT_EQ(imgCreateBitmap(&bitmap, sizeof bitmap, 1, 8, 8, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
    ImgPaintContext* context = imgCreatePaintContext(&bitmap);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(imgSetTextMode(context, IMG_TEXT_GLYPHS, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgSetTextMode(context, IMG_TEXT_OUTLINES, nullptr, nullptr), FLT_SUCCESS);
    EXPECT_EQ(imgSetTextMode(context, 7, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgSetTextMode(nullptr, IMG_TEXT_OUTLINES, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
    imgFreeBitmap(&bitmap);
}

} // namespace
