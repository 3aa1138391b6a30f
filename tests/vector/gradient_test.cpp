// Gradient patterns: each kind's colours where the brush's geometry puts
// them, and the gradient turning and mirroring with its object's matrix.
#include <gtest/gtest.h>

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/vector/paint_gradient.h"

namespace {

// Checks cairo gradients against colours worked out by hand. A helper makes a brush over a 100 x
// 100 box, Filled paints it on an image as it is constructed, and probes read pixels back as a
// share between the two colours. The first tests cover the linear, radial and rectangular
// patterns, then object matrices and geometry without a usable extent. The last two take the
// rectangular kind through its other route, linear triangles, comparing them with the pattern on
// an image and counting gradients in SVG text.
constexpr uint32_t kRed = 0x0000FF; // first colour
constexpr uint32_t kBlue = 0xFF0000; // second colour
constexpr int kSize = 100;

// A gradient brush over the world box (0, 0)-(100, 100) in its own local
// coordinates (identity matrix).
VecResolvedBrush gradient(int32_t kind, double angle, double fx, double fy) {
    VecResolvedBrush b;
    // Zeroing gives the box its (0, 0) corner and the matrix its zero shear and shift; the lines
    // below set the values that differ.
    std::memset(&b, 0, sizeof b);
    b.fill = VEC_FILL_GRADIENT;
    b.color = kRed;
    b.gradientColor = kBlue;
    b.gradientKind = kind;
    b.gradientAngle = angle;
    b.gradientCentreX = fx;
    b.gradientCentreY = fy;
    b.gradientBox[2] = kSize;
    b.gradientBox[3] = kSize;
    b.gradientMatrix[0] = 1.0;
    b.gradientMatrix[3] = 1.0;
    return b;
}

// The world square (0, 0)-(100, 100), y up, filled with the brush's
// pattern on a 100 x 100 image; pixel (x, y) counted from the top.
struct Filled {
    cairo_surface_t* surface;
    explicit Filled(const VecResolvedBrush& b) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
        // The green ground marks what the pattern leaves unpainted: t() returns -1 for a colour
        // with green in it, so a gap fails its probe.
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_paint(cr);
        cairo_matrix_t worldToUser;
        // Flips y, since cairo counts it downwards: world (50, 0) goes to user (50, 100), the
        // lower edge.
        cairo_matrix_init(&worldToUser, 1, 0, 0, -1, 0, kSize);
        cairo_pattern_t* p = wpg::vec::gradientPattern(b, worldToUser, {0, 0, kSize, kSize});
        // EXPECT, because gtest's ASSERT cannot be used in a constructor. With a null pattern the
        // test is marked failed and the image stays green.
        EXPECT_NE(p, nullptr);
        if (p) {
            cairo_set_source(cr, p);
            // cairo_set_source takes its own reference, so this one can be dropped before the
            // fill.
            cairo_pattern_destroy(p);
            cairo_rectangle(cr, 0, 0, kSize, kSize);
            cairo_fill(cr);
        }
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        // cairo wants a flush before the pixel memory is read directly, as at() does.
        cairo_surface_flush(surface);
    }
    ~Filled() { cairo_surface_destroy(surface); }
    // 0x00BBGGRR like the kernel's colours.
    uint32_t at(int x, int y) const {
        uint32_t argb;
        std::memcpy(&argb, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x,
                    4);
        // cairo holds red in bits 16 to 23 and blue in the low byte; the two swap places and green
        // stays. A red pixel 0xFF0000 comes out as 0x0000FF, equal to kRed.
        return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
    }
    // How far the pixel is from the first colour (0) to the second (1), by
    // its blue and red channels; -1 for any other colour.
    double t(int x, int y) const {
        const uint32_t c = at(x, y);
        const double red = (c & 0xFF) / 255.0, blue = ((c >> 16) & 0xFF) / 255.0;
        // A mix of the two colours has no green and its shares add up to 1, give or take the
        // rounding to 8 bits. Black, with a sum of 0, fails the second part. No probe wants a
        // value near -1, so such a pixel cannot match.
        if (((c >> 8) & 0xFF) != 0 || std::fabs(red + blue - 1.0) > 0.02) return -1.0;
        return blue;
    }
};

struct Probe {
    int x, y; // device pixel, y down
    double want; // 0 first colour .. 1 second colour
};

void expectProbes(const Filled& f, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_NEAR(f.t(p.x, p.y), p.want, 0.03);
    }
}

TEST(GradientPattern, LinearWorkedChecks) {
    {
        SCOPED_TRACE("angle 0, centre (0, 0): second colour at the bottom, first at the top");
        const Filled f(gradient(VEC_GRADIENT_LINEAR, 0, 0, 0));
        // A pixel is sampled at its centre: row 99 lies 99.5 down the 100, hence 0.995, and row 74
        // gives 0.745. The points at x 10 and 90 share a row, so their equal values show that x
        // plays no part.
        expectProbes(f, {{50, 99, 0.995}, {50, 0, 0.005}, {10, 49, 0.5}, {90, 49, 0.5}, {50, 74, 0.745}});
    }
    {
        SCOPED_TRACE("angle 90, centre (1, 0.5): second colour at the right edge");
        const Filled f(gradient(VEC_GRADIENT_LINEAR, 90, 1, 0.5));
        expectProbes(f, {{99, 50, 0.995}, {0, 50, 0.005}, {49, 10, 0.5}, {49, 90, 0.5}});
    }
    {
        SCOPED_TRACE("angle 315, centre (0, 1): second colour at the top-left corner");
        const Filled f(gradient(VEC_GRADIENT_LINEAR, 315, 0, 1));
        // The blend runs along the diagonal, which leaves the other two corners halfway.
        expectProbes(f, {{0, 0, 0.99}, {99, 99, 0.01}, {99, 0, 0.5}, {0, 99, 0.5}});
    }
    {
        SCOPED_TRACE("mirrored about the centre line: the first colour at both far edges");
        const Filled f(gradient(VEC_GRADIENT_LINEAR, 0, 0.5, 0.5));
        // With the centre line at 50 the value is 1 - |y - 50| / 50: row 25, centre 25.5, gives
        // 0.51, and so does row 74.
        expectProbes(f, {{50, 0, 0.01}, {50, 99, 0.01}, {50, 49, 0.99}, {50, 25, 0.5}, {50, 74, 0.5}});
    }
}

TEST(GradientPattern, RadialFitsAnEllipseToTheBox) {
    {
        SCOPED_TRACE("centre of the box");
        // The value is d / sqrt(0.5), with d in fractions of the box, so an edge midpoint reads
        // 0.5 / 0.7071 = 0.707.
        const Filled f(gradient(VEC_GRADIENT_RADIAL, 0, 0.5, 0.5));
        // d reaches sqrt(0.5) at the corners; (50, 0) is at d 0.5.
        expectProbes(f, {{50, 50, 0.0}, {0, 0, 0.99}, {99, 99, 0.99}, {50, 0, 0.707}, {0, 50, 0.707}});
    }
    {
        SCOPED_TRACE("centre fractions count y from the top");
        // From a corner the reach is the whole diagonal, sqrt(2) in box fractions, so the
        // top-right corner at distance 1 reads 0.707.
        const Filled f(gradient(VEC_GRADIENT_RADIAL, 0, 0.0, 0.0));
        expectProbes(f, {{0, 0, 0.0}, {99, 99, 0.99}, {99, 0, 0.707}});
    }
    {
        SCOPED_TRACE("an unknown kind is drawn radial");
        const Filled f(gradient(7, 0, 0.5, 0.5));
        expectProbes(f, {{50, 50, 0.0}, {0, 0, 0.99}});
    }
}

TEST(GradientPattern, RectangularIsConcentricRectangles) {
    {
        // The larger distance decides, which is why (25, 40) and (25, 25) both read 0.5. For (88,
        // 12) the two are 38.5 / 50 = 0.77 and 37.5 / 50 = 0.75, so u wins.
        const Filled f(gradient(VEC_GRADIENT_RECTANGULAR, 0, 0.5, 0.5));
        // t = max(|u| / 50, |v| / 50) around (50, 50).
        expectProbes(f,
                     {{50, 50, 0.0},
                      {0, 50, 0.99},
                      {50, 99, 0.99},
                      {0, 0, 0.99},
                      {25, 50, 0.5},
                      {25, 40, 0.5},
                      {25, 25, 0.5},
                      {40, 75, 0.5},
                      {88, 12, 0.76}});
    }
    {
        SCOPED_TRACE("off-centre: each side scaled by its own reach");
        // hu is the longer way from the centre to a side, 75 to the right against 25 to the left.
        // The left edge therefore ends at 24.5 / 75 = 0.33, short of the second colour.
        const Filled f(gradient(VEC_GRADIENT_RECTANGULAR, 0, 0.25, 0.5));
        // Centre at x 25: hu 75, hv 50.
        expectProbes(f, {{25, 50, 0.0}, {99, 50, 0.99}, {0, 50, 0.33}, {62, 50, 0.5}});
    }
}

TEST(GradientPattern, TurnsAndMirrorsWithItsObject) {
    struct Case {
        const char* what;
        double m[6]; // local -> world
        Probe probes[2];
    };
    // Angle 0, centre (0, 0) in local terms: second colour along the local
    // bottom edge, first along the top.
    const Case cases[] = {
        {"upright", {1, 0, 0, 1, 0, 0}, {{50, 99, 1.0}, {50, 0, 0.0}}},
        {"mirrored in y: the local bottom is at the top", {1, 0, 0, -1, 0, 100}, {{50, 0, 1.0}, {50, 99, 0.0}}},
        // A quarter turn counter-clockwise about (50, 50): local y runs to
        // world -x, so the local bottom edge is on the world's right.
        {"turned a quarter", {0, 1, -1, 0, 100, 0}, {{99, 50, 1.0}, {0, 50, 0.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VecResolvedBrush b = gradient(VEC_GRADIENT_LINEAR, 0, 0, 0);
        // Order as in cairo: x' = m0 x + m2 y + m4 and y' = m1 x + m3 y + m5. The quarter turn
        // thus sends the local bottom edge, y = 0, to x' = 100.
        std::memcpy(b.gradientMatrix, c.m, sizeof c.m);
        const Filled f(b);
        for (const Probe& p : c.probes) EXPECT_NEAR(f.t(p.x, p.y), p.want, 0.02) << p.x << "," << p.y;
    }
}

TEST(GradientPattern, DegenerateGeometryFallsBackToAFlatColour) {
    struct Case {
        const char* what;
        int32_t kind;
        double box[4];
        double m[6];
        uint32_t want;
    };
    // The wanted colour is the one at the gradient's centre: the second for linear, as the
    // mirrored check above shows, the first for radial and rectangular.
    const Case cases[] = {
        {"linear over a box without area: the centre line's colour",
         VEC_GRADIENT_LINEAR,
         {0, 0, 0, 0},
         {1, 0, 0, 1, 0, 0},
         kBlue},
        {"radial over a flat box: the centre's colour", VEC_GRADIENT_RADIAL, {0, 0, 100, 0}, {1, 0, 0, 1, 0, 0}, kRed},
        {"rectangular over a flat box", VEC_GRADIENT_RECTANGULAR, {0, 0, 0, 100}, {1, 0, 0, 1, 0, 0}, kRed},
        {"a matrix that flattens the object", VEC_GRADIENT_RADIAL, {0, 0, 100, 100}, {1, 1, 1, 1, 0, 0}, kRed},
        {"a matrix that is not finite", VEC_GRADIENT_LINEAR, {0, 0, 100, 100}, {NAN, 0, 0, 1, 0, 0}, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VecResolvedBrush b = gradient(c.kind, 0, 0.5, 0.5);
        std::memcpy(b.gradientBox, c.box, sizeof c.box);
        std::memcpy(b.gradientMatrix, c.m, sizeof c.m);
        const Filled f(b);
        // Compared exactly and at two distant pixels, so a leftover blend would show up as well as
        // a wrong colour.
        EXPECT_EQ(f.at(10, 10), c.want);
        EXPECT_EQ(f.at(90, 60), c.want);
    }
}

} // namespace

namespace {

// cairo may deliver its output in several pieces, so they are appended. A result other than
// success would put the surface into an error state.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

TEST(GradientPattern, RectanglesAsFourLinearTrianglesMatchTheMesh) {
    // Turned and off-centre, painted both ways on an image: the triangles
    // give the mesh's colours, within a few levels beside the diagonals.
    VecResolvedBrush b = gradient(VEC_GRADIENT_RECTANGULAR, 25, 0.3, 0.6);
    const Filled mesh(b);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t worldToUser;
    cairo_matrix_init(&worldToUser, 1, 0, 0, -1, 0, kSize);
    // The shape to fill is the context's current path, so it must be in place before the call.
    cairo_rectangle(cr, 0, 0, kSize, kSize);
    ASSERT_TRUE(wpg::vec::fillRectangularByTriangles(cr, b, worldToUser, {0, 0, kSize, kSize}));
    double x1, y1, x2, y2;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2 - x1, kSize) << "the path is kept for the outline";
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Keeps the largest red or blue difference over the image, so one bad pixel is enough to fail.
    // An unpainted pixel would be black, as a new cairo image starts zeroed, and be off by far
    // more than 8.
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint32_t argb;
            std::memcpy(&argb,
                        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x, 4);
            const uint32_t want = mesh.at(x, y);
            // argb is in cairo's order while want is already in the kernel's, with red in the low
            // byte; hence the different shifts.
            const int red = static_cast<int>(argb >> 16 & 0xFF), blue = static_cast<int>(argb & 0xFF);
            worst = std::max({worst, std::abs(red - static_cast<int>(want & 0xFF)),
                              std::abs(blue - static_cast<int>(want >> 16 & 0xFF))});
        }
    EXPECT_LE(worst, 8);
    cairo_surface_destroy(surface);
    // The null context fits a call that is expected to turn the brush down by its kind, with
    // nothing to draw.
    EXPECT_FALSE(wpg::vec::fillRectangularByTriangles(nullptr, gradient(VEC_GRADIENT_LINEAR, 0, 0, 0), worldToUser,
                                                      {0, 0, kSize, kSize}))
        << "other kinds are left to gradientPattern";
}

TEST(GradientPattern, SvgKeepsConcentricRectanglesAsVectorGradients) {
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(&appendTo, &svg, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_matrix_t worldToUser;
    cairo_matrix_init(&worldToUser, 1, 0, 0, -1, 0, kSize);
    cairo_rectangle(cr, 10, 10, 80, 80);
    ASSERT_TRUE(wpg::vec::fillRectangularByTriangles(cr, gradient(VEC_GRADIENT_RECTANGULAR, 0, 0.5, 0.5), worldToUser,
                                                     {10, 10, 90, 90}));
    cairo_destroy(cr);
    // Finishing makes cairo write out the rest of the document, so svg is complete only after this
    // and has to outlive the surface.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    size_t gradients = 0;
    for (size_t at = svg.find("<linearGradient"); at != std::string::npos; at = svg.find("<linearGradient", at + 1))
        ++gradients;
    // One gradient for each of the four triangles.
    EXPECT_EQ(gradients, 4u);
    EXPECT_EQ(svg.find("<image"), std::string::npos) << "no picture of the mesh";
}

} // namespace
