// The drawings the save tests save, in one table: each test builds its
// drawings from here by name, and the second-conversion test converts
// every one of them twice.
#ifndef WPG_TESTS_SAVE_SAVE_FIXTURES_H
#define WPG_TESTS_SAVE_SAVE_FIXTURES_H

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "save/save_support.h"
#include "wpg/style.h"

namespace savetest {

// Fills `d` with every kind the readers create.
inline void everyKind(Drawing& d, const ImgBitmap& bitmap) {
    d.rectangle(pt(0, 0), pt(400, 300), solidPen(0x0000FF, 2), solidBrush(0x00FF00)); // coloured first object
    d.polyline({pt(10.7, 20.2), pt(200, 40), pt(390, 290)}, solidPen(0xFF0000, 3));
    d.polygon({pt(50, 50), pt(150, 60), pt(100, 150)}, solidPen(0x000000, 1), solidBrush(0x00FFFF));
    d.polygon({pt(250, 50), pt(350, 60), pt(300, 150)}, solidPen(0x112233, 1), hollowBrush());
    d.line(pt(0, 300), pt(400, 0), solidPen(0xFFFFFF, 1));
    d.ellipse(pt(300, 220), 60, 40, solidPen(0x000000, 1), solidBrush(0xFF00FF));
    d.polyBezier({pt(20, 250), pt(60, 290), pt(100, 210), pt(140, 250)}, solidPen(0x00FFFF, 2));
    d.path({pt(180, 180), pt(230, 180), pt(230, 230), pt(180, 230)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 1), solidBrush(0x808080));
    d.raster(pt(20, 20), pt(40, 36), bitmap);
    d.text(pt(150, 260), u"Wpg", 30.0, solidPen(0x0000FF, 1));
}

// The 4 x 2 raster of the every-kind picture.
inline void everyKindPixels(Bitmap& bitmap) {
    bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    bitmap.putRow(1, {200, 100, 50, 0, 0, 255, 255, 0, 0, 9, 9, 9});
}

struct EveryKind {
    Bitmap bitmap{4, 2};
    Drawing d;
    EveryKind() {
        everyKindPixels(bitmap);
        everyKind(d, bitmap.get());
    }
};

// A square ring as one filled path: outer and inner figure. The kernel
// fills a path even-odd, so the inner square is a hole.
inline void ring(Drawing& d, double x, double y, VecPen p, int figures = 2, VecBrush b = solidBrush(0x0000FF)) {
    std::vector<VecPoint> points;
    std::vector<uint8_t> kinds;
    for (int f = 0; f < figures; ++f) {
        const double inset = f * 10.0;
        const double l = x + inset, t = y + inset, r = x + 100 - inset, b = y + 100 - inset;
        points.insert(points.end(), {pt(l, t), pt(r, t), pt(r, b), pt(l, b)});
        kinds.insert(kinds.end(), {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE});
    }
    d.path(points, kinds, p, b);
}

// A star of `points` points around (cx, cy): one filled figure.
inline std::vector<VecPoint> star(int points, double cx, double cy, double r) {
    std::vector<VecPoint> out;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double radius = (i % 2) ? r * 0.8 : r;
        out.push_back(pt(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    return out;
}

// Brushes and pens of the features the writer keeps.
inline VecBrush gradientBrush(uint32_t first, uint32_t second, uint8_t kind, float angle, double x0, double y0,
                              double x1, double y1) {
    VecBrush b = solidBrush(first);
    b.gradientKind = kind;
    b.gradientColor = second;
    b.gradientAngle = angle;
    b.gradientCentreX = 32750;
    b.gradientCentreY = 32750;
    b.gradientBox[0] = x0;
    b.gradientBox[1] = y0;
    b.gradientBox[2] = x1;
    b.gradientBox[3] = y1;
    return b;
}

inline VecBrush hatchBrush(uint32_t color, double spacing, double angle, bool crossed) {
    VecBrush b = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0xFFFFFF);
    b.brushType = VEC_BRUSH_TYPE_HATCHED;
    b.lineColor = color;
    b.lineSpacing = static_cast<int32_t>(spacing);
    b.lineAngle = angle;
    b.hatch = crossed ? VEC_HATCH_CROSSED : 0;
    return b;
}

inline VecPen dashedPen(uint32_t color, int32_t width, std::initializer_list<float> dashes) {
    VecPen p = solidPen(color, width);
    for (float d : dashes) p.dash[p.dashCount++] = d;
    return p;
}

// A picture with every kind and every feature the writer keeps, in
// coordinates beyond 16 bits: page colour, gradients (one turned with its
// object), a pattern, hatches, dashes, joins, caps, a hairline, curves,
// text, a turned raster and a 7,000-point filled figure.
inline void everyFeature(Drawing& d) {
    Bitmap bitmap(8, 6);
    for (int y = 0; y < 6; ++y) {
        Bytes row;
        for (int x = 0; x < 8; ++x) row.insert(row.end(), {uint8_t(30 * x), uint8_t(40 * y), uint8_t(200)});
        bitmap.putRow(y, row);
    }
    VecBrush page = solidBrush(0xC0F0FF);
    const VecPoint pageA = pt(0, 0), pageB = pt(40000, 30000);
    EXPECT_EQ(vecSetPageBrush(d.get(), &page, &pageA, &pageB), FLT_SUCCESS);

    d.rectangle(pt(1000, 1000), pt(9000, 7000), solidPen(0x202020, 100),
                gradientBrush(0x0000FF, 0xFFFF00, VEC_GRADIENT_LINEAR, 90, 1000, 1000, 9000, 7000));
    // A square turned by 30 degrees about (15000, 4000), its gradient
    // laid over its own box and turned with it.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    VecBrush turned = gradientBrush(0x00A000, 0xFFFFFF, VEC_GRADIENT_RADIAL, 0, 0, 0, 4000, 4000);
    const double m[6] = {c, s, -s, c, 15000, 2000};
    for (int i = 0; i < 6; ++i) turned.gradientMatrix[i] = m[i];
    std::vector<VecPoint> square;
    for (const auto& q : {std::pair{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}})
        square.push_back(pt(m[0] * q.first + m[2] * q.second + m[4], m[1] * q.first + m[3] * q.second + m[5]));
    d.polygon(square, noPen(), turned);

    VecBrush pattern = solidBrush(0x2040FF);
    pattern.patternNumber = 2;
    pattern.patternBackColor = 0xFFFFFF;
    d.rectangle(pt(22000, 1000), pt(28000, 6000), solidPen(0, 50), pattern);
    d.polygon({pt(30000, 1000), pt(39000, 1500), pt(36000, 7000)}, solidPen(0x000080, 60),
              hatchBrush(0x000080, 400, 45, true));
    d.ellipse(pt(5000, 12000), 3500, 2500, solidPen(0x800000, 80), hatchBrush(0x800000, 300, 0, false));

    d.polyline({pt(1000, 17000), pt(9000, 17000), pt(9000, 20000)}, dashedPen(0x000000, 120, {164, 55, 18, 55}));
    VecPen mitred = solidPen(0x006060, 600);
    mitred.join = VEC_JOIN_MITER;
    mitred.cap = VEC_CAP_SQUARE;
    d.polyline({pt(11000, 16000), pt(15000, 20000), pt(19000, 16000)}, mitred);
    VecPen hairline = solidPen(0x000000, 0);
    hairline.penFlags = VEC_PEN_FLAG_HAIRLINE;
    d.rectangle(pt(21000, 15000), pt(29000, 21000), hairline, hollowBrush());

    d.polyBezier({pt(30000, 16000), pt(32000, 22000), pt(36000, 10000), pt(39000, 18000)}, solidPen(0xA000A0, 150));
    // A rounded rectangle, as the readers give it: quarter-ellipse cubics.
    const double k = 0.5523 * 1000;
    d.path({pt(12000, 9000), pt(19000, 9000), pt(19000 + k, 9000), pt(20000, 10000 - k), pt(20000, 10000),
            pt(20000, 13000), pt(20000, 13000 + k), pt(19000 + k, 14000), pt(19000, 14000), pt(12000, 14000),
            pt(12000 - k, 14000), pt(11000, 13000 + k), pt(11000, 13000), pt(11000, 10000), pt(11000, 10000 - k),
            pt(12000 - k, 9000), pt(12000, 9000)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_LINE, VEC_PT_BEZIER,
            VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_LINE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_LINE,
            VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
           solidPen(0x404040, 100), solidBrush(0x80FF80));

    d.text(pt(1000, 24000), u"Round trip", 3000.0, solidPen(0x300060, 1));

    ImgBitmap placed = bitmap.get();
    placed.placed = 1;
    const double w = 6000, h = 4500;
    const double p[6] = {w * c, w * s, h * s, -h * c, 24000, 28000};
    for (int i = 0; i < 6; ++i) placed.placement[i] = p[i];
    d.raster(pt(24000, 28000 - h * c), pt(24000 + w * c + h * s, 28000 + w * s), placed);

    d.polygon(star(7000, 34000, 25000, 4000), solidPen(0x000000, 40), solidBrush(0x2080FF));
}

// Outlines of each Windows dash style, whose dashes the painter lays in
// units of the device width: they read back with their dashes where the
// painter drew them, at the reference size of 1024 pixels.
inline void dashedShapes(Drawing& d, int32_t style, int32_t width) {
    VecPen pen = solidPen(0x800000, width);
    pen.style = style;
    d.rectangle(pt(10, 10), pt(170, 120), pen, solidBrush(0x00FFFF));
    d.polyline({pt(200, 20), pt(380, 60), pt(220, 140), pt(390, 180)}, pen);
    d.ellipse(pt(110, 220), 90, 60, pen, hollowBrush());
    d.ellipse(pt(300, 240), 70, 40, pen, solidBrush(0xFF00FF));
}

// What goes wrong when fine lines are written badly: a hatch lost (the
// shape comes back hollow) or a dashed outline drawn solid.
enum class Fault { None, HatchDropped, DashSolid };

inline VecBrush hatchOr(Fault fault, uint32_t color, double spacing, double angle, bool crossed) {
    return fault == Fault::HatchDropped ? hollowBrush(0xFFFFFF) : hatchBrush(color, spacing, angle, crossed);
}

inline VecPen dashOr(Fault fault, int32_t style, int32_t width, uint32_t color, bool hairline = false) {
    VecPen p = solidPen(color, width);
    p.style = fault == Fault::DashSolid ? VEC_PEN_SOLID : style;
    if (hairline) p.penFlags = VEC_PEN_FLAG_HAIRLINE;
    return p;
}

// Points of the fine-line fixtures: ten units to each of their steps, so
// that a whole-unit hatch spacing can be finer than the layout keeps.
inline VecPoint at10(double x, double y) { return pt(10 * x, 10 * y); }

// Hatches coarser and finer than the drawing's layout keeps (1/512 of its
// longer side, 7.8 units here), at several angles, crossed and not, over
// straight and curved shapes and a ring.
inline void hatchedShapes(Drawing& d, Fault fault) {
    d.rectangle(at10(10, 10), at10(190, 140), solidPen(0x000000, 10), hatchOr(fault, 0x0000FF, 30, 0, false));
    d.polygon({at10(210, 10), at10(390, 30), at10(300, 150)}, solidPen(0x000000, 10),
              hatchOr(fault, 0x008000, 5, 45, true));
    d.ellipse(at10(100, 220), 900, 600, noPen(), hatchOr(fault, 0x800000, 60, 30, false));
    d.path({at10(220, 170), at10(390, 170), at10(390, 290), at10(220, 290), at10(260, 200), at10(350, 200),
            at10(350, 260), at10(260, 260)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE},
           solidPen(0x404040, 20), hatchOr(fault, 0x006060, 20, 120, true));
}

// Every Windows dash style at a hairline, a thin and a wide pen, along
// lines, a filled polygon, an ellipse and a curve.
inline void dashedStyles(Drawing& d, Fault fault) {
    const int32_t styles[] = {VEC_PEN_DASH, VEC_PEN_DOT, VEC_PEN_DASH_DOT, VEC_PEN_DASH_DOT_DOT};
    for (int i = 0; i < 4; ++i) {
        const double y = 280 - 22 * i;
        d.line(at10(10, y), at10(390, y), dashOr(fault, styles[i], 0, 0x000080, true));
        d.line(at10(10, y - 8), at10(390, y - 8), dashOr(fault, styles[i], 10, 0x800000));
        d.polyline({at10(10, y - 14), at10(200, y - 18), at10(390, y - 14)}, dashOr(fault, styles[i], 40, 0x006000));
    }
    d.polygon({at10(20, 20), at10(180, 30), at10(100, 150)}, dashOr(fault, VEC_PEN_DASH_DOT, 50, 0x600060),
              solidBrush(0xC0FFC0));
    d.ellipse(at10(290, 90), 900, 600, dashOr(fault, VEC_PEN_DASH, 30, 0x804000), hollowBrush());
    d.polyBezier({at10(200, 20), at10(260, 190), at10(330, -40), at10(390, 140)},
                 dashOr(fault, VEC_PEN_DOT, 60, 0x000000));
}

// Pens of the writers' tests.
inline VecPen withDashes(VecPen p, std::initializer_list<float> dashes) {
    for (float d : dashes) p.dash[p.dashCount++] = d;
    return p;
}
inline VecPen withJoinAndCap(VecPen p, uint8_t join, uint8_t cap) {
    p.join = join;
    p.cap = cap;
    return p;
}
inline VecPen hairlinePen() {
    VecPen p = solidPen(0, 25);
    p.penFlags = VEC_PEN_FLAG_HAIRLINE;
    return p;
}

// A zigzag of `count` points within 16 bits.
inline std::vector<VecPoint> zigzag(int count) {
    std::vector<VecPoint> points;
    for (int i = 0; i < count; ++i) points.push_back(pt(i % 30000, (i * 7) % 20000));
    return points;
}

// A drawing of the save tests: its name and how it is built.
struct SaveFixture {
    std::string name;
    std::function<void(Drawing&)> build;
};

// Every drawing the save tests save. Not among them: drawings the writer
// refuses (there is no first conversion to repeat) and the Start WPG tests
// that set the extent fields by hand (no object reads back to give that
// extent again).
const std::vector<SaveFixture>& saveFixtures();

// Builds the fixture of that name into `d`; a name the table does not hold
// fails the test.
void buildFixture(Drawing& d, const std::string& name);

} // namespace savetest

#endif
