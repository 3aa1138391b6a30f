// The view: the drawing's extent fitted into its viewport, y up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kernel/vector/view.h"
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

// Ties a drawing to a test's scope, so it is freed even when an ASSERT leaves the test early.
struct Drawing {
    VectorHandle h;
    Drawing() {
        std::memset(&h, 0, sizeof h);
        // A constructor cannot use gtest's ASSERT macros, so a failed init is recorded and the
        // test runs on.
        EXPECT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    }
    ~Drawing() { vecFreeDrawing(&h); }
};

// Returns void because ASSERT_EQ needs it. A failure here ends only this helper; the calling test
// goes on.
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

// Applies the view the way the tests read it. Drawing y grows upwards and device rows grow
// downwards, so y is subtracted: with scale 0.5 and offsetY 75, y = 100 lands on row 25 and y = 0
// on row 75.
Device toDevice(const ViewTransform& v, double x, double y) {
    return {v.offsetX + x * v.scale, v.offsetY - y * v.scale};
}

// A scale of 0 or less also fails, because it would collapse or mirror the picture although the
// number itself is finite.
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
    // The tighter side decides: 100 / 200 = 0.5 across against 100 / 100 = 1 down.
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
    const ViewTransform w = drawingView(&d.h);
    // The viewport is now 40 wide and 200 high, so the width decides: 40 / 200 = 0.2 against 200 /
    // 100 = 2. No reset was called after the change, so the view has to follow the viewport by
    // itself.
    EXPECT_DOUBLE_EQ(w.scale, 0.2);
    // The middle of the extent, (100, 50), must land in the middle of the viewport: (10 + 50) / 2
    // = 30 and (20 + 220) / 2 = 120.
    const Device c = toDevice(w, 100, 50);
    EXPECT_DOUBLE_EQ(c.x, 30);
    EXPECT_DOUBLE_EQ(c.y, 120);
}

TEST(View, PanShiftsInDevicePixelsAndResetsDropIt) {
    Drawing d;
    addRect(&d.h, -10, -10, 10, 10);
    d.h.viewport = VecRect{0, 0, 40, 40};
    // Taken before any pan is set; the shifts and the resets below are measured against it.
    const ViewTransform base = drawingView(&d.h);
    ASSERT_EQ(V(vecSetPan(&d.h, VecIntPoint{5, -3})), FLT_SUCCESS);
    const ViewTransform panned = drawingView(&d.h);
    EXPECT_DOUBLE_EQ(panned.scale, base.scale);
    EXPECT_DOUBLE_EQ(panned.offsetX, base.offsetX + 5);
    // The pan is added in device direction and is not scaled, so -3 moves the picture up by three
    // rows.
    EXPECT_DOUBLE_EQ(panned.offsetY, base.offsetY - 3);

    using Reset = int32_t (*)(VectorHandle*);
    // Lambdas without captures convert to plain function pointers, which gives three calls with
    // different arguments one common shape.
    const Reset resets[] = {[](VectorHandle* h) { return vecResetTransform(h, 0, 0); },
                            [](VectorHandle* h) { return vecResetCamera(h, 0); },
                            [](VectorHandle* h) { return vecResetView(h, 0); }};
    for (Reset reset : resets) {
        // Set again in each round. Otherwise the first reset would leave nothing for the later
        // ones to drop, and they would pass without doing anything.
        ASSERT_EQ(V(vecSetPan(&d.h, VecIntPoint{9, 9})), FLT_SUCCESS);
        ASSERT_EQ(V(reset(&d.h)), FLT_SUCCESS);
        const ViewTransform v = drawingView(&d.h);
        EXPECT_DOUBLE_EQ(v.offsetX, base.offsetX);
        EXPECT_DOUBLE_EQ(v.offsetY, base.offsetY);

        // A handle that never went through vecInitDrawing is refused, and so is a null one.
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
        // An empty drawing has no object at all, which is a different case from a rectangle
        // without size.
        bool empty;
        VecRect viewport;
    };
    // The last two rows aim at overflow. The huge extent is 2e308 wide, beyond the largest double,
    // so a plain subtraction gives infinity. The extreme viewport is 4294967295 wide, which does
    // not fit in 32 signed bits.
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
        // An empty or inverted viewport has no middle to aim at, so for those only the finite
        // check applies.
        if (c.viewport.right > c.viewport.left && c.viewport.bottom > c.viewport.top) {
            // The middle of the extent lands in the middle of the viewport.
            const Device m = toDevice(v, c.ax / 2 + c.bx / 2, c.ay / 2 + c.by / 2);
            // Dividing by 2.0 first keeps the sum in double; the extreme viewport expects -0.5.
            // For the empty drawing the point tested is the origin, which must land in the middle
            // too.
            EXPECT_NEAR(m.x, c.viewport.left / 2.0 + c.viewport.right / 2.0, 1e-6);
            EXPECT_NEAR(m.y, c.viewport.top / 2.0 + c.viewport.bottom / 2.0, 1e-6);
        }
    }

    // A line along one axis is fitted along that axis.
    Drawing line;
    addRect(&line.h, 3, 0, 3, 50);
    line.h.viewport = VecRect{0, 0, 100, 100};
    // The line has no width, so only its height counts: 100 / 50 = 2.
    EXPECT_DOUBLE_EQ(drawingView(&line.h).scale, 2.0);
    // A null drawing still yields a usable transform, since this function has no result code to
    // refuse with.
    EXPECT_TRUE(finite(drawingView(nullptr)));
}
