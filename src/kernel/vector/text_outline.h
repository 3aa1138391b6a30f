// Text as glyph outlines, through FreeType faces found with fontconfig.
#ifndef WPG_KERNEL_VECTOR_TEXT_OUTLINE_H
#define WPG_KERNEL_VECTOR_TEXT_OUTLINE_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg::vec {

class FontCache;

// The outlines of the text's glyphs in world coordinates at the text's
// position, size, rotation and alignment: figures that start with a point of
// kind VEC_PT_MOVE, go on with VEC_PT_LINE points and groups of three
// VEC_PT_BEZIER points (quadratic segments raised to cubics), and close (the
// last point of each figure is of kind VEC_PT_CLOSE or VEC_PT_BEZIER_CLOSE).
// Arrays from imgAlloc. 1, FLT_ERR_NO_MEMORY, or FLT_ERR_INVALID_PARAMETER.
// An empty string (or only spaces) gives a list of 0 points and answers 1.
//
// Sizing: the text's height when above 0, otherwise |font.lfHeight|, is the
// em size of the face in world units (as a negative Windows lfHeight, the
// character height without internal leading). A size of 0 gives no points.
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

} // namespace wpg::vec

#endif
