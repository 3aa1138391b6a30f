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

#include "save/save_fixtures.h"
#include "save/save_support.h"
#include "support/alloc_sweep.h"
#include "wpg/style.h"

using namespace savetest;
using wpgtest::Bytes;
using wpgtest::TempDir;

namespace {

// Saves drawings to a temporary file, loads them into a new drawing and compares the two. One way
// is by records: collect and objectsOf copy the loaded objects out so that points, pens and
// brushes can be checked. The other is by painting both at the same size and counting the pixels
// that differ, which still works where the format stores a shape as another kind. Small builders
// make the shapes, and the two large fixtures, EveryKind and EveryFeature, serve both a comparison
// and the allocation-failure sweep at the end.
struct Objects {
    std::vector<VecAnyObject> records;
};

// Callback for vecEnumObjects; user must point to an Objects. A failed read is returned as the
// callback's result instead of adding a half-filled record. Copying a record copies only its
// pointers, such as polyline.points, and the tests read those while the drawing is still in scope.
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
// Cuts towards zero, so 10.7 and 20.2 compare as 10 and 20. A value that comes back just under a
// whole number, such as 199.99, would compare as 199.
Points truncated(const VecPoint* points, int32_t count) {
    Points out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(int(points[i].x), int(points[i].y));
    return out;
}

TEST(RoundTrip, ObjectsComeBackWithTheirPointsColoursAndPixels) {
    EveryKind original;
    Drawing loaded;
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.d.get(), loaded.get()));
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
    Drawing original;
    buildFixture(original, "shapes the format keeps exactly");

    const int w = 400, h = 300;
    const int64_t differing = pixelsChangedBySaving(original, w, h);
    // Edges may fall on other pixels where the extent (and so the fit) or
    // a closing join differs; the picture itself must be the same.
    EXPECT_LT(differing, w * h / 500) << differing << " pixels differ";
}

TEST(RoundTrip, ObjectsWithoutAPenComeBackWithoutOutline) {
    Drawing original;
    buildFixture(original, "objects without a pen");
    Drawing loaded;
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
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
    Drawing original;
    buildFixture(original, "hatch over a black fill");
    Drawing loaded;
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
    // Nor lost: its lines paint where the painter draws them.
    expectPaintsAlikeAtEverySize(original.get(), loaded.get());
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

// A filled path with open figures paints its area as if they were closed
// and its outline as they are: read back, the same, at every size.
TEST(RoundTrip, FilledPathsWithOpenFiguresPaintTheSame) {
    for (const char* name : {"filled path of an open and a closed figure", "filled open curve",
                             "filled open corners without a pen", "a filled path of an open line and a square"}) {
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        Drawing loaded;
        ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
        expectPaintsAlikeAtEverySize(original.get(), loaded.get());
    }
}

TEST(RoundTrip, FilledPathWithSeveralFiguresKeepsItsHoles) {
    for (const char* name :
         {"ring with an outline", "ring without a pen", "nested squares beyond a one-byte record count"}) {
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        Drawing loaded;
        ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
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

TEST(RoundTrip, LargeCoordinatesAndLongFiguresPaintTheSame) {
    for (const char* name :
         {"7,000-point figure in 16 bits", "40,000-point figure: fill pieces and outline pieces",
          "coordinates beyond 16 bits", "7,000 points at 32 bits",
          "a filled path of a 40,000-point figure and a square", "a hollow path of a 40,000-point figure and a square",
          "a hollow 40,000-point path figure", "a 33,333-node curve", "a filled 33,333-node curved path"}) {
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        const int w = 800, h = 600;
        EXPECT_LT(pixelsChangedBySaving(original, w, h), w * h / 200);
    }
}

// Gradients over figures too long for one record: each fan piece reads
// back into the one path whose box the gradient is laid over, turned with
// it, so the fill looks the same at every size.
TEST(RoundTrip, LongFiguresOfGradientsPaintTheSame) {
    for (const char* name :
         {"a 40,000-point polygon of a linear gradient", "a 40,000-point polygon of a turned radial gradient",
          "a 40,000-point path figure of a turned radial gradient"}) {
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        Drawing loaded;
        ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
        expectPaintsAlikeAtEverySize(original.get(), loaded.get());
    }
}

TEST(RoundTrip, EveryFeatureReadsBackLookingTheSame) {
    Drawing original;
    buildFixture(original, "every feature");
    TempDir dir;
    const std::string path = dir.file("every-feature.wpg");
    ASSERT_EQ(save(original.get(), path), FLT_SUCCESS);
    const std::vector<Record> records = parseRecords(wpgtest::readFileBytes(path));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].data[4], 1) << "coordinates beyond 16 bits: 32-bit precision";

    Drawing loaded;
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    const int w = 1024, h = 768;
    const int64_t differing = differingPixels(original.get(), loaded.get(), w, h);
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
    for (const char* name : {"tall raster", "tall turned raster"}) {
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        Drawing loaded;
        ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
        EXPECT_EQ(objectsOf(loaded.get()).size(), 3u) << "the frame and two bands";
        const int pw = 600, ph = 600;
        EXPECT_LT(differingPixels(original.get(), loaded.get(), pw, ph), pw * ph / 200);
    }
}

TEST(RoundTrip, WideRastersGoOutInColumnsThatMeet) {
    // Bitmap Data holds at most 32,767 pixels across: 40,000 go out as two
    // upright tiles side by side, together covering the raster's rectangle.
    Drawing original;
    buildFixture(original, "wide raster");
    Drawing loaded;
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
    const std::vector<VecAnyObject> objects = objectsOf(loaded.get());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].raster.bitmap.width, 32767);
    EXPECT_EQ(objects[1].raster.bitmap.width, 40000 - 32767);
    EXPECT_NEAR(std::fmin(objects[0].raster.cornerA.x, objects[0].raster.cornerB.x), 0, 1e-3);
    // The side the tiles share lies on the whole unit nearest to where
    // pixel 32,767 begins (3276.7): both tiles go out with it, and upright
    // rasters read back with the whole units they went out with.
    EXPECT_EQ(std::fmax(objects[0].raster.cornerA.x, objects[0].raster.cornerB.x), 3277);
    EXPECT_EQ(std::fmin(objects[1].raster.cornerA.x, objects[1].raster.cornerB.x), 3277);
    EXPECT_NEAR(std::fmax(objects[1].raster.cornerA.x, objects[1].raster.cornerB.x), 4000, 0.01);
    EXPECT_NEAR(std::fmax(objects[1].raster.cornerA.y, objects[1].raster.cornerB.y), 20, 1e-3);
}

TEST(RoundTrip, HiddenLayersStayHidden) {
    Drawing original;
    buildFixture(original, "a hidden layer");
    Drawing loaded;
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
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

TEST(RoundTrip, WindowsDashStylesReadBackWhereThePainterDrawsThem) {
    const struct {
        int32_t style;
        int32_t width;
    } cases[] = {{VEC_PEN_DASH, 1},         {VEC_PEN_DOT, 1},          {VEC_PEN_DASH_DOT, 1},
                 {VEC_PEN_DASH_DOT_DOT, 1}, {VEC_PEN_DASH, 4},         {VEC_PEN_DOT, 3},
                 {VEC_PEN_DASH_DOT, 2},     {VEC_PEN_DASH_DOT_DOT, 5}, {VEC_PEN_DASH_DOT, 0}};
    for (const auto& c : cases) {
        const std::string name = "dash style " + std::to_string(c.style) + " width " + std::to_string(c.width);
        SCOPED_TRACE(name);
        Drawing original;
        buildFixture(original, name);
        const int w = 1024, h = 768;
        const int64_t differing = pixelsChangedBySaving(original, w, h);
        EXPECT_LE(differing, w * h / 200) << differing << " pixels differ";
    }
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
        buildFixture(original, c.name);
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
        double expected[4]; // the frame the saved picture renders with
        bool declared;
    } cases[] = {
        {"a page with a margin", {0, 0, 12000, 9000}, true},
        {"a slide cutting its outline", {1000, 1000, 5000, 4000}, true},
        {"no page: the extent", {495, 795, 6005, 4005}, false},
        {"a page colour over part of the drawing", {495, 795, 6005, 4005}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing original;
        buildFixture(original, c.name);
        Drawing loaded;
        ASSERT_NO_FATAL_FAILURE(saveAndLoad(original.get(), loaded.get()));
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

TEST(RoundTrip, AllocationFailuresLeaveNoBlockAndNoFile) {
    const struct {
        const char* name;
        int64_t allocations; // at least
    } cases[] = {{"every kind", 4},
                 {"every feature", 4},
                 {"dash style 3 width 2", 4},
                 {"filled path of an open and a closed figure", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        buildFixture(drawing, c.name);
        TempDir dir;
        const std::string path = dir.file("sweep.wpg");
        ASSERT_EQ(save(drawing.get(), path), FLT_SUCCESS); // fonts and faces loaded once
        const Bytes good = wpgtest::readFileBytes(path);
        const int64_t allocations = wpgtest::sweepAllocationFailures(
            [&] { return save(drawing.get(), path); },
            [&](int64_t k, int32_t result) {
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                } else {
                    EXPECT_TRUE(result == FLT_ERR_NO_MEMORY || result == FLT_SUCCESS) << k << ": " << result;
                }
                EXPECT_EQ(wpgtest::readFileBytes(path), good) << "the old file stays when allocation " << k << " fails";
                EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"sweep.wpg"}) << k;
            });
        EXPECT_GE(allocations, c.allocations);
    }
}

} // namespace
