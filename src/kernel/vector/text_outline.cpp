/*
 * Turns a text record into glyph outlines, or into a run of positioned glyphs, in world
 * coordinates. prepare() decodes the characters, has the font cache lay them out in font units,
 * and derives scale, alignment and rotation; emit() then applies those to each outline point.
 * walkTextOutline streams the points to a callback, textToPoints stores them in allocated arrays,
 * and layoutGlyphRun passes on glyph indexes and offsets instead. The prepared layout points into
 * per-thread buffers, so it holds only until the next prepare() on the same thread.
 */
#include "kernel/vector/text_outline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "kernel/vector/font_cache.h"
#include "kernel/vector/style.h"
#include "wpg/imaging.h"
#include "wpg/result.h"

namespace wpg::vec {

namespace {

// Appends code point cp to a UTF-8 string.
void appendUtf8(std::string& s, char32_t cp) {
    // U+20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are not checked for
    // here; decodeUtf16 has already replaced them.
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-16 units up to a zero unit or `limit` units; a surrogate
// without its partner becomes U+FFFD.
template <typename Out>
void decodeUtf16(const uint16_t* units, size_t limit, Out&& out) {
    // The limit is tested before the unit is read, so a face name that fills its array without a
    // closing zero is not read past its end.
    for (size_t i = 0; i < limit && units[i] != 0; ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < limit && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips
                // the second half, which would otherwise come out as U+FFFD.
                out(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
                ++i;
                continue;
            }
            // Only the lone first half is replaced; the unit after it is decoded on its own in the
            // next round.
            u = 0xFFFD;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        out(u);
    }
}

// A text laid out and ready to be emitted in world coordinates.
struct Prepared {
    // This, `request` and `codePoints` point at prepare()'s thread-local buffers and are not
    // owned.
    const std::vector<GlyphPlacement>* placements = nullptr;
    double sx = 0.0, sy = 0.0; // font units -> world, along and across the line
    double alignX = 0.0; // world units added along the line
    double shiftY = 0.0; // world units added across the line
    double cosA = 1.0, sinA = 0.0;
    double px = 0.0, py = 0.0; // the text's position
    // Total over all glyphs; 0 for a text of blanks, which callers treat as nothing to draw.
    size_t pointCount = 0;
    double size = 0.0, stretch = 1.0;
    FaceMetrics metrics;
    const FontRequest* request = nullptr;
    const std::vector<char32_t>* codePoints = nullptr;
};

// Lays the text out; false when it draws nothing (no size, no characters, no
// face on the machine). Uses per-thread scratch, so no block per text once
// the thread has converted a text of this length before.
bool prepare(const VecText* text, FontCache& cache, Prepared& p) {
    double size = textEmSize(text);
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(size > 0.0) || !std::isfinite(size) || text->text == nullptr) return false;
    if (!std::isfinite(text->position.x) || !std::isfinite(text->position.y)) return false;

    thread_local std::vector<char32_t> codePoints;
    thread_local std::vector<GlyphPlacement> placements;
    thread_local FontRequest request;

    codePoints.clear();
    // No length is known here, so the text must end in a zero unit.
    decodeUtf16(text->text, std::numeric_limits<size_t>::max(), [](char32_t cp) {
        if (cp == '\t') cp = ' ';
        if (cp < 0x20 || cp == 0x7F) return; // controls neither draw nor advance
        codePoints.push_back(cp);
    });
    if (codePoints.empty()) return false;

    request.family.clear();
    decodeUtf16(text->font.lfFaceName, 32, [](char32_t cp) { appendUtf8(request.family, cp); });
    size_t first = request.family.find_first_not_of(' ');
    if (first == std::string::npos) {
        request.family.clear();
    } else {
        // The trailing spaces go first, because erasing at the front would shift the positions.
        request.family.erase(request.family.find_last_not_of(' ') + 1);
        request.family.erase(0, first);
    }
    request.pitchAndFamily = text->font.lfPitchAndFamily;
    request.bold = text->font.lfWeight >= 600;
    request.italic = text->font.lfItalic != 0;

    FaceMetrics metrics;
    double advance = 0.0;
    if (!cache.layout(request, codePoints.data(), codePoints.size(), placements, metrics, advance)) return false;

    // World units per font unit: an em size of 10 on a face of 1000 units per em gives 0.01.
    double scale = size / metrics.unitsPerEm;
    double stretch = 1.0;
    // With that scale and an average width of 500, characters are naturally 5 wide; an lfWidth of
    // 10 gives a stretch of 2. Only sx takes it, so heights stay as they are.
    if (text->font.lfWidth != 0 && metrics.averageWidth > 0)
        stretch = std::fabs(static_cast<double>(text->font.lfWidth)) / (metrics.averageWidth * scale);
    p.sx = scale * stretch;
    p.sy = scale;
    p.size = size;
    p.stretch = stretch;
    p.metrics = metrics;
    p.request = &request;
    p.codePoints = &codePoints;

    int32_t a = text->alignment;
    // -1 has every bit set and would otherwise be taken for centred, so the sign is tested before
    // any alignment bit.
    bool known = a >= 0;
    double width = advance * p.sx;
    if (known && (a & VEC_ALIGN_CENTER)) {
        p.alignX = -width / 2.0;
    } else if (known && (a & VEC_ALIGN_RIGHT)) {
        p.alignX = -width;
    } else {
        p.alignX = 0.0;
    }
    if (!known || (a & VEC_ALIGN_BASELINE)) {
        p.shiftY = 0.0;
    } else if (a & VEC_ALIGN_MIDDLE) {
        // With ascender 800, descender -200 and sy 0.01 the shift is -3: the baseline lies 3 units
        // below the position, whose height is then the middle of the line.
        p.shiftY = -(metrics.ascender + metrics.descender) / 2.0 * p.sy;
    } else {
        p.shiftY = -metrics.ascender * p.sy;
    }

    // lfEscapement counts tenths of a degree, so 900 is a quarter turn.
    double angle = text->font.lfEscapement / 10.0 * kPi / 180.0;
    p.cosA = std::cos(angle);
    p.sinA = std::sin(angle);
    p.px = text->position.x;
    p.py = text->position.y;
    p.placements = &placements;
    p.pointCount = 0;
    // Each point has one kind, so this is exactly the number of calls emit() will make;
    // textToPoints sizes its arrays by it.
    for (const GlyphPlacement& g : placements) p.pointCount += g.glyph->kinds.size();
    return true;
}

template <typename F>
void emit(const Prepared& p, F&& f) {
    for (const GlyphPlacement& g : *p.placements) {
        const std::vector<double>& xy = g.glyph->xy;
        const std::vector<uint8_t>& kinds = g.glyph->kinds;
        for (size_t i = 0; i < kinds.size(); ++i) {
            // The pen position and the outline are both in font units, so they are added before
            // scaling; the alignment is already in world units and comes after.
            double lx = (g.penX + xy[2 * i]) * p.sx + p.alignX;
            double ly = xy[2 * i + 1] * p.sy + p.shiftY;
            // Rotates about the text's position, which is why alignment has to be applied first.
            // At 90 degrees a point 7 along the line and 2 above it lands at (-2, 7) from the
            // position.
            f(p.px + lx * p.cosA - ly * p.sinA, p.py + lx * p.sinA + ly * p.cosA, kinds[i]);
        }
    }
}

} // namespace

int32_t walkTextOutline(const VecText* text, OutlinePointFn fn, void* user, FontCache* cache) {
    if (text == nullptr || fn == nullptr) return FLT_ERR_INVALID_PARAMETER;
    Prepared p;
    if (!prepare(text, cache != nullptr ? *cache : FontCache::shared(), p) || p.pointCount == 0) return FLT_SUCCESS;
    // `fn` must not lay out another text on this thread, as that would refill the placements being
    // walked.
    emit(p, [&](double x, double y, uint8_t kind) { fn(user, x, y, kind); });
    return FLT_SUCCESS;
}

int32_t textToPoints(const VecText* text, VecPointList* out, FontCache* cache) {
    if (out == nullptr) return FLT_ERR_INVALID_PARAMETER;
    // Emptied before anything can fail, so the caller finds a valid empty list after every later
    // return except success with points.
    out->count = 0;
    out->points = nullptr;
    out->kinds = nullptr;
    if (text == nullptr) return FLT_ERR_INVALID_PARAMETER;
    try {
        Prepared p;
        if (!prepare(text, cache != nullptr ? *cache : FontCache::shared(), p) || p.pointCount == 0) return FLT_SUCCESS;
        if (p.pointCount > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return FLT_ERR_NO_MEMORY;
        int32_t count = static_cast<int32_t>(p.pointCount);
        auto* points = static_cast<VecPoint*>(imgAlloc(count, sizeof(VecPoint), __LINE__, __FILE_NAME__));
        auto* kinds = static_cast<uint8_t*>(imgAlloc(count, 1, __LINE__, __FILE_NAME__));
        // Either allocation may have succeeded alone, so both are released.
        if (points == nullptr || kinds == nullptr) {
            imgFree(points, __LINE__, __FILE_NAME__);
            imgFree(kinds, __LINE__, __FILE_NAME__);
            return FLT_ERR_NO_MEMORY;
        }
        int32_t n = 0;
        emit(p, [&](double x, double y, uint8_t kind) {
            VecPoint& pt = points[n];
            std::memset(&pt, 0, sizeof pt);
            pt.x = x;
            pt.y = y;
            kinds[n] = kind;
            ++n;
        });
        out->count = count;
        out->points = points;
        out->kinds = kinds;
        return FLT_SUCCESS;
    } catch (const std::bad_alloc&) {
        return FLT_ERR_NO_MEMORY;
    } catch (...) {
        // Exceptions stop here and become result codes, unlike in walkTextOutline, which lets them
        // through.
        return FLT_ERR_INVALID_PARAMETER;
    }
}

int32_t textToPoints(const VecText* text, VecPointList* out) { return textToPoints(text, out, nullptr); }

// On false the lists and utf8 are empty, but the other fields keep what an earlier call left in
// them, so a reused run must not be read then.
bool layoutGlyphRun(const VecText* text, GlyphRun& run, FontCache* cache) {
    run.glyphs.clear();
    run.along.clear();
    run.utf8.clear();
    if (text == nullptr) return false;
    Prepared p;
    if (!prepare(text, cache != nullptr ? *cache : FontCache::shared(), p) || p.pointCount == 0) return false;
    run.file = p.metrics.file;
    run.faceIndex = p.metrics.index;
    run.family = p.metrics.family;
    // Copied into the run, since the request's buffer is reused by the thread's next text.
    run.requestedFamily = p.request->family;
    run.pitchAndFamily = p.request->pitchAndFamily;
    run.bold = p.request->bold;
    run.italic = p.request->italic;
    run.size = p.size;
    run.stretch = p.stretch;
    run.across = p.shiftY;
    run.cosA = p.cosA;
    run.sinA = p.sinA;
    run.px = p.px;
    run.py = p.py;
    for (char32_t cp : *p.codePoints) appendUtf8(run.utf8, cp);
    for (const GlyphPlacement& g : *p.placements) {
        run.glyphs.push_back(g.index);
        // Offsets are stored before the stretch, but alignX already includes it and is divided
        // back out. An alignX of -10 with stretch 2 is stored as -5, and stretching the line
        // restores -10.
        run.along.push_back(g.penX * p.sy + p.alignX / p.stretch);
    }
    return !run.glyphs.empty();
}

} // namespace wpg::vec
