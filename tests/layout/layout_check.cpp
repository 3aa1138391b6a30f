// Byte positions of the host and kernel records. In the host's 32-bit layout
// (g++ -m32, scripts/layout-check-m32) every field must sit where the host
// puts it; on a 64-bit build pointers are wider and only the pointer-free
// records keep their numbers.
#include <cstddef>

#include "wpg/filter.h"
#include "wpg/records.h"

// Checks record layouts at compile time alone: a field or size that moves stops the build with a
// message naming it. The first group holds on every build, and for FileInfo and ImgBitmap it pins
// only chosen offsets, not the size. The second group is compiled only for the 32-bit layout,
// where pointers take four bytes and the records that hold them can be pinned as well.
#define AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
// Catches what offsets alone miss, such as a member or padding added after the last field checked.
#define SIZE(type, bytes) static_assert(sizeof(type) == (bytes), "sizeof " #type)

// Records without pointers: the same on every build.
SIZE(VecPoint, 28);
AT(VecPoint, z, 16);
SIZE(VecPen, 64);
AT(VecPen, style, 4);
AT(VecPen, width, 8);
AT(VecPen, height, 12);
AT(VecPen, color, 16);
AT(VecPen, join, 20);
AT(VecPen, cap, 21);
AT(VecPen, dashCount, 22);
AT(VecPen, penFlags, 23);
AT(VecPen, dash, 24);
AT(VecPen, reserved60, 60);
SIZE(VecBrush, 176);
AT(VecBrush, brushType, 4);
AT(VecBrush, style, 8);
AT(VecBrush, color, 12);
AT(VecBrush, hatch, 16);
AT(VecBrush, hatchAux, 20);
AT(VecBrush, lineColor, 32);
AT(VecBrush, lineSpacing, 40);
AT(VecBrush, lineAngle, 44);
AT(VecBrush, gradientKind, 52);
AT(VecBrush, gradientColor, 56);
AT(VecBrush, gradientAngle, 60);
AT(VecBrush, gradientCentreX, 64);
AT(VecBrush, gradientCentreY, 66);
// The box takes 100 - 68 = 32 bytes and the matrix 148 - 100 = 48. Neither starts at a multiple of
// 8, so eight-byte members here would move under the usual 64-bit alignment.
AT(VecBrush, gradientBox, 68);
AT(VecBrush, gradientMatrix, 100);
AT(VecBrush, patternNumber, 148);
AT(VecBrush, patternBackColor, 150);
SIZE(VecLayerDesc, 144);
AT(VecLayerDesc, name, 4);
AT(VecLayerDesc, visible, 132);
AT(VecLayerDesc, locked, 136);
AT(VecLayerDesc, reserved, 140);
SIZE(VecLayerHandle, 8);
SIZE(VecObjectHeader, 32);
SIZE(VecLine, 152);
AT(VecLine, from, 32);
AT(VecLine, to, 60);
AT(VecLine, pen, 88);
// The parts add up without gaps: header 32, two points of 28 to 88, pen 64 to 152, brush 176 to
// 328.
SIZE(VecRectangle, 328);
AT(VecRectangle, cornerA, 32);
AT(VecRectangle, cornerB, 60);
AT(VecRectangle, pen, 88);
AT(VecRectangle, brush, 152);
SIZE(VecEllipse, 316);
AT(VecEllipse, centre, 32);
AT(VecEllipse, pen, 60);
AT(VecEllipse, brush, 124);
AT(VecEllipse, radiusX, 300);
AT(VecEllipse, radiusY, 308);
SIZE(VecFont, 96);
AT(VecFont, lfHeight, 4);
AT(VecFont, lfEscapement, 12);
AT(VecFont, lfWeight, 20);
AT(VecFont, lfItalic, 24);
AT(VecFont, lfPitchAndFamily, 31);
AT(VecFont, lfFaceName, 32);
SIZE(VecPenInfo, 16);
SIZE(VecBrushInfo, 12);
AT(FileInfo, format, 0x004);
AT(FileInfo, width, 0x408);
AT(FileInfo, height, 0x40C);
AT(FileInfo, bitsPerPixel, 0x410);
AT(FileInfo, hostField444, 0x444);
AT(FileInfo, hostField448, 0x448);
AT(ImgBitmap, width, 12);
AT(ImgBitmap, height, 16);
AT(ImgBitmap, bitsPerPixel, 20);
AT(ImgBitmap, bytesPerRow, 24);
AT(ImgBitmap, paletteCount, 40);
AT(ImgBitmap, field48, 48);
AT(ImgBitmap, rowOrder, 52);
AT(ImgBitmap, resolutionX, 72);
AT(ImgBitmap, resolutionY, 76);

#if defined(WPG_LAYOUT_32) || UINTPTR_MAX == 0xFFFFFFFFu
// WPG_LAYOUT_32 can be defined on a 64-bit compile too. This gives one clear message beside the
// many offset failures that would follow.
static_assert(sizeof(void*) == 4, "the 32-bit layout check needs -m32");

SIZE(ImgBitmap, 168);
AT(ImgBitmap, placed, 108);
AT(ImgBitmap, placement, 112);
SIZE(VecPolyline, 104);
AT(VecPolyline, points, 32);
AT(VecPolyline, pointCount, 36);
AT(VecPolyline, pen, 40);
SIZE(VecPolyBezier, 104);
AT(VecPolyBezier, points, 32);
AT(VecPolyBezier, pointCount, 36);
AT(VecPolyBezier, pen, 40);
// Pointer and count end at 40, then pen 64 to 104, brush 176 to 280, and four bytes for closed.
SIZE(VecPolygon, 284);
AT(VecPolygon, points, 32);
AT(VecPolygon, pointCount, 36);
AT(VecPolygon, pen, 40);
AT(VecPolygon, brush, 104);
AT(VecPolygon, closed, 280);
// As large as a polygon but laid out differently: the second pointer moves pen and brush up by
// four bytes, and nothing follows the brush.
SIZE(VecPath, 284);
AT(VecPath, points, 32);
AT(VecPath, pointCount, 36);
AT(VecPath, pointKinds, 40);
AT(VecPath, pen, 44);
AT(VecPath, brush, 108);
SIZE(VecText, 420);
AT(VecText, position, 32);
AT(VecText, text, 60);
AT(VecText, alignment, 64);
AT(VecText, height, 68);
AT(VecText, secondDouble, 76);
AT(VecText, pen, 84);
AT(VecText, brush, 148);
AT(VecText, font, 324);
// The bitmap is embedded, not pointed to: 92 + 168 = 260, so a change to ImgBitmap changes this
// size too.
SIZE(VecRaster, 260);
AT(VecRaster, cornerA, 32);
AT(VecRaster, cornerB, 60);
AT(VecRaster, bitmapRecordSize, 88);
AT(VecRaster, bitmap, 92);
SIZE(VecPointList, 12);
AT(VecPointList, points, 4);
AT(VecPointList, kinds, 8);
SIZE(VectorHandle, 912);
AT(VectorHandle, viewport, 16);
AT(VectorHandle, paintOption, 468);
AT(VectorHandle, extentA, 504);
// 532 - 504 = 28, the size of one VecPoint.
AT(VectorHandle, extentB, 532);
AT(VectorHandle, flags, 884);

AT(FilterInfoData, file, 0x08);
AT(FilterInfoData, fileInfo, 0x0C);
AT(FilterInfoData, width, 0x34);
AT(FilterInfoData, height, 0x38);
AT(FilterLoadData, fileName, 0x000);
AT(FilterLoadData, bitmap, 0x004);
AT(FilterLoadData, callback, 0x00C);
AT(FilterLoadData, userData, 0x010);
AT(FilterLoadData, width, 0x030);
AT(FilterLoadData, height, 0x034);
AT(FilterLoadData, callbackInfo, 0x038);
AT(FilterLoadData, paintOption, 0x058);
AT(FilterLoadData, drawing, 0x05C);
AT(FilterLoadData, loadMode, 0x85C);
AT(FilterLoadData, resolution, 0x86C);
AT(FilterResolution, x, 4);
AT(FilterResolution, y, 8);
AT(FilterSaveData, fileName, 0);
AT(FilterSaveData, format, 0x40);
AT(FilterSaveData, drawing, 0x4C);
#endif
