// The kinds the vector kernel holds, as hosts and the tool list them.
#include <gtest/gtest.h>

#include "wpg/vector.h"

namespace {

TEST(KindNames, EveryKindTheKernelHoldsInOrderWithItsName) {
    const struct {
        int32_t kind;
        const char* name;
    } expected[] = {{VEC_KIND_LINE, "line"},         {VEC_KIND_RECTANGLE, "rectangle"},
                    {VEC_KIND_POLYLINE, "polyline"}, {VEC_KIND_POLYBEZIER, "polybezier"},
                    {VEC_KIND_POLYGON, "polygon"},   {VEC_KIND_ELLIPSE, "ellipse"},
                    {VEC_KIND_PATH, "path"},         {VEC_KIND_TEXT, "text"},
                    {VEC_KIND_RASTER, "raster"}};
    int32_t i = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(vecKindAt(i), e.kind);
        ASSERT_NE(vecKindName(e.kind), nullptr);
        EXPECT_STREQ(vecKindName(e.kind), e.name);
        // Every kind the list gives can be set up by vecInitObject.
        VecAnyObject record;
        EXPECT_EQ(vecInitObject(&record, vecKindAt(i)), FLT_SUCCESS);
        ++i;
    }
    EXPECT_EQ(vecKindAt(i), 0);
    EXPECT_EQ(vecKindAt(-1), 0);
    for (int32_t other : {-1, 0, 1, 8, 12, 16, 19, 31, 32, 1000}) EXPECT_EQ(vecKindName(other), nullptr) << other;
}

} // namespace
