// The resolved pen and brush: what each combination of record fields draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/kernel_records.h"
#include "wpg/style.h"

using namespace wpgtest;

namespace {

// Uses EXPECT rather than ASSERT because a fatal gtest check returns without a value, which a
// function returning a struct can't do. A refused pen is therefore recorded as a failure and the
// calling test still goes on with whatever `out` holds.
VecResolvedPen resolved(const VecPen& pen) {
    VecResolvedPen out;
    EXPECT_EQ(vecResolvePen(&pen, &out), FLT_SUCCESS);
    return out;
}

// Same contract as the pen overload: a failed call marks the test but does not stop it.
VecResolvedBrush resolved(const VecBrush& brush) {
    VecResolvedBrush out;
    EXPECT_EQ(vecResolveBrush(&brush, &out), FLT_SUCCESS);
    return out;
}

// Fills every line field whatever the type and style, so those two alone decide whether the fields
// count. The brush's own colour is black while the line colour resolves to 0xAA0000, so the colour
// a case expects shows which of the two was taken. The spacing is negative on purpose: the
// resolved one is its magnitude, 40.
VecBrush hatchBrush(int32_t brushType, int32_t style, int32_t hatch = 0) {
    VecBrush b = makeBrush(style, 0x000000);
    b.brushType = brushType;
    b.hatch = hatch;
    b.lineColor = 0x12AA0000u; // top byte set: the resolved colour drops it
    b.lineSpacing = -40;
    b.lineAngle = 30.0;
    return b;
}

// One row of the pen table. `dashes` needs at least `dashCount` entries, since the test indexes it
// by the resolved count, and `dashUnit` is compared only when `dashCount` is not 0. The colour has
// no field here because the test derives it from `pen`.
struct PenCase {
    const char* name;
    VecPen pen;
    int32_t visible;
    double width;
    int32_t hairline;
    int32_t dashCount;
    int32_t dashUnit;
    std::vector<double> dashes;
    int32_t join;
    int32_t cap;
};

// Takes the pen by value, so calls can be nested inside a table row. Nothing checks the length:
// `d` must fit into the pen's `dash` array, and its size into a `uint8_t`.
VecPen withDashes(VecPen p, std::vector<float> d) {
    p.dashCount = static_cast<uint8_t>(d.size());
    for (size_t i = 0; i < d.size(); ++i) p.dash[i] = d[i];
    return p;
}

VecPen withJoinCap(VecPen p, uint8_t join, uint8_t cap) {
    p.join = join;
    p.cap = cap;
    return p;
}

// Replaces the whole flag byte instead of adding to it, so flags already set on the pen are lost.
VecPen withFlags(VecPen p, uint8_t flags) {
    p.penFlags = flags;
    return p;
}

// The rows pin three rules. A dash pattern taken from the style counts in stroke units, while
// lengths stored in the pen count in world units and win over the style. The default cap is round
// for a solid line and butt for a broken one, but a cap set explicitly stays. Lengths that can't
// be drawn, such as {0, 0} or {5, -1}, give no dashes at all, and the cap then goes back to round.
TEST(ResolvedPen, FieldsGiveWidthDashesJoinAndCap) {
    const PenCase cases[] = {
        {"solid", solidPen(0xFF123456u, 7), 1, 7.0, 0, 0, VEC_DASH_STROKE_UNITS, {}, VEC_JOIN_ROUND, VEC_CAP_ROUND},
        {"negative width", solidPen(0, -3), 1, 3.0, 0, 0, VEC_DASH_STROKE_UNITS, {}, VEC_JOIN_ROUND, VEC_CAP_ROUND},
        {"width 0 is a hairline",
         solidPen(0, 0),
         1,
         0.0,
         1,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"hairline flag",
         withFlags(solidPen(0, 9), VEC_PEN_FLAG_HAIRLINE),
         1,
         9.0,
         1,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"no pen", noPen(), 0, 0.0, 1, 0, VEC_DASH_STROKE_UNITS, {}, VEC_JOIN_ROUND, VEC_CAP_ROUND},
        {"dash",
         squarePen(VEC_PEN_DASH, 2, 0),
         1,
         2.0,
         0,
         2,
         VEC_DASH_STROKE_UNITS,
         {4, 2},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"dot",
         squarePen(VEC_PEN_DOT, 2, 0),
         1,
         2.0,
         0,
         2,
         VEC_DASH_STROKE_UNITS,
         {1, 2},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"dash dot",
         squarePen(VEC_PEN_DASH_DOT, 2, 0),
         1,
         2.0,
         0,
         4,
         VEC_DASH_STROKE_UNITS,
         {4, 2, 1, 2},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"dash dot dot",
         squarePen(VEC_PEN_DASH_DOT_DOT, 2, 0),
         1,
         2.0,
         0,
         6,
         VEC_DASH_STROKE_UNITS,
         {4, 2, 1, 2, 1, 2},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"unknown style is solid",
         squarePen(42, 2, 0),
         1,
         2.0,
         0,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"dash lengths win over the style",
         withDashes(squarePen(VEC_PEN_DOT, 2, 0), {30, 10, 5}),
         1,
         2.0,
         0,
         3,
         VEC_DASH_WORLD,
         {30, 10, 5},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"dash lengths beyond eight are cut",
         withDashes(solidPen(0, 1), {1, 2, 3, 4, 5, 6, 7, 8}),
         1,
         1.0,
         0,
         8,
         VEC_DASH_WORLD,
         {1, 2, 3, 4, 5, 6, 7, 8},
         VEC_JOIN_ROUND,
         VEC_CAP_BUTT},
        {"all-zero dash lengths draw solid",
         withDashes(solidPen(0, 1), {0, 0}),
         1,
         1.0,
         0,
         0,
         VEC_DASH_WORLD,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"a negative dash length draws solid",
         withDashes(solidPen(0, 1), {5, -1}),
         1,
         1.0,
         0,
         0,
         VEC_DASH_WORLD,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"bevel join, square cap",
         withJoinCap(solidPen(0, 1), VEC_JOIN_BEVEL, VEC_CAP_SQUARE),
         1,
         1.0,
         0,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_BEVEL,
         VEC_CAP_SQUARE},
        {"miter join, butt cap",
         withJoinCap(solidPen(0, 1), VEC_JOIN_MITER, VEC_CAP_BUTT),
         1,
         1.0,
         0,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_MITER,
         VEC_CAP_BUTT},
        {"round cap on a broken line",
         withJoinCap(squarePen(VEC_PEN_DASH, 1, 0), VEC_JOIN_DEFAULT, VEC_CAP_ROUND),
         1,
         1.0,
         0,
         2,
         VEC_DASH_STROKE_UNITS,
         {4, 2},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
        {"unknown join and cap are the defaults",
         withJoinCap(solidPen(0, 1), 9, 9),
         1,
         1.0,
         0,
         0,
         VEC_DASH_STROKE_UNITS,
         {},
         VEC_JOIN_ROUND,
         VEC_CAP_ROUND},
    };
    for (const PenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VecResolvedPen r = resolved(c.pen);
        EXPECT_EQ(r.visible, c.visible);
        // The top byte is dropped: 0xFF123456 resolves to 0x123456.
        EXPECT_EQ(r.color, c.pen.color & 0x00FFFFFFu);
        // Exact comparison works because the widths are small whole numbers. The sign goes, so -3
        // becomes 3.0, and the hairline flag leaves the width alone: that row expects 9.0 together
        // with `hairline` 1.
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.hairline, c.hairline);
        // Has to be fatal: the loop below runs to the resolved count and would read past the end
        // of `c.dashes` if the two differed. A mismatch ends the whole test, so the rows after it
        // do not run.
        ASSERT_EQ(r.dashCount, c.dashCount);
        // Without dashes the unit measures nothing, so the value a solid row lists for it is not
        // compared.
        if (c.dashCount) {
            EXPECT_EQ(r.dashUnit, c.dashUnit);
        }
        for (int32_t i = 0; i < r.dashCount; ++i) EXPECT_EQ(r.dash[i], c.dashes[i]) << i;
        EXPECT_EQ(r.join, c.join);
        EXPECT_EQ(r.cap, c.cap);
    }
}

// Gives the base colour, the second colour and the four box values different numbers, so that
// swapped fields show up in the checks. The centre is stored as integers and resolves to
// fractions: 32750 to about 0.5, 65535 to exactly 1.0. The matrix is not touched here, and the
// kinds test relies on it being zero.
VecBrush gradientBrush(uint8_t kind) {
    VecBrush b = solidBrush(0x0000FF);
    b.gradientKind = kind;
    b.gradientColor = 0x00FF00;
    b.gradientAngle = 90.0f;
    b.gradientCentreX = 32750;
    b.gradientCentreY = 65535; // beyond 1.0: clamped
    b.gradientBox[0] = 1;
    b.gradientBox[1] = 2;
    b.gradientBox[2] = 3;
    b.gradientBox[3] = 4;
    return b;
}

// The two colours are chosen so that their mean has to be rounded in two channels. 0xFF and 0x00
// give 127.5, resolved as 0x80; 0x10 and 0x21 are 16 and 33, whose mean 24.5 is resolved as 0x19.
// The expected colour is thus 0x800019, with halves rounded up.
VecBrush patternBrush(uint16_t number) {
    VecBrush b = solidBrush(0x00FF0010);
    b.patternNumber = number;
    b.patternBackColor = 0x00000021;
    return b;
}

// Holds only the kind of fill and its colour; the hatch and gradient details have tests of their
// own below.
struct BrushCase {
    const char* name;
    VecBrush brush;
    int32_t fill;
    uint32_t color;
};

// The rows fix the order of choice. A hollow style gives no fill even with a gradient set, a
// hatched style comes before the gradient, and the gradient before the pattern. The hatched type
// decides only when the style is neither solid nor hollow, as with style 2. A hollow brush still
// resolves its colour.
TEST(ResolvedBrush, StyleTypeGradientAndPatternChooseTheFill) {
    VecBrush hollowGradient = gradientBrush(VEC_GRADIENT_LINEAR);
    hollowGradient.style = VEC_BRUSH_HOLLOW;
    VecBrush hatchedGradient = gradientBrush(VEC_GRADIENT_LINEAR);
    hatchedGradient.style = VEC_BRUSH_HATCHED;
    // Differs from the gradient brush's own 0x0000FF, so the expected 0x777777 proves that the
    // colour came from the line field too, not just that the fill is a hatch.
    hatchedGradient.lineColor = 0x777777;
    const BrushCase cases[] = {
        {"solid", solidBrush(0x01020304u), VEC_FILL_SOLID, 0x020304},
        {"hollow", hollowBrush(0x112233), VEC_FILL_NONE, 0x112233},
        {"hatched style", hatchBrush(VEC_BRUSH_TYPE_PLAIN, VEC_BRUSH_HATCHED), VEC_FILL_HATCH, 0xAA0000},
        {"hatched type, other style", hatchBrush(VEC_BRUSH_TYPE_HATCHED, 2), VEC_FILL_HATCH, 0xAA0000},
        {"hatched type kept under a solid style", hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_SOLID), VEC_FILL_SOLID,
         0x000000},
        {"hatched type kept under a hollow style", hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_HOLLOW), VEC_FILL_NONE,
         0x000000},
        {"unknown style, plain type", makeBrush(2, 0x445566), VEC_FILL_SOLID, 0x445566},
        {"gradient", gradientBrush(VEC_GRADIENT_LINEAR), VEC_FILL_GRADIENT, 0x0000FF},
        {"hollow gradient", hollowGradient, VEC_FILL_NONE, 0x0000FF},
        {"hatch before gradient", hatchedGradient, VEC_FILL_HATCH, 0x777777},
        {"pattern in the channel mean", patternBrush(2), VEC_FILL_PATTERN, 0x00800019},
        {"gradient before pattern",
         [] {
             // Both a gradient and a pattern number are set. Expecting the plain 0x0000FF also
             // shows that no pattern mean was mixed into the colour.
             VecBrush b = gradientBrush(VEC_GRADIENT_RADIAL);
             b.patternNumber = 1;
             return b;
         }(),
         VEC_FILL_GRADIENT, 0x0000FF},
    };
    for (const BrushCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VecResolvedBrush r = resolved(c.brush);
        EXPECT_EQ(r.fill, c.fill);
        EXPECT_EQ(r.color, c.color);
    }
}

TEST(ResolvedBrush, HatchCarriesSpacingAngleAndCrossing) {
    const VecResolvedBrush single = resolved(hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_HATCHED));
    // The helper stores -40, so this checks that the sign is removed.
    EXPECT_EQ(single.hatchSpacing, 40.0);
    EXPECT_EQ(single.hatchAngle, 30.0);
    EXPECT_EQ(single.hatchCrossed, 0);
    const VecResolvedBrush crossed = resolved(hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_HATCHED, VEC_HATCH_CROSSED));
    // Compared with 1, not merely with non-zero: the resolved field is a plain 0 or 1, whatever
    // value the record's hatch constant has.
    EXPECT_EQ(crossed.hatchCrossed, 1);
    VecBrush nanAngle = hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_HATCHED);
    // An angle that is not a number resolves to 0. If it were passed on, the comparison would
    // fail, since NaN is not equal to anything.
    nanAngle.lineAngle = NAN;
    EXPECT_EQ(resolved(nanAngle).hatchAngle, 0.0);
}

TEST(ResolvedBrush, GradientKindsCentreAndMatrix) {
    // The alternative rectangular kind folds into the rectangular one, and the values 2 and 200
    // both resolve to radial, so code reading the resolved brush does not have to handle them
    // separately.
    const struct {
        uint8_t kind;
        int32_t resolvedKind;
    } kinds[] = {{VEC_GRADIENT_LINEAR, VEC_GRADIENT_LINEAR},
                 {VEC_GRADIENT_RECTANGULAR, VEC_GRADIENT_RECTANGULAR},
                 {VEC_GRADIENT_RECTANGULAR_ALT, VEC_GRADIENT_RECTANGULAR},
                 {VEC_GRADIENT_RADIAL, VEC_GRADIENT_RADIAL},
                 {2, VEC_GRADIENT_RADIAL},
                 {200, VEC_GRADIENT_RADIAL}};
    for (const auto& k : kinds) {
        // Widened to int because a `uint8_t` would be streamed as a character.
        SCOPED_TRACE(int(k.kind));
        const VecResolvedBrush r = resolved(gradientBrush(k.kind));
        EXPECT_EQ(r.gradientKind, k.resolvedKind);
        EXPECT_EQ(r.gradientColor, 0x00FF00u);
        EXPECT_EQ(r.gradientAngle, 90.0);
        // Needs a tolerance because the stored integer need not scale to exactly one half. The
        // clamped Y centre below has no such rounding and is compared exactly.
        EXPECT_NEAR(r.gradientCentreX, 0.5, 1e-3);
        EXPECT_EQ(r.gradientCentreY, 1.0);
        EXPECT_EQ(r.gradientBox[0], 1.0);
        EXPECT_EQ(r.gradientBox[3], 4.0);
        // A zero matrix is the identity.
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.gradientMatrix[i], identity[i]) << i;
    }
    VecBrush turned = gradientBrush(VEC_GRADIENT_LINEAR);
    // A quarter turn with a shift of (5, 6). A matrix that is not all zero has to come through
    // entry by entry; whole numbers keep the comparison exact whatever the precision of the
    // record's field.
    const double m[6] = {0, 1, -1, 0, 5, 6};
    for (int i = 0; i < 6; ++i) turned.gradientMatrix[i] = m[i];
    const VecResolvedBrush r = resolved(turned);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.gradientMatrix[i], m[i]) << i;
}

// Each call has one null argument and one good one, so both checks of each function are exercised
// separately.
TEST(ResolvedStyle, NullArgumentsAreRefused) {
    VecResolvedPen pen;
    VecResolvedBrush brush;
    const VecPen p = solidPen();
    const VecBrush b = solidBrush(0);
    EXPECT_EQ(vecResolvePen(nullptr, &pen), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecResolvePen(&p, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecResolveBrush(nullptr, &brush), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecResolveBrush(&b, nullptr), FLT_ERR_INVALID_PARAMETER);
}

struct Segment {
    double x0, y0, x1, y1;
};

// Callback for `vecHatchLines`. `user` must be the address of a `std::vector<Segment>`, as the
// cast can't check it. Lines are only appended, so a test that looks at the list clears it between
// calls.
void collectLine(void* user, double x0, double y0, double x1, double y1) {
    static_cast<std::vector<Segment>*>(user)->push_back({x0, y0, x1, y1});
}

// Goes through `vecResolveBrush` instead of filling the resolved struct by hand, so the hatch
// tests get what a real brush would give. The record keeps the spacing as an integer: a fraction
// passed here is cut off, 1.5 becoming 1.
VecResolvedBrush worldHatch(double spacing, double angle, bool crossed) {
    VecBrush b = hatchBrush(VEC_BRUSH_TYPE_HATCHED, VEC_BRUSH_HATCHED, crossed ? VEC_HATCH_CROSSED : 0);
    b.lineSpacing = static_cast<int32_t>(spacing);
    b.lineAngle = angle;
    return resolved(b);
}

TEST(HatchLines, LinesAreAnchoredAtTheWorldOriginAndSpanTheBox) {
    // Horizontal lines 10 apart over y 5..35: y = 10, 20, 30.
    std::vector<Segment> lines;
    const VecResolvedBrush flat = worldHatch(10, 0, false);
    // After the box come the minimum spacing, 0 here so that it has no effect, and the line limit,
    // 1000 here and far out of reach. The return value is the number of lines sent to the
    // callback.
    ASSERT_EQ(vecHatchLines(&flat, 0, 5, 100, 35, 0, 1000, collectLine, &lines), 3);
    ASSERT_EQ(lines.size(), 3u);
    const double ys[3] = {10, 20, 30};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(lines[i].y0, ys[i], 1e-9) << i;
        EXPECT_NEAR(lines[i].y1, ys[i], 1e-9) << i;
        // Which end comes first is left open, hence the min and max. A line may stick out of the
        // box but has to cover it from 0 to 100.
        EXPECT_LE(std::fmin(lines[i].x0, lines[i].x1), 0.0);
        EXPECT_GE(std::fmax(lines[i].x0, lines[i].x1), 100.0);
    }
    // At 90 degrees they are vertical: x = 10..90 inside 5..95.
    lines.clear();
    const VecResolvedBrush upright = worldHatch(10, 90, false);
    EXPECT_EQ(vecHatchLines(&upright, 5, 0, 95, 50, 0, 1000, collectLine, &lines), 9);
    for (const Segment& s : lines) EXPECT_NEAR(s.x0, s.x1, 1e-9);
    // Crossed: both sets.
    lines.clear();
    const VecResolvedBrush crossed = worldHatch(10, 0, true);
    // Three lines at y 10, 20 and 30 plus three at x 10, 20 and 30 make 6.
    EXPECT_EQ(vecHatchLines(&crossed, 5, 5, 35, 35, 0, 1000, collectLine, &lines), 6);
}

TEST(HatchLines, MinimumSpacingLineLimitAndBadInput) {
    std::vector<Segment> lines;
    const VecResolvedBrush dense = worldHatch(1, 0, false);
    // At least 10 apart: 0, 10, ..., 100.
    EXPECT_EQ(vecHatchLines(&dense, 0, 0, 100, 100, 10, 1000, collectLine, &lines), 11);
    // Thinned to the limit.
    lines.clear();
    // At spacing 1 a box 1000 high would need about 1001 lines. Thinning to 50 means a spacing of
    // about 20, which gives 51 lines when both edges carry one, hence the upper bound of 51. The
    // lower bound makes sure that the hatch is thinned and not dropped.
    const int32_t n = vecHatchLines(&dense, 0, 0, 100, 1000, 0, 50, collectLine, &lines);
    EXPECT_LE(n, 51);
    EXPECT_GE(n, 40);
    const VecResolvedBrush solid = resolved(solidBrush(0));
    // A brush that resolved to another fill is an error, unlike the hatch without spacing at the
    // end of this test, which is valid and yields 0 lines.
    EXPECT_EQ(vecHatchLines(&solid, 0, 0, 1, 1, 0, 10, collectLine, &lines), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecHatchLines(&dense, 0, NAN, 1, 1, 0, 10, collectLine, &lines), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecHatchLines(&dense, 0, 0, 1, 1, 0, 10, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    // No spacing at all: nothing to draw.
    const VecResolvedBrush none = worldHatch(0, 0, false);
    EXPECT_EQ(vecHatchLines(&none, 0, 0, 10, 10, 0, 10, collectLine, &lines), 0);
}

// The layout follows the drawing's extent alone: 1/512 of its longer side,
// nothing for a drawing without one.
TEST(LineLayout, FollowsTheLongerSideOfTheExtent) {
    VectorHandle drawing{};
    ASSERT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
    // Starts at -1 so that the 0.0 expected for an empty drawing proves the call wrote the field.
    VecLineLayout layout{-1, -1};
    EXPECT_EQ(vecGetLineLayout(&drawing, &layout), FLT_SUCCESS);
    EXPECT_EQ(layout.hatchMinSpacing, 0.0) << "no extent, no unit";
    VecLine line = kernelRecord<VecLine>(VEC_KIND_LINE);
    // The extent runs from -100 to 924 in x, which is 1024, and from 50 to 300 in y, which is 250.
    // The longer side divided by 512 gives the 2.0 expected below.
    line.from = point(-100, 50);
    line.to = point(924, 300);
    // With no visible pen and width 0 the extent is that of the two end points alone, which keeps
    // the division exact.
    line.pen = makePen(VEC_PEN_NONE, 0, 0, 0);
    ASSERT_EQ(vecAddObject(&drawing, 0, VEC_KIND_LINE, &line.header, nullptr), FLT_SUCCESS);
    EXPECT_EQ(vecGetLineLayout(&drawing, &layout), FLT_SUCCESS);
    EXPECT_DOUBLE_EQ(layout.hatchMinSpacing, 2.0);
    EXPECT_DOUBLE_EQ(layout.dashMinUnit, 2.0);
    EXPECT_EQ(vecGetLineLayout(nullptr, &layout), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetLineLayout(&drawing, nullptr), FLT_ERR_INVALID_PARAMETER);
    vecFreeDrawing(&drawing);
}

// A Windows style's dashes are multiples of the pen's width, or of the
// layout's unit for a thinner pen or a hairline; a pen's own lengths stay.
TEST(LineLayout, WorldDashesOfEachPen) {
    const VecLineLayout layout{3.0, 3.0};
    // The width of 40 is there to be ignored: with the hairline flag the unit is the layout's 3,
    // so the pattern 4, 2, 1, 2 becomes 12, 6, 3, 6.
    VecPen hairline = makePen(VEC_PEN_DASH_DOT, 40, 40, 0);
    hairline.penFlags = VEC_PEN_FLAG_HAIRLINE;
    VecPen own = makePen(VEC_PEN_DASH, 10, 10, 0);
    own.dashCount = 2;
    // 7.5 and 2.5 are exact in a float, so they can be compared as doubles without a tolerance.
    own.dash[0] = 7.5f;
    own.dash[1] = 2.5f;
    // The wide dash multiplies 4 and 2 by its width 10 and gives 40 and 20. The thin dot has width
    // 1, below the unit of 3, so 1 and 2 become 3 and 6.
    const struct {
        const char* name;
        VecPen pen;
        std::vector<double> dashes;
    } cases[] = {
        {"wide dash", makePen(VEC_PEN_DASH, 10, 10, 0), {40, 20}},
        {"thin dot", makePen(VEC_PEN_DOT, 1, 1, 0), {3, 6}},
        {"hairline dash-dot", hairline, {12, 6, 3, 6}},
        {"own lengths", own, {7.5, 2.5}},
        {"solid", makePen(VEC_PEN_SOLID, 10, 10, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VecResolvedPen pen = resolved(c.pen);
        // Left uninitialised: only the first `n` entries are written and may be read, which is why
        // the comparison builds its vector from `out` to `out + n`.
        double out[VEC_PEN_MAX_DASHES];
        const int32_t n = vecWorldDashes(&pen, &layout, out);
        EXPECT_EQ(std::vector<double>(out, out + n), c.dashes);
    }
    const VecResolvedPen pen = resolved(makePen(VEC_PEN_DASH, 10, 10, 0));
    double out[VEC_PEN_MAX_DASHES];
    // A missing pen or layout counts as no dashes here, not as an error code like in the resolve
    // functions, so the result can be used as a length straight away.
    EXPECT_EQ(vecWorldDashes(&pen, nullptr, out), 0);
    EXPECT_EQ(vecWorldDashes(nullptr, &layout, out), 0);
}

} // namespace
