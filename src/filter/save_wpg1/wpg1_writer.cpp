// Writes a drawing as WPG version 1, the picture format of WordPerfect 5.x.
// WPG1 has 16-bit coordinates, one colour table and no transforms, so the
// picture is moved and scaled into 0..32000, every colour becomes an entry
// of the table written at the start, each outline goes out as the record
// that carries its figures (Polyline, Polygon, Curved Polyline, Closed
// Bezier Figure), text as Graphics Text and rasters as run-length coded
// Bitmap type 2 records over their box. The format's tables, which the
// reader reads by too, say what a fill or line style number draws.
#include "filter/save_wpg1/wpg1_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/save/record_writer.h"
#include "filter/save/saved_frame.h"
#include "filter/wpg1/fill_styles.h"
#include "filter/wpg1/wpg1_records.h"
#include "kernel/vector/kinds.h"
#include "kernel/vector/style.h"
#include "kernel/vector/text_outline.h"
#include "wpg/style.h"

namespace wpg {

namespace {

using vec::KindFields;
using vec::kindFields;
using vec::ObjectKind;

// The largest coordinate written: some room below the signed 16-bit limit
// for pens that reach past the extent. A picture that reaches past it by
// less than the slack is not scaled: read back, a scaled one does, from its
// points rounded to whole units.
constexpr double kLargestCoordinate = 32000.0;
constexpr double kScaledReachSlack = 2.0;
// Start WPG: version 1, no flags, then the page's width and height.
constexpr uint8_t kStartWpgVersion = 1;
// Bitmap type 2 header bytes before the coded rows.
constexpr int32_t kBitmap2HeaderLength = 20;
// Run-length codes: a run of up to 127 copies, or up to 127 bytes copied.
constexpr int32_t kLongestRun = kWpg1CountMask;

// World to file coordinates: moved so the extent starts at 0, scaled into
// WPG1's 1200ths of an inch and, when that does not fit, down until its
// longer side does.
struct Placement {
    double minX = 0, minY = 0, scale = 1;
    int16_t x(double v) const { return clamp((v - minX) * scale); }
    int16_t y(double v) const { return clamp((v - minY) * scale); }
    uint16_t length(double v) const {
        const double scaled = std::fabs(v) * scale;
        return static_cast<uint16_t>(std::min(std::lround(scaled), 32767L));
    }
    // A pen's width, an unsigned field: a pen wider than the signed range
    // keeps its width (and so the reach the page is framed by).
    uint16_t width(double v) const {
        const double scaled = std::fabs(v) * scale;
        return static_cast<uint16_t>(std::isfinite(scaled) ? std::lround(std::min(scaled, 65535.0)) : 65535L);
    }
    static int16_t clamp(double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
};

// A side of Start WPG's page: a frame less than half a unit across still
// gets one, since a page of no area frames nothing and the picture read
// back would be framed by its extent instead, laid out at the whole units
// its text sizes round to.
uint16_t pageLength(const Placement& place, double span) {
    if (!std::isfinite(span) || !(span > 0)) return 0;
    return std::max<uint16_t>(place.length(span), 1);
}

void putLength(RecordWriter& w, uint32_t length) {
    uint8_t bytes[kWpg1MaxLengthSize];
    putBytes(w, bytes, encodeWpg1Length(bytes, length));
}

void putRecordStart(RecordWriter& w, Wpg1RecordType type, uint32_t length) {
    putU8(w, type);
    putLength(w, length);
}

void putI16(RecordWriter& w, int16_t v) { putU16(w, static_cast<uint16_t>(v)); }

// The WPG1 line style whose pen style is `style`, the first of the numbers
// the reader takes for it.
constexpr uint8_t lineStyleFor(int32_t style) {
    for (int32_t n = 0; n < 16; ++n)
        if (wpg1PenStyleFor(static_cast<uint8_t>(n)) == style) return static_cast<uint8_t>(n);
    return 1;
}
static_assert(wpg1PenStyleFor(lineStyleFor(VEC_PEN_DASH_DOT_DOT)) == VEC_PEN_DASH_DOT_DOT);

struct ColourSurvey;

struct Writer {
    RecordWriter* out;
    VectorHandle* drawing;
    Placement place;
    Wpg1ColourTable table;
    // While set, the objects are walked for the colours and bitmaps the
    // records would carry, and nothing is written: the table then holds
    // exactly what the file uses, so reading it back finds the same table.
    ColourSurvey* survey = nullptr;
    // The file's index of each entry of `table`, and the Color Map written.
    // A table cut from bitmaps is searched in its own order but written in
    // the order its entries are first used, with unused entries left out and
    // equal entries one: the order the same picture read back lists them in.
    uint8_t fileIndex[256] = {};
    Wpg1ColourTable written;
    // Attributes last written, so runs of alike objects share them.
    int32_t lineStyle = -1, lineColour = -1, lineWidth = -1;
    int32_t fillStyle = -1, fillColour = -1;
};

constexpr uint32_t rgbOf(uint32_t kernelColour) {
    return ((kernelColour & 0xFF) << 16) | (kernelColour & 0xFF00) | ((kernelColour >> 16) & 0xFF);
}

void surveyColour(ColourSurvey& survey, uint32_t kernelColour);
void surveyBitmap(ColourSurvey& survey, const ImgBitmap* bitmap);
void surveyPoint(ColourSurvey& survey, double x, double y);

uint8_t colourIndex(const Writer& w, uint32_t kernelColour) {
    if (w.survey) {
        surveyColour(*w.survey, kernelColour);
        return 0;
    }
    return w.fileIndex[nearestWpg1Colour(w.table, rgbOf(kernelColour))];
}

// A pen's dashes as the WPG1 line style nearest them: its Windows style, or
// for lengths of its own the style with as many pieces (a dot when the dash
// is no longer than twice the line's width).
int32_t dashStyleOf(const VecResolvedPen& pen) {
    if (pen.dashCount <= 0 || pen.style != VEC_PEN_SOLID) return pen.style;
    if (pen.dashCount >= 6) return VEC_PEN_DASH_DOT_DOT;
    if (pen.dashCount >= 4) return VEC_PEN_DASH_DOT;
    const double on = pen.dashUnit == VEC_DASH_WORLD ? pen.dash[0] : pen.dash[0] * std::max(pen.width, 1.0);
    return on <= 2 * std::max(pen.width, 1.0) ? VEC_PEN_DOT : VEC_PEN_DASH;
}

void writeLineAttributes(Writer& w, const VecPen* pen) {
    VecResolvedPen resolved;
    uint8_t style = 0, colour = 0;
    uint16_t width = 0;
    if (pen && vecResolvePen(pen, &resolved) == FLT_SUCCESS && resolved.visible) {
        style = lineStyleFor(dashStyleOf(resolved));
        colour = colourIndex(w, resolved.color);
        width = resolved.hairline ? 0 : w.place.width(resolved.width);
    }
    if (w.survey || (style == w.lineStyle && colour == w.lineColour && width == w.lineWidth)) return;
    putRecordStart(*w.out, kWpg1LineAttributes, 4);
    putU8(*w.out, style);
    putU8(*w.out, colour);
    putU16(*w.out, width);
    w.lineStyle = style;
    w.lineColour = colour;
    w.lineWidth = width;
}

// The hatched fill style nearest the brush's lines: the same angle (modulo
// 180 degrees) and crossing, then the nearest spacing in file units.
uint8_t hatchStyleFor(const Writer& w, const VecResolvedBrush& brush) {
    uint8_t best = kWpg1FillSolid;
    double bestCost = INFINITY;
    const double spacing = brush.hatchSpacing * w.place.scale;
    for (const HatchFill& fill : kHatchFills) {
        VecBrush candidate;
        std::memset(&candidate, 0, sizeof candidate);
        candidate.size = sizeof(VecBrush);
        applyWpg1FillStyle(candidate, fill.fillStyle, 0);
        VecResolvedBrush drawn;
        if (vecResolveBrush(&candidate, &drawn) != FLT_SUCCESS || drawn.fill != VEC_FILL_HATCH) continue;
        double angle = std::fmod(std::fabs(drawn.hatchAngle - brush.hatchAngle), 180.0);
        angle = std::min(angle, 180.0 - angle);
        const double cost = angle * 1000.0 + (drawn.hatchCrossed != brush.hatchCrossed ? 1e6 : 0.0) +
            std::fabs(std::log((drawn.hatchSpacing + 1e-9) / (spacing + 1e-9)));
        if (cost < bestCost) {
            bestCost = cost;
            best = fill.fillStyle;
        }
    }
    return best;
}

void writeFillAttributes(Writer& w, const VecBrush* brush) {
    VecResolvedBrush resolved;
    uint8_t style = kWpg1FillHollow, colour = 0;
    if (brush && vecResolveBrush(brush, &resolved) == FLT_SUCCESS) {
        switch (resolved.fill) {
        case VEC_FILL_NONE: break;
        case VEC_FILL_HATCH:
            // The survey needs only the colour.
            style = w.survey ? kWpg1FillSolid : hatchStyleFor(w, resolved);
            colour = colourIndex(w, resolved.color);
            break;
        case VEC_FILL_GRADIENT:
            // WPG1 has no gradients: their mean colour.
            style = kWpg1FillSolid;
            colour = colourIndex(w, vec::meanColor(resolved.color, resolved.gradientColor));
            break;
        case VEC_FILL_SOLID:
        case VEC_FILL_PATTERN:
        default:
            style = kWpg1FillSolid;
            colour = colourIndex(w, resolved.color);
            break;
        }
    }
    if (w.survey || (style == w.fillStyle && colour == w.fillColour)) return;
    putRecordStart(*w.out, kWpg1FillAttributes, 2);
    putU8(*w.out, style);
    putU8(*w.out, colour);
    w.fillStyle = style;
    w.fillColour = colour;
}

// One figure of an outline: points [first, end) of the list, starting
// with its move.
struct Figure {
    int32_t first, end;
    bool closed, curved;
    // The last open piece of a closed figure too long for one record: it
    // goes on back to the figure's first point.
    int32_t returnsTo = -1;
};

void writePoints(Writer& w, const VecPointList& list, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
        putI16(*w.out, w.place.x(list.points[i].x));
        putI16(*w.out, w.place.y(list.points[i].y));
    }
}

constexpr bool isCubicPoint(uint8_t kind) { return kind == VEC_PT_BEZIER || kind == VEC_PT_BEZIER_CLOSE; }

// The points of the segment that starts at point i of a figure ending at
// `end`: a cubic's two controls and its end, or a line's end; 0 for a cubic
// the figure's end cuts short, which draws nothing.
int32_t segmentPoints(const VecPointList& list, int32_t i, int32_t end) {
    if (!isCubicPoint(list.kinds[i])) return 1;
    return i + 2 < end ? 3 : 0;
}

// The figure that starts at point `first` and runs up to `next` (the next
// move or the end of the list), without a cubic cut short at its end.
Figure figureOf(const VecPointList& list, int32_t first, int32_t next) {
    Figure f{first, first + 1, false, false};
    while (f.end < next) {
        const int32_t points = segmentPoints(list, f.end, next);
        if (points == 0) break;
        for (int32_t k = f.end; k < f.end + points; ++k) {
            const uint8_t kind = list.kinds[k];
            if (isCubicPoint(kind)) f.curved = true;
            if (kind == VEC_PT_CLOSE || kind == VEC_PT_CLOSE_ALT || kind == VEC_PT_BEZIER_CLOSE) f.closed = true;
        }
        f.end += points;
    }
    return f;
}

// Curved figures go out as Bezier points: a start, then control, control,
// end per segment, straight segments as cubics along themselves.
int32_t curvePointCount(const VecPointList& list, const Figure& f) {
    int32_t n = 1;
    for (int32_t i = f.first + 1; i < f.end; i += segmentPoints(list, i, f.end)) n += 3;
    return n;
}

void writeCurvePoints(Writer& w, const VecPointList& list, const Figure& f) {
    const auto put = [&w](const VecPoint& p) {
        putI16(*w.out, w.place.x(p.x));
        putI16(*w.out, w.place.y(p.y));
    };
    put(list.points[f.first]);
    VecPoint last = list.points[f.first];
    for (int32_t i = f.first + 1; i < f.end;) {
        if (segmentPoints(list, i, f.end) == 3) {
            put(list.points[i]);
            put(list.points[i + 1]);
            put(list.points[i + 2]);
            last = list.points[i + 2];
            i += 3;
        } else {
            const VecPoint& to = list.points[i];
            put(last);
            put(to);
            put(to);
            last = to;
            ++i;
        }
    }
}

// One record of a figure, after the attributes it draws with: the Line
// Attributes of `pen`, and the Fill Attributes of `brush` for the filled
// records.
void writeFigure(Writer& w, const VecPointList& list, const Figure& f, bool filled, const VecPen* pen,
                 const VecBrush* brush) {
    const int32_t n = f.end - f.first;
    if (n < 2) return;
    writeLineAttributes(w, pen);
    if (f.closed && filled) writeFillAttributes(w, brush);
    if (w.survey) {
        for (int32_t i = f.first; i < f.end; ++i) surveyPoint(*w.survey, list.points[i].x, list.points[i].y);
        return;
    }
    if (f.curved) {
        int32_t count = curvePointCount(list, f);
        // A figure that already ends where it starts is closed as it is (a
        // closed figure read back from this record always does); a cubic of
        // no length back to the start would only grow it on every save.
        const VecPoint& end = list.points[f.end - 1];
        const VecPoint& begin = list.points[f.returnsTo >= 0 ? f.returnsTo : f.first];
        const bool closeBack = (f.closed || f.returnsTo >= 0) &&
            (w.place.x(end.x) != w.place.x(begin.x) || w.place.y(end.y) != w.place.y(begin.y));
        if (closeBack) count += 3;
        if (f.closed && filled) {
            putRecordStart(*w.out, kWpg1ClosedBezierFigure, static_cast<uint32_t>(2 + 4 * count));
            putU16(*w.out, static_cast<uint16_t>(count));
        } else {
            putRecordStart(*w.out, kWpg1CurvedPolyline, static_cast<uint32_t>(6 + 4 * count));
            putU32(*w.out, 0);
            putU16(*w.out, static_cast<uint16_t>(count));
        }
        writeCurvePoints(w, list, f);
        if (closeBack) {
            // Back to the start along a straight cubic.
            for (const VecPoint* p : {&end, &begin, &begin}) {
                putI16(*w.out, w.place.x(p->x));
                putI16(*w.out, w.place.y(p->y));
            }
        }
        return;
    }
    const Wpg1RecordType type = f.closed && filled ? kWpg1Polygon : kWpg1Polyline;
    const int32_t backTo = f.closed && !filled ? f.first : f.returnsTo;
    const int32_t count = n + (backTo >= 0 ? 1 : 0);
    putRecordStart(*w.out, type, static_cast<uint32_t>(2 + 4 * count));
    putU16(*w.out, static_cast<uint16_t>(count));
    writePoints(w, list, f.first, f.end);
    if (backTo >= 0) writePoints(w, list, backTo, backTo + 1);
}

// Outlines longer than a record's 16-bit count are cut into records of
// this many points; the figures stay whole below it.
constexpr int32_t kMostPointsPerRecord = 16000;

// Where the record of a figure's points from `start` on ends: after as many
// whole segments as a record holds.
int32_t pieceEnd(const VecPointList& list, const Figure& f, int32_t start) {
    int32_t written = 1, i = start + 1;
    while (i < f.end) {
        const int32_t points = segmentPoints(list, i, f.end);
        const int32_t adds = f.curved ? 3 : points;
        if (written + adds > kMostPointsPerRecord + 1) break;
        written += adds;
        i += points;
    }
    return i;
}

bool fitsOneRecord(const VecPointList& list, const Figure& f) { return pieceEnd(list, f, f.first) >= f.end; }

// A figure as records: whole when it fits one, otherwise open pieces that
// share their end points, each cut after a whole segment.
void writeFigurePieces(Writer& w, const VecPointList& list, const Figure& f, bool filled, const VecPen* pen,
                       const VecBrush* brush) {
    for (int32_t start = f.first;;) {
        const int32_t end = pieceEnd(list, f, start);
        Figure piece = f;
        piece.first = start;
        piece.end = end;
        if (start > f.first || end < f.end) {
            piece.closed = false;
            if (f.closed && end >= f.end) piece.returnsTo = f.first;
        }
        writeFigure(w, list, piece, filled, pen, brush);
        if (end >= f.end) break;
        start = end - 1;
    }
}

// Sutherland and Hodgman: the polygon `in` (n points, closed) clipped to
// the side of the upright line x = at that `keepLeft` names, into `out`
// (room for 2n points); answers the points written.
int32_t clipToSide(const VecPoint* in, int32_t n, double at, bool keepLeft, VecPoint* out) {
    const auto inside = [at, keepLeft](const VecPoint& p) { return keepLeft ? p.x <= at : p.x >= at; };
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const VecPoint& a = in[i];
        const VecPoint& b = in[(i + 1) % n];
        const bool aIn = inside(a), bIn = inside(b);
        if (aIn) out[m++] = a;
        if (aIn != bIn) {
            const double t = (at - a.x) / (b.x - a.x);
            out[m++] = VecPoint{at, a.y + t * (b.y - a.y), 0, {}};
        }
    }
    return m;
}

struct StripBuffers {
    VecPoint* half = nullptr;
    VecPoint* strip = nullptr;
    uint8_t* kinds = nullptr;
    ~StripBuffers() {
        FLT_FREE(half);
        FLT_FREE(strip);
        FLT_FREE(kinds);
    }
};

// The area of a closed straight figure too long for one record, as strips
// between upright lines at whole file units, each the figure clipped to it:
// every point inside a strip winds about the strip as about the figure, so
// the strips fill what the figure fills. A strip still too long for a
// record is halved, down to one unit wide.
int32_t writeAreaStrips(Writer& w, const VecPointList& list, const Figure& f, const VecBrush* brush) {
    if (w.survey) {
        writeLineAttributes(w, nullptr);
        writeFillAttributes(w, brush);
        return FLT_SUCCESS;
    }
    const int32_t n = f.end - f.first;
    if (n > (INT32_MAX - 4) / 4) return FLT_ERR_NO_MEMORY;
    const VecPoint* figure = list.points + f.first;
    StripBuffers buffers;
    buffers.half = static_cast<VecPoint*>(FLT_ALLOC(2 * n + 2, static_cast<int32_t>(sizeof(VecPoint))));
    buffers.strip = static_cast<VecPoint*>(FLT_ALLOC(4 * n + 4, static_cast<int32_t>(sizeof(VecPoint))));
    buffers.kinds = static_cast<uint8_t*>(FLT_ALLOC(4 * n + 4, 1));
    if (!buffers.half || !buffers.strip || !buffers.kinds) return FLT_ERR_NO_MEMORY;
    std::memset(buffers.kinds, VEC_PT_LINE, static_cast<size_t>(4 * n + 4));
    buffers.kinds[0] = VEC_PT_MOVE;
    // Strips in file units, so their sides are the whole units the points
    // round to; pieces of about three quarters of a record to start with.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        lo = std::min<int32_t>(lo, w.place.x(figure[i].x));
        hi = std::max<int32_t>(hi, w.place.x(figure[i].x));
    }
    const double toWorld = 1.0 / w.place.scale;
    const auto worldX = [&w, toWorld](int32_t fileX) { return w.place.minX + fileX * toWorld; };
    struct Span {
        int32_t from, to;
    };
    Span pending[64];
    int32_t count = 0;
    const int32_t pieces = std::max(1, n / (kMostPointsPerRecord * 3 / 4));
    for (int32_t k = pieces - 1; k >= 0 && count < 64; --k) {
        const int32_t from = lo + static_cast<int32_t>(int64_t{hi - lo} * k / pieces);
        const int32_t to = lo + static_cast<int32_t>(int64_t{hi - lo} * (k + 1) / pieces);
        if (to > from) pending[count++] = {from, to};
    }
    while (count > 0) {
        const Span span = pending[--count];
        const int32_t half = clipToSide(figure, n, worldX(span.from), false, buffers.half);
        const int32_t m = clipToSide(buffers.half, half, worldX(span.to), true, buffers.strip);
        if (m < 3) continue;
        if (m > kMostPointsPerRecord + 1) {
            if (span.to - span.from < 2 || count + 2 > 64) continue;
            const int32_t middle = span.from + (span.to - span.from) / 2;
            pending[count++] = {middle, span.to};
            pending[count++] = {span.from, middle};
            continue;
        }
        const VecPointList strip{m, buffers.strip, buffers.kinds};
        writeFigure(w, strip, Figure{0, m, true, false}, true, nullptr, brush);
    }
    return recordsOk(*w.out) ? FLT_SUCCESS : w.out->result;
}

// Points and kinds from FLT_ALLOC, freed with the object.
struct OwnedPoints {
    VecPointList list{};
    ~OwnedPoints() {
        FLT_FREE(list.points);
        FLT_FREE(list.kinds);
    }
};

// A curved figure as straight segments for its area: each cubic cut into
// pieces of about eight file units of its control polygon (2 to 16 of them).
int32_t flattenFigure(const Writer& w, const VecPointList& list, const Figure& f, OwnedPoints* owned) {
    VecPointList* flat = &owned->list;
    constexpr int32_t kMostPieces = 16;
    const int64_t most = int64_t{f.end - f.first} * kMostPieces + 1;
    if (most > INT32_MAX / 4) return FLT_ERR_NO_MEMORY;
    flat->points =
        static_cast<VecPoint*>(FLT_ALLOC(static_cast<int32_t>(most), static_cast<int32_t>(sizeof(VecPoint))));
    flat->kinds = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(most), 1));
    if (!flat->points || !flat->kinds) return FLT_ERR_NO_MEMORY;
    int32_t m = 0;
    VecPoint last = list.points[f.first];
    flat->points[m++] = last;
    for (int32_t i = f.first + 1; i < f.end;) {
        const int32_t points = segmentPoints(list, i, f.end);
        if (points != 3) {
            last = list.points[i++];
            flat->points[m++] = last;
            continue;
        }
        const VecPoint& c1 = list.points[i];
        const VecPoint& c2 = list.points[i + 1];
        const VecPoint& to = list.points[i + 2];
        const double reach = (std::hypot(c1.x - last.x, c1.y - last.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                              std::hypot(to.x - c2.x, to.y - c2.y)) *
            w.place.scale;
        const int32_t pieces = std::isfinite(reach) ? std::clamp(static_cast<int32_t>(reach / 8.0), 2, kMostPieces) : 2;
        for (int32_t k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces, u = 1.0 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            flat->points[m++] = VecPoint{
                a * last.x + b * c1.x + c * c2.x + d * to.x, a * last.y + b * c1.y + c * c2.y + d * to.y, 0, {}};
        }
        last = to;
        i += 3;
    }
    std::memset(flat->kinds, VEC_PT_LINE, static_cast<size_t>(m));
    flat->kinds[0] = VEC_PT_MOVE;
    flat->count = m;
    return FLT_SUCCESS;
}

bool brushFills(const VecBrush* brush) {
    VecResolvedBrush resolved;
    return brush && vecResolveBrush(brush, &resolved) == FLT_SUCCESS && resolved.fill != VEC_FILL_NONE;
}

// Each record with the attributes it draws with just before it, so that
// attributes no record uses are never written (and their colours never
// enter the table). `fillable` objects write their closed figures as the
// filled records; an open figure of a filled object is filled by the
// painter as if closed, so its area goes out first, closed and without an
// outline, then the figure itself as the open record that carries its
// outline.
int32_t writeOutline(Writer& w, const VecObjectHeader* record, bool fillable) {
    VecPointList list{};
    int32_t result = vecObjectToPoints(record, &list);
    if (result != FLT_SUCCESS) return result;
    const VecPen* pen = vec::penOf(record);
    const VecBrush* brush = fillable ? vec::brushOf(record) : nullptr;
    const bool fills = brushFills(brush);
    for (int32_t i = 0; i < list.count;) {
        int32_t next = i + 1;
        while (next < list.count && list.kinds[next] != VEC_PT_MOVE) ++next;
        const Figure f = figureOf(list, i, next);
        i = next;
        const bool fitsOne = fitsOneRecord(list, f);
        if (fills && !f.closed && fitsOne) {
            Figure area = f;
            area.closed = true;
            writeFigure(w, list, area, true, nullptr, brush);
        }
        if (fills && !fitsOne && !f.curved) {
            result = writeAreaStrips(w, list, f, brush);
            if (result != FLT_SUCCESS) break;
        } else if (fills && !fitsOne) {
            OwnedPoints flat;
            result = w.survey ? writeAreaStrips(w, list, f, brush) : flattenFigure(w, list, f, &flat);
            if (result == FLT_SUCCESS && !w.survey)
                result = writeAreaStrips(w, flat.list, Figure{0, flat.list.count, true, false}, brush);
            if (result != FLT_SUCCESS) break;
        }
        writeFigurePieces(w, list, f, fillable, pen, brush);
    }
    vecFreePoints(&list);
    if (result != FLT_SUCCESS) return result;
    return recordsOk(*w.out) ? FLT_SUCCESS : w.out->result;
}

// The first code of a flag in the reader's table.
template <size_t N>
uint8_t codeFor(int32_t alignment, const Wpg1AlignmentCode (&codes)[N]) {
    for (const Wpg1AlignmentCode& c : codes)
        if (c.alignment == alignment) return c.code;
    return codes[0].code;
}

// Where both bits of a pair are set, centre and baseline win, as the
// kernel lays text out; unknown alignment is left and baseline.
uint8_t horizontalCodeFor(int32_t alignment) {
    if (alignment < 0) return codeFor(VEC_ALIGN_LEFT, kWpg1HorizontalCodes);
    if (alignment & VEC_ALIGN_CENTER) return codeFor(VEC_ALIGN_CENTER, kWpg1HorizontalCodes);
    if (alignment & VEC_ALIGN_RIGHT) return codeFor(VEC_ALIGN_RIGHT, kWpg1HorizontalCodes);
    return codeFor(VEC_ALIGN_LEFT, kWpg1HorizontalCodes);
}

uint8_t verticalCodeFor(int32_t alignment) {
    if (alignment < 0 || (alignment & VEC_ALIGN_BASELINE)) return codeFor(VEC_ALIGN_BASELINE, kWpg1VerticalCodes);
    if (alignment & VEC_ALIGN_MIDDLE) return codeFor(VEC_ALIGN_MIDDLE, kWpg1VerticalCodes);
    return codeFor(VEC_ALIGN_TOP, kWpg1VerticalCodes);
}

// The typeface whose family is the text's.
uint16_t typefaceFor(uint8_t pitchAndFamily) {
    for (const Wpg1Typeface& t : kWpg1Typefaces)
        if ((t.pitchAndFamily & 0xF0) == (pitchAndFamily & 0xF0)) return t.code;
    return kWpg1TypefaceOther;
}

void writeText(Writer& w, const VecText& text) {
    if (w.survey) {
        colourIndex(w, text.pen.color);
        surveyPoint(*w.survey, text.position.x, text.position.y);
        return;
    }
    const double height = vec::textEmSize(&text);
    const double width = std::fabs(static_cast<double>(text.font.lfWidth));
    putRecordStart(*w.out, kWpg1GraphicsTextAttributes, kWpg1TextAttributesLength);
    putU16(*w.out, w.place.length(width));
    putU16(*w.out, w.place.length(height));
    putZeros(*w.out, 10);
    putU16(*w.out, typefaceFor(text.font.lfPitchAndFamily));
    putU8(*w.out, 0);
    putU8(*w.out, horizontalCodeFor(text.alignment));
    putU8(*w.out, verticalCodeFor(text.alignment));
    putU8(*w.out, colourIndex(w, text.pen.color));
    putU16(*w.out, static_cast<uint16_t>(text.font.lfEscapement / 10));

    int32_t n = 0;
    while (text.text && text.text[n] && n < 0xFFFF - 8) ++n;
    putRecordStart(*w.out, kWpg1GraphicsText, static_cast<uint32_t>(6 + n));
    putU16(*w.out, static_cast<uint16_t>(n));
    putI16(*w.out, w.place.x(text.position.x));
    putI16(*w.out, w.place.y(text.position.y));
    // One byte a character: Latin-1 as it is, anything else a question mark.
    for (int32_t i = 0; i < n; ++i) putU8(*w.out, text.text[i] < 0x100 ? static_cast<uint8_t>(text.text[i]) : '?');
}

// A growing block of coded rows, from imgAlloc.
struct CodedRows {
    uint8_t* data = nullptr;
    int64_t used = 0, capacity = 0;
    ~CodedRows() { FLT_FREE(data); }
    bool reserve(int64_t more) {
        if (used + more <= capacity) return true;
        const int64_t wanted = std::max(capacity * 2, used + more + 4096);
        if (wanted > INT32_MAX) return false;
        auto* grown = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(wanted), 1));
        if (!grown) return false;
        if (used) std::memcpy(grown, data, static_cast<size_t>(used));
        FLT_FREE(data);
        data = grown;
        capacity = wanted;
        return true;
    }
    void put(uint8_t v) { data[used++] = v; }
};

// One row in runs and copies; a row never needs more than a byte more per
// 127 than it holds.
bool codeRow(CodedRows& out, const uint8_t* row, int32_t bytes) {
    if (!out.reserve(bytes + bytes / kLongestRun + 2)) return false;
    int32_t i = 0;
    while (i < bytes) {
        int32_t run = 1;
        while (i + run < bytes && run < kLongestRun && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            out.put(static_cast<uint8_t>(kWpg1RunFlag | run));
            out.put(row[i]);
            i += run;
            continue;
        }
        // Copy up to the next run of three.
        int32_t copy = 0;
        while (i + copy < bytes && copy < kLongestRun) {
            const int32_t at = i + copy;
            if (at + 2 < bytes && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
            ++copy;
        }
        out.put(static_cast<uint8_t>(copy));
        for (int32_t k = 0; k < copy; ++k) out.put(row[i + k]);
        i += copy;
    }
    return true;
}

// Each pixel to its nearest entry, the error spread to its neighbours
// (Floyd and Steinberg), row by row in the file's order (top first); where
// the table holds every colour exactly there is no error to spread.
class RasterDither {
public:
    RasterDither(const ImgBitmap& bitmap, const Wpg1ColourTable& table, Wpg1ColourLookup& lookup)
        : bitmap_(bitmap), table_(table), lookup_(lookup), width_(bitmap.width) {
        indices_ = static_cast<uint8_t*>(FLT_ALLOC(width_ + 1, 1));
        error_ = static_cast<int32_t*>(FLT_ALLOC(2 * (width_ + 2) * 3, static_cast<int32_t>(sizeof(int32_t))));
        if (error_) std::memset(error_, 0, sizeof(int32_t) * 2 * (width_ + 2) * 3);
    }
    ~RasterDither() {
        FLT_FREE(indices_);
        FLT_FREE(error_);
    }
    RasterDither(const RasterDither&) = delete;
    RasterDither& operator=(const RasterDither&) = delete;
    bool ready() const { return indices_ && error_; }

    // The table's indices for file row `y`; rows are taken in order.
    const uint8_t* row(int32_t y) {
        // Stored rows run top first in the file; the bitmap says how it keeps them.
        const int32_t stored = bitmap_.rowOrder == IMG_ROWS_TOP_DOWN ? y : bitmap_.height - 1 - y;
        int32_t* now = error_ + (y % 2) * (width_ + 2) * 3;
        int32_t* next = error_ + ((y + 1) % 2) * (width_ + 2) * 3;
        std::memset(next, 0, sizeof(int32_t) * (width_ + 2) * 3);
        for (int32_t x = 0; x < width_; ++x) {
            const uint32_t bgr = imgGetPixel(&bitmap_, x, stored);
            int32_t want[3] = {static_cast<int32_t>(bgr & 0xFF), static_cast<int32_t>((bgr >> 8) & 0xFF),
                               static_cast<int32_t>((bgr >> 16) & 0xFF)};
            for (int c = 0; c < 3; ++c) want[c] = std::clamp(want[c] + now[(x + 1) * 3 + c] / 16, 0, 255);
            const uint32_t rgb = (static_cast<uint32_t>(want[0]) << 16) | (static_cast<uint32_t>(want[1]) << 8) |
                static_cast<uint32_t>(want[2]);
            const uint8_t index = lookup_.nearest(rgb);
            const uint32_t got = table_.rgb[index];
            const int32_t have[3] = {static_cast<int32_t>((got >> 16) & 0xFF), static_cast<int32_t>((got >> 8) & 0xFF),
                                     static_cast<int32_t>(got & 0xFF)};
            for (int c = 0; c < 3; ++c) {
                const int32_t e = want[c] - have[c];
                now[(x + 2) * 3 + c] += e * 7;
                next[x * 3 + c] += e * 3;
                next[(x + 1) * 3 + c] += e * 5;
                next[(x + 2) * 3 + c] += e;
            }
            indices_[x] = index;
        }
        return indices_;
    }

private:
    const ImgBitmap& bitmap_;
    const Wpg1ColourTable& table_;
    Wpg1ColourLookup& lookup_;
    int32_t width_;
    uint8_t* indices_ = nullptr;
    int32_t* error_ = nullptr;
};

struct PackedRow {
    uint8_t* bytes = nullptr;
    ~PackedRow() { FLT_FREE(bytes); }
};

int32_t writeRaster(Writer& w, const VecRaster& raster, int32_t depth) {
    const ImgBitmap& bitmap = raster.bitmap;
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > 0x7FFF || bitmap.height > 0x7FFF) return FLT_SUCCESS;
    // The raster's box; a turned or skewed one is drawn upright over the
    // box its placement covers.
    double x0 = std::min(raster.cornerA.x, raster.cornerB.x), x1 = std::max(raster.cornerA.x, raster.cornerB.x);
    double y0 = std::min(raster.cornerA.y, raster.cornerB.y), y1 = std::max(raster.cornerA.y, raster.cornerB.y);
    if (bitmap.placed) {
        const double* m = bitmap.placement;
        const double xs[4] = {m[4], m[0] + m[4], m[2] + m[4], m[0] + m[2] + m[4]};
        const double ys[4] = {m[5], m[1] + m[5], m[3] + m[5], m[1] + m[3] + m[5]};
        x0 = *std::min_element(xs, xs + 4);
        x1 = *std::max_element(xs, xs + 4);
        y0 = *std::min_element(ys, ys + 4);
        y1 = *std::max_element(ys, ys + 4);
    }
    if (w.survey) {
        surveyBitmap(*w.survey, &bitmap);
        surveyPoint(*w.survey, x0, y0);
        surveyPoint(*w.survey, x1, y1);
        return FLT_SUCCESS;
    }
    const int32_t width = bitmap.width, height = bitmap.height;
    const int32_t rowBytes = depth == 4 ? (width + 1) / 2 : width;
    Wpg1ColourLookup lookup(w.table);
    if (!lookup.ready()) return FLT_ERR_NO_MEMORY;
    RasterDither dither(bitmap, w.table, lookup);
    PackedRow packed;
    packed.bytes = static_cast<uint8_t*>(FLT_ALLOC(rowBytes + 1, 1));
    if (!dither.ready() || !packed.bytes) return FLT_ERR_NO_MEMORY;
    CodedRows coded;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* indices = dither.row(y);
        std::memset(packed.bytes, 0, static_cast<size_t>(rowBytes) + 1);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t index = w.fileIndex[indices[x]];
            if (depth == 4) packed.bytes[x / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
            else packed.bytes[x] = index;
        }
        if (!codeRow(coded, packed.bytes, rowBytes)) return FLT_ERR_NO_MEMORY;
    }

    const int64_t length = kBitmap2HeaderLength + coded.used;
    if (length > 0x7FFFFFFF) return FLT_ERR_NOT_WRITABLE;
    putRecordStart(*w.out, kWpg1Bitmap2, static_cast<uint32_t>(length));
    putU16(*w.out, 0);
    putI16(*w.out, w.place.x(x0));
    putI16(*w.out, w.place.y(y0));
    putI16(*w.out, w.place.x(x1));
    putI16(*w.out, w.place.y(y1));
    putU16(*w.out, static_cast<uint16_t>(width));
    putU16(*w.out, static_cast<uint16_t>(height));
    putU16(*w.out, static_cast<uint16_t>(depth));
    putU16(*w.out, static_cast<uint16_t>(std::clamp(bitmap.resolutionX, 0, 0xFFFF)));
    putU16(*w.out, static_cast<uint16_t>(std::clamp(bitmap.resolutionY, 0, 0xFFFF)));
    putBytes(*w.out, coded.data, static_cast<int32_t>(coded.used));
    return recordsOk(*w.out) ? FLT_SUCCESS : w.out->result;
}

// ---- Walking the drawing ------------------------------------------------------

// What the colour table is made from: every pen, brush and text colour, and
// every raster.
struct ColourSurvey {
    uint32_t* colours = nullptr;
    int32_t colourCount = 0, colourCapacity = 0;
    const ImgBitmap** bitmaps = nullptr;
    int32_t bitmapCount = 0, bitmapCapacity = 0;
    bool failed = false;
    // The box of the coordinates the records store (points, corners, the
    // anchors of texts), in the drawing's units.
    double lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
    ~ColourSurvey() {
        FLT_FREE(colours);
        FLT_FREE(bitmaps);
    }
    template <typename T>
    bool grow(T*& items, int32_t count, int32_t& capacity) {
        if (count < capacity) return true;
        const int32_t wanted = capacity ? capacity * 2 : 64;
        auto* grown = static_cast<T*>(FLT_ALLOC(wanted, static_cast<int32_t>(sizeof(T))));
        if (!grown) return false;
        if (count) std::memcpy(static_cast<void*>(grown), static_cast<const void*>(items), sizeof(T) * count);
        FLT_FREE(items);
        items = grown;
        capacity = wanted;
        return true;
    }
    void colour(uint32_t c) {
        c &= 0xFFFFFF;
        for (int32_t i = colourCount - 1; i >= 0 && i >= colourCount - 8; --i)
            if (colours[i] == c) return;
        if (!grow(colours, colourCount, colourCapacity)) {
            failed = true;
            return;
        }
        colours[colourCount++] = c;
    }
    void bitmap(const ImgBitmap* b) {
        if (!grow(bitmaps, bitmapCount, bitmapCapacity)) {
            failed = true;
            return;
        }
        bitmaps[bitmapCount++] = b;
    }
};

void surveyColour(ColourSurvey& survey, uint32_t kernelColour) { survey.colour(kernelColour); }
void surveyPoint(ColourSurvey& survey, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    survey.lowX = std::min(survey.lowX, x);
    survey.lowY = std::min(survey.lowY, y);
    survey.highX = std::max(survey.highX, x);
    survey.highY = std::max(survey.highY, y);
}
void surveyBitmap(ColourSurvey& survey, const ImgBitmap* bitmap) { survey.bitmap(bitmap); }

struct Walk {
    Writer* writer;
    int32_t depth;
    int32_t result;
};

// The colours of a line, rectangle or ellipse, which always go out as one
// figure drawn with their pen (closed and filled for the last two), found
// without turning them into points.
int32_t surveyOneFigure(Writer& w, const VecObjectHeader* object, bool filled) {
    writeLineAttributes(w, vec::penOf(object));
    if (filled) writeFillAttributes(w, vec::brushOf(object));
    // Its points lie within the box of these corners.
    switch (static_cast<ObjectKind>(object->kind)) {
    case ObjectKind::Line: {
        const auto* line = reinterpret_cast<const VecLine*>(object);
        surveyPoint(*w.survey, line->from.x, line->from.y);
        surveyPoint(*w.survey, line->to.x, line->to.y);
        break;
    }
    case ObjectKind::Rectangle: {
        const auto* rectangle = reinterpret_cast<const VecRectangle*>(object);
        surveyPoint(*w.survey, rectangle->cornerA.x, rectangle->cornerA.y);
        surveyPoint(*w.survey, rectangle->cornerB.x, rectangle->cornerB.y);
        break;
    }
    case ObjectKind::Ellipse: {
        const auto* ellipse = reinterpret_cast<const VecEllipse*>(object);
        const double rx = std::fabs(ellipse->radiusX), ry = std::fabs(ellipse->radiusY);
        surveyPoint(*w.survey, ellipse->centre.x - rx, ellipse->centre.y - ry);
        surveyPoint(*w.survey, ellipse->centre.x + rx, ellipse->centre.y + ry);
        break;
    }
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier:
    case ObjectKind::Polygon:
    case ObjectKind::Path:
    case ObjectKind::Text:
    case ObjectKind::Raster: break;
    }
    return FLT_SUCCESS;
}

int32_t writeObject(Writer& w, const VecObjectHeader* object, int32_t depth) {
    const ObjectKind kind = static_cast<ObjectKind>(object->kind);
    const KindFields fields = kindFields(kind);
    if (fields.recordSize == 0) return FLT_SUCCESS;
    switch (kind) {
    case ObjectKind::Line: return w.survey ? surveyOneFigure(w, object, false) : writeOutline(w, object, false);
    case ObjectKind::Polyline:
    case ObjectKind::PolyBezier: return writeOutline(w, object, false);
    case ObjectKind::Rectangle:
    case ObjectKind::Ellipse: return w.survey ? surveyOneFigure(w, object, true) : writeOutline(w, object, true);
    case ObjectKind::Polygon:
    case ObjectKind::Path: return writeOutline(w, object, true);
    case ObjectKind::Text:
        writeText(w, *reinterpret_cast<const VecText*>(object));
        return recordsOk(*w.out) ? FLT_SUCCESS : w.out->result;
    case ObjectKind::Raster: return writeRaster(w, *reinterpret_cast<const VecRaster*>(object), depth);
    }
    return FLT_SUCCESS;
}

int32_t visitForWriting(VectorHandle*, const VecObjectHeader* object, void* user) {
    auto* walk = static_cast<Walk*>(user);
    walk->result = writeObject(*walk->writer, object, walk->depth);
    return walk->result == FLT_SUCCESS ? 1 : 0;
}

// The Color Map as written: the table's entries as they are, or, for a
// table cut from bitmaps, the entries the vector colours take in the order
// the records use them, then the others in the order the bitmaps' pixels
// first take them: the order in which the exact table of the picture read
// back lists its colours.
int32_t orderWrittenTable(Writer& w, const ColourSurvey& survey) {
    if (!w.table.cut) {
        w.written = w.table;
        for (int32_t i = 0; i < 256; ++i) w.fileIndex[i] = static_cast<uint8_t>(i);
        return FLT_SUCCESS;
    }
    bool placed[256] = {};
    w.written = Wpg1ColourTable{};
    const auto place = [&w, &placed](uint8_t entry) {
        placed[entry] = true;
        const uint32_t rgb = w.table.rgb[entry];
        for (int32_t k = 0; k < w.written.count; ++k)
            if (w.written.rgb[k] == rgb) {
                w.fileIndex[entry] = static_cast<uint8_t>(k);
                return;
            }
        w.fileIndex[entry] = static_cast<uint8_t>(w.written.count);
        w.written.rgb[w.written.count++] = rgb;
    };
    for (int32_t i = 0; i < survey.colourCount; ++i) {
        const uint8_t entry = nearestWpg1Colour(w.table, rgbOf(survey.colours[i]));
        if (!placed[entry]) place(entry);
    }
    Wpg1ColourLookup lookup(w.table);
    if (!lookup.ready()) return FLT_ERR_NO_MEMORY;
    int32_t unplaced = 0;
    for (int32_t i = 0; i < w.table.count; ++i) unplaced += placed[i] ? 0 : 1;
    // A photo takes every entry within a few rows: the walk stops there.
    for (int32_t k = 0; k < survey.bitmapCount && unplaced > 0; ++k) {
        const ImgBitmap& bitmap = *survey.bitmaps[k];
        RasterDither dither(bitmap, w.table, lookup);
        if (!dither.ready()) return FLT_ERR_NO_MEMORY;
        for (int32_t y = 0; y < bitmap.height && unplaced > 0; ++y) {
            const uint8_t* indices = dither.row(y);
            for (int32_t x = 0; x < bitmap.width; ++x)
                if (!placed[indices[x]]) {
                    place(indices[x]);
                    --unplaced;
                }
        }
    }
    if (w.written.count == 0) w.written.rgb[w.written.count++] = 0;
    return FLT_SUCCESS;
}

// The page colour, a filled rectangle under everything as it is painted,
// then every object.
int32_t writeObjects(Writer& w, int32_t depth) {
    VecBrush page;
    VecPoint pageA, pageB;
    if (vecGetPageBrush(w.drawing, &page, &pageA, &pageB) == 1) {
        writeLineAttributes(w, nullptr);
        writeFillAttributes(w, &page);
        if (w.survey) {
            surveyPoint(*w.survey, pageA.x, pageA.y);
            surveyPoint(*w.survey, pageB.x, pageB.y);
        } else {
            putRecordStart(*w.out, kWpg1Polygon, 2 + 4 * 4);
            putU16(*w.out, 4);
            for (const VecPoint& p :
                 {pageA, VecPoint{pageB.x, pageA.y, 0, {}}, pageB, VecPoint{pageA.x, pageB.y, 0, {}}}) {
                putI16(*w.out, w.place.x(p.x));
                putI16(*w.out, w.place.y(p.y));
            }
        }
    }
    Walk walk{&w, depth, FLT_SUCCESS};
    vecEnumObjects(w.drawing, visitForWriting, &walk, 0);
    return walk.result;
}

} // namespace

int32_t writeWpg1File(ImgFile file, VectorHandle* drawing, int32_t colours) {
    const int32_t depth = colours <= 16 ? 4 : 8;
    colours = depth == 4 ? 16 : 256;
    auto* out = static_cast<RecordWriter*>(FLT_ALLOC(1, static_cast<int32_t>(sizeof(RecordWriter))));
    if (!out) return FLT_ERR_NO_MEMORY;
    struct Release {
        RecordWriter* out;
        ~Release() { FLT_FREE(out); }
    } release{out};
    initRecordWriter(*out, file);

    int32_t result = vecUpdateDrawing(drawing);
    if (result != FLT_SUCCESS) return result;
    Writer w{out, drawing, {}, {}, nullptr, {}, {}};
    // The page is the frame renders fit (the declared one, or the extent),
    // its lower left corner the file's origin; the scale keeps everything
    // drawn, inside the page or not, within 16 bits.
    VecPoint frameA = drawing->extentA, frameB = drawing->extentB;
    if (savedFrame(drawing, &frameA, &frameB) < 0) {
        frameA = drawing->extentA;
        frameB = drawing->extentB;
    }
    const double minX = frameA.x, minY = frameA.y;
    const double spanX = frameB.x - minX, spanY = frameB.y - minY;
    w.place.minX = std::isfinite(minX) ? minX : 0;
    w.place.minY = std::isfinite(minY) ? minY : 0;
    double units = kWpg1UnitsPerInch;
    vecGetUnitsPerInch(drawing, &units);
    const double toFile = kWpg1UnitsPerInch / units;
    // What the records store must fit, inside the page or not; a pen's
    // reach or a text's glyphs past the last point or anchor need not (a
    // text laid out at the whole units its size rounds to is wider or
    // narrower than the same text scaled, so its glyphs would scale the
    // picture again on every pass).
    ColourSurvey survey;
    w.survey = &survey;
    result = writeObjects(w, depth);
    w.survey = nullptr;
    if (result != FLT_SUCCESS) return result;
    if (survey.failed) return FLT_ERR_NO_MEMORY;
    const double reachX = std::max(frameB.x, survey.highX) - std::min(frameA.x, survey.lowX);
    const double reachY = std::max(frameB.y, survey.highY) - std::min(frameA.y, survey.lowY);
    const double span = std::max(reachX, reachY) * toFile;
    // Pictures that fit keep their size in inches; larger ones are scaled
    // down into the 16-bit range. Read back, one this writer scaled reaches
    // past the largest coordinate by up to half a unit on each side (its
    // points rounded to whole units), and is written again as it is.
    const double fit =
        std::isfinite(span) && span > kLargestCoordinate + kScaledReachSlack ? kLargestCoordinate / span : 1.0;
    w.place.scale = toFile * fit;

    result = buildWpg1ColourTable({survey.colours, survey.colourCount, survey.bitmaps, survey.bitmapCount}, colours,
                                  &w.table);
    if (result != FLT_SUCCESS) return result;
    result = orderWrittenTable(w, survey);
    if (result != FLT_SUCCESS) return result;

    // The signature, the first record's offset (right after the header),
    // the version, and four reserved bytes.
    putBytes(*out, kWpgSignature, 4);
    putU32(*out, kWpg1HeaderSize);
    putBytes(*out, wpgVersion(kWpg1MajorVersion).bytes, 4);
    putZeros(*out, 4);
    putRecordStart(*out, kWpg1StartWpg, kWpg1StartWpgLength);
    putU8(*out, kStartWpgVersion);
    putU8(*out, 0);
    putU16(*out, pageLength(w.place, spanX));
    putU16(*out, pageLength(w.place, spanY));
    putRecordStart(*out, kWpg1ColorMap, static_cast<uint32_t>(4 + 3 * w.written.count));
    putU16(*out, 0);
    putU16(*out, static_cast<uint16_t>(w.written.count));
    for (int32_t i = 0; i < w.written.count; ++i) {
        putU8(*out, static_cast<uint8_t>(w.written.rgb[i] >> 16));
        putU8(*out, static_cast<uint8_t>(w.written.rgb[i] >> 8));
        putU8(*out, static_cast<uint8_t>(w.written.rgb[i]));
    }

    result = writeObjects(w, depth);
    if (result != FLT_SUCCESS) return result;
    putRecordStart(*out, kWpg1EndWpg, 0);
    flushRecords(*out);
    return out->result;
}

} // namespace wpg

namespace wpg {

int32_t saveWpg1Drawing(const char* target, VectorHandle* drawing, int32_t colours) {
    if (!target || !*target) return FLT_ERR_FILE_CREATE;
    // The kernel refuses what is not a regular file we may replace, and keeps
    // the old file until the new one is complete.
    const ImgFile file = imgBeginReplace(target, nullptr);
    if (file == -1) return FLT_ERR_FILE_CREATE;
    int32_t result = writeWpg1File(file, drawing, colours);
    if (result == FLT_SUCCESS) result = imgFlushFile(file) == FLT_SUCCESS ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
    if (result == FLT_SUCCESS) return imgCommitReplace(file, nullptr);
    imgAbandonReplace(file);
    return result;
}

} // namespace wpg
