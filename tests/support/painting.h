// A drawing painted into a fresh 24-bit bitmap on white paper, for tests
// that look at pixels: without antialiasing unless asked.
#ifndef WPG_TESTS_SUPPORT_PAINTING_H
#define WPG_TESTS_SUPPORT_PAINTING_H

#include <gtest/gtest.h>

#include <cstring>

#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpgtest {

// The drawing fitted into w x h as vecPaint fits it; where the extent
// fills the bitmap exactly, world (x, y) is pixel (x, h - y).
struct Painting {
    ImgBitmap bitmap;
    int32_t height;
    Painting(VectorHandle* d, int32_t w, int32_t h, bool antialias = false) : height(h) {
        std::memset(&bitmap, 0, sizeof bitmap);
        EXPECT_EQ(imgCreateBitmap(&bitmap, sizeof(ImgBitmap), 1, w, h, 24, 1, 0, IMG_ROWS_TOP_DOWN, 0, 0), FLT_SUCCESS);
        imgFillBitmap(&bitmap, 0xFFFFFF);
        d->viewport = VecRect{0, 0, w, h};
        d->paintOption = antialias ? 0 : 1;
        ImgPaintContext* context = imgCreatePaintContext(&bitmap);
        EXPECT_NE(context, nullptr);
        if (!context) return;
        EXPECT_EQ(vecPaint(context, d, 0), FLT_SUCCESS);
        imgDeletePaintContext(context);
    }
    ~Painting() { imgFreeBitmap(&bitmap); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    // The colour at world (x, y), 0x00BBGGRR.
    uint32_t at(int32_t x, int32_t y) const { return imgGetPixel(&bitmap, x, height - 1 - y) & 0xFFFFFF; }
};

} // namespace wpgtest

#endif
