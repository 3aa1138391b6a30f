// Drawings saved and loaded back: the same objects, colours and pixels, and
// the same picture when painted. Also the allocation-failure sweep of a
// save that meets every object kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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
            truncated(o.polyline.points, o.polyline.pointCount) == Points{{250, 50}, {350, 60}, {300, 150}, {250, 50}}) {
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

// Paints a drawing into a fresh 24-bit bitmap of w x h.
struct Rendering {
    ImgBitmap bitmap;
    explicit Rendering(VectorHandle* d, int w, int h) {
        std::memset(&bitmap, 0, sizeof bitmap);
        EXPECT_EQ(imgCreateBitmap(&bitmap, sizeof(ImgBitmap), 1, w, h, 24, 1, 0, IMG_ROWS_TOP_DOWN, 0, 0),
                  FLT_SUCCESS);
        d->viewport = VecRect{0, 0, w, h};
        d->paintOption = 1;
        ImgPaintContext* context = imgCreatePaintContext(&bitmap);
        EXPECT_NE(context, nullptr);
        if (!context) return;
        EXPECT_EQ(vecPaint(context, d, 0), FLT_SUCCESS);
        imgDeletePaintContext(context);
    }
    ~Rendering() { imgFreeBitmap(&bitmap); }
};

int64_t differingPixels(VectorHandle* a, VectorHandle* b, int w, int h) {
    Rendering ra(a, w, h), rb(b, w, h);
    int64_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (imgGetPixel(&ra.bitmap, x, y) != imgGetPixel(&rb.bitmap, x, y)) ++differing;
    return differing;
}

// Saves `original`, loads the file back and answers how many pixels of a
// w x h rendering differ.
int64_t pixelsChangedBySaving(Drawing& original, int w, int h) {
    TempDir dir;
    const std::string path = dir.file("round.wpg");
    EXPECT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    EXPECT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    return differingPixels(original.get(), loaded.get(), w, h);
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
    hatch.lineSpacing = 10;
    Drawing original;
    original.rectangle(pt(0, 0), pt(100, 100), solidPen(0xFF0000, 1), hatch);
    original.polygon({pt(10, 10), pt(90, 10), pt(50, 90)}, solidPen(0xFF0000, 1), hatch);
    TempDir dir;
    const std::string path = dir.file("hatch.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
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
void ring(Drawing& d, double x, double y, VecPen p, int figures = 2) {
    std::vector<VecPoint> points;
    std::vector<uint8_t> kinds;
    for (int f = 0; f < figures; ++f) {
        const double inset = f * 10.0;
        const double l = x + inset, t = y + inset, r = x + 100 - inset, b = y + 100 - inset;
        points.insert(points.end(), {pt(l, t), pt(r, t), pt(r, b), pt(l, b)});
        kinds.insert(kinds.end(), {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE});
    }
    d.path(points, kinds, p, solidBrush(0x0000FF));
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

TEST(RoundTrip, AllocationFailuresLeaveNoBlockAndNoFile) {
    EveryKind drawing;
    TempDir dir;
    const std::string path = dir.file("sweep.wpg");
    ASSERT_EQ(save(drawing.d.get(), path), FLT_SUCCESS); // fonts and faces loaded once
    const Bytes good = wpgtest::readFileBytes(path);
    const int64_t allocations = wpgtest::sweepAllocationFailures(
        [&] { return save(drawing.d.get(), path); },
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

} // namespace
