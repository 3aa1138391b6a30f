// Painting drawings into bitmaps: pixels at known places for every kind of
// fill and outline, the picture upright, rasters the right way up.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/vector/paint_internal.h"
#include "paint_canvas.h"
#include "support/checked_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using namespace paintcanvas;

TEST(VectorPaint, FilledRectangleIsUprightAndLinesLandWhereTheyShould) {
    Canvas c;
    c.frame(0, 0, 100, 100); // world y up: device row = 100 - y
    // Under row = 100 - y, world y 60 to 90 becomes rows 10 to 40 and x 10 to 40 stays as columns.
    // The probes at (11, 11) and (41, 25) therefore sit just inside the top-left corner and just
    // past the right edge.
    c.rectangle(10, 60, 40, 90, makePen(VEC_PEN_NONE, 0, 0), makeBrush(VEC_BRUSH_SOLID, kBlue));
    // The half unit matters: y 10.5 maps to 89.5, the middle of row 89. At a whole y the line
    // would lie on the boundary between two rows and the exact colour check could fail.
    c.line(50, 10.5, 90, 10.5, makePen(VEC_PEN_SOLID, 0, kRed)); // hairline on device row 89
    // Half the width falls on each side of x 60, so columns 55 to 65 are covered, and y 20 to 40
    // becomes rows 60 to 80. Columns 56 and 63 are inside, 67 is outside.
    c.line(60, 40, 60, 20, makePen(VEC_PEN_SOLID, 10, kGreen)); // 10 units wide around x 60
    ASSERT_EQ(c.paint(), FLT_SUCCESS);

    EXPECT_COLOUR(c.pixel(25, 25), kBlue) << "the rectangle is in the upper-left quarter";
    EXPECT_COLOUR(c.pixel(25, 75), kWhite);
    EXPECT_COLOUR(c.pixel(75, 25), kWhite);
    EXPECT_COLOUR(c.pixel(11, 11), kBlue);
    EXPECT_COLOUR(c.pixel(41, 25), kWhite);

    EXPECT_COLOUR(c.pixel(70, 89), kRed);
    EXPECT_COLOUR(c.pixel(70, 87), kWhite);
    EXPECT_COLOUR(c.pixel(70, 91), kWhite);

    EXPECT_COLOUR(c.pixel(56, 70), kGreen) << "pen width is in world units";
    EXPECT_COLOUR(c.pixel(63, 70), kGreen);
    EXPECT_COLOUR(c.pixel(67, 70), kWhite);
}

TEST(VectorPaint, PenWidthFollowsTheViewScale) {
    Canvas c(200); // world 100 units onto 200 pixels
    c.frame(0, 0, 100, 100);
    // At two pixels per unit, y 50 lands on row 100 and the width of 4 reaches 4 pixels either
    // way. Rows 96 to 103 are covered, so the two red probes are the outermost painted rows; a
    // width taken as plain pixels would miss both.
    c.line(20, 50, 80, 50, makePen(VEC_PEN_SOLID, 4, kRed)); // 8 pixels around row 100
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    EXPECT_COLOUR(c.pixel(100, 96), kRed);
    EXPECT_COLOUR(c.pixel(100, 103), kRed);
    EXPECT_COLOUR(c.pixel(100, 93), kWhite);
    EXPECT_COLOUR(c.pixel(100, 106), kWhite);
}

TEST(VectorPaint, PenStyles) {
    struct Case {
        int32_t style;
        bool drawn;
        bool broken;
    };
    for (Case k : {Case{VEC_PEN_SOLID, true, false}, Case{VEC_PEN_DASH, true, true}, Case{VEC_PEN_DOT, true, true},
                   Case{VEC_PEN_DASH_DOT, true, true}, Case{VEC_PEN_DASH_DOT_DOT, true, true},
                   Case{VEC_PEN_NONE, false, false}}) {
        SCOPED_TRACE(k.style);
        // Two units wide: a Windows style's dashes are multiples of the
        // pen's width (a hairline's, of a unit of the drawing's layout, are
        // finer than this picture's pixels).
        Canvas c;
        c.frame(0, 0, 100, 100);
        c.line(5, 50.5, 95, 50.5, makePen(k.style, 2, kBlack));
        c.rectangle(20, 60, 80, 90, makePen(k.style, 2, kBlack), makeBrush(VEC_BRUSH_HOLLOW, kRed));
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        int inked = 0;
        for (int32_t x = 10; x < 90; ++x) inked += c.pixel(x, 49) == kBlack;
        if (!k.drawn) {
            EXPECT_EQ(c.colours(), std::set<uint32_t>{kWhite}) << "no outline, no fill";
        } else if (k.broken) {
            EXPECT_GT(inked, 10);
            EXPECT_LT(inked, 70);
        } else {
            EXPECT_EQ(inked, 80);
        }
        EXPECT_COLOUR(c.pixel(50, 25), kWhite) << "a hollow brush fills nothing";
    }
}

// Runs of inked pixels along device row or column `at`, from pixel `from`.
int inkedRuns(const Canvas& c, bool alongRow, int32_t at, int32_t from = 0) {
    int runs = 0;
    bool inked = false;
    for (int32_t i = from; i < c.size; ++i) {
        const bool now = (alongRow ? c.pixel(i, at) : c.pixel(at, i)) != kWhite;
        runs += now && !inked;
        inked = now;
    }
    return runs;
}

// A hatch finer than the drawing's layout keeps and a hairline's Windows
// dashes are laid out in the drawing's units (1/512 of its longer side,
// one unit here): the same lines and dashes at every size, not a spacing
// of device pixels that doubles their number when the picture doubles.
TEST(VectorPaint, HatchesAndDashesAreLaidOutInTheDrawingsUnits) {
    for (int32_t size : {1024, 2048}) {
        SCOPED_TRACE(size);
        Canvas c(size);
        c.frame(0, 0, 512, 512);
        // Lines one unit apart over 0.5 to 64.5, from their world origin.
        c.rectangle(100.25, 0.5, 400.25, 64.5, makePen(VEC_PEN_NONE, 0, 0), hatchBrush(0.0, false, kGreen, 0));
        // Dash 4, gap 2 along 480 units: 80 dashes.
        VecPen hairline = makePen(VEC_PEN_DASH, 0, kBlack);
        hairline.penFlags = VEC_PEN_FLAG_HAIRLINE;
        c.line(10, 300.1, 490, 300.1, hairline);
        ASSERT_EQ(c.paint(false), FLT_SUCCESS);
        const double scale = size / 512.0;
        const int32_t belowTheLine = static_cast<int32_t>(300 * scale);
        EXPECT_EQ(inkedRuns(c, false, static_cast<int32_t>(250 * scale), belowTheLine), 64) << "hatch lines";
        int dashes = 0;
        for (int32_t row = 0; row < size; ++row) dashes = std::max(dashes, inkedRuns(c, true, row));
        EXPECT_EQ(dashes, 80);
    }
}

TEST(VectorPaint, HatchedBrushDrawsLinesOverTheBackground) {
    // The frame puts world y 50 on the middle of device row 50 and world x 50
    // on the middle of device column 49, so one-pixel hatch lines at world
    // multiples of 10 cover whole pixels.
    struct Case {
        double angle;
        bool crossed;
        bool rows; // lines along device rows 100 - 10k
        bool columns; // lines along device columns 10k - 1
    };
    for (Case k : {Case{0.0, false, true, false}, Case{90.0, false, false, true}, Case{0.0, true, true, true}}) {
        // Two cases share the angle 0, so 1000 is added for the crossed one to tell them apart in
        // a failure message.
        SCOPED_TRACE(k.angle + (k.crossed ? 1000 : 0));
        Canvas c;
        c.frame(0.5, 0.5, 100.5, 100.5);
        // With this frame the shape covers columns 9.5 to 89.5 and rows 10.5 to 90.5. For k = 5
        // and k = 7 the row hatches fall on rows 50 and 30, and the column hatch for k = 5 falls
        // on column 49.
        c.rectangle(10, 10, 90, 90, makePen(VEC_PEN_NONE, 0, 0), hatchBrush(k.angle, k.crossed, kGreen, 10));
        ASSERT_EQ(c.paint(), FLT_SUCCESS);
        EXPECT_COLOUR(c.pixel(45, 50), k.rows ? kGreen : kWhite);
        EXPECT_COLOUR(c.pixel(45, 30), k.rows ? kGreen : kWhite);
        EXPECT_COLOUR(c.pixel(49, 45), k.columns ? kGreen : kWhite);
        EXPECT_COLOUR(c.pixel(45, 45), kWhite) << "the gaps keep the background";
        // Row 0 is world y 100, itself a multiple of 10, so a hatch line that was not clipped to
        // the rectangle would show here. The next two probes do the same for row 50 beyond the
        // right edge and column 49 below the bottom edge.
        EXPECT_COLOUR(c.pixel(45, 0), kWhite) << "lines stay inside the shape";
        EXPECT_COLOUR(c.pixel(95, 50), kWhite);
        EXPECT_COLOUR(c.pixel(49, 95), kWhite);
    }
}

// Hatch lines no further apart than a device pixel (a thumbnail of a
// finely hatched page) leave no gap between them: the hatch is painted as
// one fill of its colour, within 2/255 of every line drawn one by one.
TEST(VectorPaint, HatchesFinerThanAPixelPaintAsTheirFill) {
    struct Case {
        double angle;
        bool crossed;
        int32_t spacing; // world units; 512 of them fill the 100 pixels
    };
    for (const Case& k : {Case{0.0, false, 1}, Case{30.0, false, 4}, Case{45.0, true, 5}, Case{90.0, true, 2}}) {
        for (bool antialias : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.angle << (k.crossed ? " crossed, " : ", ") << k.spacing
                                            << (antialias ? " units, smooth" : " units, sharp"));
            Canvas c;
            c.frame(0, 0, 512, 512);
            c.rectangle(100, 100, 400, 300, makePen(VEC_PEN_NONE, 0, 0),
                        hatchBrush(k.angle, k.crossed, kGreen, k.spacing));
            ASSERT_EQ(c.paint(antialias), FLT_SUCCESS);

            // Every line, one pixel wide, stroked as one path inside the shape.
            const double scale = 100.0 / 512.0, step = k.spacing * scale;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
            cairo_t* cr = cairo_create(surface);
            cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_rectangle(cr, 100 * scale, 100 - 300 * scale, 300 * scale, 200 * scale);
            cairo_clip(cr);
            for (double turn : {k.angle, k.angle + 90.0}) {
                if (turn != k.angle && !k.crossed) break;
                const double a = turn * M_PI / 180.0, ux = std::cos(a), uy = -std::sin(a);
                for (double d = -150.0; d <= 150.0; d += step) {
                    cairo_move_to(cr, 50 - uy * d - ux * 150, 50 + ux * d - uy * 150);
                    cairo_line_to(cr, 50 - uy * d + ux * 150, 50 + ux * d + uy * 150);
                }
            }
            cairo_set_source_rgb(cr, 0, 1, 0);
            cairo_set_line_width(cr, 1.0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr);
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            int worst = 0;
            for (int32_t y = 0; y < 100; ++y)
                for (int32_t x = 0; x < 100; ++x) {
                    uint32_t exact;
                    std::memcpy(&exact, data + y * stride + 4 * x, 4);
                    const uint32_t painted = c.pixel(x, y);
                    for (int shift : {0, 8, 16}) {
                        // The kernel's 0x00BBGGRR against cairo's 0x00RRGGBB.
                        const int mine = static_cast<int>((painted >> shift) & 0xFF);
                        const int theirs = static_cast<int>((exact >> (16 - shift)) & 0xFF);
                        worst = std::max(worst, std::abs(mine - theirs));
                    }
                }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            EXPECT_LE(worst, 2);
            EXPECT_COLOUR(c.pixel(50, 60), kGreen);
        }
    }
}

TEST(VectorPaint, BrushStyleDecidesOverALeftoverHatchType) {
    // A solid or hollow fill chosen after a hatched one keeps brushType 3.
    Canvas c;
    c.frame(0, 0, 100, 100);
    VecBrush solid = hatchBrush(0.0, false, kGreen, 10);
    solid.style = VEC_BRUSH_SOLID;
    solid.color = kRed;
    // The copy also takes over the hatch type and spacing, so the two brushes differ only in
    // style.
    VecBrush hollow = solid;
    hollow.style = VEC_BRUSH_HOLLOW;
    c.rectangle(10, 10, 40, 90, makePen(VEC_PEN_NONE, 0, 0), solid);
    c.rectangle(60, 10, 90, 90, makePen(VEC_PEN_NONE, 0, 0), hollow);
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    // Steps of 7 against a hatch spacing of 10 give ten samples, 15 to 78, whose last digits are
    // all different. Hatching in place of the solid fill would leave white at some of them, and
    // hatching in the hollow shape would be hit by at least one.
    for (int32_t y = 15; y < 85; y += 7) {
        EXPECT_COLOUR(c.pixel(25, y), kRed);
        EXPECT_COLOUR(c.pixel(75, y), kWhite);
    }
}

TEST(VectorPaint, RingPathLeavesItsHoleUnpainted) {
    // Both squares run the same way round: only the even-odd rule cuts the
    // hole.
    const VecPoint pts[] = {at(10, 10), at(90, 10), at(90, 90), at(10, 90),
                            at(30, 30), at(70, 30), at(70, 70), at(30, 70)};
    // The closing kind sits on the fourth corner itself, so each square needs just four points.
    // The second square ends with the other closing kind, which must work the same way.
    uint8_t kinds[] = {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE,
                       VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE_ALT};
    Canvas c;
    c.frame(0, 0, 100, 100);
    auto p = wpgtest::checkedRecord<VecPath>(VEC_KIND_PATH);
    p.points = const_cast<VecPoint*>(pts);
    p.pointCount = 8;
    p.pointKinds = kinds;
    p.pen = makePen(VEC_PEN_NONE, 0, 0);
    p.brush = makeBrush(VEC_BRUSH_SOLID, kBlack);
    c.add(VEC_KIND_PATH, &p);
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    // A ray from the centre to the outside crosses two edges, an even number, so the centre is
    // left out; from (20, 50) it can cross just one. Counting turns instead would give 2 at the
    // centre and fill it.
    EXPECT_COLOUR(c.pixel(50, 50), kWhite);
    EXPECT_COLOUR(c.pixel(20, 50), kBlack);
    EXPECT_COLOUR(c.pixel(80, 50), kBlack);
    EXPECT_COLOUR(c.pixel(50, 15), kBlack);
    EXPECT_COLOUR(c.pixel(5, 50), kWhite);
}

TEST(VectorPaint, PathCurvesAndPolygonOutlines) {
    Canvas c;
    c.frame(0, 0, 100, 100);
    // A figure that closes with a curve (kind 5): a half disc over y = 50.
    const VecPoint pts[] = {at(20, 50), at(80, 50), at(80, 90), at(20, 90), at(20, 50)};
    // The three curve entries form a single curve: two control points, then the end point, whose
    // kind also closes the figure.
    uint8_t kinds[] = {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE};
    auto p = wpgtest::checkedRecord<VecPath>(VEC_KIND_PATH);
    p.points = const_cast<VecPoint*>(pts);
    p.pointCount = 5;
    p.pointKinds = kinds;
    p.pen = makePen(VEC_PEN_NONE, 0, 0);
    p.brush = makeBrush(VEC_BRUSH_SOLID, kRed);
    c.add(VEC_KIND_PATH, &p);
    // A polygon outline without fill, below it.
    const VecPoint tri[] = {at(10, 10), at(90, 10), at(50, 40)};
    auto g = wpgtest::checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    g.points = const_cast<VecPoint*>(tri);
    g.pointCount = 3;
    g.pen = makePen(VEC_PEN_SOLID, 2, kBlue);
    g.brush = makeBrush(VEC_BRUSH_HOLLOW, 0);
    g.closed = 1;
    c.add(VEC_KIND_POLYGON, &g);
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    // The curve peaks at y = (50 + 3*90 + 3*90 + 50) / 8 = 80, which is row 20, so row 30 is
    // inside. Near x 22 it has only risen to about y 62, well below the probe at (22, 22), which
    // is about y 78.
    EXPECT_COLOUR(c.pixel(50, 30), kRed) << "inside the curve";
    EXPECT_COLOUR(c.pixel(22, 22), kWhite) << "outside the curve, inside the square of its controls";
    // The edge at y 10 with a width of 2 covers rows 89 and 90. The probe ten rows higher is still
    // inside the triangle, whose apex is at row 60.
    EXPECT_COLOUR(c.pixel(50, 90), kBlue) << "bottom edge of the triangle";
    EXPECT_COLOUR(c.pixel(50, 80), kWhite) << "a hollow polygon";
}

TEST(VectorPaint, RasterFillsItsRectangleWithItsFirstRowOnTop) {
    struct Case {
        int32_t bpp;
        int32_t rowOrder;
        bool smooth;
        bool swapCorners;
    };
    // The cases vary depth, stored row order, smoothing and corner order together, yet the
    // expected colours stay the same. Bottom-up storage must not turn the picture over, and
    // swapped corners must not mirror it.
    for (Case k : {Case{24, IMG_ROWS_TOP_DOWN, true, false}, Case{24, IMG_ROWS_BOTTOM_UP, false, true},
                   Case{8, IMG_ROWS_TOP_DOWN, false, false}, Case{4, IMG_ROWS_BOTTOM_UP, true, true}}) {
        SCOPED_TRACE(std::to_string(k.bpp) + " bits, row order " + std::to_string(k.rowOrder));
        Canvas c;
        c.frame(0, 0, 100, 100);
        VecRaster r = quadRaster(k.bpp, k.rowOrder);
        // World (20, 60)-(60, 100): device columns 20..60, rows 0..40.
        r.cornerA = k.swapCorners ? at(60, 60) : at(20, 60);
        r.cornerB = k.swapCorners ? at(20, 100) : at(60, 100);
        c.add(VEC_KIND_RASTER, &r);
        imgFreeBitmap(&r.bitmap); // the drawing keeps its own copy
        ASSERT_EQ(c.paint(k.smooth), FLT_SUCCESS);
        EXPECT_COLOUR(c.pixel(25, 5), kRed);
        EXPECT_COLOUR(c.pixel(55, 5), kGreen);
        EXPECT_COLOUR(c.pixel(25, 35), kBlue);
        EXPECT_COLOUR(c.pixel(55, 35), kWhite);
        // Smoothing must not mix the outermost pixels with whatever lies beyond the raster, so a
        // pixel next to the corner has to keep the full colour.
        EXPECT_COLOUR(c.pixel(21, 1), kRed) << "no fading at the edge";
        EXPECT_COLOUR(c.pixel(65, 20), kWhite);
        EXPECT_COLOUR(c.pixel(25, 45), kWhite);
        if (k.smooth) {
            // Column 40 is halfway across the raster, where the red and green quarters meet.
            // Smooth enlargement blends there, while the plain one switches colour between columns
            // 39 and 41.
            const uint32_t between = c.pixel(40, 5);
            EXPECT_NE(between, kRed) << "enlarged smoothly";
            EXPECT_NE(between, kGreen);
        } else {
            EXPECT_COLOUR(c.pixel(39, 5), kRed);
            EXPECT_COLOUR(c.pixel(41, 5), kGreen);
        }
    }
}

TEST(VectorPaint, TextIsFilledInItsPenColourEvenWithoutAPen) {
    Canvas c;
    c.frame(0, 0, 100, 100);
    std::vector<uint16_t> chars = {'H', 0};
    auto t = wpgtest::checkedRecord<VecText>(VEC_KIND_TEXT);
    t.position = at(20, 20);
    t.text = chars.data();
    t.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
    t.height = 60.0;
    t.pen = makePen(VEC_PEN_NONE, 0, kBlue);
    const char* face = "DejaVu Sans";
    for (int i = 0; face[i]; ++i) t.font.lfFaceName[i] = static_cast<uint16_t>(face[i]);
    c.add(VEC_KIND_TEXT, &t);
    ASSERT_EQ(c.paint(), FLT_SUCCESS);
    // The left stem of an H 60 units high stands on the baseline at y 20.
    int stem = 0;
    // Only columns in the full pen colour count, so blended pixels at the sides of the stem are
    // left out. More than three are required, without fixing the exact stem width of the font.
    for (int32_t x = 20; x < 35; ++x) stem += c.pixel(x, 60) == kBlue;
    EXPECT_GT(stem, 3);
    EXPECT_COLOUR(c.pixel(30, 85), kWhite) << "nothing below the baseline";
    // The baseline is at row 80. Even if the whole height of 60 stood above it, the letter would
    // end at world y 80, row 20, so row 10 must stay empty.
    EXPECT_COLOUR(c.pixel(30, 10), kWhite) << "nothing above the cap height";
}

TEST(VectorPaint, WithoutAntialiasingOnlyPureColoursAppear) {
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias);
        Canvas c;
        c.frame(0, 0, 100, 100);
        auto e = wpgtest::checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
        e.centre = at(50, 50);
        e.radiusX = 40;
        e.radiusY = 25;
        e.pen = makePen(VEC_PEN_SOLID, 3, kBlue);
        e.brush = makeBrush(VEC_BRUSH_SOLID, kRed);
        c.add(VEC_KIND_ELLIPSE, &e);
        c.line(3, 7, 97, 93, makePen(VEC_PEN_DASH, 1, kBlack));
        // The hatch at 30 degrees, the slanted dashes and the ellipse all have edges that cut
        // through pixels, so antialiasing has to produce mixed colours here.
        c.rectangle(5, 80, 45, 95, makePen(VEC_PEN_NONE, 0, 0), hatchBrush(30.0, true, kGreen, 4));
        ASSERT_EQ(c.paint(antialias), FLT_SUCCESS);
        const std::set<uint32_t> pure = {kWhite, kRed, kBlue, kBlack, kGreen};
        std::set<uint32_t> seen = c.colours();
        size_t blended = 0;
        for (uint32_t colour : seen) blended += pure.count(colour) == 0;
        if (antialias) {
            EXPECT_GT(blended, 0u);
        } else {
            EXPECT_EQ(blended, 0u);
            // Equality also demands that each of the five colours is present, so a shape that was
            // silently skipped fails the test even though nothing is blended.
            EXPECT_EQ(seen, pure);
        }
        EXPECT_COLOUR(c.pixel(30, 50), kRed);
    }
}

TEST(VectorPaint, OutlandishObjectsLeaveTheRestOfThePicture) {
    // Points far outside cairo's fixed-point range, a raster wider than a
    // cairo image may be, a zero-radius ellipse: none of them may put the
    // cairo context into an error state and lose the objects after them.
    Canvas c;
    c.frame(0, 0, 100, 100);
    const VecPoint far[] = {at(10, 10), at(1e12, 50), at(-1e15, -1e15)};
    auto g = wpgtest::checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    g.points = const_cast<VecPoint*>(far);
    g.pointCount = 3;
    g.pen = makePen(VEC_PEN_SOLID, 2000000000, kBlack);
    g.brush = makeBrush(VEC_BRUSH_HATCHED, kBlack);
    g.brush.brushType = VEC_BRUSH_TYPE_HATCHED;
    // With a spacing of zero, stepping from one hatch line to the next makes no progress, so this
    // is a limit case for the hatching as well as for the coordinates.
    g.brush.lineSpacing = 0;
    g.closed = 1;
    c.add(VEC_KIND_POLYGON, &g);
    auto r = wpgtest::checkedRecord<VecRaster>(VEC_KIND_RASTER);
    r.cornerA = at(0, 0);
    r.cornerB = at(100, 100);
    r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
    // The bitmap is 40000 pixels wide and one high; cairo image surfaces stop at 32767 pixels a
    // side.
    ASSERT_EQ(imgCreateBitmap(&r.bitmap, sizeof(ImgBitmap), 1, 40000, 1, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
    c.add(VEC_KIND_RASTER, &r);
    imgFreeBitmap(&r.bitmap);
    auto e = wpgtest::checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
    e.centre = at(50, 50);
    e.radiusX = 0;
    e.radiusY = 20;
    e.pen = makePen(VEC_PEN_SOLID, 1, kBlack);
    e.brush = makeBrush(VEC_BRUSH_SOLID, kBlack);
    c.add(VEC_KIND_ELLIPSE, &e);
    // This ordinary rectangle is added last because an error in a cairo context is sticky: later
    // drawing calls do nothing. Its colour in the result shows that the objects before it left the
    // context usable.
    c.rectangle(60, 60, 90, 90, makePen(VEC_PEN_NONE, 0, 0), makeBrush(VEC_BRUSH_SOLID, kRed));

    // A view at one pixel per unit, whatever the extent says.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    EXPECT_EQ(wpg::vec::paintDrawing(cr, &c.drawing, wpg::vec::ViewTransform{1.0, 0.0, 100.0}), FLT_SUCCESS);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    // Cairo requires a flush before the pixel memory of a surface is read directly.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t argb;
    // Each RGB24 pixel takes 4 bytes and rows are a stride apart, so this reads column 75, row 25,
    // inside the rectangle's columns 60 to 90 and rows 10 to 40. The top byte is unused in this
    // format and is masked off below.
    std::memcpy(&argb, data + 25 * stride + 75 * 4, 4);
    EXPECT_EQ(argb & 0xFFFFFF, 0xFF0000u) << "the last object is still painted (cairo's red)";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(c.paint(), FLT_SUCCESS);
}

TEST(VectorPaint, RefusesWhatItCannotPaint) {
    Canvas c;
    EXPECT_EQ(vecPaint(nullptr, &c.drawing, 1), FLT_ERR_INVALID_PARAMETER);
    ImgPaintContext* context = imgCreatePaintContext(&c.bitmap);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(vecPaint(context, nullptr, 1), FLT_ERR_INVALID_PARAMETER);
    // A zeroed handle that was never set up as a drawing must be refused, unlike the canvas's own
    // drawing, which is set up but has no objects and paints successfully.
    VectorHandle blank;
    std::memset(&blank, 0, sizeof blank);
    EXPECT_EQ(vecPaint(context, &blank, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecPaint(context, &c.drawing, 1), FLT_SUCCESS) << "an empty drawing paints nothing";
    EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
    // Neither the refused calls nor the empty drawing may have touched the white bitmap.
    EXPECT_EQ(c.colours(), std::set<uint32_t>{kWhite});
}

} // namespace
