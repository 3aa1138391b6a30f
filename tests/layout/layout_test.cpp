#include <gtest/gtest.h>

#include "wpg/records.h"

// The size a raster states for its bitmap record must follow the bitmap's
// layout on every build, or the kernel would read past it.
TEST(Layout, RasterBitmapRecordSizeFollowsTheBitmap) {
    EXPECT_EQ(sizeof(int32_t) + sizeof(ImgBitmap),
              offsetof(VecRaster, bitmap) + sizeof(ImgBitmap) - offsetof(VecRaster, bitmapRecordSize));
    EXPECT_EQ(sizeof(VecRaster), offsetof(VecRaster, bitmap) + sizeof(ImgBitmap));
}

TEST(Layout, AnyObjectHoldsEveryKind) {
    EXPECT_GE(sizeof(VecAnyObject), sizeof(VecText));
    EXPECT_GE(sizeof(VecAnyObject), sizeof(VecRectangle));
    EXPECT_GE(sizeof(VecAnyObject), sizeof(VecPolygon));
    EXPECT_GE(sizeof(VecAnyObject), sizeof(VecPath));
    EXPECT_GE(sizeof(VecAnyObject), sizeof(VecRaster));
}
