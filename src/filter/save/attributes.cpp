// The attribute records written before each object: pen size, colour,
// style, join and cap; brush pattern, gradient and colours. Each record
// goes out only where the reader's state would otherwise differ from what
// the object needs (Pen Size and Pen Fore Color excepted: every outlined
// object carries them).
#include <cmath>
#include <cstring>

#include "filter/save/save_internal.h"
#include "filter/wpg2_format/pen_styles.h"

namespace wpg {

namespace {

// The value of a brush gradient's Brush Fore Color whose meaning is not
// known; WordPerfect writes 1.
constexpr uint16_t kGradientTrailer = 1;
// Brush Gradient's last byte, whose meaning is not known either.
constexpr uint8_t kGradientFlagByte = 0x40;

void putColor3(RecordWriter& w, uint32_t color) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                            static_cast<uint8_t>(color >> 16)};
    putBytes(w, rgb, 3);
}

void putColor4(RecordWriter& w, uint32_t color) {
    putColor3(w, color);
    putU8(w, 0);
}

// How unlike two dash patterns look: their period, the share drawn, and
// the number of pieces per period.
double patternDistance(const double* a, int32_t na, const uint16_t* b, int32_t nb) {
    double pa = 0, pb = 0, onA = 0, onB = 0;
    for (int32_t i = 0; i < na; ++i) {
        pa += a[i];
        if (i % 2 == 0) onA += a[i];
    }
    for (int32_t i = 0; i < nb; ++i) {
        pb += b[i];
        if (i % 2 == 0) onB += b[i];
    }
    if (!(pa > 0) || !(pb > 0)) return INFINITY;
    return std::fabs(std::log(pa / pb)) + 2.0 * std::fabs(onA / pa - onB / pb) + 0.25 * std::abs(na - nb);
}

void writeBrushGradient(Wpg2WriteContext* context, const VecBrush& brush) {
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2BrushGradient, 0, 9);
    double angle = std::isfinite(brush.gradientAngle) ? brush.gradientAngle : 0.0;
    angle = std::fmod(angle, 360.0);
    putU32(w, static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(angle * 65536.0))));
    putU16(w, brush.gradientCentreX);
    putU16(w, brush.gradientCentreY);
    putU8(w, kGradientFlagByte);
}

void writePattern(Wpg2WriteContext* context, int32_t number) {
    if (number == context->lastPattern) return;
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2BrushPattern, 0, 2);
    putU16(w, static_cast<uint16_t>(number));
    context->lastPattern = number;
}

void writeBrushBackColor(Wpg2WriteContext* context, uint32_t color) {
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2BrushBackColor, 0, 4);
    putColor4(w, color);
    context->lastBackColor = color;
}

} // namespace

int32_t penStyleNumber(const VecPen* pen) {
    VecResolvedPen resolved;
    if (vecResolvePen(pen, &resolved) != FLT_SUCCESS || resolved.dashCount == 0) return 0;
    // Pen Style lengths are world units; a Windows style's are multiples of
    // the line width (the painter's stroke unit wherever the line is at
    // least two pixels wide).
    const double unit = resolved.dashUnit == VEC_DASH_WORLD ? 1.0 : std::fmax(resolved.width, 1.0);
    const int32_t n = resolved.dashCount;
    double dash[VEC_PEN_MAX_DASHES];
    for (int32_t i = 0; i < n; ++i) dash[i] = resolved.dash[i] * unit;
    int32_t best = 0;
    double bestDistance = INFINITY;
    for (int32_t style = 1; style < kWpg2PenStyleCount; ++style) {
        const Wpg2PenStyle& s = kWpg2PenStyles[style];
        bool same = s.count == n;
        for (int32_t i = 0; same && i < n; ++i) same = std::fabs(dash[i] - s.lengths[i]) < 0.5;
        if (same) return style;
        const double d = patternDistance(dash, n, s.lengths, s.count);
        if (d < bestDistance) {
            bestDistance = d;
            best = style;
        }
    }
    return best;
}

void writePenSize(Wpg2WriteContext* context, int32_t width, int32_t height) {
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2PenSize, 0, 4);
    putU16(w, static_cast<uint16_t>(width));
    putU16(w, static_cast<uint16_t>(height));
    context->lastPenWidth = width;
    context->lastPenHeight = height;
}

void writePenForeColor(Wpg2WriteContext* context, uint32_t color) {
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2PenForeColor, 0, 4);
    putColor4(w, color);
    context->lastPenColor = color;
}

void writeBrushForeColor(Wpg2WriteContext* context, uint32_t color) {
    RecordWriter& w = *context->out;
    putRecordHeader(w, kWpg2BrushForeColor, 0, 5);
    putU8(w, VEC_GRADIENT_NONE);
    putColor4(w, color);
    context->brushIsGradient = false;
}

void writeBrushColors(Wpg2WriteContext* context, uint32_t color) {
    writeBrushForeColor(context, color);
    writeBrushBackColor(context, color);
}

bool penDraws(const VecPen* pen) {
    VecResolvedPen resolved;
    return vecResolvePen(pen, &resolved) == FLT_SUCCESS && resolved.visible;
}

bool writePenStep(Wpg2WriteContext* context, const VecPen* pen, bool textRule) {
    VecResolvedPen resolved;
    if (!textRule) context->piecePen = nullptr;
    if (vecResolvePen(pen, &resolved) != FLT_SUCCESS) return false;
    if (!resolved.visible && !textRule) return false;
    if (!textRule) context->piecePen = pen;
    // Pen Size holds the record's own two width values; 0 is the hairline.
    const bool hairline = (pen->penFlags & VEC_PEN_FLAG_HAIRLINE) != 0;
    const int32_t width = hairline ? 0 : pen->width, height = hairline ? 0 : pen->height;
    if (!textRule || width != context->lastPenWidth || height != context->lastPenHeight)
        writePenSize(context, width, height);
    writePenForeColor(context, resolved.color);

    RecordWriter& w = *context->out;
    const int32_t style = penStyleNumber(pen);
    if (style != context->lastPenStyle) {
        putRecordHeader(w, kWpg2PenStyle, 0, 2);
        putU16(w, static_cast<uint16_t>(style));
        context->lastPenStyle = style;
    }
    const int32_t join = pen->join <= VEC_JOIN_ROUND ? pen->join : VEC_JOIN_DEFAULT;
    if (join != context->lastJoin) {
        // The kernel's join numbers are the record's; 0 reads back as the
        // kernel's default.
        putRecordHeader(w, kWpg2LineJoin, 0, 1);
        putU8(w, static_cast<uint8_t>(join));
        context->lastJoin = join;
    }
    const int32_t cap = pen->cap <= VEC_CAP_SQUARE ? pen->cap : VEC_CAP_DEFAULT;
    if (cap != context->lastCap) {
        // Line Cap counts from butt = 0; a value past square reads back as
        // the kernel's default.
        putRecordHeader(w, kWpg2LineCap, 0, 1);
        putU8(w, cap == VEC_CAP_DEFAULT ? 0xFF : static_cast<uint8_t>(cap - 1));
        context->lastCap = cap;
    }
    return true;
}

VecResolvedBrush resolvedBrushOf(const VecBrush* brush) {
    VecResolvedBrush resolved;
    if (!brush || vecResolveBrush(brush, &resolved) != FLT_SUCCESS) {
        std::memset(&resolved, 0, sizeof resolved);
        resolved.fill = VEC_FILL_NONE;
        resolved.color = 0xFFFFFFu;
    }
    return resolved;
}

bool brushFills(const VecResolvedBrush& brush) {
    // A hatch paints its lines only, never the area between them: the
    // shape goes out unfilled and its lines as geometry of their own.
    return brush.fill != VEC_FILL_NONE && brush.fill != VEC_FILL_HATCH;
}

void writeSolidBrush(Wpg2WriteContext* context, uint32_t color, bool always) {
    writePattern(context, 0);
    if (always || color != context->lastBrushColor || context->brushIsGradient) {
        writeBrushColors(context, color);
        context->lastBrushColor = color;
    }
}

void writeBrushStep(Wpg2WriteContext* context, const VecBrush* brush, VecResolvedBrush* resolved, bool always) {
    *resolved = resolvedBrushOf(brush);
    switch (resolved->fill) {
    case VEC_FILL_PATTERN:
        writePattern(context, resolved->patternNumber);
        if (always || context->brushIsGradient || resolved->patternForeColor != context->lastBrushColor ||
            resolved->patternBackColor != context->lastBackColor) {
            writeBrushForeColor(context, resolved->patternForeColor);
            writeBrushBackColor(context, resolved->patternBackColor);
            context->lastBrushColor = resolved->patternForeColor;
        }
        return;
    case VEC_FILL_GRADIENT: {
        // Geometry first, then the kind and both colours; Brush Back Color
        // repeats the second.
        writePattern(context, 0);
        writeBrushGradient(context, *brush);
        RecordWriter& w = *context->out;
        putRecordHeader(w, kWpg2BrushForeColor, 0, 13);
        putU8(w, brush->gradientKind);
        putU16(w, 2);
        putColor4(w, resolved->color);
        putColor4(w, resolved->gradientColor);
        putU16(w, kGradientTrailer);
        context->brushIsGradient = true;
        writeBrushBackColor(context, resolved->gradientColor);
        context->lastBrushColor = resolved->color;
        return;
    }
    case VEC_FILL_HATCH: // its lines went out before, the shape goes out unfilled
    case VEC_FILL_NONE:
        // Nothing draws the colour of a hollow brush, and the reader gives
        // every unfilled object a white one whatever was written: unfilled
        // objects go out with white, as those without a brush always did, so
        // that a picture read back writes the same records again.
        writeSolidBrush(context, 0xFFFFFFu, always);
        return;
    default: writeSolidBrush(context, resolved->color, always); return;
    }
}

int32_t pageBrushRecords(const VecBrush& brush) {
    const VecResolvedBrush resolved = resolvedBrushOf(&brush);
    return resolved.fill == VEC_FILL_PATTERN || resolved.fill == VEC_FILL_GRADIENT ? 3 : 2;
}

void writePageBrush(RecordWriter& w, const VecBrush& brush) {
    Wpg2WriteContext context;
    std::memset(&context, 0, sizeof context);
    context.out = &w;
    VecBrush page = brush;
    // Hollow and hatched pages have no record of their own: their colour.
    VecResolvedBrush resolved = resolvedBrushOf(&brush);
    if (resolved.fill == VEC_FILL_NONE || resolved.fill == VEC_FILL_HATCH) {
        std::memset(&page, 0, sizeof page);
        page.size = static_cast<int32_t>(sizeof page);
        page.color = resolved.fill == VEC_FILL_NONE ? 0xFFFFFFu : resolved.color;
    }
    writeBrushStep(&context, &page, &resolved, true);
}

WrittenPrefix gradientPlacement(const VecResolvedBrush& brush) {
    WrittenPrefix p;
    if (brush.fill != VEC_FILL_GRADIENT) return p;
    const double* m = brush.gradientMatrix;
    if (m[0] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 1.0 && m[4] == 0.0 && m[5] == 0.0) return p;
    // As the reader will rebuild it from the fixed-point blocks.
    auto q = [](double v) { return std::nearbyint(v * 65536.0) / 65536.0; };
    p.m11 = q(m[0]);
    p.m21 = q(m[1]);
    p.m12 = q(m[2]);
    p.m22 = q(m[3]);
    p.tx = q(m[4]);
    p.ty = q(m[5]);
    const double det = p.m11 * p.m22 - p.m12 * p.m21;
    if (!(std::fabs(det) > 1e-9) || !std::isfinite(det) || std::fabs(p.m11) > 32767 || std::fabs(p.m12) > 32767 ||
        std::fabs(p.m21) > 32767 || std::fabs(p.m22) > 32767)
        return WrittenPrefix{};
    p.placed = true;
    return p;
}

void nodesToLocal(const WrittenPrefix& p, CurveNode* nodes, int64_t count) {
    if (!p.placed) return;
    const double det = p.m11 * p.m22 - p.m12 * p.m21;
    auto local = [&](double& x, double& y) {
        const double dx = x - p.tx, dy = y - p.ty;
        x = std::nearbyint((p.m22 * dx - p.m12 * dy) / det);
        y = std::nearbyint((-p.m21 * dx + p.m11 * dy) / det);
    };
    for (int64_t i = 0; i < count; ++i) {
        local(nodes[i].inX, nodes[i].inY);
        local(nodes[i].x, nodes[i].y);
        local(nodes[i].outX, nodes[i].outY);
    }
}

} // namespace wpg
