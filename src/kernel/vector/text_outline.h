// Text as glyph outlines, through FreeType faces found with fontconfig.
#ifndef WPG_KERNEL_VECTOR_TEXT_OUTLINE_H
#define WPG_KERNEL_VECTOR_TEXT_OUTLINE_H

#include <cstdint>

#include "wpg/records.h"

namespace wpg::vec {

// The outlines of the text's glyphs in world coordinates at the text's
// position, size, rotation and alignment: figures that start with a point of
// kind VEC_PT_MOVE, go on with VEC_PT_LINE points and groups of three
// VEC_PT_BEZIER points (quadratic segments raised to cubics), and close (the
// last point of each figure is of kind VEC_PT_CLOSE or VEC_PT_BEZIER_CLOSE).
// Arrays from imgAlloc. 1, FLT_ERR_NO_MEMORY, or FLT_ERR_INVALID_PARAMETER.
// An empty string (or only spaces) gives a list of 0 points and answers 1.
int32_t textToPoints(const VecText* text, VecPointList* out);

} // namespace wpg::vec

#endif
