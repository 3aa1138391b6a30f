// Drawings saved and loaded back: the same objects, colours and pixels, and
// the same picture when painted. Also the allocation-failure sweep of a
// save that meets every object kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "save/pinned_drawing.h"
#include "save/save_support.h"
#include "support/alloc_sweep.h"
#include "wpg/style.h"

using namespace savetest;
using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

struct Objects {
    std::vector<VecAnyObject> records;
};

int32_t collect(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    VecAnyObject r;
    std::memset(&r, 0, sizeof r);
    const int32_t got = vecGetObject(drawing, object, object->kind, &r);
    if (got != FLT_SUCCESS) return got;
    static_cast<Objects*>(user)->records.push_back(r);
    return FLT_SUCCESS;
}

std::vector<VecAnyObject> objectsOf(VectorHandle* drawing) {
    Objects o;
    EXPECT_EQ(vecEnumObjects(drawing, collect, &o, 0), FLT_SUCCESS);
    return o.records;
}

using Points = std::vector<std::pair<int, int>>;
Points truncated(const VecPoint* points, int32_t count) {
    Points out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(int(points[i].x), int(points[i].y));
    return out;
}

// Fills `d` with every kind the readers create.
void everyKind(Drawing& d, const ImgBitmap& bitmap) {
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

struct EveryKind {
    Bitmap bitmap{4, 2};
    Drawing d;
    EveryKind() {
        bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        bitmap.putRow(1, {200, 100, 50, 0, 0, 255, 255, 0, 0, 9, 9, 9});
        everyKind(d, bitmap.get());
    }
};

TEST(RoundTrip, ObjectsComeBackWithTheirPointsColoursAndPixels) {
    EveryKind original;
    TempDir dir;
    const std::string path = dir.file("every.wpg");
    ASSERT_EQ(save(original.d.get(), path), FLT_SUCCESS);
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const std::vector<VecAnyObject> objects = objectsOf(loaded.get());
    ASSERT_FALSE(objects.empty());

    // The first object keeps its pen and brush: the records before it are
    // its own, not Start WPG's settings.
    const VecAnyObject& first = objects[0];
    ASSERT_TRUE(first.header.kind == VEC_KIND_POLYGON || first.header.kind == VEC_KIND_PATH) << first.header.kind;
    const VecPen& firstPen = first.header.kind == VEC_KIND_POLYGON ? first.polygon.pen : first.path.pen;
    const VecBrush& firstBrush = first.header.kind == VEC_KIND_POLYGON ? first.polygon.brush : first.path.brush;
    EXPECT_EQ(firstPen.color, 0x0000FFu);
    EXPECT_NE(firstPen.style, VEC_PEN_NONE);
    EXPECT_EQ(firstPen.width, 2);
    EXPECT_EQ(firstBrush.color, 0x00FF00u);

    bool sawPolyline = false, sawFilledTriangle = false, sawHollowTriangle = false, sawRaster = false;
    for (const VecAnyObject& o : objects) {
        if (o.header.kind == VEC_KIND_POLYLINE &&
            truncated(o.polyline.points, o.polyline.pointCount) == Points{{10, 20}, {200, 40}, {390, 290}}) {
            sawPolyline = true;
            EXPECT_EQ(o.polyline.pen.color, 0xFF0000u);
            EXPECT_EQ(o.polyline.pen.width, 3);
        }
        if (o.header.kind == VEC_KIND_POLYGON) {
            const Points p = truncated(o.polygon.points, o.polygon.pointCount);
            if (p == Points{{50, 50}, {150, 60}, {100, 150}, {50, 50}}) {
                sawFilledTriangle = true;
                EXPECT_EQ(o.polygon.brush.color, 0x00FFFFu);
                EXPECT_NE(o.polygon.brush.style, VEC_BRUSH_HOLLOW);
            }
            if (p == Points{{250, 50}, {350, 60}, {300, 150}, {250, 50}}) {
                sawHollowTriangle = true;
                EXPECT_EQ(o.polygon.pen.color, 0x112233u);
                EXPECT_EQ(o.polygon.brush.style, VEC_BRUSH_HOLLOW) << "a hollow polygon stays unfilled";
            }
        }
        // A closed unfilled figure: a hollow polygon, or (for readers that
        // take the closed bit as drawing only) its outline; never a fill.
        if (o.header.kind == VEC_KIND_POLYLINE &&
            truncated(o.polyline.points, o.polyline.pointCount) ==
                Points{{250, 50}, {350, 60}, {300, 150}, {250, 50}}) {
            sawHollowTriangle = true;
            EXPECT_EQ(o.polyline.pen.color, 0x112233u);
        }
        if (o.header.kind == VEC_KIND_RASTER) {
            sawRaster = true;
            const ImgBitmap& b = o.raster.bitmap;
            EXPECT_EQ(truncated(&o.raster.cornerA, 1), (Points{{20, 20}}));
            EXPECT_EQ(truncated(&o.raster.cornerB, 1), (Points{{40, 36}}));
            ASSERT_EQ(b.width, 4);
            ASSERT_EQ(b.height, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(imgGetPixel(&b, x, y), imgGetPixel(&original.bitmap.get(), x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(sawPolyline);
    EXPECT_TRUE(sawFilledTriangle) << "a polygon gains its closing point and keeps its brush";
    EXPECT_TRUE(sawHollowTriangle);
    EXPECT_TRUE(sawRaster);
}

TEST(RoundTrip, SavedPicturePaintsLikeTheOriginal) {
    // Shapes whose outlines the format keeps exactly (integer coordinates,
    // straight segments) and a raster; curves and text are compared by
    // their objects above, since flattening moves their edges by design.
    Bitmap bitmap(4, 2);
    bitmap.putRow(0, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
    bitmap.putRow(1, {255, 255, 0, 0, 0, 0, 128, 128, 128, 10, 200, 30});
    Drawing original;
    original.rectangle(pt(0, 0), pt(400, 300), solidPen(0x0000FF, 2), solidBrush(0x00FF00));
    original.polygon({pt(50, 50), pt(150, 60), pt(100, 150)}, solidPen(0, 1), solidBrush(0x00FFFF));
    original.polygon({pt(250, 50), pt(350, 60), pt(300, 150)}, solidPen(0x112233, 3), hollowBrush());
    original.polyline({pt(10, 20), pt(200, 40), pt(390, 290)}, solidPen(0xFF0000, 3));
    original.raster(pt(200, 180), pt(280, 220), bitmap.get());

    const int w = 400, h = 300;
    const int64_t differing = pixelsChangedBySaving(original, w, h);
    // Edges may fall on other pixels where the extent (and so the fit) or
    // a closing join differs; the picture itself must be the same.
    EXPECT_LT(differing, w * h / 500) << differing << " pixels differ";
}

TEST(RoundTrip, ObjectsWithoutAPenComeBackWithoutOutline) {
    Drawing original;
    original.rectangle(pt(0, 0), pt(100, 100), solidPen(0xFF0000, 5), solidBrush(0));
    original.rectangle(pt(20, 20), pt(80, 80), noPen(), solidBrush(0x804020));
    original.polygon({pt(10, 10), pt(90, 10), pt(50, 90)}, noPen(), solidBrush(0x00FF00));
    TempDir dir;
    const std::string path = dir.file("nopen.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const std::vector<VecAnyObject> objects = objectsOf(loaded.get());
    ASSERT_EQ(objects.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(objects[i].header.kind, VEC_KIND_POLYGON) << i;
        EXPECT_EQ(objects[i].polygon.pen.style, VEC_PEN_NONE) << "object " << i << " has no outline bit";
    }
}

TEST(RoundTrip, HatchedFillIsNotWrittenAsASolidFill) {
    // A WPG1 hatch paints its lines only; its fill colour (black here) must
    // not come back as a solid area.
    VecBrush hatch = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0x000000);
    hatch.brushType = VEC_BRUSH_TYPE_HATCHED;
    hatch.lineColor = 0x0000FF;
    hatch.lineSpacing = 4;
    Drawing original;
    original.rectangle(pt(0, 0), pt(100, 100), solidPen(0xFF0000, 1), hatch);
    original.polygon({pt(10, 10), pt(90, 10), pt(50, 90)}, solidPen(0xFF0000, 1), hatch);
    TempDir dir;
    const std::string path = dir.file("hatch.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    // Nor lost: its lines paint where the painter draws them.
    for (int size : kComparedSizes) {
        const FarPixels far = farPixels(original.get(), loaded.get(), size);
        EXPECT_LE(far.share(), 0.005) << size << " pixels: " << far;
    }
    const std::vector<VecAnyObject> objects = objectsOf(loaded.get());
    ASSERT_GE(objects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const VecAnyObject& o = objects[i];
        // An outline without a fill comes back as a polyline.
        if (o.header.kind == VEC_KIND_POLYLINE) continue;
        ASSERT_TRUE(o.header.kind == VEC_KIND_POLYGON || o.header.kind == VEC_KIND_PATH) << o.header.kind;
        const VecBrush& brush = o.header.kind == VEC_KIND_POLYGON ? o.polygon.brush : o.path.brush;
        VecResolvedBrush drawn;
        ASSERT_EQ(vecResolveBrush(&brush, &drawn), FLT_SUCCESS);
        EXPECT_FALSE(drawn.fill == VEC_FILL_SOLID && drawn.color == 0x000000) << "hatch came back solid black";
    }
}

// A square ring as one filled path: outer and inner figure. The kernel
// fills a path even-odd, so the inner square is a hole.
void ring(Drawing& d, double x, double y, VecPen p, int figures = 2, VecBrush b = solidBrush(0x0000FF)) {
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

TEST(RoundTrip, FilledPathWithSeveralFiguresKeepsItsHoles) {
    const struct {
        const char* name;
        int figures;
        VecPen pen;
    } cases[] = {
        {"ring with an outline", 2, solidPen(0x00FF00, 1)},
        {"ring without a pen", 2, noPen()},
        {"nested squares beyond a one-byte record count", 300, noPen()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original;
        original.rectangle(pt(0, 0), pt(400, 300), noPen(), solidBrush(0xFFFFFF));
        ring(original, 150, 100, c.pen, c.figures < 5 ? c.figures : 5);
        if (c.figures > 5) ring(original, 10, 10, c.pen, c.figures);
        TempDir dir;
        const std::string path = dir.file("ring.wpg");
        ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
        Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
        const int w = 400, h = 300;
        Rendering a(original.get(), w, h), b(loaded.get(), w, h);
        int64_t differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (imgGetPixel(&a.bitmap, x, y) != imgGetPixel(&b.bitmap, x, y)) ++differing;
        EXPECT_LT(differing, w * h / 500) << differing << " pixels differ";
        EXPECT_EQ(imgGetPixel(&b.bitmap, 200, 150), imgGetPixel(&a.bitmap, 200, 150)) << "the hole";
    }
}

// A star of `points` points around (cx, cy): one filled figure.
std::vector<VecPoint> star(int points, double cx, double cy, double r) {
    std::vector<VecPoint> out;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double radius = (i % 2) ? r * 0.8 : r;
        out.push_back(pt(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    return out;
}

TEST(RoundTrip, LargeCoordinatesAndLongFiguresPaintTheSame) {
    const struct {
        const char* name;
        double scale; // world units per picture unit
        int points;
    } cases[] = {
        {"7,000-point figure in 16 bits", 20.0, 7000},
        {"40,000-point figure: fill pieces and outline pieces", 20.0, 40000},
        {"coordinates beyond 16 bits", 2000.0, 400},
        {"7,000 points at 32 bits", 2000.0, 7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original;
        original.rectangle(pt(0, 0), pt(400 * c.scale, 300 * c.scale), noPen(), solidBrush(0xFFFFFF));
        original.polygon(star(c.points, 200 * c.scale, 150 * c.scale, 120 * c.scale),
                         solidPen(0x000000, static_cast<int32_t>(c.scale)), solidBrush(0x3060C0));
        original.line(pt(10 * c.scale, 10 * c.scale), pt(390 * c.scale, 20 * c.scale), solidPen(0xFF0000, 1));
        const int w = 800, h = 600;
        EXPECT_LT(pixelsChangedBySaving(original, w, h), w * h / 200);
    }
}

// Brushes and pens of the features the writer keeps.
VecBrush gradientBrush(uint32_t first, uint32_t second, uint8_t kind, float angle, double x0, double y0, double x1,
                       double y1) {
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

VecBrush hatchBrush(uint32_t color, double spacing, double angle, bool crossed) {
    VecBrush b = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0xFFFFFF);
    b.brushType = VEC_BRUSH_TYPE_HATCHED;
    b.lineColor = color;
    b.lineSpacing = static_cast<int32_t>(spacing);
    b.lineAngle = angle;
    b.hatch = crossed ? VEC_HATCH_CROSSED : 0;
    return b;
}

VecPen dashedPen(uint32_t color, int32_t width, std::initializer_list<float> dashes) {
    VecPen p = solidPen(color, width);
    for (float d : dashes) p.dash[p.dashCount++] = d;
    return p;
}

// A picture with every kind and every feature the writer keeps, in
// coordinates beyond 16 bits: page colour, gradients (one turned with its
// object), a pattern, hatches, dashes, joins, caps, a hairline, curves,
// text, a turned raster and a 7,000-point filled figure.
struct EveryFeature {
    Bitmap bitmap{8, 6};
    Drawing d;
    EveryFeature() {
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
};

TEST(RoundTrip, EveryFeatureReadsBackLookingTheSame) {
    EveryFeature original;
    TempDir dir;
    const std::string path = dir.file("every-feature.wpg");
    ASSERT_EQ(save(original.d.get(), path), FLT_SUCCESS);
    const std::vector<Record> records = parseRecords(wpgtest::readFileBytes(path));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].data[4], 1) << "coordinates beyond 16 bits: 32-bit precision";

    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const int w = 1024, h = 768;
    const int64_t differing = differingPixels(original.d.get(), loaded.get(), w, h);
    EXPECT_LE(differing, w * h / 200) << differing << " of " << w * h << " pixels differ";

    // What the pixels of a flat painter would not show: the gradients keep
    // their kinds, colours, boxes and matrices, the raster its placement.
    int gradients = 0, placedRasters = 0;
    for (const VecAnyObject& o : objectsOf(loaded.get())) {
        const VecBrush* b = o.header.kind == VEC_KIND_POLYGON ? &o.polygon.brush
            : o.header.kind == VEC_KIND_PATH                  ? &o.path.brush
                                                              : nullptr;
        if (b && b->gradientKind == VEC_GRADIENT_RADIAL) {
            ++gradients;
            EXPECT_EQ(b->color, 0x00A000u);
            EXPECT_EQ(b->gradientColor, 0xFFFFFFu);
            EXPECT_NEAR(b->gradientBox[2] - b->gradientBox[0], 4000, 1);
            EXPECT_NEAR(b->gradientMatrix[0], std::cos(M_PI / 6), 1e-4);
            EXPECT_NEAR(b->gradientMatrix[1], std::sin(M_PI / 6), 1e-4);
            EXPECT_NEAR(b->gradientMatrix[4], 15000, 1);
        }
        if (b && b->gradientKind == VEC_GRADIENT_LINEAR) {
            ++gradients;
            EXPECT_NEAR(b->gradientAngle, 90.0, 1e-3);
            EXPECT_EQ(b->gradientCentreX, 32750);
        }
        if (o.header.kind == VEC_KIND_RASTER && o.raster.bitmap.placed) {
            ++placedRasters;
            const double* m = o.raster.bitmap.placement;
            EXPECT_NEAR(m[0], 6000 * std::cos(M_PI / 6), 1);
            EXPECT_NEAR(m[3], -4500 * std::cos(M_PI / 6), 1);
            EXPECT_NEAR(m[4], 24000, 1);
            EXPECT_NEAR(m[5], 28000, 1);
        }
    }
    EXPECT_EQ(gradients, 2);
    EXPECT_EQ(placedRasters, 1);
}

TEST(RoundTrip, TallRastersGoOutInBandsThatMeet) {
    // 2000 x 3000 pixels is more than one Bitmap Data record holds
    // (5,592,403 pixels): two bands of rows, upright and turned.
    const int w = 2000, h = 3000;
    Bitmap bitmap(w, h);
    Bytes row(3 * w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool stripe = (x / 100 + y / 150) % 2 == 0;
            row[3 * x] = static_cast<uint8_t>(y * 255 / h);
            row[3 * x + 1] = stripe ? 200 : 40;
            row[3 * x + 2] = static_cast<uint8_t>(x * 255 / w);
        }
        bitmap.putRow(y, row);
    }
    const struct {
        const char* name;
        bool turned;
    } cases[] = {{"upright", false}, {"turned", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original;
        original.rectangle(pt(0, 0), pt(6000, 6000), noPen(), solidBrush(0xFFFFFF));
        ImgBitmap placed = bitmap.get();
        if (c.turned) {
            placed.placed = 1;
            const double a = M_PI / 7;
            const double m[6] = {
                2000 * std::cos(a), 2000 * std::sin(a), 3000 * std::sin(a), -3000 * std::cos(a), 1500, 4500};
            for (int i = 0; i < 6; ++i) placed.placement[i] = m[i];
        }
        original.raster(pt(1000, 1000), pt(3000, 4000), placed);
        TempDir dir;
        const std::string path = dir.file("tall.wpg");
        ASSERT_EQ(save(original.get(), path), FLT_SUCCESS) << fltLastSaveFailure();
        Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
        EXPECT_EQ(objectsOf(loaded.get()).size(), 3u) << "the frame and two bands";
        const int pw = 600, ph = 600;
        EXPECT_LT(differingPixels(original.get(), loaded.get(), pw, ph), pw * ph / 200);
    }
}

TEST(RoundTrip, WideRastersGoOutInColumnsThatMeet) {
    // Bitmap Data holds at most 32,767 pixels across: 40,000 go out as two
    // tiles side by side, together covering the raster's rectangle.
    Bitmap bitmap(40000, 2);
    Drawing original;
    original.raster(pt(0, 0), pt(4000, 20), bitmap.get());
    TempDir dir;
    const std::string path = dir.file("wide.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS) << fltLastSaveFailure();
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const std::vector<VecAnyObject> objects = objectsOf(loaded.get());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].raster.bitmap.width, 32767);
    EXPECT_EQ(objects[1].raster.bitmap.width, 40000 - 32767);
    EXPECT_NEAR(std::fmin(objects[0].raster.cornerA.x, objects[0].raster.cornerB.x), 0, 1e-3);
    EXPECT_NEAR(std::fmax(objects[0].raster.cornerA.x, objects[0].raster.cornerB.x), 3276.7, 0.01);
    EXPECT_NEAR(std::fmin(objects[1].raster.cornerA.x, objects[1].raster.cornerB.x), 3276.7, 0.01);
    EXPECT_NEAR(std::fmax(objects[1].raster.cornerA.x, objects[1].raster.cornerB.x), 4000, 0.01);
    EXPECT_NEAR(std::fmax(objects[1].raster.cornerA.y, objects[1].raster.cornerB.y), 20, 1e-3);
}

TEST(RoundTrip, HiddenLayersStayHidden) {
    Drawing original;
    const char* names[] = {"shown", "hidden"};
    for (int i = 0; i < 2; ++i) {
        VecLayerDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.size = sizeof desc;
        for (int k = 0; names[i][k]; ++k) desc.name[k] = static_cast<uint16_t>(names[i][k]);
        desc.visible = i == 0;
        VecLayerHandle handle;
        ASSERT_EQ(vecAddLayer(original.get(), &desc, &handle, 0), FLT_SUCCESS);
        ASSERT_EQ(vecSetActiveLayer(original.get(), &handle), FLT_SUCCESS);
        original.rectangle(pt(0, 0), pt(100 + 100 * i, 100), noPen(), solidBrush(0x0000FF << (8 * i)));
    }
    TempDir dir;
    const std::string path = dir.file("layers.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const auto objects = wpgtest::objectsOf(loaded.get());
    ASSERT_EQ(objects.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const int32_t layer = vecGetObjectLayer(loaded.get(), objects[i]);
        VecLayerDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.size = sizeof desc;
        ASSERT_EQ(vecGetLayerDesc(loaded.get(), layer, &desc), FLT_SUCCESS);
        EXPECT_EQ(desc.visible, i == 0 ? 1 : 0) << "object " << i;
    }
    EXPECT_EQ(differingPixels(original.get(), loaded.get(), 200, 100), 0);
}

// Outlines of each Windows dash style, whose dashes the painter lays in
// units of the device width: they read back with their dashes where the
// painter drew them, at the reference size of 1024 pixels.
void dashedShapes(Drawing& d, int32_t style, int32_t width) {
    VecPen pen = solidPen(0x800000, width);
    pen.style = style;
    d.rectangle(pt(10, 10), pt(170, 120), pen, solidBrush(0x00FFFF));
    d.polyline({pt(200, 20), pt(380, 60), pt(220, 140), pt(390, 180)}, pen);
    d.ellipse(pt(110, 220), 90, 60, pen, hollowBrush());
    d.ellipse(pt(300, 240), 70, 40, pen, solidBrush(0xFF00FF));
}

TEST(RoundTrip, WindowsDashStylesReadBackWhereThePainterDrawsThem) {
    const struct {
        int32_t style;
        int32_t width;
    } cases[] = {{VEC_PEN_DASH, 1},         {VEC_PEN_DOT, 1},          {VEC_PEN_DASH_DOT, 1},
                 {VEC_PEN_DASH_DOT_DOT, 1}, {VEC_PEN_DASH, 4},         {VEC_PEN_DOT, 3},
                 {VEC_PEN_DASH_DOT, 2},     {VEC_PEN_DASH_DOT_DOT, 5}, {VEC_PEN_DASH_DOT, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width);
        Drawing original;
        dashedShapes(original, c.style, c.width);
        const int w = 1024, h = 768;
        const int64_t differing = pixelsChangedBySaving(original, w, h);
        EXPECT_LE(differing, w * h / 200) << differing << " pixels differ";
    }
}

// What goes wrong when fine lines are written badly: a hatch lost (the
// shape comes back hollow) or a dashed outline drawn solid.
enum class Fault { None, HatchDropped, DashSolid };

VecBrush hatchOr(Fault fault, uint32_t color, double spacing, double angle, bool crossed) {
    return fault == Fault::HatchDropped ? hollowBrush(0xFFFFFF) : hatchBrush(color, spacing, angle, crossed);
}

VecPen dashOr(Fault fault, int32_t style, int32_t width, uint32_t color, bool hairline = false) {
    VecPen p = solidPen(color, width);
    p.style = fault == Fault::DashSolid ? VEC_PEN_SOLID : style;
    if (hairline) p.penFlags = VEC_PEN_FLAG_HAIRLINE;
    return p;
}

// Points of the fine-line fixtures: ten units to each of their steps, so
// that a whole-unit hatch spacing can be finer than the layout keeps.
VecPoint at10(double x, double y) { return pt(10 * x, 10 * y); }

// Hatches coarser and finer than the drawing's layout keeps (1/512 of its
// longer side, 7.8 units here), at several angles, crossed and not, over
// straight and curved shapes and a ring.
void hatchedShapes(Drawing& d, Fault fault) {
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
void dashedStyles(Drawing& d, Fault fault) {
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

// Converted hatches and Windows dashes paint like the original's at every
// size: the written lines are the ones the painter draws, because both lay
// them out in the drawing's own units. The same fixture with the hatch
// dropped or the dashes drawn solid is far outside the bound at every size,
// so the comparison sees such a fault.
TEST(RoundTrip, ConvertedHatchesAndDashesPaintLikeTheOriginalAtEverySize) {
    const struct {
        const char* name;
        void (*build)(Drawing&, Fault);
        Fault fault; // what the comparison must see
    } cases[] = {
        {"hatches", hatchedShapes, Fault::HatchDropped},
        {"Windows dashes", dashedStyles, Fault::DashSolid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original, faulty;
        c.build(original, Fault::None);
        c.build(faulty, c.fault);
        const Bytes first = savedBytes(original.get());
        EXPECT_EQ(resavedBytes(first), first) << "a second conversion changed the bytes";
        TempDir dir;
        const std::string path = dir.file("converted.wpg");
        wpgtest::writeFileBytes(path, first);
        Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
        for (int size : kComparedSizes) {
            SCOPED_TRACE(size);
            const FarPixels far = farPixels(original.get(), loaded.get(), size);
            EXPECT_LE(far.share(), 0.005) << far;
            const FarPixels fault = farPixels(original.get(), faulty.get(), size);
            EXPECT_GT(fault.share(), 0.02) << "the fault would pass unseen: " << fault;
        }
    }
}

// The page a drawing declares goes out as Start WPG's viewport and comes
// back as the page renders fit, margin and cut-off included; a page colour
// over another box than that goes out as the first object.
TEST(RoundTrip, TheDeclaredFrameGoesOutAsTheViewport) {
    const struct {
        const char* name;
        double frame[4]; // all 0: none declared
        double page[4]; // the page colour's box; all 0: none
        double expected[4]; // the frame the saved picture renders with
        bool declared;
    } cases[] = {
        {"a page with a margin", {0, 0, 12000, 9000}, {0, 0, 0, 0}, {0, 0, 12000, 9000}, true},
        {"a slide cutting its outline",
         {1000, 1000, 5000, 4000},
         {1000, 1000, 5000, 4000},
         {1000, 1000, 5000, 4000},
         true},
        {"no page: the extent", {0, 0, 0, 0}, {0, 0, 0, 0}, {495, 795, 6005, 4005}, false},
        {"a page colour over part of the drawing",
         {0, 0, 0, 0},
         {2000, 2000, 3000, 3000},
         {495, 795, 6005, 4005},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original;
        original.rectangle(pt(500, 800), pt(6000, 4000), solidPen(0x000080, 10), solidBrush(0x40C040));
        original.polygon({pt(700, 1000), pt(5800, 1200), pt(3000, 3800)}, noPen(), solidBrush(0xC04040));
        if (c.frame[2] != 0) {
            const VecPoint a = pt(c.frame[0], c.frame[1]), b = pt(c.frame[2], c.frame[3]);
            ASSERT_EQ(vecSetDeclaredFrame(original.get(), &a, &b), FLT_SUCCESS);
        }
        if (c.page[2] != 0) {
            const VecBrush page = solidBrush(0x204080);
            const VecPoint a = pt(c.page[0], c.page[1]), b = pt(c.page[2], c.page[3]);
            ASSERT_EQ(vecSetPageBrush(original.get(), &page, &a, &b), FLT_SUCCESS);
        }
        TempDir dir;
        const std::string path = dir.file("framed.wpg");
        ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
        Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
        VecPoint a, b;
        EXPECT_EQ(vecGetRenderFrame(loaded.get(), &a, &b), c.declared ? VEC_FRAME_DECLARED : VEC_FRAME_DRAWING);
        EXPECT_EQ(a.x, c.expected[0]);
        EXPECT_EQ(a.y, c.expected[1]);
        EXPECT_EQ(b.x, c.expected[2]);
        EXPECT_EQ(b.y, c.expected[3]);
        const int64_t differing = differingPixels(original.get(), loaded.get(), 400, 300);
        EXPECT_LE(differing, 400 * 300 / 500) << differing << " pixels differ";
    }
}

// What a saved file reads back as is saved with the same bytes again: the
// shapes whose read-back form differs from what was handed over (a
// rectangle comes back as a polygon, a polyline that returns to its start
// as a hollow polygon, an unfilled object with a white brush).
TEST(Resave, ReadingAndSavingAgainWritesTheSameBytes) {
    const struct {
        const char* name;
        void (*build)(Drawing&);
    } cases[] = {
        {"hollow rectangle",
         [](Drawing& d) { d.rectangle(pt(100, 100), pt(900, 600), solidPen(0x204060, 30), hollowBrush()); }},
        {"filled rectangle",
         [](Drawing& d) { d.rectangle(pt(100, 100), pt(900, 600), solidPen(0x204060, 30), solidBrush(0x80C0E0)); }},
        {"polygon whose last point is its first",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400), pt(0, 0)}, solidPen(0, 10), solidBrush(0xFF0000));
         }},
        {"polygon left open",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), solidBrush(0xFF0000));
         }},
        {"hollow polygon",
         [](Drawing& d) {
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), hollowBrush());
         }},
        {"polyline that comes back to its start",
         [](Drawing& d) {
             d.polyline({pt(10, 10), pt(600, 10), pt(600, 500), pt(10.4, 10.8)}, solidPen(0x0000FF, 40));
         }},
        {"closed straight path ending on its first point",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(0, 0)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 10), solidBrush(0x00FF00));
         }},
        {"hollow objects between filled ones of other colours",
         [](Drawing& d) {
             d.rectangle(pt(0, 0), pt(300, 300), solidPen(0, 10), solidBrush(0x0000FF));
             d.ellipse(pt(500, 500), 200, 100, solidPen(0, 10), hollowBrush(0x00FF00));
             d.polygon({pt(0, 0), pt(500, 0), pt(250, 400)}, solidPen(0, 10), hollowBrush(0x123456));
             d.rectangle(pt(600, 0), pt(900, 300), solidPen(0, 10), solidBrush(0x00FF00));
         }},
        {"hollow closed path",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(0, 300)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 10), hollowBrush());
         }},
        {"hollow ring path", [](Drawing& d) { ring(d, 0, 0, solidPen(0, 10), 2, hollowBrush()); }},
        {"hollow path of two closed curves",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(100, 200), pt(300, 200), pt(400, 0), pt(300, -100), pt(100, -100), pt(0, 0),
                     pt(500, 0), pt(600, 100), pt(700, 100), pt(800, 0), pt(700, -100), pt(600, -100), pt(500, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                     VEC_PT_BEZIER_CLOSE, VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER,
                     VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
                    solidPen(0, 10), hollowBrush());
         }},
        {"hollow path of an open and a closed figure",
         [](Drawing& d) {
             d.path({pt(0, 0), pt(400, 0), pt(400, 300), pt(500, 0), pt(900, 0), pt(900, 300), pt(500, 300)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE},
                    solidPen(0, 10), hollowBrush());
         }},
        {"hatched ring path",
         [](Drawing& d) { ring(d, 0, 0, solidPen(0, 10), 2, hatchBrush(0xFF0000, 10, 30, true)); }},
        {"raster with a resolution",
         [](Drawing& d) {
             Bitmap bitmap(3, 2);
             bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
             bitmap.get().resolutionX = 75;
             bitmap.get().resolutionY = 150;
             d.raster(pt(0, 0), pt(300, 200), bitmap.get());
         }},
        {"hatched rectangle and polygon: the lines read back as one group",
         [](Drawing& d) {
             VecBrush hatch = wpgtest::makeBrush(VEC_BRUSH_HATCHED, 0x000000);
             hatch.brushType = VEC_BRUSH_TYPE_HATCHED;
             hatch.lineColor = 0x0000FF;
             hatch.lineSpacing = 7;
             hatch.lineAngle = 30.0;
             d.rectangle(pt(0, 0), pt(1000, 700), solidPen(0xFF0000, 10), hatch);
             d.polygon({pt(100, 100), pt(900, 100), pt(500, 650)}, solidPen(0, 10), hatch);
         }},
        {"Windows dashes along lines and curves", [](Drawing& d) { dashedShapes(d, VEC_PEN_DASH_DOT, 2); }},
        {"a lone dash", [](Drawing& d) { d.line(pt(10, 10), pt(14, 10), wpgtest::squarePen(VEC_PEN_DASH, 1, 0xFF)); }},
        {"text outlines of one colour one after the other",
         [](Drawing& d) {
             d.text(pt(100, 400), u"One", 120.0, solidPen(0x204080));
             d.text(pt(100, 200), u"Two", 120.0, solidPen(0x204080));
         }},
        {"the pinned straight shapes",
         [](Drawing& d) {
             Bitmap bitmap(4, 2);
             pinnedDrawing(d, bitmap);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        c.build(d);
        const Bytes first = savedBytes(d.get());
        ASSERT_GT(first.size(), 100u) << "the object was written";
        EXPECT_EQ(resavedBytes(first), first);
    }
}

// The pictures of the round-trip tests above, converted twice: the second
// conversion writes the bytes of the first. (Not yet the every-feature
// picture: its turned raster reads back 0.011 units further out, through
// the Bitmap prefix's fixed-point matrix, so the extent passes 31,000 and
// Start WPG's viewport grows by a unit.)
TEST(Resave, TheRoundTripPicturesSaveTheSameBytesAgain) {
    EveryKind kinds;
    std::vector<std::unique_ptr<Drawing>> built;
    std::vector<std::pair<std::string, VectorHandle*>> cases = {{"every kind", kinds.d.get()}};
    auto add = [&](const std::string& name) {
        built.push_back(std::make_unique<Drawing>());
        cases.emplace_back(name, built.back()->get());
        return built.back().get();
    };
    for (int32_t style : {VEC_PEN_DASH, VEC_PEN_DOT, VEC_PEN_DASH_DOT, VEC_PEN_DASH_DOT_DOT})
        for (int32_t width : {0, 1, 5})
            dashedShapes(*add("dash style " + std::to_string(style) + " width " + std::to_string(width)), style, width);
    hatchedShapes(*add("hatches"), Fault::None);
    dashedStyles(*add("Windows dashes"), Fault::None);
    ring(*add("ring"), 150, 100, solidPen(0x00FF00, 1));
    Drawing* stars = add("stars");
    stars->polygon(star(400, 200, 150, 120), solidPen(0x000000, 2), solidBrush(0x3060C0));
    stars->polygon(star(7000, 200, 150, 60), noPen(), solidBrush(0xC06030));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const Bytes first = savedBytes(c.second);
        ASSERT_GT(first.size(), 100u);
        EXPECT_TRUE(resavedBytes(first) == first) << "a second conversion changed the bytes";
    }
}

TEST(RoundTrip, AllocationFailuresLeaveNoBlockAndNoFile) {
    EveryKind kinds;
    EveryFeature features;
    Drawing dashed;
    dashedShapes(dashed, VEC_PEN_DASH_DOT, 2);
    const struct {
        const char* name;
        VectorHandle* drawing;
    } cases[] = {{"every kind", kinds.d.get()}, {"every feature", features.d.get()}, {"dashed", dashed.get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("sweep.wpg");
        ASSERT_EQ(save(c.drawing, path), FLT_SUCCESS); // fonts and faces loaded once
        const Bytes good = wpgtest::readFileBytes(path);
        const int64_t allocations = wpgtest::sweepAllocationFailures(
            [&] { return save(c.drawing, path); },
            [&](int64_t k, int32_t result) {
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                } else {
                    EXPECT_TRUE(result == FLT_ERR_NO_MEMORY || result == FLT_SUCCESS) << k << ": " << result;
                }
                EXPECT_EQ(wpgtest::readFileBytes(path), good) << "the old file stays when allocation " << k << " fails";
                EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"sweep.wpg"}) << k;
            });
        EXPECT_GT(allocations, 3);
    }
}

} // namespace
