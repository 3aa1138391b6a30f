// Writes the gallery's pictures: generate_examples [DIR]
//
// first.wpg        WPG2 made record by record: a filled red rectangle in the
//                  upper-left quarter and a blue zigzag across the lower half.
// shapes.wpg       WPG2 written by fltSave: rectangles, ellipses, polygons and
//                  lines with pens of several widths and colours, solid and
//                  hollow brushes, a path of two figures.
// curves.wpg       WPG2 written by fltSave: Bezier polylines, paths made of
//                  curves, ellipses (all flattened into straight segments).
// text.wpg         WPG2 written by fltSave: text in several faces, sizes,
//                  angles and alignments (written as glyph outlines).
// raster.wpg       WPG2 written by fltSave: a 24-bit raster in a frame.
// wpg1_shapes.wpg  WPG1: lines in every line style, hatched and solid fills,
//                  polygons, ellipses, a pie, a chord and an open arc, a
//                  curved polyline.
// wpg1_text.wpg    WPG1: a colour map and text with several typefaces,
//                  alignments and angles.
// wpg1_bitmap.wpg  WPG1: an 8-bit run-length coded bitmap with its colour map,
//                  framed by a rectangle.
// wpg1_border.wpg  WPG1: a border bar along the left edge of its 7.5 x 10
//                  inch page, in default-palette colours and a fine rule.
// slide_background.wpg  WPG2: a 10 x 7.5 inch slide with a page colour and
//                  outlines running past its edges, cut off there.
// wordperfect.wpg  WPG2 made record by record the way WordPerfect writes its
//                  own pictures (a gradient page colour, gradients of each
//                  kind laid over turned and mirrored objects, rounded
//                  rectangles, dash styles, joins and caps, a hairline grid,
//                  a Brush Pattern, Polycurve lettering, a turned palette
//                  bitmap and a WordPerfect 6 text stream), read by fltLoad
//                  and written again by fltSave.
// document.wpd     a WordPerfect 6 document holding two pictures (first.wpg,
//                  with a caption, and a landscape whose header's length
//                  field is 0), made by the tests' container builders.
// slideshow.shw    a Presentations slide show (an OLE compound file): a
//                  striped background, a title layout and one slide's
//                  drawing, whose objects carry ids of two words.
//
// The WPG2 writer keeps each object's pen width and colour and its fill
// colour; pen styles and hatches exist only in the WPG1 pictures. Text is
// laid out with the fonts fontconfig finds, so run it with the project's
// fonts.conf for the committed files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/container_builder.h"
#include "support/kernel_records.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;
using wpgtest::operator+;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- first.wpg: record by record ---------------------------------------------

constexpr uint8_t kPolyline = 0x15;
constexpr uint8_t kRectangle = 0x18;
constexpr uint16_t kFilled = 0x2000;
constexpr uint16_t kOutlined = 0x8000;

Bytes rectangleData(uint16_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ByteWriter w;
    w.u16(flags).i16(x1).i16(y1).i16(x2).i16(y2);
    return w.bytes;
}

Bytes polylineData(uint16_t flags, std::initializer_list<std::pair<int16_t, int16_t>> points) {
    ByteWriter w;
    w.u16(flags).i16(static_cast<int16_t>(points.size()));
    for (const auto& [x, y] : points) w.i16(x).i16(y);
    return w.bytes;
}

Bytes firstPicture() {
    Wpg2Builder b;
    b.startWpg().formSettings();
    b.penForeColor(255, 0, 0).penSize(10, 10).brushForeColor(255, 0, 0).brushPattern();
    b.record(kRectangle, rectangleData(kOutlined | kFilled, 0, 500, 500, 1000));
    b.penForeColor(0, 0, 255).penSize(20, 20);
    b.record(kPolyline, polylineData(kOutlined, {{0, 0}, {250, 450}, {500, 50}, {750, 450}, {1000, 0}}));
    b.endWpg();
    return b.finish();
}

// ---- WPG2 through the vector kernel and fltSave ----------------------------

uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

void check(int32_t result, const char* what) {
    if (result != FLT_SUCCESS) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(result));
}

constexpr auto& pt = wpgtest::point;
using wpgtest::hollowBrush;
using wpgtest::noPen;
using wpgtest::solidBrush;

VecPen pen(uint32_t color, int32_t width, int32_t style = VEC_PEN_SOLID) {
    return wpgtest::squarePen(style, width, color);
}

template <typename Record>
Record blank(int32_t kind) {
    int32_t result = FLT_SUCCESS;
    Record r = wpgtest::kernelRecord<Record>(kind, &result);
    check(result, "vecInitObject");
    return r;
}

class Drawing {
public:
    Drawing() {
        std::memset(&handle_, 0, sizeof handle_);
        check(vecInitDrawing(&handle_), "vecInitDrawing");
    }
    ~Drawing() { vecFreeDrawing(&handle_); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    void rectangle(double x1, double y1, double x2, double y2, const VecPen& p, const VecBrush& b) {
        auto r = blank<VecRectangle>(VEC_KIND_RECTANGLE);
        r.cornerA = pt(x1, y1);
        r.cornerB = pt(x2, y2);
        r.pen = p;
        r.brush = b;
        add(VEC_KIND_RECTANGLE, &r);
    }
    void line(double x1, double y1, double x2, double y2, const VecPen& p) {
        auto r = blank<VecLine>(VEC_KIND_LINE);
        r.from = pt(x1, y1);
        r.to = pt(x2, y2);
        r.pen = p;
        add(VEC_KIND_LINE, &r);
    }
    void ellipse(double cx, double cy, double rx, double ry, const VecPen& p, const VecBrush& b) {
        auto r = blank<VecEllipse>(VEC_KIND_ELLIPSE);
        r.centre = pt(cx, cy);
        r.radiusX = rx;
        r.radiusY = ry;
        r.pen = p;
        r.brush = b;
        add(VEC_KIND_ELLIPSE, &r);
    }
    void polygon(std::vector<VecPoint> points, const VecPen& p, const VecBrush& b) {
        auto r = blank<VecPolygon>(VEC_KIND_POLYGON);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        r.brush = b;
        r.closed = 1;
        add(VEC_KIND_POLYGON, &r);
    }
    void polyline(std::vector<VecPoint> points, const VecPen& p, int32_t kind = VEC_KIND_POLYLINE) {
        auto r = blank<VecPolyline>(kind);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        add(kind, &r);
    }
    void path(std::vector<VecPoint> points, std::vector<uint8_t> kinds, const VecPen& p, const VecBrush& b) {
        auto r = blank<VecPath>(VEC_KIND_PATH);
        r.points = points.data();
        r.pointKinds = kinds.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        r.brush = b;
        add(VEC_KIND_PATH, &r);
    }
    void text(double x, double y, const std::string& s, const char* face, double height, double angleDegrees,
              int32_t alignment, const VecPen& p, int32_t weight = 400, bool italic = false) {
        auto r = blank<VecText>(VEC_KIND_TEXT);
        std::vector<uint16_t> units(s.begin(), s.end());
        units.push_back(0);
        r.position = pt(x, y);
        r.text = units.data();
        r.alignment = alignment;
        r.height = height;
        r.pen = p;
        r.brush = solidBrush(p.color);
        r.font.size = sizeof r.font;
        r.font.lfHeight = static_cast<int32_t>(height);
        r.font.lfEscapement = static_cast<int32_t>(std::lround(angleDegrees * 10));
        r.font.lfOrientation = r.font.lfEscapement;
        r.font.lfWeight = weight;
        r.font.lfItalic = italic ? 1 : 0;
        for (size_t i = 0; face[i] && i < 31; ++i) r.font.lfFaceName[i] = static_cast<uint8_t>(face[i]);
        add(VEC_KIND_TEXT, &r);
    }
    // A 24-bit raster; `color(x, y)` gives 0x00BBGGRR for column x of row y
    // (row 0 the top).
    void raster(double x1, double y1, double x2, double y2, int32_t w, int32_t h,
                const std::function<uint32_t(int, int)>& color) {
        auto r = blank<VecRaster>(VEC_KIND_RASTER);
        r.cornerA = pt(x1, y1);
        r.cornerB = pt(x2, y2);
        r.bitmapRecordSize = static_cast<int32_t>(sizeof(int32_t) + sizeof(ImgBitmap));
        check(imgCreateBitmap(&r.bitmap, sizeof(ImgBitmap), 1, w, h, 24, 1, 0, 1, 0, 0), "imgCreateBitmap");
        std::vector<uint8_t> row(static_cast<size_t>(r.bitmap.bytesPerRow));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t c = color(x, y);
                row[3 * x] = static_cast<uint8_t>(c >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(c);
            }
            check(imgPutBitmapRows(&r.bitmap, row.data(), y, r.bitmap.bytesPerRow), "imgPutBitmapRows");
        }
        const int32_t added = vecAddObject(&handle_, 0, VEC_KIND_RASTER, &r, nullptr);
        imgFreeBitmap(&r.bitmap);
        check(added, "vecAddObject");
    }

    void save(const std::string& path) {
        check(vecUpdateDrawing(&handle_), "vecUpdateDrawing");
        FilterSaveData save;
        std::memset(&save, 0, sizeof save);
        save.fileName = path.c_str();
        save.format = FLT_SAVE_FORMAT_WPG2;
        save.drawing = &handle_;
        check(fltSave(&save), ("fltSave of " + path).c_str());
    }

private:
    void add(int32_t kind, const void* record) {
        check(vecAddObject(&handle_, 0, kind, record, nullptr), "vecAddObject");
    }
    VectorHandle handle_;
};

std::vector<VecPoint> regularPolygon(double cx, double cy, double r, int n, double turn = 0.0) {
    std::vector<VecPoint> out;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * kPi * i / n + kPi / 2;
        out.push_back(pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return out;
}

std::vector<VecPoint> star(double cx, double cy, double outer, double inner, int n) {
    std::vector<VecPoint> out;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = kPi * i / n + kPi / 2;
        const double r = i % 2 ? inner : outer;
        out.push_back(pt(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return out;
}

// 4800 x 3600 units: four inches by three at 1200 units per inch.
void shapes(const std::string& path) {
    Drawing d;
    d.rectangle(0, 0, 4800, 3600, noPen(), solidBrush(rgb(250, 246, 232)));
    // Top row: rectangles with pens from a hairline to thick, solid and hollow.
    const uint32_t fills[] = {rgb(230, 57, 70), rgb(244, 162, 97), rgb(42, 157, 143), rgb(38, 70, 83)};
    for (int i = 0; i < 4; ++i) {
        const double x = 250 + i * 1120;
        d.rectangle(x, 2450, x + 900, 3350, pen(rgb(20, 20, 20), i * 30),
                    i == 3 ? hollowBrush() : solidBrush(fills[i]));
    }
    // Middle row: ellipses, a hexagon, a star.
    d.ellipse(700, 1650, 450, 300, pen(rgb(29, 53, 87), 40), solidBrush(rgb(168, 218, 220)));
    d.ellipse(1800, 1650, 350, 350, pen(rgb(230, 57, 70), 80), hollowBrush());
    d.polygon(regularPolygon(2950, 1650, 420, 6), pen(rgb(38, 70, 83), 25), solidBrush(rgb(233, 196, 106)));
    d.polygon(star(4050, 1650, 480, 200, 5), noPen(), solidBrush(rgb(231, 111, 81)));
    // Bottom row: lines fanning out, a polyline, a path of two figures.
    for (int i = 0; i < 7; ++i)
        d.line(200, 200, 200 + 1200 * std::cos(i * kPi / 12), 200 + 1000 * std::sin(i * kPi / 12),
               pen(rgb(static_cast<uint8_t>(30 * i), 80, static_cast<uint8_t>(200 - 25 * i)), 10 + 8 * i));
    d.polyline({pt(1700, 300), pt(2000, 1000), pt(2300, 300), pt(2600, 1000), pt(2900, 300)},
               pen(rgb(69, 123, 157), 60));
    d.path({pt(3300, 200), pt(4600, 200), pt(4600, 1100), pt(3300, 1100), pt(3550, 400), pt(4350, 400), pt(4350, 900),
            pt(3550, 900)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE},
           pen(rgb(20, 20, 20), 20), solidBrush(rgb(106, 76, 147)));
    d.save(path);
}

void curves(const std::string& path) {
    Drawing d;
    d.rectangle(0, 0, 4800, 3600, noPen(), solidBrush(rgb(255, 255, 255)));
    // A wave as one Bezier polyline: start, then control, control, end.
    std::vector<VecPoint> wave{pt(200, 2900)};
    for (int i = 0; i < 6; ++i) {
        const double x = 200 + i * 700;
        const double up = i % 2 ? -500 : 500;
        wave.push_back(pt(x + 230, 2900 + up));
        wave.push_back(pt(x + 470, 2900 + up));
        wave.push_back(pt(x + 700, 2900));
    }
    d.polyline(wave, pen(rgb(0, 119, 182), 50), VEC_KIND_POLYBEZIER);
    // A heart: a closed path of two Bezier halves.
    d.path(
        {pt(1200, 500), pt(200, 1200), pt(700, 2200), pt(1200, 1650), pt(1700, 2200), pt(2200, 1200), pt(1200, 500)},
        {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
        pen(rgb(128, 0, 32), 30), solidBrush(rgb(220, 47, 72)));
    // Nested ellipses and a spiral.
    for (int i = 0; i < 5; ++i)
        d.ellipse(3500, 1300, 1100 - i * 200, 800 - i * 140, pen(rgb(0, static_cast<uint8_t>(60 + 40 * i), 100), 25),
                  i == 4 ? solidBrush(rgb(255, 209, 102)) : hollowBrush());
    std::vector<VecPoint> spiral;
    for (int i = 0; i <= 200; ++i) {
        const double a = i * 0.12, r = 10 + i * 2.2;
        spiral.push_back(pt(3500 + r * std::cos(a), 1300 + r * std::sin(a)));
    }
    d.polyline(spiral, pen(rgb(40, 40, 40), 12));
    d.save(path);
}

void text(const std::string& path) {
    Drawing d;
    d.rectangle(0, 0, 4800, 3600, pen(rgb(120, 120, 120), 10), solidBrush(rgb(255, 253, 245)));
    const uint32_t ink = rgb(30, 30, 60);
    d.text(240, 3150, "DejaVu Sans 300", "DejaVu Sans", 300, 0, VEC_ALIGN_BASELINE, pen(ink, 8));
    d.text(240, 2700, "DejaVu Serif bold 260", "DejaVu Serif", 260, 0, VEC_ALIGN_BASELINE, pen(rgb(140, 20, 20), 8),
           700);
    d.text(240, 2300, "Liberation Mono 220", "Liberation Mono", 220, 0, VEC_ALIGN_BASELINE, pen(rgb(20, 100, 40), 6));
    d.text(240, 1950, "Liberation Serif italic 180", "Liberation Serif", 180, 0, VEC_ALIGN_BASELINE,
           pen(rgb(90, 40, 140), 5), 400, true);
    // Alignments about a marked point.
    const double ax = 2400, ay = 1300;
    d.line(ax - 900, ay, ax + 900, ay, pen(rgb(200, 80, 80), 4));
    d.line(ax, ay - 400, ax, ay + 400, pen(rgb(200, 80, 80), 4));
    d.text(ax, ay, "left", "DejaVu Sans", 160, 0, VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE, pen(ink, 5));
    d.text(ax, ay, "right", "DejaVu Sans", 160, 0, VEC_ALIGN_RIGHT | VEC_ALIGN_TOP, pen(ink, 5));
    d.text(ax, ay - 300, "centre, middle", "DejaVu Sans", 140, 0, VEC_ALIGN_CENTER | VEC_ALIGN_MIDDLE, pen(ink, 5));
    // Angles from a common origin.
    for (int i = 0; i < 4; ++i)
        d.text(3500, 250, "     " + std::to_string(i * 25) + " degrees", "DejaVu Sans", 130, i * 25, VEC_ALIGN_BASELINE,
               pen(rgb(0, static_cast<uint8_t>(80 + 50 * i), 160), 4));
    d.text(240, 300, "1200 units = 1 inch", "Liberation Sans", 120, 0, VEC_ALIGN_BASELINE, pen(ink, 4));
    d.save(path);
}

void raster(const std::string& path) {
    Drawing d;
    d.rectangle(0, 0, 4800, 3600, pen(rgb(60, 40, 20), 120), solidBrush(rgb(222, 204, 170)));
    // A colour wheel over a gradient, 160 x 120 pixels.
    d.raster(300, 300, 4500, 3300, 160, 120, [](int x, int y) -> uint32_t {
        const double dx = x - 80.0, dy = y - 60.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 50) {
            const double h = (std::atan2(dy, dx) + kPi) / (2 * kPi) * 6;
            const int sector = static_cast<int>(h) % 6;
            const double f = h - std::floor(h);
            const double v = 1.0 - r / 120.0;
            double c[3] = {0, 0, 0};
            const double q = 1 - f, t = f;
            const double table[6][3] = {{1, t, 0}, {q, 1, 0}, {0, 1, t}, {0, q, 1}, {t, 0, 1}, {1, 0, q}};
            for (int k = 0; k < 3; ++k) c[k] = table[sector][k] * v * 255;
            return rgb(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]));
        }
        return rgb(static_cast<uint8_t>(x * 255 / 159), static_cast<uint8_t>(60 + y),
                   static_cast<uint8_t>(255 - y * 2));
    });
    d.save(path);
}

// ---- WPG1 through the record builder --------------------------------------

// WPG1 record types.
constexpr uint8_t kFillAttributes = 0x01;
constexpr uint8_t kLineAttributes = 0x02;
constexpr uint8_t kLine = 0x05;
constexpr uint8_t kWpg1Polyline = 0x06;
constexpr uint8_t kWpg1Rectangle = 0x07;
constexpr uint8_t kPolygon = 0x08;
constexpr uint8_t kEllipse = 0x09;
constexpr uint8_t kGraphicsText = 0x0C;
constexpr uint8_t kGraphicsTextAttributes = 0x0D;
constexpr uint8_t kColorMap = 0x0E;
constexpr uint8_t kCurvedPolyline = 0x13;
constexpr uint8_t kBitmap2 = 0x14;

// Colour indexes of the built-in table.
constexpr uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6, kGrey = 7,
                  kBrightBlue = 9, kBrightGreen = 10, kBrightRed = 12, kYellow = 14;

Bytes u16s(std::initializer_list<uint16_t> values) {
    ByteWriter w;
    for (uint16_t v : values) w.u16(v);
    return w.bytes;
}

Bytes points(uint16_t prefixWords, std::initializer_list<std::pair<uint16_t, uint16_t>> list) {
    ByteWriter w;
    for (uint16_t i = 0; i < prefixWords; ++i) w.u16(0);
    w.u16(static_cast<uint16_t>(list.size()));
    for (const auto& [x, y] : list) w.u16(x).u16(y);
    return w.bytes;
}

void fill(Wpg1Builder& b, uint8_t style, uint8_t color) { b.record(kFillAttributes, {style, color}); }
void lineStyle(Wpg1Builder& b, uint8_t style, uint8_t color, uint16_t width) {
    ByteWriter w;
    w.u8(style).u8(color).u16(width);
    b.record(kLineAttributes, w.bytes);
}

Bytes wpg1Shapes() {
    Wpg1Builder b;
    b.start(4800, 3600);
    // An invisible frame (no pen, hollow fill) gives the picture its margins.
    lineStyle(b, 0, kBlack, 0);
    fill(b, 0, kBlack);
    b.record(kWpg1Rectangle, u16s({0, 0, 4800, 3600}));
    // Line styles 1 to 6 (solid, dashes, dots and their mixes).
    const uint8_t styles[] = {1, 2, 3, 4, 6, 1};
    const uint8_t colors[] = {kBlack, kBlue, kRed, kGreen, kMagenta, kBrown};
    for (int i = 0; i < 6; ++i) {
        lineStyle(b, styles[i], colors[i], static_cast<uint16_t>(10 + 6 * i));
        const uint16_t y = static_cast<uint16_t>(3350 - i * 110);
        b.record(kLine, u16s({200, y, 2200, y}));
    }
    // Hatched fills: diagonal, vertical, horizontal, crossed, and solid.
    lineStyle(b, 1, kBlack, 15);
    const struct {
        uint8_t style, color;
    } fills[] = {{5, kBlue}, {8, kRed}, {10, kGreen}, {24, kMagenta}, {31, kBrown}, {1, kYellow}};
    for (int i = 0; i < 6; ++i) {
        fill(b, fills[i].style, fills[i].color);
        const uint16_t x = static_cast<uint16_t>(2500 + (i % 3) * 750);
        const uint16_t y = static_cast<uint16_t>(i < 3 ? 2700 : 1950);
        b.record(kWpg1Rectangle, u16s({x, y, 650, 650}));
    }
    // Polygon, ellipse, polyline and a curved polyline.
    lineStyle(b, 1, kBlue, 20);
    fill(b, 1, kCyan);
    b.record(kPolygon, points(0, {{300, 300}, {1100, 300}, {1300, 1000}, {700, 1600}, {100, 1000}}));
    lineStyle(b, 2, kRed, 25);
    fill(b, 1, kBrightGreen);
    b.record(kEllipse, u16s({2100, 1000, 600, 400}));
    lineStyle(b, 1, kGrey, 30);
    b.record(kWpg1Polyline, points(0, {{2900, 200}, {3200, 1500}, {3500, 400}, {3800, 1500}, {4100, 200}}));
    lineStyle(b, 1, kBrightRed, 40);
    b.record(kCurvedPolyline, points(2, {{3000, 1750}, {3400, 2000}, {4200, 1400}, {4600, 1750}}));
    // Partial ellipses from their angles (turn, start, end, flags): a pie,
    // a chord of a turned ellipse, and an open arc through 0 degrees.
    lineStyle(b, 1, kBlack, 20);
    fill(b, 1, kYellow);
    b.record(kEllipse, u16s({600, 2150, 380, 380, 0, 30, 300, 1}));
    fill(b, 1, kCyan);
    b.record(kEllipse, u16s({1400, 2150, 380, 260, 30, 0, 200, 2}));
    lineStyle(b, 1, kBrightRed, 50);
    b.record(kEllipse, u16s({2000, 2150, 250, 380, 0, 300, 240, 0}));
    b.end();
    return b.finish();
}

// A page border as WordPerfect's border clipart draws it: a bar along the
// left edge of a 7.5 x 10 inch page, in colours of the default palette that
// no Color Map sets (26 grey, 68 gold, 43 orange), with a fine grey rule.
Bytes wpg1Border() {
    constexpr uint8_t kGrey26 = 26, kGold = 68, kOrange = 43;
    Wpg1Builder b;
    b.start(9000, 12000);
    lineStyle(b, 1, kBlack, 24);
    fill(b, 1, kGrey26);
    b.record(kWpg1Rectangle, u16s({450, 450, 1500, 11100}));
    lineStyle(b, 1, kOrange, 18);
    fill(b, 1, kGold);
    for (uint16_t y = 900; y < 11300; y += 1300) b.record(kEllipse, u16s({1200, y, 420, 420}));
    // A rule a tenth of a pixel wide at 480 pixels: drawn with its ink.
    lineStyle(b, 1, kGrey26, 2);
    b.record(kLine, u16s({2100, 450, 2100, 11550}));
    b.end();
    return b.finish();
}

Bytes textAttributes(uint16_t width, uint16_t height, uint16_t typeface, uint8_t horizontal, uint8_t vertical,
                     uint8_t color, uint16_t angle) {
    ByteWriter w;
    w.u16(width).u16(height).fill(10).u16(typeface).u8(0).u8(horizontal).u8(vertical).u8(color).u16(angle);
    return w.bytes;
}

Bytes graphicsText(uint16_t x, uint16_t y, const std::string& s) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(s.size())).u16(x).u16(y);
    for (char c : s) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

Bytes colorMap(const std::vector<uint32_t>& colors) {
    ByteWriter w;
    w.u16(0).u16(static_cast<uint16_t>(colors.size()));
    for (uint32_t c : colors)
        w.u8(static_cast<uint8_t>(c >> 16)).u8(static_cast<uint8_t>(c >> 8)).u8(static_cast<uint8_t>(c));
    return w.bytes;
}

Bytes wpg1Text() {
    Wpg1Builder b;
    b.start(4800, 3600);
    // A colour map of its own: paper, ink and three accents (0xRRGGBB).
    b.record(kColorMap, colorMap({0xFFF8E7, 0x1D3557, 0xE63946, 0x2A9D8F, 0xF4A261}));
    lineStyle(b, 1, 1, 20);
    fill(b, 1, 0);
    b.record(kWpg1Rectangle, u16s({0, 0, 4800, 3600}));
    // Typefaces: sans (0x1150), serif (0x1950), the default (0x0D50).
    b.record(kGraphicsTextAttributes, textAttributes(0, 360, 0x1150, 0, 0, 1, 0));
    b.record(kGraphicsText, graphicsText(250, 3000, "Sans, 360 units"));
    b.record(kGraphicsTextAttributes, textAttributes(0, 300, 0x1950, 0, 0, 2, 0));
    b.record(kGraphicsText, graphicsText(250, 2500, "Serif, 300 units"));
    b.record(kGraphicsTextAttributes, textAttributes(0, 240, 0x0D50, 0, 0, 3, 0));
    b.record(kGraphicsText, graphicsText(250, 2050, "Default face, 240"));
    // Alignments: centred on the middle line, right-aligned, and at angles.
    lineStyle(b, 2, 2, 8);
    b.record(kLine, u16s({2400, 1100, 2400, 1900}));
    b.record(kGraphicsTextAttributes, textAttributes(0, 200, 0x1150, 1, 2, 1, 0));
    b.record(kGraphicsText, graphicsText(2400, 1700, "centred"));
    b.record(kGraphicsTextAttributes, textAttributes(0, 200, 0x1150, 2, 0, 1, 0));
    b.record(kGraphicsText, graphicsText(2400, 1300, "right-aligned"));
    for (uint16_t angle = 15; angle <= 75; angle += 30) {
        b.record(kGraphicsTextAttributes, textAttributes(0, 180, 0x1950, 0, 0, 4, angle));
        b.record(kGraphicsText, graphicsText(3300, 300, "  angle " + std::to_string(angle)));
    }
    b.end();
    return b.finish();
}

// One row of 8-bit pixels in WPG1 run-length code: runs of equal bytes as
// 0x80 + count (up to 127), the rest as literals of up to 127 bytes.
void encodeRow(ByteWriter& w, const std::vector<uint8_t>& row) {
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 127 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            w.u8(static_cast<uint8_t>(0x80 | run)).u8(row[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < row.size() && n < 127) {
            size_t ahead = 1;
            while (i + ahead < row.size() && ahead < 3 && row[i + ahead] == row[i]) ++ahead;
            if (ahead >= 3) break;
            ++i;
            ++n;
        }
        w.u8(static_cast<uint8_t>(n));
        for (size_t k = start; k < start + n; ++k) w.u8(row[k]);
    }
}

Bytes wpg1Bitmap() {
    constexpr uint16_t kW = 96, kH = 72;
    Wpg1Builder b;
    b.start(4800, 3600);
    // 256 colours: a ramp from deep blue through green to yellow, then
    // index 255 white.
    std::vector<uint32_t> palette;
    for (int i = 0; i < 256; ++i) {
        const int r = i < 128 ? 0 : (i - 128) * 2;
        const int g = i < 128 ? i * 2 : 255;
        const int bl = i < 128 ? 255 - i * 2 : 0;
        palette.push_back(static_cast<uint32_t>((r << 16) | (g << 8) | bl));
    }
    palette[255] = 0xFFFFFF;
    b.record(kColorMap, colorMap(palette));

    ByteWriter w;
    w.u16(0).u16(600).u16(300).u16(4200).u16(3000).u16(kW).u16(kH).u16(8).u16(75).u16(75);
    std::vector<uint8_t> previous;
    for (uint16_t y = 0; y < kH; ++y) {
        std::vector<uint8_t> row(kW);
        // Bands of rows repeat: the repeat opcode stores them without data.
        const int band = y / 6;
        for (uint16_t x = 0; x < kW; ++x) {
            const bool stripe = (band % 4 == 0) && ((x / 8) % 2 == 0);
            row[x] = stripe ? 255 : static_cast<uint8_t>(std::min(254, x * 2 + band * 8));
        }
        if (row == previous && y % 6 == 1) {
            // Rows y .. y+4 equal the one before: the repeat opcode.
            w.u8(0x00).u8(4);
            y = static_cast<uint16_t>(y + 4);
            continue;
        }
        encodeRow(w, row);
        previous = row;
    }
    b.record(kBitmap2, w.bytes);
    // A frame around it, drawn after the colour map: index 0 is deep blue.
    lineStyle(b, 1, 0, 60);
    fill(b, 0, 0);
    b.record(kWpg1Rectangle, u16s({500, 200, 3800, 2900}));
    b.end();
    return b.finish();
}

} // namespace

// ---- wordperfect.wpg: the records WordPerfect's own pictures use ----------

namespace real {

// Record types and object flags.
constexpr uint8_t kStartWpg = 0x01;
constexpr uint8_t kColorPalette = 0x0C;
constexpr uint8_t kBitmapData = 0x0E;
constexpr uint8_t kTextData = 0x0F;
constexpr uint8_t kPolycurve = 0x17;
constexpr uint8_t kCompound = 0x1A;
constexpr uint8_t kBitmap = 0x1B;
constexpr uint8_t kTextLine = 0x1C;
constexpr uint8_t kPenStyle = 0x29;
constexpr uint8_t kLineCap = 0x2D;
constexpr uint8_t kLineJoin = 0x2E;
constexpr uint8_t kBrushGradient = 0x2F;
constexpr uint8_t kBrushForeColor = 0x31;
constexpr uint8_t kBrushPattern = 0x35;
constexpr uint16_t kClosed = 0x4000;
constexpr uint16_t kRotate = 0x0010;
constexpr uint16_t kScale = 0x0008;
constexpr uint16_t kTranslate = 0x0002;

uint32_t fixed32(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

// The rotation block (angle, then the whole matrix) and a translation.
Bytes rotation(double degrees) {
    const double r = degrees * kPi / 180.0;
    ByteWriter w;
    w.u32(fixed32(degrees)).u32(fixed32(std::cos(r))).u32(fixed32(std::cos(r)));
    w.u32(fixed32(-std::sin(r))).u32(fixed32(std::sin(r)));
    return w.bytes;
}
Bytes scale(double m11, double m22) {
    ByteWriter w;
    w.u32(fixed32(m11)).u32(fixed32(m22));
    return w.bytes;
}
Bytes translation(int32_t x, int32_t y) {
    ByteWriter w;
    w.u16(0).i32(x).u16(0).i32(y);
    return w.bytes;
}

Bytes values(uint16_t flags, const Bytes& blocks, std::initializer_list<int32_t> list) {
    ByteWriter w;
    w.u16(flags).raw(blocks);
    for (int32_t v : list) w.i16(static_cast<int16_t>(v));
    return w.bytes;
}

Bytes solid(uint8_t r, uint8_t g, uint8_t b) { return {0, r, g, b, 0}; }
// Brush Fore Color in its gradient form: the kind and two colours
// (0x00BBGGRR), stored red, green, blue, alpha.
Bytes gradientColors(uint8_t kind, uint32_t first, uint32_t second) {
    ByteWriter w;
    w.u8(kind).u16(2);
    for (uint32_t c : {first, second})
        w.u8(static_cast<uint8_t>(c)).u8(static_cast<uint8_t>(c >> 8)).u8(static_cast<uint8_t>(c >> 16)).u8(0);
    w.u16(1);
    return w.bytes;
}
// Brush Gradient: angle, centre (65500 = 1.0), the byte 0x40.
Bytes gradientGeometry(double angle, double cx, double cy) {
    ByteWriter w;
    w.u32(fixed32(angle)).u16(static_cast<uint16_t>(cx * 65500)).u16(static_cast<uint16_t>(cy * 65500)).u8(0x40);
    return w.bytes;
}

void gradient(Wpg2Builder& b, uint8_t kind, double angle, double cx, double cy, uint32_t first, uint32_t second) {
    b.record(kBrushGradient, gradientGeometry(angle, cx, cy), 0x03);
    b.record(kBrushForeColor, gradientColors(kind, first, second), 0x03);
}

// A rounded Rectangle: corners, then the radii along x and y.
void roundedRectangle(Wpg2Builder& b, uint16_t flags, const Bytes& blocks, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, int32_t rx, int32_t ry) {
    b.record(kRectangle, values(flags, blocks, {x1, y1, x2, y2, rx, ry}));
}

struct Node {
    int32_t inX, inY, x, y, outX, outY;
};
Node corner(int32_t x, int32_t y) { return {x, y, x, y, x, y}; }
// A round node whose controls lie `dx`, `dy` either side of the anchor.
Node round(int32_t x, int32_t y, int32_t dx, int32_t dy) { return {x - dx, y - dy, x, y, x + dx, y + dy}; }

Bytes polycurve(uint16_t flags, const Bytes& blocks, const std::vector<Node>& nodes) {
    ByteWriter w;
    w.u16(flags).raw(blocks).i16(static_cast<int16_t>(nodes.size()));
    for (const Node& n : nodes)
        for (int32_t v : {n.inX, n.inY, n.x, n.y, n.outX, n.outY}) w.i16(static_cast<int16_t>(v));
    return w.bytes;
}

// A circle of four round nodes, counter-clockwise from its right.
std::vector<Node> circle(int32_t cx, int32_t cy, int32_t r) {
    const int32_t k = static_cast<int32_t>(std::lround(0.5523 * r));
    return {round(cx + r, cy, 0, k), round(cx, cy + r, -k, 0), round(cx - r, cy, 0, -k), round(cx, cy - r, k, 0)};
}

void penStyle(Wpg2Builder& b, uint16_t style) {
    ByteWriter w;
    w.u16(style);
    b.record(kPenStyle, w.bytes, 0x03);
}

// A WordPerfect 6 variable-length function: group, subfunction, size,
// flags, the fixed part's size, the fixed part, the rest, size and group.
Bytes wp6Function(uint8_t group, uint8_t subfunction, const Bytes& fixed, const Bytes& rest) {
    const uint16_t size = static_cast<uint16_t>(5 + 2 + fixed.size() + rest.size() + 3);
    ByteWriter w;
    w.u8(group).u8(subfunction).u16(size).u8(0).u16(static_cast<uint16_t>(fixed.size())).raw(fixed).raw(rest);
    w.u16(size).u8(group);
    return w.bytes;
}

// A text stream: a font change (face, size in 3600ths of an inch), then the
// text with bold switched on.
Bytes wp6Text(const std::string& face, uint16_t size, const std::string& text) {
    ByteWriter fixed;
    fixed.u16(size).u16(0).u16(0).u16(size);
    ByteWriter rest;
    rest.u16(static_cast<uint16_t>(2 * face.size()));
    for (char c : face) rest.u16(static_cast<uint8_t>(c));
    ByteWriter w;
    w.raw(wp6Function(0xD4, 0x1A, fixed.bytes, rest.bytes));
    w.raw({0xF2, 12, 0xF2});
    for (char c : text) w.u8(static_cast<uint8_t>(c));
    w.raw({0xF3, 12, 0xF3});
    return w.bytes;
}

} // namespace real

// 4800 x 3600 units at 1200 per inch.
Bytes wordPerfectPicture() {
    using namespace real;
    Wpg2Builder b;
    // Start WPG and its settings: a sky gradient as the page colour over
    // the viewport (first colour at the top, second along the bottom).
    ByteWriter start;
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(4800).i16(3600).i16(0).i16(0).i16(4800).i16(3600).u16(0);
    b.record(kStartWpg, start.bytes, 0x03, 3);
    b.record(kBrushGradient, gradientGeometry(0, 0, 0), 0x03);
    b.record(kBrushForeColor, gradientColors(1, rgb(40, 110, 190), rgb(235, 244, 250)), 0x03);
    b.brushBackColor(235, 244, 250);
    b.formSettings();

    // A rounded card lit by a radial gradient, highlight upper left.
    b.penForeColor(30, 50, 90).penSize(30, 30);
    b.record(kLineJoin, {3}, 0x03);
    gradient(b, 4, 0, 0.3, 0.3, rgb(255, 255, 255), rgb(70, 130, 180));
    roundedRectangle(b, kOutlined | kFilled | kClosed, {}, 200, 2000, 1600, 3400, 220, 220);
    // A linear gradient mirrored about its centre line, on a turned
    // rounded rectangle: the gradient turns with it.
    gradient(b, 1, 90, 0.5, 0.5, rgb(255, 240, 120), rgb(200, 80, 20));
    roundedRectangle(b, kOutlined | kFilled | kClosed | kRotate | kTranslate, rotation(-15) + translation(2000, 2500),
                     0, 0, 1100, 700, 120, 260);
    // Concentric rectangles, mirrored in x.
    gradient(b, 3, 0, 0.5, 0.5, rgb(120, 200, 120), rgb(20, 80, 40));
    roundedRectangle(b, kOutlined | kFilled | kClosed | kScale | kTranslate, scale(-1, 1) + translation(4600, 0), 0,
                     2000, 1200, 3400, 60, 60);
    // A Brush Pattern (drawn in the mean of its two colours).
    b.brushForeColor(200, 30, 30).brushBackColor(255, 220, 0);
    b.record(kBrushPattern, {2, 0}, 0x03);
    b.record(kRectangle, values(kOutlined | kFilled | kClosed, {}, {200, 500, 1800, 1000}));
    b.record(kBrushPattern, {0, 0}, 0x03);

    // Dash styles and joins on thick zigzags; the last with round caps.
    const struct {
        uint16_t style;
        uint8_t join;
        int32_t y;
    } lines[] = {{1, 2, 1750}, {3, 1, 1550}, {8, 3, 1350}, {11, 2, 1150}};
    b.penForeColor(20, 20, 40);
    for (const auto& l : lines) {
        b.penSize(l.style == 3 ? 40 : 24, 24);
        penStyle(b, l.style);
        b.record(kLineJoin, {l.join}, 0x03);
        b.record(kPolyline,
                 values(kOutlined, {}, {5, 200, l.y, 600, l.y + 150, 1000, l.y, 1400, l.y + 150, 1800, l.y}));
    }
    penStyle(b, 0);
    b.record(kLineCap, {1}, 0x03);
    b.record(kLineJoin, {3}, 0x03);

    // Polycurve lettering: a D of corner and round nodes, an O as a
    // compound of two circles (its hole stays open), and a stroked S.
    b.brushForeColor(140, 20, 60).penSize(0, 0).penForeColor(60, 0, 20); // a hairline outline
    b.record(kPolycurve,
             polycurve(kOutlined | kFilled | kClosed, {},
                       {{2280, 550, 2000, 550, 2000, 550},
                        {2000, 1350, 2000, 1350, 2280, 1350},
                        {2600, 1350, 2600, 950, 2600, 550}}));
    b.record(kCompound, values(kOutlined | kFilled | kClosed, {}, {}), 0x04, 2);
    b.record(kPolycurve, polycurve(kClosed, {}, circle(3030, 950, 400)));
    b.record(kPolycurve, polycurve(kClosed, {}, circle(3030, 950, 220)));
    b.penSize(70, 70).penForeColor(40, 40, 120);
    b.record(kPolycurve,
             polycurve(kOutlined, {},
                       {round(3740, 1270, -30, 50), round(3600, 1350, -90, 0), round(3480, 1160, 0, -90),
                        round(3610, 960, 90, -30), round(3740, 760, 0, -100), round(3600, 560, -90, 0),
                        round(3470, 630, -30, 40)}));

    // A hairline grid at the right.
    b.penForeColor(90, 90, 110).penSize(0, 0);
    for (int32_t x = 3900; x <= 4700; x += 200) b.record(kPolyline, values(kOutlined, {}, {2, x, 650, x, 1850}));
    for (int32_t y = 650; y <= 1850; y += 200) b.record(kPolyline, values(kOutlined, {}, {2, 3900, y, 4700, y}));

    // A palette bitmap of 16 x 12 pixels, turned by 20 degrees.
    b.record(kBitmap, values(kRotate | kTranslate, rotation(20) + translation(4050, 900), {0, 0, 640, 480, 72, 72}),
             0x04, 2);
    ByteWriter palette;
    palette.u16(0).u16(4);
    for (uint32_t c : {0xFFFFFFu, 0x2060C0u, 0xE05030u, 0x30A050u})
        palette.u8(static_cast<uint8_t>(c >> 16)).u8(static_cast<uint8_t>(c >> 8)).u8(static_cast<uint8_t>(c)).u8(0);
    b.record(kColorPalette, palette.bytes, 0x03);
    ByteWriter pixels;
    pixels.i16(16).i16(12).u8(4).u8(0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) pixels.u8(static_cast<uint8_t>(y < 3 ? 2 : ((x / 4 + y / 3) % 2 ? 1 : 3)));
    b.record(kBitmapData, pixels.bytes, 0x03);

    // A line of text as WordPerfect stores it: a WordPerfect 6 stream.
    b.penForeColor(20, 30, 70).brushForeColor(20, 30, 70);
    ByteWriter line;
    line.u16(0).u16(0).i16(200).i16(220).u8(0).u8(0x08).fill(4); // on its baseline
    b.record(kTextLine, line.bytes, 0x04, 1);
    b.record(kTextData, wp6Text("DejaVu Sans", 720, "Read as WordPerfect draws it"), 0x04);
    b.endWpg();
    return b.finish();
}

// ---- slide_background.wpg: a slide cut at its viewport ------------------------

// A 10 x 7.5 inch slide background: a page colour over the viewport, and
// waves whose thick outlines run past the slide's edges, cut off there.
Bytes slideBackground() {
    Wpg2Builder b;
    ByteWriter start;
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(12000).i16(9000).i16(0).i16(0).i16(12000).i16(9000).u16(0);
    b.record(real::kStartWpg, start.bytes, 0x03, 1);
    b.record(real::kBrushForeColor, real::solid(20, 50, 110));
    b.formSettings();
    b.penForeColor(250, 200, 60).penSize(300, 300);
    b.brushForeColor(40, 90, 170);
    b.record(kPolyline,
             polylineData(kOutlined | kFilled | 0x4000,
                          {{-400, -400},
                           {-400, 2600},
                           {3000, 3400},
                           {6500, 2200},
                           {9500, 3000},
                           {12500, 2400},
                           {12500, -400},
                           {-400, -400}}));
    b.penForeColor(255, 255, 255).penSize(0, 0);
    for (int16_t x = 1000; x < 12000; x += 1000) b.record(kPolyline, polylineData(kOutlined, {{x, 4200}, {x, 9000}}));
    b.endWpg();
    return b.finish();
}

// ---- Pictures inside a document and a slide show ------------------------------

// A Start WPG at 1200 units to the inch whose viewport is the frame, Form
// Settings, then the body's records and End WPG.
template <typename Body>
Bytes framedPicture(int16_t width, int16_t height, Body body) {
    Wpg2Builder b;
    ByteWriter start;
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(width).i16(height).fill(8).u16(0);
    b.record(0x01, start.bytes, 0x03);
    b.formSettings();
    body(b);
    b.endWpg();
    return b.finish();
}

// A closed, filled Polyline with an object id of two words, as
// Presentations numbers its objects.
Bytes longIdPolygon(uint32_t id, std::initializer_list<std::pair<int16_t, int16_t>> points) {
    ByteWriter w;
    w.u16(kFilled | 0x4000 | 0x0020).u16(static_cast<uint16_t>(0x8000 | (id >> 16))).u16(static_cast<uint16_t>(id));
    w.i16(static_cast<int16_t>(points.size()));
    for (const auto& [x, y] : points) w.i16(x).i16(y);
    return w.bytes;
}

Bytes landscape() {
    return framedPicture(2400, 1600, [](Wpg2Builder& b) {
        b.brushForeColor(150, 200, 240).record(kRectangle, rectangleData(kFilled, 0, 0, 2400, 1600));
        b.brushForeColor(70, 150, 60)
            .record(
                kPolyline,
                polylineData(kFilled | 0x4000, {{0, 0}, {0, 700}, {600, 900}, {1300, 650}, {2400, 850}, {2400, 0}}));
        b.brushForeColor(250, 210, 60).record(kRectangle, rectangleData(kFilled, 1800, 1150, 2100, 1450));
    });
}

Bytes document() {
    wpgtest::Wp6DocumentBuilder doc;
    const uint16_t first = doc.picture(firstPicture());
    const uint16_t firstBox = doc.boxContent({first}, "FIRST.WPG");
    Bytes scene = landscape();
    for (int i = 0; i < 4; ++i) scene[20 + i] = 0; // "to the end of the data", as in documents
    const uint16_t sceneId = doc.picture(scene);
    const uint16_t sceneBox = doc.boxContent({sceneId}, "C:\\WPWIN\\GRAPHICS\\LANDSCAP.WPG");
    ByteWriter caption;
    for (char c : std::string("Figure 1 A red rectangle and a blue zigzag")) caption.u8(static_cast<uint8_t>(c));
    const uint16_t captionId = doc.textPacket(caption.bytes);
    doc.text(Bytes{'S', 'e', 'e', ' ', 'F', 'i', 'g', 'u', 'r', 'e', ' ', '1', '.', 0xCC});
    doc.box({firstBox, captionId});
    doc.box({sceneBox});
    return doc.finish();
}

Bytes slideShow() {
    wpgtest::PresentationsStream show;
    show.layoutNames = {"Background", "Title"};
    uint32_t id = 0x10000;
    show.backgroundAndLayouts.push_back(framedPicture(12000, 9000, [&](Wpg2Builder& b) {
        for (int16_t band = 0; band < 9; ++band) {
            const uint8_t level = static_cast<uint8_t>(band % 2 ? 90 : 60);
            b.brushForeColor(20, 40, level + 100);
            const int16_t y0 = static_cast<int16_t>(band * 1000), y1 = static_cast<int16_t>(y0 + 1000);
            b.record(kPolyline, longIdPolygon(id++, {{0, y0}, {12000, y0}, {12000, y1}, {0, y1}, {0, y0}}));
        }
    }));
    show.backgroundAndLayouts.push_back(framedPicture(12000, 9000, [&](Wpg2Builder& b) {
        b.brushForeColor(250, 250, 250);
        b.record(kPolyline,
                 longIdPolygon(id++, {{1000, 6500}, {11000, 6500}, {11000, 8000}, {1000, 8000}, {1000, 6500}}));
    }));
    show.slides.push_back(framedPicture(12000, 9000, [&](Wpg2Builder& b) {
        b.brushForeColor(240, 180, 40);
        b.record(kPolyline, longIdPolygon(id++, {{2000, 1000}, {6000, 5500}, {10000, 1000}, {2000, 1000}}));
    }));
    return wpgtest::presentationsFile(show);
}

// Writes `records` at `path`, reads them with fltLoad into a drawing and
// writes that drawing over them with fltSave.
void resave(const Bytes& records, const std::string& path) {
    wpgtest::writeFileBytes(path, records);
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    check(vecInitDrawing(&drawing), "vecInitDrawing");
    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_DRAWING;
    load.drawing = &drawing;
    int32_t result = fltLoad(&load);
    if (result == FLT_SUCCESS) {
        FilterSaveData save;
        std::memset(&save, 0, sizeof save);
        save.fileName = path.c_str();
        save.format = FLT_SAVE_FORMAT_WPG2;
        save.drawing = &drawing;
        result = fltSave(&save);
    }
    vecFreeDrawing(&drawing);
    check(result, ("fltLoad and fltSave of " + path).c_str());
}

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : WPG_EXAMPLES_DIR;
    try {
        auto written = [&](const std::string& name) {
            const std::string path = dir + "/" + name;
            std::printf("%s\n", path.c_str());
            return path;
        };
        wpgtest::writeFileBytes(written("first.wpg"), firstPicture());
        shapes(written("shapes.wpg"));
        curves(written("curves.wpg"));
        text(written("text.wpg"));
        raster(written("raster.wpg"));
        wpgtest::writeFileBytes(written("wpg1_shapes.wpg"), wpg1Shapes());
        wpgtest::writeFileBytes(written("wpg1_text.wpg"), wpg1Text());
        wpgtest::writeFileBytes(written("wpg1_bitmap.wpg"), wpg1Bitmap());
        wpgtest::writeFileBytes(written("wpg1_border.wpg"), wpg1Border());
        wpgtest::writeFileBytes(written("slide_background.wpg"), slideBackground());
        resave(wordPerfectPicture(), written("wordperfect.wpg"));
        wpgtest::writeFileBytes(written("document.wpd"), document());
        wpgtest::writeFileBytes(written("slideshow.shw"), slideShow());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
