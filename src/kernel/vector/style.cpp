// The resolved pen and brush: the one place that decides what a VecPen and a
// VecBrush draw.
#include "kernel/vector/style.h"

#include <cmath>
#include <cstring>

#include "kernel/vector/drawing_state.h"

namespace wpg::vec {

namespace {

constexpr double kGradientUnit = 65500.0; // centre fraction of 1.0

// Drops the top byte, so resolved colours carry only their three 8-bit channels.
uint32_t rgb(uint32_t color) { return color & 0x00FFFFFFu; }

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

bool hatched(const VecBrush& b) {
    // A solid or hollow fill after a hatched one keeps brushType 3, so the
    // style decides: hatch lines only for the hatched style (4) or for
    // styles other than solid and hollow on a hatched brush.
    if (b.style == VEC_BRUSH_SOLID || b.style == VEC_BRUSH_HOLLOW) return false;
    return b.style == VEC_BRUSH_HATCHED || b.brushType == VEC_BRUSH_TYPE_HATCHED;
}

// Reached only once VEC_GRADIENT_NONE has been ruled out, so an unknown kind still draws, as a
// radial gradient, instead of failing.
int32_t gradientKindOf(uint8_t kind) {
    switch (kind) {
    case VEC_GRADIENT_LINEAR: return VEC_GRADIENT_LINEAR;
    case VEC_GRADIENT_RECTANGULAR:
    case VEC_GRADIENT_RECTANGULAR_ALT: return VEC_GRADIENT_RECTANGULAR;
    default: return VEC_GRADIENT_RADIAL;
    }
}

// 32750 gives 0.5. The field can hold up to 65535, slightly more than the unit, so the result is
// capped at 1.0; being unsigned, it needs no lower bound.
double centreFraction(uint16_t value) { return std::fmin(value / kGradientUnit, 1.0); }

// A Windows pen style's dashes in stroke units: dash 4, dot 1, gap 2.
int32_t styleDashes(int32_t style, double* out) {
    // Lengths alternate drawn and skipped, starting with a drawn one. `out` needs room for six,
    // and the return value says how many were written.
    constexpr double dash = 4, dot = 1, gap = 2;
    switch (style) {
    case VEC_PEN_DASH:
        out[0] = dash;
        out[1] = gap;
        return 2;
    case VEC_PEN_DOT:
        out[0] = dot;
        out[1] = gap;
        return 2;
    case VEC_PEN_DASH_DOT:
        out[0] = dash;
        out[1] = gap;
        out[2] = dot;
        out[3] = gap;
        return 4;
    case VEC_PEN_DASH_DOT_DOT:
        out[0] = dash;
        out[1] = gap;
        out[2] = dot;
        out[3] = gap;
        out[4] = dot;
        out[5] = gap;
        return 6;
    default: return 0;
    }
}

// dash[] lengths, or 0 when they draw no visible pattern (no positive
// length, or a length that is not finite or negative).
int32_t recordDashes(const VecPen& pen, double* out) {
    // Lengths beyond the array's capacity are ignored.
    const int32_t n = pen.dashCount < VEC_PEN_MAX_DASHES ? pen.dashCount : VEC_PEN_MAX_DASHES;
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = pen.dash[i];
        // Lengths already copied stay in `out` on this early return, so the returned count alone
        // tells whether there is a pattern.
        if (!std::isfinite(d) || d < 0.0) return 0;
        out[i] = d;
        total += d;
    }
    return total > 0.0 ? n : 0;
}

} // namespace

} // namespace wpg::vec

using namespace wpg::vec;

extern "C" {

int32_t vecResolvePen(const VecPen* pen, VecResolvedPen* out) {
    if (!pen || !out) return FLT_ERR_INVALID_PARAMETER;
    std::memset(out, 0, sizeof *out);
    // A pen that draws nothing still gets its other fields resolved, so callers have to test this
    // one before stroking.
    out->visible = pen->style != VEC_PEN_NONE;
    out->color = rgb(pen->color);
    out->width = std::fabs(static_cast<double>(pen->width));
    // A width of 0 has always been drawn one device pixel wide.
    out->hairline = (pen->penFlags & VEC_PEN_FLAG_HAIRLINE) != 0 || pen->width == 0;
    const bool known = pen->style >= VEC_PEN_DASH && pen->style <= VEC_PEN_DASH_DOT_DOT;
    // The range test relies on the four broken styles having consecutive values; everything
    // outside them resolves to solid.
    out->style = known ? pen->style : VEC_PEN_SOLID;
    // The record's own lengths take precedence over the style. If they turn out unusable the line
    // is unbroken: there is no fallback to the style's dashes, even though out->style may still
    // name a broken one.
    if (pen->dashCount > 0) {
        out->dashCount = recordDashes(*pen, out->dash);
        out->dashUnit = VEC_DASH_WORLD;
    } else {
        out->dashCount = styleDashes(out->style, out->dash);
        out->dashUnit = VEC_DASH_STROKE_UNITS;
    }
    switch (pen->join) {
    case VEC_JOIN_BEVEL:
    case VEC_JOIN_MITER: out->join = pen->join; break;
    default: out->join = VEC_JOIN_ROUND; break;
    }
    switch (pen->cap) {
    case VEC_CAP_BUTT:
    case VEC_CAP_ROUND:
    case VEC_CAP_SQUARE: out->cap = pen->cap; break;
    // Needs dashCount, so it has to come after the dashes are resolved. Round caps add half a
    // stroke width to each end of a dash, which would shrink a gap of 2 stroke widths to 1; broken
    // lines therefore default to butt caps.
    default: out->cap = out->dashCount ? VEC_CAP_BUTT : VEC_CAP_ROUND; break;
    }
    return FLT_SUCCESS;
}

// The first match wins: hollow, hatch, gradient, pattern, then solid. A brush with both a gradient
// and a pattern number resolves to the gradient, and the pattern fields stay 0.
int32_t vecResolveBrush(const VecBrush* brush, VecResolvedBrush* out) {
    if (!brush || !out) return FLT_ERR_INVALID_PARAMETER;
    std::memset(out, 0, sizeof *out);
    out->color = rgb(brush->color);
    if (brush->style == VEC_BRUSH_HOLLOW) {
        out->fill = VEC_FILL_NONE;
    } else if (hatched(*brush)) {
        out->fill = VEC_FILL_HATCH;
        // Replaces the brush colour set above, since a hatch is drawn in its line colour.
        out->color = rgb(brush->lineColor);
        out->hatchSpacing = std::fabs(static_cast<double>(brush->lineSpacing));
        out->hatchAngle = finiteOr(brush->lineAngle, 0.0);
        out->hatchCrossed = brush->hatch == VEC_HATCH_CROSSED;
    } else if (brush->gradientKind != VEC_GRADIENT_NONE) {
        out->fill = VEC_FILL_GRADIENT;
        out->gradientKind = gradientKindOf(brush->gradientKind);
        out->gradientColor = rgb(brush->gradientColor);
        out->gradientAngle = finiteOr(brush->gradientAngle, 0.0);
        out->gradientCentreX = centreFraction(brush->gradientCentreX);
        out->gradientCentreY = centreFraction(brush->gradientCentreY);
        // A matrix of six zeros counts as not set and would collapse the gradient to a point, so
        // entries 0 and 3 become 1. A single nonzero entry is enough to keep the matrix as
        // recorded.
        bool zero = true;
        for (int i = 0; i < 6; ++i) {
            out->gradientMatrix[i] = brush->gradientMatrix[i];
            zero = zero && brush->gradientMatrix[i] == 0.0;
        }
        if (zero) {
            out->gradientMatrix[0] = 1.0;
            out->gradientMatrix[3] = 1.0;
        }
        for (int i = 0; i < 4; ++i) out->gradientBox[i] = brush->gradientBox[i];
    } else if (brush->patternNumber != 0) {
        out->fill = VEC_FILL_PATTERN;
        out->patternNumber = brush->patternNumber;
        out->patternForeColor = rgb(brush->color);
        out->patternBackColor = rgb(brush->patternBackColor);
        // Gives callers that cannot draw the pattern one colour to use instead: black and white
        // average to 0x808080, as (0 + 255 + 1) / 2 is 128.
        out->color = meanColor(brush->color, brush->patternBackColor);
    } else {
        out->fill = VEC_FILL_SOLID;
    }
    return FLT_SUCCESS;
}

int32_t vecGetLineLayout(const VectorHandle* drawing, VecLineLayout* out) {
    if (!drawing || !out) return FLT_ERR_INVALID_PARAMETER;
    const double longer = std::fmax(std::fabs(drawing->extentB.x - drawing->extentA.x),
                                    std::fabs(drawing->extentB.y - drawing->extentA.y));
    // An extent of 1024 by 300 gives a unit of 2. An infinite extent gives 0, which sets no
    // minimum at all.
    const double unit = std::isfinite(longer) ? longer / kLineLayoutSteps : 0.0;
    out->hatchMinSpacing = unit;
    out->dashMinUnit = unit;
    return FLT_SUCCESS;
}

// Answers the number of lengths written to `out`. Null arguments give 0, the same answer as an
// unbroken pen, not an error code.
int32_t vecWorldDashes(const VecResolvedPen* pen, const VecLineLayout* layout, double out[VEC_PEN_MAX_DASHES]) {
    if (!pen || !layout || !out) return 0;
    const int32_t count = pen->dashCount < VEC_PEN_MAX_DASHES ? pen->dashCount : VEC_PEN_MAX_DASHES;
    double unit = 1.0;
    if (pen->dashUnit == VEC_DASH_STROKE_UNITS) {
        // Thick broken lines keep their look; thin ones and hairlines get
        // dashes of the layout's unit.
        unit = pen->hairline ? layout->dashMinUnit : std::fmax(pen->width, layout->dashMinUnit);
    }
    for (int32_t i = 0; i < count; ++i) out[i] = pen->dash[i] * unit;
    return count > 0 ? count : 0;
}

int32_t vecHatchLines(const VecResolvedBrush* brush, double x0, double y0, double x1, double y1, double minSpacing,
                      int32_t maxLines, VecHatchLineCallback callback, void* user) {
    if (!brush || !callback || brush->fill != VEC_FILL_HATCH) return FLT_ERR_INVALID_PARAMETER;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return FLT_ERR_INVALID_PARAMETER;
    // A brush spacing of 0 is rescued by a positive minimum; if both are 0, forEachHatchLine gives
    // no lines and the answer is 0.
    const double spacing = std::fmax(brush->hatchSpacing, std::isfinite(minSpacing) ? minSpacing : 0.0);
    auto emit = [&](double ax, double ay, double bx, double by) { callback(user, ax, ay, bx, by); };
    // Anchored at the world origin and not at the box, so the lines of neighbouring shapes with
    // the same brush meet. `maxLines` limits each direction separately, so a crossed hatch can
    // give about twice as many.
    int32_t count = forEachHatchLine(brush->hatchAngle, spacing, 0.0, 0.0, false, x0, y0, x1, y1, maxLines, emit);
    if (brush->hatchCrossed)
        count += forEachHatchLine(brush->hatchAngle + 90.0, spacing, 0.0, 0.0, false, x0, y0, x1, y1, maxLines, emit);
    return count;
}

} // extern "C"
