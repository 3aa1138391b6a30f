// Paint contexts: cairo drawing reaches the bitmap's blue, green, red rows
// in the bitmap's row order.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>

#include "support/alloc_sweep.h"
#include "wpg/cairo_paint.h"
#include "wpg/imaging.h"

namespace {

constexpr int32_t kRecord = static_cast<int32_t>(sizeof(ImgBitmap));
constexpr uint32_t kWhite = 0xFFFFFF;
// In these colour values red is the low byte, so blue is 0xFF0000 and green 0x00FF00, while the
// stored rows begin with blue.
constexpr uint32_t kRed = 0x0000FF;

// Frees the bitmap on every way out of a test, including the early return of a failed ASSERT. The
// record starts zeroed, so the destructor never meets indeterminate fields.
struct ScopedBitmap {
    ImgBitmap b{};
    ~ScopedBitmap() { imgFreeBitmap(&b); }
};

class PaintRowOrder : public ::testing::TestWithParam<int32_t> {};

TEST_P(PaintRowOrder, RedQuarterLandsInTheUpperLeft) {
    const int32_t rowOrder = GetParam();
    // A width that is no multiple of 4 reaches the conversions' tail loops.
    constexpr int32_t W = 42, H = 20;
    // Declared ahead of the bitmap so that it is destroyed after it, once the bitmap has been
    // freed.
    wpgtest::LiveBlockGuard guard;
    ScopedBitmap s;
    ASSERT_EQ(imgCreateBitmap(&s.b, kRecord, 1, W, H, 24, 1, 0, rowOrder, 0, 0), FLT_SUCCESS);
    ImgPaintContext* ctx = imgCreatePaintContext(&s.b);
    ASSERT_NE(ctx, nullptr);
    int32_t w = 0, h = 0;
    imgPaintContextSize(ctx, &w, &h);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    // Filled after the context was made: painting must start from it.
    ASSERT_EQ(imgFillBitmap(&s.b, kWhite), FLT_SUCCESS);
    // Has to take over the pixels as they are now. Had they been copied when the context was made,
    // the white fill would be missing outside the rectangle.
    cairo_t* cr = imgBeginPaint(ctx);
    ASSERT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    // Covers x 0 to 20 and y 0 to 9. The edges lie on whole pixels, so antialiasing leaves no
    // blended colours and the exact comparisons below hold.
    cairo_rectangle(cr, 0, 0, W / 2, H / 2);
    cairo_fill(cr);
    EXPECT_EQ(imgEndPaint(ctx), FLT_SUCCESS);

    uint8_t row[W * 3];
    for (int32_t stored = 0; stored < H; ++stored) {
        ASSERT_EQ(imgGetBitmapRows(&s.b, row, stored, sizeof row), FLT_SUCCESS);
        // Cairo counts rows from the top. In a bottom-up bitmap stored row 0 is device row 19, so
        // the red part is found in stored rows 10 to 19.
        const int32_t deviceY = rowOrder == IMG_ROWS_TOP_DOWN ? stored : H - 1 - stored;
        for (int32_t x = 0; x < W; ++x) {
            const bool red = x < W / 2 && deviceY < H / 2;
            const uint8_t* p = row + 3 * x;
            ASSERT_EQ(p[0], red ? 0 : 0xFF) << "blue at " << x << "," << stored;
            ASSERT_EQ(p[1], red ? 0 : 0xFF) << "green at " << x << "," << stored;
            // Red and white both have a full red byte, so this one does not depend on the place.
            ASSERT_EQ(p[2], 0xFF) << "red at " << x << "," << stored;
            ASSERT_EQ(imgGetPixel(&s.b, x, stored), red ? kRed : kWhite);
        }
    }
    EXPECT_EQ(imgDeletePaintContext(ctx), FLT_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Imaging, PaintRowOrder, ::testing::Values(IMG_ROWS_TOP_DOWN, IMG_ROWS_BOTTOM_UP),
                         [](const auto& info) { return info.param == IMG_ROWS_TOP_DOWN ? "TopDown" : "BottomUp"; });

TEST(ImagingPaint, DeleteStoresWhatWasPaintedAndPaintingCanRepeat) {
    wpgtest::LiveBlockGuard guard;
    ScopedBitmap s;
    ASSERT_EQ(imgCreateBitmap(&s.b, kRecord, 1, 8, 8, 24, 1, 0, IMG_ROWS_TOP_DOWN, 0, 0), FLT_SUCCESS);
    ImgPaintContext* ctx = imgCreatePaintContext(&s.b);
    ASSERT_NE(ctx, nullptr);
    // No painting has begun yet, and the call must still report success.
    EXPECT_EQ(imgEndPaint(ctx), FLT_SUCCESS) << "ending without a start is harmless";
    cairo_t* cr = imgBeginPaint(ctx);
    ASSERT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    ASSERT_EQ(imgEndPaint(ctx), FLT_SUCCESS);
    EXPECT_EQ(imgGetPixel(&s.b, 3, 3), 0xFF0000u);
    // A second round starts from the stored pixels.
    cr = imgBeginPaint(ctx);
    ASSERT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    // Only pixel (0, 0) is painted green. Pixel (1, 1) must keep the blue of the first round,
    // which shows that beginning again loads the stored pixels.
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    // There is no imgEndPaint for this round, so the green pixel can reach the bitmap only through
    // the delete.
    EXPECT_EQ(imgDeletePaintContext(ctx), FLT_SUCCESS) << "delete ends the painting";
    EXPECT_EQ(imgGetPixel(&s.b, 0, 0), 0x00FF00u);
    EXPECT_EQ(imgGetPixel(&s.b, 1, 1), 0xFF0000u);
}

TEST(ImagingPaint, ContextsOnlyForTwentyFourBitBitmapsWithStorage) {
    wpgtest::LiveBlockGuard guard;
    EXPECT_EQ(imgCreatePaintContext(nullptr), nullptr);
    ScopedBitmap indexed;
    // Has storage but 8 bits per pixel, so the depth alone is the reason for refusal.
    ASSERT_EQ(imgCreateBitmap(&indexed.b, kRecord, 1, 8, 8, 8, 1, 0, 1, 0, 0), FLT_SUCCESS);
    EXPECT_EQ(imgCreatePaintContext(&indexed.b), nullptr);
    ScopedBitmap bare;
    // The right depth, but the record is only initialised and has no pixel storage.
    ASSERT_EQ(imgInitBitmap(&bare.b, kRecord, 8, 8, 24), FLT_SUCCESS);
    EXPECT_EQ(imgCreatePaintContext(&bare.b), nullptr);

    ScopedBitmap s;
    ASSERT_EQ(imgCreateBitmap(&s.b, kRecord, 1, 8, 8, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
    // The first allocation inside the call fails, and the result must be null. The hook is turned
    // off before the next context is made.
    imgDebugFailAllocation(1);
    EXPECT_EQ(imgCreatePaintContext(&s.b), nullptr);
    imgDebugFailAllocation(0);

    // Storage freed between creation and painting: no painting, no crash.
    ImgPaintContext* ctx = imgCreatePaintContext(&s.b);
    ASSERT_NE(ctx, nullptr);
    // The context outlives the bitmap's storage here. Beginning must look at the bitmap again
    // instead of relying on the check made at creation, and the delete must still succeed.
    ASSERT_EQ(imgFreeBitmap(&s.b), FLT_SUCCESS);
    EXPECT_EQ(imgBeginPaint(ctx), nullptr);
    EXPECT_EQ(imgDeletePaintContext(ctx), FLT_SUCCESS);

    EXPECT_EQ(imgBeginPaint(nullptr), nullptr);
    EXPECT_EQ(imgEndPaint(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgDeletePaintContext(nullptr), FLT_ERR_INVALID_PARAMETER);
    // Starting from 5 shows that the zeros are really written for a null context.
    int32_t w = 5, h = 5;
    imgPaintContextSize(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    imgPaintContextSize(nullptr, nullptr, nullptr);
}

TEST(ImagingPaint, CallerContextIsBorrowedAndRestored) {
    wpgtest::LiveBlockGuard guard;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(surface);
    EXPECT_EQ(imgCreateCairoPaintContext(nullptr, 10, 10), nullptr);
    EXPECT_EQ(imgCreateCairoPaintContext(cr, -1, 10), nullptr);
    // The size is what the caller states, not that of the surface, which is only 10 by 10.
    ImgPaintContext* ctx = imgCreateCairoPaintContext(cr, 300, 200);
    ASSERT_NE(ctx, nullptr);
    int32_t w = 0, h = 0;
    imgPaintContextSize(ctx, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(imgBeginPaint(ctx), cr);
    cairo_translate(cr, 5, 5);
    cairo_set_line_width(cr, 9);
    EXPECT_EQ(imgEndPaint(ctx), FLT_SUCCESS);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation had set x0 to 5, so 0 means the state was restored. The line width below
    // returns to 2.0, cairo's default.
    EXPECT_EQ(m.x0, 0.0) << "the caller's state comes back";
    EXPECT_EQ(cairo_get_line_width(cr), 2.0);
    ASSERT_EQ(imgBeginPaint(ctx), cr);
    cairo_scale(cr, 3, 3);
    EXPECT_EQ(imgDeletePaintContext(ctx), FLT_SUCCESS);
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.xx, 1.0) << "delete ends a painting begun";
    // A cairo_restore without a matching save would put the context into an error state, so this
    // also shows that the two rounds were balanced.
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    // The caller still owns its context after the delete and destroys it itself.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace
