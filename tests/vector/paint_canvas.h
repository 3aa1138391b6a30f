// A drawing painted into a small bitmap, for the painting tests: a frame
// fixes the extent, pixels are read back in the kernel's 0x00BBGGRR.
#ifndef WPG_TESTS_VECTOR_PAINT_CANVAS_H
#define WPG_TESTS_VECTOR_PAINT_CANVAS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "support/checked_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace paintcanvas {

// Builds a drawing object by object, paints it into a white square bitmap and reads the pixels
// back. DrawingBuilder owns the drawing and adds records to it; Canvas adds the bitmap and the
// view. Objects go in first, then paint() sets the viewport, resets the view and paints, and after
// that the pixels can be looked at. Helpers beside them make hatched brushes and a four-colour
// raster in several depths and row orders.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;

// A reference gives the function a short name here; a using-declaration cannot rename it.
inline constexpr auto& at = wpgtest::point;
inline constexpr auto& makePen = wpgtest::squarePen;
using wpgtest::makeBrush;

// A drawing and the objects the painting tests put into it.
struct DrawingBuilder {
    VectorHandle drawing;

    DrawingBuilder() {
        std::memset(&drawing, 0, sizeof drawing);
        EXPECT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
    }
    ~DrawingBuilder() { vecFreeDrawing(&drawing); }
    // The destructor frees the drawing, so a copy would free the same one twice.
    DrawingBuilder(const DrawingBuilder&) = delete;
    DrawingBuilder& operator=(const DrawingBuilder&) = delete;

    // The extent (x0, y0)-(x1, y1), drawn with neither pen nor brush.
    void frame(double x0, double y0, double x1, double y1) {
        rectangle(x0, y0, x1, y1, makePen(VEC_PEN_NONE, 0, 0), makeBrush(VEC_BRUSH_HOLLOW, 0));
    }
    void rectangle(double x0, double y0, double x1, double y1, const VecPen& pen, const VecBrush& brush) {
        auto r = wpgtest::checkedRecord<VecRectangle>(VEC_KIND_RECTANGLE);
        r.cornerA = at(x0, y0);
        r.cornerB = at(x1, y1);
        r.pen = pen;
        r.brush = brush;
        add(VEC_KIND_RECTANGLE, &r);
    }
    void line(double x0, double y0, double x1, double y1, const VecPen& pen) {
        auto r = wpgtest::checkedRecord<VecLine>(VEC_KIND_LINE);
        r.from = at(x0, y0);
        r.to = at(x1, y1);
        r.pen = pen;
        add(VEC_KIND_LINE, &r);
    }
    // A failed ASSERT returns from add() alone: the test is marked failed, but the calling
    // function runs on.
    void add(int32_t kind, const void* r) { ASSERT_EQ(vecAddObject(&drawing, 0, kind, r, nullptr), FLT_SUCCESS); }
};

// A drawing painted into a 24-bit bitmap of the viewport's size. World and
// device meet through the extent: a frame (an invisible rectangle) fixes it.
struct Canvas : DrawingBuilder {
    ImgBitmap bitmap;
    int32_t size;

    explicit Canvas(int32_t pixels = 100) : size(pixels) {
        std::memset(&bitmap, 0, sizeof bitmap);
        EXPECT_EQ(imgCreateBitmap(&bitmap, sizeof bitmap, 1, size, size, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
        // Pixels that nothing paints stay white, which is what tests look for outside a shape.
        EXPECT_EQ(imgFillBitmap(&bitmap, kWhite), FLT_SUCCESS);
    }
    ~Canvas() { imgFreeBitmap(&bitmap); }

    int32_t paint(bool antialias = true) {
        // The viewport is in place before the view is reset. With a frame of 0 to 100, Canvas(200)
        // gives 2 pixels to a unit and Canvas(100) gives 1.
        drawing.viewport = VecRect{0, 0, size, size};
        drawing.paintOption = antialias ? 0 : 1;
        EXPECT_EQ(vecResetView(&drawing, 0), FLT_SUCCESS);
        EXPECT_EQ(vecSetPan(&drawing, VecIntPoint{0, 0}), FLT_SUCCESS);
        ImgPaintContext* context = imgCreatePaintContext(&bitmap);
        EXPECT_NE(context, nullptr);
        if (context == nullptr) return 0;
        int32_t r = vecPaint(context, &drawing, 1);
        // The painting result is returned after this, so the context is deleted whether or not
        // painting succeeded.
        EXPECT_EQ(imgDeletePaintContext(context), FLT_SUCCESS);
        return r;
    }
    // Device pixel (x, y), y down from the top of the picture.
    uint32_t pixel(int32_t x, int32_t y) const { return imgGetPixel(&bitmap, x, y); }
    std::set<uint32_t> colours() const {
        std::set<uint32_t> out;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) out.insert(pixel(x, y));
        return out;
    }
};

inline VecBrush hatchBrush(double angle, bool crossed, uint32_t lineColor, int32_t spacing) {
    VecBrush b = makeBrush(VEC_BRUSH_HATCHED, kBlack);
    b.brushType = VEC_BRUSH_TYPE_HATCHED;
    b.lineColor = lineColor;
    b.lineSpacing = spacing;
    b.lineAngle = angle;
    if (crossed) b.hatch = b.hatchAux = VEC_HATCH_CROSSED;
    return b;
}

inline std::string hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", c);
    return b;
}
// Compares as six hex digits, so a mismatch prints readable colours. Blue comes first: red shows
// as 0000FF.
#define EXPECT_COLOUR(actual, expected) EXPECT_EQ(hex(actual), hex(expected))

// A 2 x 2 raster: top row red, green; bottom row blue, white (as pictured).
inline VecRaster quadRaster(int32_t bpp, int32_t rowOrder) {
    auto r = wpgtest::checkedRecord<VecRaster>(VEC_KIND_RASTER);
    r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
    EXPECT_EQ(imgCreateBitmap(&r.bitmap, sizeof(ImgBitmap), 1, 2, 2, bpp, 1, 0, 1, 0, 0), FLT_SUCCESS);
    const uint32_t pictured[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
    const uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    if (bpp != 24) {
        EXPECT_EQ(imgSetBitmapPalette(&r.bitmap, palette, 4), FLT_SUCCESS);
    }
    for (int32_t y = 0; y < 2; ++y) {
        // A bottom-up bitmap keeps the pictured top row last, so y 0 goes to stored row 1.
        const int32_t stored = rowOrder == IMG_ROWS_TOP_DOWN ? y : 1 - y;
        uint8_t* row = r.bitmap.pixels + stored * r.bitmap.bytesPerRow;
        for (int32_t x = 0; x < 2; ++x) {
            const uint32_t colour = pictured[y][x];
            // Numbers the pixels in picture order: 0 and 1 on top, 2 and 3 below.
            const int index = 2 * y + x;
            if (bpp == 24) {
                // The bytes run blue, green, red, so kRed is stored as 00 00 FF.
                row[3 * x] = static_cast<uint8_t>(colour >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(colour);
            } else if (bpp == 8) {
                row[x] = static_cast<uint8_t>(index);
            } else {
                // Two pixels share the byte, the left one in the high half: the top row becomes
                // 0x01 and the bottom row 0x23. The OR relies on the byte being zero beforehand.
                row[0] = static_cast<uint8_t>(row[0] | (index << (x ? 0 : 4)));
            }
        }
    }
    r.bitmap.rowOrder = rowOrder;
    // The pixel memory goes to the caller with the record, to be released with imgFreeBitmap.
    return r;
}

} // namespace paintcanvas

#endif
