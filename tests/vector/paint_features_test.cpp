// Painting what WordPerfect's own pictures use: gradient and pattern fills,
// the page colour, dash lengths, joins, caps and hairlines, turned and
// mirrored rasters, and thick outlines at the picture's edge.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vector/paint_internal.h"
#include "paint_canvas.h"
#include "support/checked_records.h"
#include "wpg/vector.h"

namespace {

using namespace paintcanvas;

// Paints small drawings through the kernel and compares single pixels with values worked out from
// the geometry. A typical test builds a Canvas, adds an invisible frame to fix the scale and an
// object with one special pen, brush or raster, then paints and probes. Antialiasing is turned off
// where exact black or run lengths matter, and gradients are read as a share between red and blue.
// Towards the end, one test paints onto PDF and SVG surfaces instead of the bitmap, and another
// feeds in extreme gradient geometry and checks the object drawn after it.
constexpr uint16_t kWhole = 65500; // a centre fraction of 1.0
constexpr uint16_t kHalf = 32750;

// Takes the centre as the record's integer fractions, 0 to 65500, and the box as two corners. The
// matrix is left as solidBrush made it; tests that need one copy it in afterwards.
VecBrush gradientBrush(uint8_t kind, float angle, uint16_t cx, uint16_t cy, double x0, double y0, double x1,
                       double y1) {
    VecBrush b = wpgtest::solidBrush(kRed); // first colour
    b.gradientKind = kind;
    b.gradientColor = kBlue; // second colour
    b.gradientAngle = angle;
    b.gradientCentreX = cx;
    b.gradientCentreY = cy;
    const double box[4] = {x0, y0, x1, y1};
    std::memcpy(b.gradientBox, box, sizeof box);
    return b;
}

// How far a pixel is from red (0) to blue (1); -1 when it is neither.
double towardsBlue(uint32_t c) {
    const double red = (c & 0xFF) / 255.0, blue = ((c >> 16) & 0xFF) / 255.0;
    // White paper has full green and so gives -1, which no probe accepts: a missing fill cannot
    // pass as a blend.
    if (((c >> 8) & 0xFF) > 2 || std::fabs(red + blue - 1.0) > 0.02) return -1.0;
    return blue;
}

TEST(PaintFeatures, GradientFillsFollowTheirBoxAndMatrix) {
    struct Probe {
        int x, y;
        double blue;
    };
    struct Case {
        const char* what;
        VecBrush brush;
        double matrix[6];
        std::vector<Probe> probes;
    };
    // The all-zero matrices stand for no matrix: their probes expect the box to lie in world
    // coordinates just as given. The mirrored case sends local y 0 to world y 100, which is device
    // row 0.
    const Case cases[] = {
        {"angle 90, centre (1, 0.5): the second colour at the right edge",
         gradientBrush(VEC_GRADIENT_LINEAR, 90, kWhole, kHalf, 0, 0, 100, 100),
         {0, 0, 0, 0, 0, 0},
         {{99, 50, 0.995}, {0, 50, 0.005}, {49, 5, 0.495}}},
        {"a mirrored object's gradient is mirrored: its local bottom is at the top",
         gradientBrush(VEC_GRADIENT_LINEAR, 0, 0, 0, 0, 0, 100, 100),
         {1, 0, 0, -1, 0, 100},
         {{50, 0, 0.995}, {50, 99, 0.005}}},
        {"radial: red at the centre, blue at the corners",
         gradientBrush(VEC_GRADIENT_RADIAL, 0, kHalf, kHalf, 0, 0, 100, 100),
         {0, 0, 0, 0, 0, 0},
         {{50, 50, 0.0}, {0, 0, 0.99}, {99, 99, 0.99}}},
        {"concentric rectangles (the other rectangular kind)",
         gradientBrush(VEC_GRADIENT_RECTANGULAR_ALT, 0, kHalf, kHalf, 0, 0, 100, 100),
         {0, 0, 0, 0, 0, 0},
         {{50, 50, 0.0}, {25, 40, 0.5}, {0, 90, 0.99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas;
        VecBrush b = c.brush;
        std::memcpy(b.gradientMatrix, c.matrix, sizeof c.matrix);
        // No frame is needed, as the rectangle itself spans 0 to 100 and gives one pixel to a
        // unit. Pixel 99 therefore has its centre at 99.5, hence the 0.995 in the first case.
        canvas.rectangle(0, 0, 100, 100, makePen(VEC_PEN_NONE, 0, 0), b);
        ASSERT_EQ(canvas.paint(), FLT_SUCCESS);
        for (const Probe& p : c.probes)
            EXPECT_NEAR(towardsBlue(canvas.pixel(p.x, p.y)), p.blue, 0.03) << p.x << ", " << p.y;
    }
}

TEST(PaintFeatures, AGradientWithoutABoxSpansItsShape) {
    Canvas c;
    c.frame(0, 0, 100, 100);
    // The four zeros leave the box empty, so the gradient has to take the rectangle's own 20 to
    // 80. Pixel 20 is then at 1 - 0.5 / 60 = 0.99; spread over the frame's 0 to 100 it would read
    // about 0.8 and fail.
    c.rectangle(20, 20, 80, 80, makePen(VEC_PEN_NONE, 0, 0), gradientBrush(VEC_GRADIENT_LINEAR, 90, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    EXPECT_NEAR(towardsBlue(c.pixel(20, 50)), 1.0, 0.03) << "the second colour on the centre line, at the left";
    EXPECT_NEAR(towardsBlue(c.pixel(79, 50)), 0.0, 0.03) << "the first colour at the far edge";
    EXPECT_COLOUR(c.pixel(10, 50), kWhite);
}

TEST(PaintFeatures, PatternsFillWithTheMeanOfTheirColours) {
    Canvas c;
    c.frame(0, 0, 100, 100);
    VecBrush b = wpgtest::solidBrush(0x2000FF);
    b.patternNumber = 2;
    b.patternBackColor = 0xFF4000;
    c.rectangle(10, 10, 90, 90, makePen(VEC_PEN_NONE, 0, 0), b);
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    // Blue is (0x20 + 0xFF) / 2 = 143.5, up to 0x90; green (0x00 + 0x40) / 2 = 0x20; red (0xFF +
    // 0x00) / 2 = 127.5, up to 0x80.
    EXPECT_COLOUR(c.pixel(50, 50), 0x902080); // channel by channel, rounded half up
    EXPECT_COLOUR(c.pixel(5, 5), kWhite);
}

TEST(PaintFeatures, ThePageColourGoesUnderEveryObject) {
    struct Case {
        const char* what;
        VecBrush page;
        uint32_t top, bottom; // empty space near the top and bottom edges
    };
    const Case cases[] = {
        {"solid", wpgtest::solidBrush(kGreen), kGreen, kGreen},
        {"gradient over the page box: second colour at the bottom",
         gradientBrush(VEC_GRADIENT_LINEAR, 0, 0, 0, 0, 0, 100, 100), 0x0000FF, 0xFF0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        // There is no frame here. If the extent came from this square alone, its 20 units would
        // fill the canvas with black, so the probes at the edges also need the page box to count.
        c.rectangle(40, 40, 60, 60, makePen(VEC_PEN_NONE, 0, 0), wpgtest::solidBrush(kBlack));
        const VecPoint a = at(0, 0), b = at(100, 100);
        ASSERT_EQ(vecSetPageBrush(&c.drawing, &k.page, &a, &b), FLT_SUCCESS);
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        EXPECT_COLOUR(c.pixel(50, 50), kBlack) << "objects go over the page";
        const uint32_t top = c.pixel(50, 0), bottom = c.pixel(50, 99);
        // The tolerance of 3 covers the half pixel between the edge and the pixel's centre: 0.005
        // of 255 is a little over 1 level.
        EXPECT_NEAR((top & 0xFF), (k.top & 0xFF), 3);
        EXPECT_NEAR((top >> 16) & 0xFF, (k.top >> 16) & 0xFF, 3);
        EXPECT_NEAR((bottom & 0xFF), (k.bottom & 0xFF), 3);
        EXPECT_NEAR((bottom >> 16) & 0xFF, (k.bottom >> 16) & 0xFF, 3);
        EXPECT_EQ((c.pixel(5, 50) >> 8) & 0xFF, (k.top >> 8) & 0xFF) << "no white paper left";
    }
}

// Inked runs along device row `y` from x0 to x1, as (start, length).
std::vector<std::pair<int, int>> inkRuns(const Canvas& c, int y, int x0, int x1) {
    std::vector<std::pair<int, int>> runs;
    for (int x = x0; x < x1; ++x) {
        // Anything but pure white counts as ink, so callers paint without antialiasing to keep
        // blended edge pixels from lengthening a run.
        if (c.pixel(x, y) == kWhite) continue;
        // A run ends just before start + length, so a pixel at that position continues it and any
        // other starts a new one. Ink at 10, 11, 12 and 40 gives (10, 3) and (40, 1).
        if (!runs.empty() && runs.back().first + runs.back().second == x) ++runs.back().second;
        else runs.push_back({x, 1});
    }
    return runs;
}

TEST(PaintFeatures, DashLengthsAreWorldUnitsScaledByTheView) {
    struct Case {
        int pixels; // canvas for the world square 0..100
        int32_t width; // pen width, world units
    };
    // The last two cases differ in pen width alone and expect the same runs, so dash lengths must
    // not grow with the width. The first two show that they do grow with the view.
    for (Case k : {Case{100, 2}, Case{200, 2}, Case{200, 10}}) {
        SCOPED_TRACE(std::to_string(k.pixels) + " px, width " + std::to_string(k.width));
        Canvas c(k.pixels);
        c.frame(0, 0, 100, 100);
        VecPen p = makePen(VEC_PEN_SOLID, k.width, kBlack);
        p.dashCount = 4;
        const float dashes[4] = {20, 10, 5, 10}; // dash, gap, dot, gap
        std::memcpy(p.dash, dashes, sizeof dashes);
        // The pattern repeats every 45 units from the line's start: dash 10 to 30, dot 40 to 45,
        // dash 55 to 75, dot 85 to 90, where the line ends too.
        c.line(10, 50, 90, 50, p);
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        // Pixels to a world unit, 1 or 2; the canvas sizes are multiples of 100, so nothing is
        // lost in the division.
        const int s = k.pixels / 100;
        const auto runs = inkRuns(c, k.pixels / 2, 0, k.pixels);
        // ASSERT, because the loop below indexes runs by the wanted list and must not go past a
        // shorter one.
        ASSERT_EQ(runs.size(), 4u) << "dash, dot, dash, dot over the 80 units";
        const std::vector<std::pair<int, int>> want = {
            {10 * s, 20 * s}, {40 * s, 5 * s}, {55 * s, 20 * s}, {85 * s, 5 * s}};
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(runs[i].first, want[i].first, 1) << i;
            EXPECT_NEAR(runs[i].second, want[i].second, 1) << i;
        }
    }
}

TEST(PaintFeatures, JoinsShapeTheCorners) {
    struct Case {
        uint8_t join;
        bool farCorner; // pixel centre (88.5, 12.5): inside a miter only
        bool nearCorner; // (86.5, 13.5): 9.2 from the corner, beyond a bevel
    };
    // The corner is at (80, 20) with a half width of 10. (88.5, 12.5) is sqrt(8.5² + 7.5²) = 11.3
    // away, outside a round join but inside the miter, which reaches (90, 10). (86.5, 13.5) is
    // within the round join, but its offsets add up to 13, past the bevel's limit of 10. The
    // default is expected to look round.
    for (Case k : {Case{VEC_JOIN_MITER, true, true}, Case{VEC_JOIN_ROUND, false, true},
                   Case{VEC_JOIN_DEFAULT, false, true}, Case{VEC_JOIN_BEVEL, false, false}}) {
        SCOPED_TRACE(int(k.join));
        Canvas c;
        c.frame(0, 0, 100, 100);
        const VecPoint pts[] = {at(20, 20), at(80, 20), at(80, 80)};
        auto r = wpgtest::checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
        // The cast fits the array to the record's non-const field. The array itself is const, so
        // nothing may write through this pointer.
        r.points = const_cast<VecPoint*>(pts);
        r.pointCount = 3;
        r.pen = makePen(VEC_PEN_SOLID, 20, kBlack);
        r.pen.join = k.join;
        c.add(VEC_KIND_POLYLINE, &r);
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        // Device y runs down: row 87 has its centre at 87.5, which is world y 12.5. Row 86 is 13.5
        // in the same way.
        EXPECT_EQ(c.pixel(88, 87) == kBlack, k.farCorner);
        EXPECT_EQ(c.pixel(86, 86) == kBlack, k.nearCorner);
        EXPECT_COLOUR(c.pixel(50, 80), kBlack) << "the line itself";
    }
}

TEST(PaintFeatures, CapsShapeTheEnds) {
    struct Case {
        uint8_t cap;
        bool beyond; // (85.5, 50.5): 5.5 past the end
        bool corner; // (88.5, 58.5): in the square around the end only
    };
    // The pen is 20 wide, so round and square caps reach 10 past the end at x 80. The corner probe
    // is 8.5 off both along and across: 12.0 from the end, outside the round cap's radius of 10
    // but inside the square.
    for (Case k :
         {Case{VEC_CAP_BUTT, false, false}, Case{VEC_CAP_ROUND, true, false}, Case{VEC_CAP_SQUARE, true, true}}) {
        SCOPED_TRACE(int(k.cap));
        Canvas c;
        c.frame(0, 0, 100, 100);
        VecPen p = makePen(VEC_PEN_SOLID, 20, kBlack);
        p.cap = k.cap;
        c.line(20, 50, 80, 50, p);
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        // Row 49 is world y 50.5 and row 41 is world y 58.5.
        EXPECT_EQ(c.pixel(85, 49) == kBlack, k.beyond);
        EXPECT_EQ(c.pixel(88, 41) == kBlack, k.corner);
    }
}

TEST(PaintFeatures, AHairlineIsOneDevicePixelAtAnyScale) {
    for (int pixels : {100, 400}) {
        for (bool hairline : {true, false}) {
            SCOPED_TRACE(std::to_string(pixels) + (hairline ? " px, hairline" : " px, 10 units wide"));
            Canvas c(pixels);
            c.frame(0, 0, 100, 100);
            VecPen p = makePen(VEC_PEN_SOLID, 10, kBlack);
            // The width of 10 stays in the pen, so the flag has to win over it for the count to be
            // 1.
            if (hairline) p.penFlags = VEC_PEN_FLAG_HAIRLINE;
            // At 100 pixels the wide line covers device rows 44.8 to 54.8, which holds the centres
            // of rows 45 to 54, just 10 of them. At 400 pixels it covers 179.2 to 219.2 and 40
            // centres.
            c.line(10, 50.2, 90, 50.2, p); // off the pixel edges at both scales
            ASSERT_EQ(c.paint(false), FLT_SUCCESS);
            int inked = 0;
            // Adds 1 for a black pixel and 0 otherwise, down the middle column.
            for (int y = 0; y < pixels; ++y) inked += c.pixel(pixels / 2, y) == kBlack;
            EXPECT_EQ(inked, hairline ? 1 : 10 * pixels / 100);
        }
    }
}

TEST(PaintFeatures, PlacedRastersTurnAndFlipWithTheirMatrix) {
    // The 2 x 2 raster (red, green over blue, white) over the world square
    // (20, 20)-(80, 80).
    struct Case {
        const char* what;
        double m[6]; // image u, v (from the top-left) -> world
        uint32_t topLeft, topRight, bottomLeft, bottomRight; // as seen
    };
    // The matrix takes u and v from 0 to 1: x = m0 u + m2 v + m4, y = m1 u + m3 v + m5. Upright,
    // (0, 0) goes to (20, 80), the top left with y up. In the quarter turn, (1, 0) goes to (20,
    // 80) instead, so the raster's top-right pixel, green, is seen at the top left.
    const Case cases[] = {
        {"upright", {60, 0, 0, -60, 20, 80}, kRed, kGreen, kBlue, kWhite},
        // A quarter turn counter-clockwise: the image's top-left corner goes
        // to the bottom-left, its top row up the left side.
        {"turned a quarter", {0, 60, 60, 0, 20, 20}, kGreen, kWhite, kRed, kBlue},
        {"mirrored left to right", {-60, 0, 0, -60, 80, 80}, kGreen, kRed, kWhite, kBlue},
        {"mirrored top to bottom", {60, 0, 0, 60, 20, 20}, kBlue, kWhite, kRed, kGreen},
    };
    for (const Case& k : cases) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (smooth ? ", smooth" : ", nearest"));
            Canvas c;
            c.frame(0, 0, 100, 100);
            VecRaster r = quadRaster(24, IMG_ROWS_TOP_DOWN);
            // The corners give the box the placed image covers, 20 to 80 for each of these
            // matrices.
            r.cornerA = at(20, 20);
            r.cornerB = at(80, 80);
            r.bitmap.placed = 1;
            std::memcpy(r.bitmap.placement, k.m, sizeof k.m);
            c.add(VEC_KIND_RASTER, &r);
            // The test's own pixels go before painting, so the colours probed below must come from
            // what the drawing holds.
            imgFreeBitmap(&r.bitmap);
            ASSERT_EQ(c.paint(smooth), FLT_SUCCESS);
            // Probes away from the middle, where smooth scaling blends.
            EXPECT_COLOUR(c.pixel(21, 21), k.topLeft) << "the corner pixel";
            EXPECT_COLOUR(c.pixel(25, 25), k.topLeft);
            EXPECT_COLOUR(c.pixel(74, 25), k.topRight);
            EXPECT_COLOUR(c.pixel(25, 74), k.bottomLeft);
            EXPECT_COLOUR(c.pixel(78, 78), k.bottomRight) << "the far corner pixel";
            EXPECT_COLOUR(c.pixel(10, 50), kWhite);
            EXPECT_COLOUR(c.pixel(50, 90), kWhite);
        }
    }
}

TEST(PaintFeatures, ATurnedRasterCoversItsTurnedBoxOnly) {
    // Turned 45 degrees about (50, 50): a diamond whose corners touch the
    // box (50 +- 30 sqrt(2)); the box's own corners stay empty.
    Canvas c;
    c.frame(0, 0, 100, 100);
    VecRaster r = quadRaster(24, IMG_ROWS_TOP_DOWN);
    // Half the diagonal of a 60-unit square, about 42.43, so the tips are at 7.57 and 92.43.
    const double h = 30.0 * std::sqrt(2.0);
    r.cornerA = at(50 - h, 50 - h);
    r.cornerB = at(50 + h, 50 + h);
    r.bitmap.placed = 1;
    // Top-left corner of the image at the diamond's left tip; u runs up and
    // to the right, v down and to the right.
    const double m[6] = {h, h, h, -h, 50 - h, 50};
    std::memcpy(r.bitmap.placement, m, sizeof m);
    c.add(VEC_KIND_RASTER, &r);
    imgFreeBitmap(&r.bitmap);
    ASSERT_EQ(c.paint(false), FLT_SUCCESS);
    EXPECT_COLOUR(c.pixel(10, 49), kRed) << "next to the left tip: the top-left pixel";
    EXPECT_COLOUR(c.pixel(49, 10), kGreen) << "the top tip: the top-right pixel";
    EXPECT_COLOUR(c.pixel(49, 89), kBlue) << "the bottom tip: the bottom-left pixel";
    // Pixel centre (12.5, 87.5) is inside the bounding box, which starts at 7.57, but its offsets
    // from the middle add up to 75, far more than the diamond's 42.43. A raster drawn into the box
    // without the turn would cover it.
    EXPECT_COLOUR(c.pixel(12, 12), kWhite) << "a corner of the bounding box";
    EXPECT_COLOUR(c.pixel(87, 87), kWhite);
}

TEST(PaintFeatures, AThickOutlineAtTheEdgeIsNotCut) {
    // A 10-unit outline around (0, 0)-(100, 100) and nothing else: the
    // extent reaches 5 beyond, 110 units onto 110 pixels.
    Canvas c(110);
    c.rectangle(0, 0, 100, 100, makePen(VEC_PEN_SOLID, 10, kBlack), wpgtest::hollowBrush());
    ASSERT_EQ(c.paint(false), FLT_SUCCESS);
    // World -5 falls on device 0, so the outline's 10 units cover pixels 0 to 9 on each side. 0
    // and 1 would be lost if the extent stopped at the rectangle; 8 and 9 show the inner half.
    for (int i : {0, 1, 8, 9}) {
        SCOPED_TRACE(i);
        EXPECT_COLOUR(c.pixel(i, 55), kBlack) << "left";
        EXPECT_COLOUR(c.pixel(109 - i, 55), kBlack) << "right";
        EXPECT_COLOUR(c.pixel(55, i), kBlack) << "top";
        EXPECT_COLOUR(c.pixel(55, 109 - i), kBlack) << "bottom";
    }
    // Just inside the outline, so a stroke that came out too wide would fail here.
    EXPECT_COLOUR(c.pixel(11, 55), kWhite);
    EXPECT_COLOUR(c.pixel(55, 55), kWhite);
}

} // namespace

namespace {

// A sink for cairo's output. It has to report success, as another result would itself cause the
// error state the test looks for.
cairo_status_t discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

TEST(PaintFeatures, EveryGradientKindGoesToVectorSurfaces) {
    // PDF keeps gradients and meshes as shadings; SVG draws the mesh as an
    // image. Neither may put cairo into an error state.
    for (bool pdf : {true, false}) {
        SCOPED_TRACE(pdf ? "PDF" : "SVG");
        // Used here for its drawing alone; the bitmap is never painted.
        Canvas c;
        c.frame(0, 0, 100, 100);
        const uint8_t kinds[] = {VEC_GRADIENT_LINEAR, VEC_GRADIENT_RECTANGULAR, VEC_GRADIENT_RADIAL};
        for (int i = 0; i < 3; ++i)
            c.rectangle(10 + 30 * i, 10, 30 + 30 * i, 90, makePen(VEC_PEN_NONE, 0, 0),
                        gradientBrush(kinds[i], 30, kHalf, kHalf, 0, 0, 20, 80));
        cairo_surface_t* surface = pdf ? cairo_pdf_surface_create_for_stream(&discard, nullptr, 100, 100)
                                       : cairo_svg_surface_create_for_stream(&discard, nullptr, 100, 100);
        cairo_t* cr = cairo_create(surface);
        EXPECT_EQ(wpg::vec::paintDrawing(cr, &c.drawing, wpg::vec::ViewTransform{1.0, 0.0, 100.0}), FLT_SUCCESS);
        // Errors stay with the context, so one check after the painting covers all the calls
        // before it. It must come before the context is destroyed.
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        // cairo may hold output back until the surface is finished, so the surface's status is
        // read after this step to include errors from writing it.
        cairo_surface_finish(surface);
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }
}

} // namespace

namespace {

TEST(PaintFeatures, OutlandishGradientsLeaveTheRestOfThePicture) {
    // Boxes and matrices from a corrupt file: none may put cairo into an
    // error state and lose the objects after them.
    struct Case {
        const char* what;
        double box[4];
        double matrix[6];
    };
    const double inf = INFINITY;
    // The sizes step through the limits of a double. 50 + 1e-300 is exactly 50, so that box has no
    // extent at all, while 50 + 1e-6 and 3e6 + 1e-5 still differ from their start and give tiny
    // but real boxes. The matrices that are all zero leave the box as the sole cause of trouble.
    const Case cases[] = {
        {"a box at the end of the double range", {-1e300, -1e300, 1e300, 1e300}, {0, 0, 0, 0, 0, 0}},
        {"a box far away", {1e12, 1e12, 1e12 + 50, 1e12 + 50}, {0, 0, 0, 0, 0, 0}},
        {"a tiny box", {50, 50, 50 + 1e-300, 50 + 1e-300}, {0, 0, 0, 0, 0, 0}},
        {"a box of a millionth of a pixel", {50, 50, 50 + 1e-6, 50 + 1e-6}, {0, 0, 0, 0, 0, 0}},
        {"a box of a hundred-thousandth of a pixel far out", {3e6, 50, 3e6 + 1e-5, 50 + 1e-5}, {0, 0, 0, 0, 0, 0}},
        {"a box of a thousandth of a pixel far out", {3e6, 50, 3e6 + 1e-3, 50 + 1e-3}, {0, 0, 0, 0, 0, 0}},
        {"a box of a thousandth of a pixel", {50, 50, 50 + 1e-3, 50 + 1e-3}, {0, 0, 0, 0, 0, 0}},
        {"a box of a pixel far out", {3e6, 50, 3e6 + 1, 51}, {0, 0, 0, 0, 0, 0}},
        {"a box of a tenth of a pixel far out", {3e5, 50, 3e5 + 0.1, 50.1}, {0, 0, 0, 0, 0, 0}},
        {"a box of a hundredth of a pixel out", {3e3, 50, 3e3 + 0.01, 50.01}, {0, 0, 0, 0, 0, 0}},
        {"an infinite box", {-inf, 0, inf, 100}, {0, 0, 0, 0, 0, 0}},
        {"a huge matrix", {0, 0, 100, 100}, {1e200, 0, 0, 1e200, 0, 0}},
        {"a tiny matrix", {0, 0, 100, 100}, {1e-200, 0, 0, 1e-200, 0, 0}},
        {"a matrix moving far away", {0, 0, 100, 100}, {1, 0, 0, 1, 1e15, -1e15}},
    };
    for (const Case& k : cases) {
        for (uint8_t kind : {VEC_GRADIENT_LINEAR, VEC_GRADIENT_RADIAL, VEC_GRADIENT_RECTANGULAR}) {
            SCOPED_TRACE(std::string(k.what) + ", kind " + std::to_string(kind));
            Canvas c;
            c.frame(0, 0, 100, 100);
            // The zero box is a placeholder for the case's own, copied in next together with the
            // matrix.
            VecBrush b = gradientBrush(kind, 33, kHalf, kHalf, 0, 0, 0, 0);
            std::memcpy(b.gradientBox, k.box, sizeof k.box);
            std::memcpy(b.gradientMatrix, k.matrix, sizeof k.matrix);
            c.rectangle(0, 0, 100, 100, makePen(VEC_PEN_NONE, 0, 0), b);
            // Added after the gradient and so painted after it. Once a cairo context is in an
            // error state it ignores later drawing, so this square would be missing.
            c.rectangle(60, 60, 90, 90, makePen(VEC_PEN_NONE, 0, 0), wpgtest::solidBrush(kGreen));
            ASSERT_EQ(c.paint(), FLT_SUCCESS);
            // Pixel (75, 25) is world (75.5, 74.5), inside the green square. The gradient's own
            // colours are not checked, as the cases ask just for the rest of the picture to
            // survive.
            EXPECT_COLOUR(c.pixel(75, 25), kGreen) << "the object after it";
        }
    }
}

} // namespace
