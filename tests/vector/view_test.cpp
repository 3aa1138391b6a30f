// The view: the drawing's extent fitted into its viewport, y up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kernel/vector/view.h"
#include "support/painting.h"
#include "wpg/vector.h"

namespace {

// Packed records: values are read into temporaries before gtest binds
// references to them.
template <typename T>
T V(T value) {
    return value;
}

using wpg::vec::drawingView;
using wpg::vec::ViewTransform;

// Owns a handle for one scope: initialised on construction and freed on destruction, so a test
// that returns early at a failed ASSERT still frees it.
struct Drawing {
    VectorHandle h;
    Drawing() {
        std::memset(&h, 0, sizeof h);
        EXPECT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    }
    ~Drawing() { vecFreeDrawing(&h); }
};

// Adds one rectangle with its corners in the order given. The ASSERT at the end leaves only this
// helper, so if adding fails the calling test still goes on, without the object.
void addRect(VectorHandle* d, double ax, double ay, double bx, double by) {
    VecRectangle r;
    vecInitObject(&r, VEC_KIND_RECTANGLE);
    r.header.size = sizeof r;
    r.header.kind = VEC_KIND_RECTANGLE;
    r.cornerA.x = ax;
    r.cornerA.y = ay;
    r.cornerB.x = bx;
    r.cornerB.y = by;
    ASSERT_EQ(vecAddObject(d, 0, VEC_KIND_RECTANGLE, &r, nullptr), FLT_SUCCESS);
}

struct Device {
    double x, y;
};

// Maps a drawing point to device pixels. Drawing y grows upwards and device y downwards, hence the
// minus. With scale 0.5 and offsetY 75, y = 100 gives 75 - 50 = 25.
Device toDevice(const ViewTransform& v, double x, double y) {
    return {v.offsetX + x * v.scale, v.offsetY - y * v.scale};
}

bool finite(const ViewTransform& v) {
    return std::isfinite(v.scale) && v.scale > 0 && std::isfinite(v.offsetX) && std::isfinite(v.offsetY);
}

} // namespace

TEST(View, FitsTheExtentCentredWithYUp) {
    Drawing d;
    addRect(&d.h, 0, 0, 200, 100);
    d.h.viewport = VecRect{0, 0, 100, 100};
    ASSERT_EQ(V(vecResetView(&d.h, 0)), FLT_SUCCESS);
    const ViewTransform v = drawingView(&d.h);
    // The smaller of the two ratios is used, so that the whole extent fits: min(100 / 200, 100 /
    // 100) = 0.5.
    EXPECT_DOUBLE_EQ(v.scale, 0.5);
    // The picture is 100 x 50 pixels, centred vertically: rows 25 to 75.
    const Device topLeft = toDevice(v, 0, 100);
    EXPECT_DOUBLE_EQ(topLeft.x, 0);
    EXPECT_DOUBLE_EQ(topLeft.y, 25);
    const Device bottomRight = toDevice(v, 200, 0);
    EXPECT_DOUBLE_EQ(bottomRight.x, 100);
    EXPECT_DOUBLE_EQ(bottomRight.y, 75);

    // A viewport that does not start at the origin, and a tall one.
    d.h.viewport = VecRect{10, 20, 50, 220};
    // No reset is needed after the viewport changes, as drawingView works from the handle's
    // current fields. This viewport is 40 x 200, so the width decides: min(40 / 200, 200 / 100) =
    // 0.2.
    const ViewTransform w = drawingView(&d.h);
    EXPECT_DOUBLE_EQ(w.scale, 0.2);
    // The middle of the extent must land on the middle of the viewport: (10 + 50) / 2 = 30 and (20
    // + 220) / 2 = 120.
    const Device c = toDevice(w, 100, 50);
    EXPECT_DOUBLE_EQ(c.x, 30);
    EXPECT_DOUBLE_EQ(c.y, 120);
}

TEST(View, PanShiftsInDevicePixelsAndResetsDropIt) {
    Drawing d;
    addRect(&d.h, -10, -10, 10, 10);
    d.h.viewport = VecRect{0, 0, 40, 40};
    // The extent is 20 x 20 around the origin and the viewport 40 x 40, so the fit is scale 2 with
    // both offsets at 20.
    const ViewTransform base = drawingView(&d.h);
    ASSERT_EQ(V(vecSetPan(&d.h, VecIntPoint{5, -3})), FLT_SUCCESS);
    const ViewTransform panned = drawingView(&d.h);
    EXPECT_DOUBLE_EQ(panned.scale, base.scale);
    // The pan is added after scaling: 20 + 5 = 25, not 20 + 2 * 5. In y it is added without a
    // flip, so -3 moves the picture up by three pixels.
    EXPECT_DOUBLE_EQ(panned.offsetX, base.offsetX + 5);
    EXPECT_DOUBLE_EQ(panned.offsetY, base.offsetY - 3);

    using Reset = int32_t (*)(VectorHandle*);
    const Reset resets[] = {[](VectorHandle* h) { return vecResetTransform(h, 0, 0); },
                            [](VectorHandle* h) { return vecResetCamera(h, 0); },
                            [](VectorHandle* h) { return vecResetView(h, 0); }};
    for (Reset reset : resets) {
        // Panned again in each round, or the second and third resets would find nothing left to
        // drop.
        ASSERT_EQ(V(vecSetPan(&d.h, VecIntPoint{9, 9})), FLT_SUCCESS);
        ASSERT_EQ(V(reset(&d.h)), FLT_SUCCESS);
        const ViewTransform v = drawingView(&d.h);
        EXPECT_DOUBLE_EQ(v.offsetX, base.offsetX);
        EXPECT_DOUBLE_EQ(v.offsetY, base.offsetY);

        VectorHandle zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(reset(&zero), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(reset(nullptr), FLT_ERR_INVALID_PARAMETER);
    }
    VectorHandle zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(vecSetPan(&zero, VecIntPoint{1, 1}), FLT_ERR_INVALID_PARAMETER);
}

TEST(View, DegenerateDrawingsAndViewportsStayFinite) {
    struct Case {
        const char* name;
        double ax, ay, bx, by; // rectangle added, unless empty
        bool empty;
        VecRect viewport;
    };
    // The last two rows are about overflow. From -1e308 to 1e308 the width is 2e308, beyond the
    // largest double, and from INT32_MIN to INT32_MAX it is 4294967295, beyond a 32-bit int. A
    // plain subtraction in those types would not give a usable size.
    const Case cases[] = {
        {"empty drawing", 0, 0, 0, 0, true, {0, 0, 100, 100}},
        {"single point", 5, 5, 5, 5, false, {0, 0, 100, 100}},
        {"vertical line", 3, 0, 3, 50, false, {0, 0, 100, 100}},
        {"horizontal line", 0, 7, 200, 7, false, {0, 0, 100, 100}},
        {"empty viewport", 0, 0, 10, 10, false, {0, 0, 0, 0}},
        {"inverted viewport", 0, 0, 10, 10, false, {50, 50, 10, 10}},
        {"huge extent", -1e308, -1e308, 1e308, 1e308, false, {0, 0, 100, 100}},
        {"extreme viewport", 0, 0, 1, 1, false, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        if (!c.empty) addRect(&d.h, c.ax, c.ay, c.bx, c.by);
        d.h.viewport = c.viewport;
        ASSERT_EQ(V(vecResetView(&d.h, 0)), FLT_SUCCESS);
        const ViewTransform v = drawingView(&d.h);
        EXPECT_TRUE(finite(v)) << v.scale << " " << v.offsetX << " " << v.offsetY;
        // An empty or inverted viewport has no middle to compare with, so there only finiteness is
        // required. The empty drawing has zeros for its corners, so for it the origin is expected
        // in the middle.
        if (c.viewport.right > c.viewport.left && c.viewport.bottom > c.viewport.top) {
            // The middle of the extent lands in the middle of the viewport.
            const Device m = toDevice(v, c.ax / 2 + c.bx / 2, c.ay / 2 + c.by / 2);
            // Each bound is halved as a double before the sum. For the extreme viewport that is
            // -1073741824 + 1073741823.5 = -0.5.
            EXPECT_NEAR(m.x, c.viewport.left / 2.0 + c.viewport.right / 2.0, 1e-6);
            EXPECT_NEAR(m.y, c.viewport.top / 2.0 + c.viewport.bottom / 2.0, 1e-6);
        }
    }

    // A line along one axis is fitted along that axis.
    Drawing line;
    addRect(&line.h, 3, 0, 3, 50);
    line.h.viewport = VecRect{0, 0, 100, 100};
    // The width is 0 and gives no ratio, so the height alone decides: 100 / 50 = 2.
    EXPECT_DOUBLE_EQ(drawingView(&line.h).scale, 2.0);
    EXPECT_TRUE(finite(drawingView(nullptr)));
}

namespace {

VecPoint corner(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

// The member which is VEC_FRAME_DECLARED or VEC_FRAME_DRAWING in the rows below; (x0, y0) is the
// frame's low corner and (x1, y1) its high one.
struct Frame {
    int32_t which;
    double x0, y0, x1, y1;
};

Frame renderFrameOf(const VectorHandle* d) {
    VecPoint a, b;
    const int32_t which = vecGetRenderFrame(d, &a, &b);
    return {which, V(a.x), V(a.y), V(b.x), V(b.y)};
}

} // namespace

TEST(DeclaredFrame, RendersFitASanePageAndTheExtentOtherwise) {
    // A declared page is used when it has width and height, meets the extent and is more than the
    // extent in whole units. Touching at a corner counts as meeting. In the two whole-unit rows
    // the sides are off by at most 0.5, so the extent is used; a left side at 9 against 10.5 is
    // off by 1.5, and the page is used. With no object there is nothing to meet, and the page
    // stands.
    const struct {
        const char* name;
        double page[4]; // corners as the reader gives them
        double rect[4]; // the one object, or none when all 0
        int32_t choice;
        Frame expected;
    } cases[] = {
        {"a page holding the drawing",
         {0, 0, 1000, 1000},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 0, 0, 1000, 1000}},
        {"corners in any order",
         {1000, 1000, 0, 0},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 0, 0, 1000, 1000}},
        {"a page smaller than the drawing cuts it",
         {0, 0, 15, 15},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 0, 0, 15, 15}},
        {"a page of no area", {0, 0, 0, 0}, {10, 10, 20, 20}, VEC_FRAME_DECLARED, {VEC_FRAME_DRAWING, 10, 10, 20, 20}},
        {"a page of no height",
         {0, 5, 1000, 5},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DRAWING, 10, 10, 20, 20}},
        {"a page beside the drawing",
         {2000, 2000, 3000, 3000},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DRAWING, 10, 10, 20, 20}},
        {"a page touching the drawing's corner",
         {20, 20, 30, 30},
         {10, 10, 20, 20},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 20, 20, 30, 30}},
        {"whole units around the extent are the extent",
         {10, 10, 20, 20},
         {10.5, 10.25, 19.5, 19.75},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DRAWING, 10.5, 10.25, 19.5, 19.75}},
        {"whole units within the extent are the extent",
         {11, 10, 19, 20},
         {10.5, 10.25, 19.5, 19.75},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DRAWING, 10.5, 10.25, 19.5, 19.75}},
        {"a unit of margin is a page",
         {9, 10, 20, 20},
         {10.5, 10.25, 19.5, 19.75},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 9, 10, 20, 20}},
        {"an empty drawing on its page",
         {0, 0, 100, 50},
         {0, 0, 0, 0},
         VEC_FRAME_DECLARED,
         {VEC_FRAME_DECLARED, 0, 0, 100, 50}},
        {"the drawing chosen",
         {0, 0, 1000, 1000},
         {10, 10, 20, 20},
         VEC_FRAME_DRAWING,
         {VEC_FRAME_DRAWING, 10, 10, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        // A row whose x values are both 0 adds no object, so a row that needs a rectangle must
        // give it a non-zero x.
        if (c.rect[0] != 0 || c.rect[2] != 0) addRect(&d.h, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        const VecPoint a = corner(c.page[0], c.page[1]), b = corner(c.page[2], c.page[3]);
        ASSERT_EQ(vecSetDeclaredFrame(&d.h, &a, &b), FLT_SUCCESS);
        ASSERT_EQ(vecSetFrameChoice(&d.h, c.choice), FLT_SUCCESS);
        const Frame f = renderFrameOf(&d.h);
        EXPECT_EQ(f.which, c.expected.which);
        EXPECT_EQ(f.x0, c.expected.x0);
        EXPECT_EQ(f.y0, c.expected.y0);
        EXPECT_EQ(f.x1, c.expected.x1);
        EXPECT_EQ(f.y1, c.expected.y1);
        // The extent stays the drawn one whatever frame renders fit.
        if (c.rect[0] != 0 || c.rect[2] != 0) {
            EXPECT_EQ(V(d.h.extentA.x), c.rect[0]);
            EXPECT_EQ(V(d.h.extentB.y), c.rect[3]);
        }
        // The declaration itself is kept as given, sane or not.
        VecPoint ga, gb;
        ASSERT_EQ(vecGetDeclaredFrame(&d.h, &ga, &gb), 1);
        // Only the order of the corners may change: each axis is sorted by itself, so {1000, 1000,
        // 0, 0} comes back with 0 as the low side and 1000 as the high one.
        EXPECT_EQ(V(ga.x), std::fmin(c.page[0], c.page[2]));
        EXPECT_EQ(V(gb.y), std::fmax(c.page[1], c.page[3]));
    }
}

TEST(DeclaredFrame, SettingsAndRefusals) {
    Drawing d;
    addRect(&d.h, 10, 10, 20, 20);
    // Null corner pointers are accepted here, which asks only whether a frame is declared: 1 for
    // yes, 0 for no.
    EXPECT_EQ(vecGetDeclaredFrame(&d.h, nullptr, nullptr), 0) << "none until declared";
    EXPECT_EQ(renderFrameOf(&d.h).which, VEC_FRAME_DRAWING);
    // One coordinate that is not a number is enough to have the whole frame refused.
    const VecPoint a = corner(0, 0), b = corner(100, 100), bad = corner(NAN, 5);
    EXPECT_EQ(vecSetDeclaredFrame(&d.h, &a, &bad), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetDeclaredFrame(&d.h, nullptr, nullptr), 0) << "a refused frame sets nothing";
    ASSERT_EQ(vecSetDeclaredFrame(&d.h, &a, &b), FLT_SUCCESS);
    // No choice has been set on this drawing yet, so this also shows that a new drawing prefers
    // its declared frame.
    EXPECT_EQ(renderFrameOf(&d.h).which, VEC_FRAME_DECLARED);
    EXPECT_EQ(vecSetFrameChoice(&d.h, 2), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecSetFrameChoice(&d.h, -1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(renderFrameOf(&d.h).which, VEC_FRAME_DECLARED) << "a refused choice changes nothing";
    ASSERT_EQ(vecSetDeclaredFrame(&d.h, nullptr, nullptr), FLT_SUCCESS);
    EXPECT_EQ(vecGetDeclaredFrame(&d.h, nullptr, nullptr), 0) << "null corners remove it";
    // The choice has not been changed, but with no declared frame left the extent is used.
    EXPECT_EQ(renderFrameOf(&d.h).which, VEC_FRAME_DRAWING);

    VectorHandle never;
    std::memset(&never, 0, sizeof never);
    EXPECT_EQ(vecSetDeclaredFrame(&never, &a, &b), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetDeclaredFrame(&never, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecSetFrameChoice(&never, VEC_FRAME_DRAWING), FLT_ERR_INVALID_PARAMETER);
    // The result otherwise names a frame, so failure has to show as a negative number.
    EXPECT_LT(vecGetRenderFrame(&never, nullptr, nullptr), 0);
}

TEST(UnitsPerInch, WordPerfectsUntilSetAndOnlySaneValues) {
    Drawing d;
    double units = 0;
    ASSERT_EQ(vecGetUnitsPerInch(&d.h, &units), FLT_SUCCESS);
    EXPECT_EQ(units, 1200.0) << "a new drawing is in 1200ths of an inch";
    // A value other than the default, so that a refusal which fell back to 1200 would be noticed
    // below.
    ASSERT_EQ(vecSetUnitsPerInch(&d.h, 118), FLT_SUCCESS);
    for (const double bad : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)})
        EXPECT_EQ(vecSetUnitsPerInch(&d.h, bad), FLT_ERR_INVALID_PARAMETER) << bad;
    ASSERT_EQ(vecGetUnitsPerInch(&d.h, &units), FLT_SUCCESS);
    EXPECT_EQ(units, 118.0) << "a refused value changes nothing";
    EXPECT_EQ(vecGetUnitsPerInch(&d.h, nullptr), FLT_ERR_INVALID_PARAMETER);

    VectorHandle never;
    std::memset(&never, 0, sizeof never);
    EXPECT_EQ(vecSetUnitsPerInch(&never, 118), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetUnitsPerInch(&never, &units), FLT_ERR_INVALID_PARAMETER);
}

TEST(DeclaredFrame, TheViewFitsThePage) {
    Drawing d;
    addRect(&d.h, 100, 100, 200, 200);
    const VecPoint a = corner(0, 0), b = corner(1000, 500);
    ASSERT_EQ(vecSetDeclaredFrame(&d.h, &a, &b), FLT_SUCCESS);
    // The page is 1000 x 500, so both ratios are 0.1. Fitting the 100 x 100 extent instead would
    // give min(100 / 100, 50 / 100) = 0.5.
    d.h.viewport = VecRect{0, 0, 100, 50};
    const ViewTransform v = drawingView(&d.h);
    EXPECT_DOUBLE_EQ(v.scale, 0.1);
    const Device origin = toDevice(v, 0, 0), far = toDevice(v, 1000, 500);
    EXPECT_NEAR(origin.x, 0, 1e-9);
    EXPECT_NEAR(origin.y, 50, 1e-9);
    EXPECT_NEAR(far.x, 100, 1e-9);
    EXPECT_NEAR(far.y, 0, 1e-9);
}

TEST(DeclaredFrame, PaintingIsCutAtThePage) {
    // A black square half off the page's left edge.
    for (int32_t choice : {VEC_FRAME_DECLARED, VEC_FRAME_DRAWING}) {
        SCOPED_TRACE(choice);
        Drawing d;
        VecRectangle r;
        vecInitObject(&r, VEC_KIND_RECTANGLE);
        r.header.size = sizeof r;
        r.header.kind = VEC_KIND_RECTANGLE;
        r.cornerA = corner(-500, 0);
        r.cornerB = corner(500, 1000);
        r.pen.size = sizeof r.pen;
        // Without a pen only the fill reaches the pixels, so no outline can change where the
        // square ends.
        r.pen.style = VEC_PEN_NONE;
        r.brush.size = sizeof r.brush;
        r.brush.style = VEC_BRUSH_SOLID;
        r.brush.color = 0x000000;
        ASSERT_EQ(vecAddObject(&d.h, 0, VEC_KIND_RECTANGLE, &r, nullptr), FLT_SUCCESS);
        const VecPoint a = corner(0, 0), b = corner(1000, 1000);
        ASSERT_EQ(vecSetDeclaredFrame(&d.h, &a, &b), FLT_SUCCESS);
        ASSERT_EQ(vecSetFrameChoice(&d.h, choice), FLT_SUCCESS);
        wpgtest::Painting p(&d.h, 100, 100);
        const uint32_t atLeftEdge = imgGetPixel(&p.bitmap, 0, 50) & 0xFFFFFF;
        // Column 60 of 100 tells the two choices apart. On the page it is about x = 600, right of
        // the square's edge at 500. Fitted to the drawing, which runs from -500 to 500, it is
        // about x = 100, inside the square.
        const uint32_t rightOfMiddle = imgGetPixel(&p.bitmap, 60, 50) & 0xFFFFFF;
        EXPECT_EQ(atLeftEdge, 0x000000u) << "the square reaches the page's edge";
        // On the page the square covers its left half only; fitted to the
        // drawing, it covers everything.
        EXPECT_EQ(rightOfMiddle, choice == VEC_FRAME_DECLARED ? 0xFFFFFFu : 0x000000u);
    }
}
