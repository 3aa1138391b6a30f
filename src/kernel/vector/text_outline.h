// Text as glyph outlines, through FreeType faces found with fontconfig.
#ifndef WPG_KERNEL_VECTOR_TEXT_OUTLINE_H
#define WPG_KERNEL_VECTOR_TEXT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "wpg/records.h"

namespace wpg::vec {

class FontCache;

// The em size of a text in world units: its height when above 0, otherwise
// |font.lfHeight| (as a negative Windows lfHeight, the character height
// without internal leading), otherwise the size of a negative height. The
// painter, the conversion to points and both writers size text by it.
inline double textEmSize(const VecText* text) {
    const double height = text->height;
    if (std::isfinite(height) && height > 0.0) return height;
    if (text->font.lfHeight != 0) return std::fabs(static_cast<double>(text->font.lfHeight));
    return std::isfinite(height) ? -height : 0.0;
}

// The outlines of the text's glyphs in world coordinates at the text's
// position, size, rotation and alignment: figures that start with a point of
// kind VEC_PT_MOVE, go on with VEC_PT_LINE points and groups of three
// VEC_PT_BEZIER points (quadratic segments raised to cubics), and close (the
// last point of each figure is of kind VEC_PT_CLOSE or VEC_PT_BEZIER_CLOSE).
// Arrays from imgAlloc. 1, FLT_ERR_NO_MEMORY, or FLT_ERR_INVALID_PARAMETER.
// An empty string (or only spaces) gives a list of 0 points and answers 1.
//
// Sizing: textEmSize below is the em size of the face in world units. A
// size of 0 gives no points.
// font.lfWidth other than 0 stretches the glyphs along the line so that the
// face's average character width becomes |lfWidth|.
//
// Alignment: bits 0-1 horizontal (0 left, 1 right, 2 centre: the position
// is the start, the end or the middle of the line's advance); bits 2-3
// vertical (0 top: the face's ascender line passes through the position;
// 4 middle: the line halfway between ascender and descender does; 8
// baseline). Where both bits of a pair are set, centre and baseline win. A
// negative alignment (-1, unknown) is left and baseline.
//
// `cache` null means FontCache::shared().
int32_t textToPoints(const VecText* text, VecPointList* out);
int32_t textToPoints(const VecText* text, VecPointList* out, FontCache* cache);

// The same points and kinds as textToPoints, handed one by one to `fn`
// instead of being stored: the painter builds its paths from them without
// an array per text. Answers 1 or FLT_ERR_INVALID_PARAMETER; may throw
// std::bad_alloc (the first time a glyph or face is met).
using OutlinePointFn = void (*)(void* user, double x, double y, uint8_t kind);
int32_t walkTextOutline(const VecText* text, OutlinePointFn fn, void* user, FontCache* cache = nullptr);

// A text laid out as glyphs of the face its outlines come from, for
// painters that show text through the face itself (PDF and PostScript embed
// it; SVG keeps the words). Placing each glyph of `glyphs` at its `along`
// position on the line draws exactly what the outlines draw.
struct GlyphRun {
    const char* file = ""; // the face file and its index in it (owned by the cache)
    int32_t faceIndex = 0;
    const char* family = ""; // the face's own family name
    std::string requestedFamily; // what the text asked for (may be empty)
    uint8_t pitchAndFamily = 0;
    bool bold = false, italic = false;
    std::string utf8; // the characters drawn, one glyph each
    std::vector<uint32_t> glyphs;
    // Each glyph's origin along the line in world units before the
    // stretch (alignment included); `across` is the baseline's offset from
    // the position across the line (world units, up).
    std::vector<double> along;
    double across = 0.0;
    double size = 0.0; // em size in world units
    double stretch = 1.0; // along the line
    double cosA = 1.0, sinA = 0.0; // the line's direction in world coordinates
    double px = 0.0, py = 0.0; // the text's position
};

// Lays out the text as textToPoints does; false when it draws nothing.
// May throw std::bad_alloc.
bool layoutGlyphRun(const VecText* text, GlyphRun& run, FontCache* cache = nullptr);

} // namespace wpg::vec

#endif
