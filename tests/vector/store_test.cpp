// Drawing store of the vector kernel: copies on add, validation, failure
// handling, layers, enumeration, fetching and releasing records, extent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/alloc_sweep.h"
#include "support/checked_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

// Packed records: values are read into temporaries before gtest binds
// references to them.
template <typename T>
T V(T value) {
    // Taking and returning T by value makes a properly aligned copy, so gtest's reference
    // parameters bind to that copy and not to a field inside a packed record.
    return value;
}

// Ties a drawing's life to a scope. It must not be copied: both copies would hold the same state
// pointer, and both destructors would pass it to vecFreeDrawing.
struct Drawing {
    VectorHandle h;
    Drawing() {
        std::memset(&h, 0, sizeof h);
        EXPECT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    }
    // Also runs after a test has freed the drawing itself. That works because the first free sets
    // state to null and a second free of the same handle succeeds.
    ~Drawing() { vecFreeDrawing(&h); }
    // Lets a test write &d wherever the kernel wants a VectorHandle*. The price is that & no
    // longer gives the address of the Drawing itself.
    VectorHandle* operator&() { return &h; }
};

constexpr auto& pt = wpgtest::point;
using wpgtest::checkedRecord;

// A caller's own point array, as a reader makes it.
VecPoint* callerPoints(const std::vector<VecPoint>& pts) {
    // The block comes from the kernel's own allocator, so it must go back through imgFree or
    // vecFreeObject and not through delete. It is filled without a null check, so build records
    // before an allocation failure is armed.
    auto* p = static_cast<VecPoint*>(imgAlloc(static_cast<int32_t>(pts.size()), sizeof(VecPoint), __LINE__, "test"));
    for (size_t i = 0; i < pts.size(); ++i) p[i] = pts[i];
    return p;
}

// Widens an ASCII string to 16-bit units in a block the caller must release. A negative char would
// be sign-extended by the cast, so keep to ASCII input.
uint16_t* callerText(const char* s) {
    const size_t n = std::strlen(s);
    auto* t = static_cast<uint16_t*>(imgAlloc(static_cast<int32_t>(n + 1), 2, __LINE__, "test"));
    // The loop runs to i == n so that the terminator is copied too: "Hi" takes three units, 'H',
    // 'i' and 0.
    for (size_t i = 0; i <= n; ++i) t[i] = static_cast<uint16_t>(s[i]);
    return t;
}

// The pen is a record inside the record and has a size field of its own, which is set here beside
// the one for the line.
VecLine makeLine(double x1, double y1, double x2, double y2) {
    auto r = checkedRecord<VecLine>(VEC_KIND_LINE);
    r.from = pt(x1, y1);
    r.to = pt(x2, y2);
    r.pen.size = sizeof(VecPen);
    r.pen.color = 0x0000FF;
    return r;
}

// A 3 x 2 8-bit raster whose pixel (x, y) holds 10 * y + x, made as the
// readers make it.
VecRaster makeRaster(double ax, double ay, double bx, double by) {
    auto r = checkedRecord<VecRaster>(VEC_KIND_RASTER);
    r.cornerA = pt(ax, ay);
    r.cornerB = pt(bx, by);
    r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
    EXPECT_EQ(V(imgCreateBitmap(&r.bitmap, sizeof(ImgBitmap), 1, 3, 2, 8, 1, 0, 1, 0, 0)), FLT_SUCCESS);
    for (int32_t y = 0; y < 2; ++y) {
        // Three pixels are padded to a 4-byte row, which is the length passed to imgPutBitmapRows.
        // Row 1 becomes 10, 11, 12, 0.
        uint8_t row[4] = {static_cast<uint8_t>(10 * y), static_cast<uint8_t>(10 * y + 1),
                          static_cast<uint8_t>(10 * y + 2), 0};
        EXPECT_EQ(V(imgPutBitmapRows(&r.bitmap, row, y, 4)), FLT_SUCCESS);
    }
    // Two entries of four bytes each, in the order blue, green, red, unused. Only pixel values 0
    // and 1 have an entry; the tests expect a value past the palette, such as 12, to read as
    // colour 0.
    const uint8_t palette[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(V(imgSetBitmapPalette(&r.bitmap, palette, 2)), FLT_SUCCESS);
    // Set after the rows have been written. The store has to carry this field over to its copy,
    // which the copying test checks.
    r.bitmap.rowOrder = IMG_ROWS_BOTTOM_UP;
    return r;
}

using wpgtest::objectsOf;

VecLayerDesc layerDesc(const char* name) {
    VecLayerDesc d;
    std::memset(&d, 0, sizeof d);
    d.size = sizeof d;
    // Stops at 63 characters so that the last of the 64 units keeps the zero from memset, and a
    // longer name is cut but still terminated.
    for (size_t i = 0; name[i] && i < 63; ++i) d.name[i] = static_cast<uint16_t>(name[i]);
    d.visible = 1;
    return d;
}

std::string nameOf(const VecLayerDesc& d) {
    std::string s;
    // The bound of 64 comes before the read, so a name that fills the whole array without a
    // terminator still ends the loop.
    for (size_t i = 0; i < 64 && d.name[i]; ++i) s += static_cast<char>(d.name[i]);
    return s;
}

} // namespace

TEST(VectorStore, InitSetsTheListedFieldsAndFreeLeavesTheHandleReusable) {
    VectorHandle h;
    // Filling the handle with a non-zero pattern shows that vecInitDrawing sets these fields
    // itself and does not count on a cleared handle.
    std::memset(&h, 0x5A, sizeof h);
    ASSERT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    EXPECT_NE(V(h.state), nullptr);
    EXPECT_EQ(V(h.flags), 0);
    EXPECT_EQ(V(h.paintOption), 0);
    // Or-ing the four sides gives 0 only if each of them is 0, so one check covers the whole
    // rectangle.
    EXPECT_EQ(V(h.viewport.left | h.viewport.top | h.viewport.right | h.viewport.bottom), 0);
    EXPECT_EQ(V(h.extentA.x), 0.0);
    EXPECT_EQ(V(h.extentB.y), 0.0);
    EXPECT_EQ(vecLayerCount(&h), 0);
    EXPECT_TRUE(objectsOf(&h).empty());

    // The drawing gets some content first, so that the free below has a layer and an object to
    // release and not just an empty state.
    auto line = makeLine(1, 2, 3, 4);
    ASSERT_EQ(vecAddObject(&h, 0, VEC_KIND_LINE, &line, nullptr), FLT_SUCCESS);
    EXPECT_EQ(vecFreeDrawing(&h), FLT_SUCCESS);
    EXPECT_EQ(V(h.state), nullptr);
    // The error comes back through the same return value as the count, so a caller has to tell an
    // error code from a number of layers.
    EXPECT_EQ(vecLayerCount(&h), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecAddObject(&h, 0, VEC_KIND_LINE, &line, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecFreeDrawing(&h), FLT_SUCCESS); // twice is harmless

    // A cleared handle has a null state, like one already freed, so freeing it succeeds. Only a
    // null handle pointer is refused.
    VectorHandle zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(vecFreeDrawing(&zero), FLT_SUCCESS);
    EXPECT_EQ(vecFreeDrawing(nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecInitDrawing(nullptr), FLT_ERR_INVALID_PARAMETER);

    // The same handle is initialised again after being freed and starts out with no layers, so
    // nothing of the earlier drawing shows through.
    ASSERT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    EXPECT_EQ(vecLayerCount(&h), 0);
    vecFreeDrawing(&h);
}

TEST(VectorStore, FreeingTheDrawingReleasesEveryCopy) {
    // Created before the drawing, so that blocks taken by vecInitDrawing and by the adds all count
    // against it.
    wpgtest::LiveBlockGuard guard;
    Drawing d;
    auto pg = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    pg.pointCount = 3;
    pg.points = callerPoints({pt(0, 0), pt(1, 0), pt(0, 1)});
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_POLYGON, &pg, nullptr), FLT_SUCCESS);
    // The caller's blocks are released before the count is read, so what is still live at the
    // first check belongs to the drawing alone.
    imgFree(pg.points, __LINE__, "test");
    auto raster = makeRaster(0, 0, 3, 2);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_RASTER, &raster, nullptr), FLT_SUCCESS);
    imgFreeBitmap(&raster.bitmap);
    EXPECT_GT(V(guard.leaked()), 0);
    // Freed by hand so the count can be read while the guard is in scope; the destructor of d then
    // frees an already empty handle.
    vecFreeDrawing(&d);
    EXPECT_EQ(V(guard.leaked()), 0);
}

TEST(VectorStore, AddKeepsItsOwnCopiesOfArraysTextAndBitmap) {
    Drawing d;
    auto poly = checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
    poly.pointCount = 3;
    poly.points = callerPoints({pt(1, 2), pt(3, 4), pt(5, 6)});

    auto path = checkedRecord<VecPath>(VEC_KIND_PATH);
    path.pointCount = 2;
    path.points = callerPoints({pt(-1, -2), pt(7, 8)});
    // A path has two parallel arrays, one kind byte for each point, so pointCount gives the length
    // of both.
    path.pointKinds = static_cast<uint8_t*>(imgAlloc(2, 1, __LINE__, "test"));
    path.pointKinds[0] = VEC_PT_MOVE;
    path.pointKinds[1] = VEC_PT_CLOSE;

    auto text = checkedRecord<VecText>(VEC_KIND_TEXT);
    text.position = pt(10, 20);
    text.height = 12;
    text.text = callerText("Hi");

    auto raster = makeRaster(0, 0, 30, 20);

    // The order of these four adds fixes the indexes used below: polyline 0, path 1, raster 2,
    // text 3.
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_POLYLINE, &poly, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_PATH, &path, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_RASTER, &raster, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_TEXT, &text, nullptr), FLT_SUCCESS);

    // The caller scribbles over its blocks and frees them at once.
    for (int i = 0; i < 3; ++i) poly.points[i] = pt(99, 99);
    path.points[0] = pt(99, 99);
    path.pointKinds[0] = 0;
    text.text[0] = 'X';
    // Overwrites both rows of the caller's pixels, padding included, so a copy that shared the
    // buffer would read 0xEE and not 10 and 12.
    std::memset(raster.bitmap.pixels, 0xEE, static_cast<size_t>(raster.bitmap.bytesPerRow) * 2);
    imgFree(poly.points, __LINE__, "test");
    imgFree(path.points, __LINE__, "test");
    imgFree(path.pointKinds, __LINE__, "test");
    imgFree(text.text, __LINE__, "test");
    imgFreeBitmap(&raster.bitmap);

    const auto objs = objectsOf(&d);
    ASSERT_EQ(objs.size(), 4u);
    const auto* sp = reinterpret_cast<const VecPolyline*>(objs[0]);
    ASSERT_EQ(V(sp->pointCount), 3);
    // The stored array was made while the caller's block was still live, so a real copy cannot
    // have the same address. Only the pointer values are compared; the freed block is not read.
    EXPECT_NE(V(sp->points), V(poly.points));
    EXPECT_EQ(V(sp->points[0].x), 1);
    EXPECT_EQ(V(sp->points[2].y), 6);

    const auto* spa = reinterpret_cast<const VecPath*>(objs[1]);
    ASSERT_EQ(V(spa->pointCount), 2);
    EXPECT_EQ(V(spa->points[0].x), -1);
    EXPECT_EQ(V(spa->pointKinds[0]), VEC_PT_MOVE);
    EXPECT_EQ(V(spa->pointKinds[1]), VEC_PT_CLOSE);

    // The image calls get a non-const bitmap pointer, hence the cast; the test only reads through
    // it.
    auto* sr = const_cast<VecRaster*>(reinterpret_cast<const VecRaster*>(objs[2]));
    EXPECT_EQ(V(sr->bitmap.width), 3);
    EXPECT_EQ(V(sr->bitmap.height), 2);
    EXPECT_EQ(V(sr->bitmap.rowOrder), IMG_ROWS_BOTTOM_UP);
    EXPECT_EQ(V(sr->bitmap.paletteCount), 2);
    uint8_t row[4] = {};
    // Row 1 was written as 10 * 1 + x, so its first pixel is 10 and its third 12. The row index
    // means the same here as in the put call, even with the bottom-up order set.
    ASSERT_EQ(V(imgGetBitmapRows(&sr->bitmap, row, 1, 4)), FLT_SUCCESS);
    EXPECT_EQ(V(row[0]), 10);
    EXPECT_EQ(V(row[2]), 12);
    // Pixel value 1 goes through palette entry 1 (blue 4, green 5, red 6).
    EXPECT_EQ(V(imgGetPixel(&sr->bitmap, 1, 0)), 0x040506u);

    const auto* st = reinterpret_cast<const VecText*>(objs[3]);
    ASSERT_NE(V(st->text), nullptr);
    EXPECT_EQ(V(st->text[0]), 'H');
    EXPECT_EQ(V(st->text[1]), 'i');
    EXPECT_EQ(V(st->text[2]), 0);
}

// A drawing made to be described keeps rasters as their records alone, and
// no pixels: a raster with pixels is refused there, one without anywhere
// else, and such a drawing is never painted.
TEST(VectorStore, DescribedDrawingsKeepRasterSizesOnly) {
    wpgtest::LiveBlockGuard guard;
    Drawing described, drawn;
    EXPECT_EQ(vecKeepsRasterSizesOnly(&described), 0);
    ASSERT_EQ(vecKeepRasterSizesOnly(&described), FLT_SUCCESS);
    EXPECT_EQ(vecKeepsRasterSizesOnly(&described), 1);
    EXPECT_EQ(vecKeepsRasterSizesOnly(&drawn), 0);

    auto sized = checkedRecord<VecRaster>(VEC_KIND_RASTER);
    sized.cornerA = pt(0, 0);
    sized.cornerB = pt(300, 200);
    sized.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
    ASSERT_EQ(imgInitBitmap(&sized.bitmap, sizeof(ImgBitmap), 16000, 16000, 24), FLT_SUCCESS);
    auto full = makeRaster(0, 0, 3, 2);
    EXPECT_EQ(vecAddObject(&drawn, 0, VEC_KIND_RASTER, &sized, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecAddObject(&described, 0, VEC_KIND_RASTER, &full, nullptr), FLT_ERR_INVALID_PARAMETER);
    // Copied and handed over alike, the record keeps its size.
    ASSERT_EQ(vecAddObject(&described, 0, VEC_KIND_RASTER, &sized, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&described, VEC_ADD_TAKE_BITMAP, VEC_KIND_RASTER, &sized, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecUpdateDrawing(&described), FLT_SUCCESS);
    EXPECT_EQ(described.h.extentB.x, 300.0);
    int32_t widths = 0;
    vecEnumObjects(
        &described,
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            const auto* raster = reinterpret_cast<const VecRaster*>(object);
            if (raster->bitmap.width == 16000 && raster->bitmap.height == 16000 && raster->bitmap.pixels == nullptr)
                ++*static_cast<int32_t*>(user);
            return FLT_SUCCESS;
        },
        &widths, 0);
    EXPECT_EQ(widths, 2);

    ImgBitmap target;
    ASSERT_EQ(imgCreateBitmap(&target, sizeof(ImgBitmap), 1, 8, 8, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
    ImgPaintContext* context = imgCreatePaintContext(&target);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(vecPaint(context, &described, 0), FLT_ERR_INVALID_PARAMETER);
    imgDeletePaintContext(context);
    imgFreeBitmap(&target);
    imgFreeBitmap(&full.bitmap);
}

TEST(VectorStore, AddRefusesRecordsItCannotHold) {
    // Each case starts from a valid record and spoils one thing, so a refusal can be put down to
    // that one rule.
    struct Case {
        const char* name;
        int32_t kind;
        std::function<void(VecAnyObject&)> spoil;
    };
    // Static, so the lambdas can use it without a capture. It supplies a non-null array where the
    // case is about something other than the points.
    static VecPoint onePoint[1];
    const std::vector<Case> cases = {
        {"size of another kind", VEC_KIND_LINE, [](VecAnyObject& r) { r.header.size = sizeof(VecRectangle); }},
        {"size zero", VEC_KIND_POLYGON, [](VecAnyObject& r) { r.header.size = 0; }},
        {"kind field differs", VEC_KIND_POLYLINE, [](VecAnyObject& r) { r.header.kind = VEC_KIND_POLYBEZIER; }},
        {"negative count", VEC_KIND_POLYLINE,
         [](VecAnyObject& r) {
             // With points set, the negative count is the only reason left to refuse the record.
             r.polyline.pointCount = -1;
             r.polyline.points = onePoint;
         }},
        {"null points with a count", VEC_KIND_POLYGON, [](VecAnyObject& r) { r.polygon.pointCount = 2; }},
        {"path without point kinds", VEC_KIND_PATH,
         [](VecAnyObject& r) {
             // The count and points are in order, and pointKinds stays null from the clearing of
             // the record.
             r.path.pointCount = 1;
             r.path.points = onePoint;
         }},
        {"raster without pixels", VEC_KIND_RASTER, [](VecAnyObject& r) { r.raster.bitmap.pixels = nullptr; }},
        {"raster of an unknown depth", VEC_KIND_RASTER, [](VecAnyObject& r) { r.raster.bitmap.bitsPerPixel = 16; }},
        {"raster bitmap record size", VEC_KIND_RASTER, [](VecAnyObject& r) { r.raster.bitmap.size = 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        VecAnyObject r;
        std::memset(&r, 0, sizeof r);
        vecInitObject(&r, c.kind);
        if (c.kind == VEC_KIND_RASTER) r.raster = makeRaster(0, 0, 1, 1);
        // vecInitObject leaves the size at zero, so it is filled in by hand. The default branch
        // stands for the raster, the only other kind in the table; a case of a new kind needs its
        // own branch here.
        r.header.size = [&] {
            switch (c.kind) {
            case VEC_KIND_LINE: return static_cast<int32_t>(sizeof(VecLine));
            case VEC_KIND_POLYLINE: return static_cast<int32_t>(sizeof(VecPolyline));
            case VEC_KIND_POLYGON: return static_cast<int32_t>(sizeof(VecPolygon));
            case VEC_KIND_PATH: return static_cast<int32_t>(sizeof(VecPath));
            default: return static_cast<int32_t>(sizeof(VecRaster));
            }
        }();
        r.header.kind = c.kind;
        // Saved before spoiling, because one case sets pixels to null and others change the depth
        // or size. Releasing the raster needs the bitmap as it was made.
        ImgBitmap keep = r.raster.bitmap;
        c.spoil(r);
        // Read after the record is built, so the comparison sees only blocks that the refused add
        // took and did not give back.
        const int64_t live = imgDebugLiveBlocks();
        EXPECT_EQ(V(vecAddObject(&d, 0, c.kind, &r, nullptr)), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(imgDebugLiveBlocks(), live);
        // The refused add must not have made the default layer either, so a check of the record
        // has to come before any change to the drawing.
        EXPECT_EQ(vecLayerCount(&d), 0);
        EXPECT_TRUE(objectsOf(&d).empty());
        if (c.kind == VEC_KIND_RASTER) {
            r.raster.bitmap = keep;
            imgFreeBitmap(&r.raster.bitmap);
        }
    }

    // Kinds the kernel does not hold, and missing arguments.
    Drawing d;
    VecAnyObject r;
    std::memset(&r, 0, sizeof r);
    for (int32_t kind : {0, 1, 8, 12, 16, 18, 19, -3}) {
        r.header.size = 152;
        // The header names the same kind as the argument, so the refusal is not caused by the two
        // differing.
        r.header.kind = kind;
        EXPECT_EQ(vecAddObject(&d, 0, kind, &r, nullptr), FLT_ERR_INVALID_PARAMETER) << kind;
        EXPECT_EQ(vecInitObject(&r, kind), FLT_ERR_INVALID_PARAMETER) << kind;
    }
    // A missing record and a missing handle are checked separately, each with the other argument
    // valid.
    EXPECT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, nullptr, nullptr), FLT_ERR_INVALID_PARAMETER);
    auto line = makeLine(0, 0, 1, 1);
    EXPECT_EQ(vecAddObject(nullptr, 0, VEC_KIND_LINE, &line, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(objectsOf(&d).empty());
}

TEST(VectorStore, InitObjectClearsTheWholeRecordOfTheKind) {
    VecAnyObject r;
    std::memset(&r, 0xCD, sizeof r);
    ASSERT_EQ(vecInitObject(&r, VEC_KIND_TEXT), FLT_SUCCESS);
    // The header bytes are zero as well. vecInitObject does not fill in size and kind, so a caller
    // must set both before adding the record.
    for (size_t i = 0; i < sizeof(VecText); ++i) ASSERT_EQ(V(r.bytes[i]), 0) << i;
    EXPECT_EQ(V(r.bytes[sizeof(VecText)]), 0xCD); // nothing past the record
    EXPECT_EQ(vecInitObject(nullptr, VEC_KIND_LINE), FLT_ERR_INVALID_PARAMETER);
}

// For each kind that owns blocks, makes the allocations fail in turn and checks that an add which
// runs out of memory leaves the drawing with the objects, layers and live blocks it had before.
TEST(VectorStore, AddIsAllOrNothingWhenMemoryRunsOut) {
    struct Case {
        const char* name;
        int32_t kind;
        std::function<VecAnyObject()> make;
        std::function<void(VecAnyObject&)> release;
    };
    auto releasePoly = [](VecAnyObject& r) { imgFree(r.polygon.points, __LINE__, "test"); };
    const std::vector<Case> cases = {
        {"polygon", VEC_KIND_POLYGON,
         [] {
             VecAnyObject r;
             r.polygon = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
             r.polygon.pointCount = 3;
             r.polygon.points = callerPoints({pt(0, 0), pt(5, 0), pt(0, 5)});
             return r;
         },
         releasePoly},
        {"path", VEC_KIND_PATH,
         [] {
             VecAnyObject r;
             r.path = checkedRecord<VecPath>(VEC_KIND_PATH);
             r.path.pointCount = 2;
             r.path.points = callerPoints({pt(0, 0), pt(5, 5)});
             r.path.pointKinds = static_cast<uint8_t*>(imgAlloc(2, 1, __LINE__, "test"));
             r.path.pointKinds[0] = VEC_PT_MOVE;
             r.path.pointKinds[1] = VEC_PT_LINE;
             return r;
         },
         [](VecAnyObject& r) {
             imgFree(r.path.points, __LINE__, "test");
             imgFree(r.path.pointKinds, __LINE__, "test");
         }},
        {"raster", VEC_KIND_RASTER,
         [] {
             VecAnyObject r;
             r.raster = makeRaster(0, 0, 5, 5);
             return r;
         },
         [](VecAnyObject& r) { imgFreeBitmap(&r.raster.bitmap); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once, outside the sweep, so injected failures hit only the drawing calls. One
        // record serves for all runs because the add copies from it.
        VecAnyObject record = c.make();
        // Each run: a fresh drawing with one line, then the add under test.
        VectorHandle h;
        // A zeroed handle can be freed, so the cleanup step has something valid to work on even if
        // vecInitDrawing fails.
        std::memset(&h, 0, sizeof h);
        // These variables carry results from the run to the check that follows it. The check must
        // look at lineAdded first, since the others are not refreshed when the line could not be
        // added.
        bool lineAdded = false;
        size_t objectsAfter = 0;
        int32_t layersAfter = 0;
        int64_t liveBeforeAdd = 0, liveAfterAdd = 0;
        wpgtest::sweepAllocationFailures(
            [&]() -> int32_t {
                vecInitDrawing(&h);
                auto line = makeLine(-1, -1, 1, 1);
                lineAdded = vecAddObject(&h, 0, VEC_KIND_LINE, &line, nullptr) == FLT_SUCCESS;
                if (!lineAdded) return 0;
                // Taken once the line and its layer exist, so it is the exact level a failed
                // second add has to return to.
                liveBeforeAdd = imgDebugLiveBlocks();
                const int32_t r = vecAddObject(&h, 0, c.kind, &record, nullptr);
                liveAfterAdd = imgDebugLiveBlocks();
                objectsAfter = objectsOf(&h).size();
                layersAfter = vecLayerCount(&h);
                return r;
            },
            [&](int64_t k, int32_t result) {
                if (!lineAdded) return; // the failure hit the first add
                // Here k is 0 for the run in which the add is expected to succeed; other values
                // mark a run with a failed allocation.
                if (k == 0) {
                    EXPECT_EQ(result, FLT_SUCCESS);
                    EXPECT_EQ(objectsAfter, 2u);
                    return;
                }
                EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << k;
                EXPECT_EQ(liveAfterAdd, liveBeforeAdd) << k;
                // Only the line from before remains, still in its single layer, so the half-made
                // object was not linked in.
                EXPECT_EQ(objectsAfter, 1u) << k;
                EXPECT_EQ(layersAfter, 1) << k;
            },
            [&] { vecFreeDrawing(&h); });
        c.release(record);
    }

    // A failed first add leaves no "Default Layer" behind either.
    Drawing d;
    auto pg = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
    pg.pointCount = 1;
    pg.points = callerPoints({pt(3, 3)});
    // Armed after the points are allocated, so the failure hits the add. Passing 0 afterwards
    // turns it off again before later calls allocate.
    imgDebugFailAllocation(1);
    EXPECT_EQ(vecAddObject(&d, 0, VEC_KIND_POLYGON, &pg, nullptr), FLT_ERR_NO_MEMORY);
    imgDebugFailAllocation(0);
    EXPECT_EQ(vecLayerCount(&d), 0);
    // The polygon's only point is (3, 3), so a value of 3 here would mean the extent was updated
    // before the add was sure to succeed.
    EXPECT_EQ(V(d.h.extentB.x), 0.0);
    imgFree(pg.points, __LINE__, "test");
}

TEST(VectorStore, LayersKeepCreationOrderAndObjectsGoToTheActiveOne) {
    Drawing d;
    VecLayerHandle a{}, b{};
    const VecLayerDesc da = layerDesc("A"), db = layerDesc("B");
    ASSERT_EQ(vecAddLayer(&d, &da, &a, 0), FLT_SUCCESS);
    ASSERT_EQ(vecAddLayer(&d, &db, &b, 0), FLT_SUCCESS);
    ASSERT_EQ(vecLayerCount(&d), 2);

    // Objects go to the first layer until another is made active.
    auto l1 = makeLine(1, 0, 0, 0), l2 = makeLine(2, 0, 0, 0), l3 = makeLine(3, 0, 0, 0);
    // Goes to layer A although B was added last: adding a layer does not make it the active one.
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &l1, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecSetActiveLayer(&d, &b), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &l2, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecSetActiveLayer(&d, &a), FLT_SUCCESS);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &l3, nullptr), FLT_SUCCESS);

    const auto objs = objectsOf(&d);
    ASSERT_EQ(objs.size(), 3u);
    std::vector<double> order;
    for (const auto* o : objs) order.push_back(V(reinterpret_cast<const VecLine*>(o)->from.x));
    EXPECT_EQ(order, (std::vector<double>{1, 3, 2}));
    EXPECT_EQ(V(vecGetObjectLayer(&d, objs[0])), 0);
    EXPECT_EQ(V(vecGetObjectLayer(&d, objs[1])), 0);
    EXPECT_EQ(V(vecGetObjectLayer(&d, objs[2])), 1);

    VecLayerDesc got{};
    ASSERT_EQ(vecGetLayerDesc(&d, 1, &got), FLT_SUCCESS);
    EXPECT_EQ(nameOf(got), "B");
    // With two layers the valid indexes are 0 and 1, so 2 and -1 test both sides of the range.
    EXPECT_EQ(vecGetLayerDesc(&d, 2, &got), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetLayerDesc(&d, -1, &got), FLT_ERR_INVALID_PARAMETER);

    // A layer handle names a layer of its own drawing only.
    Drawing other;
    EXPECT_EQ(vecSetActiveLayer(&other, &b), FLT_ERR_INVALID_PARAMETER);
    // The serial is that of the right drawing, so only the layer part, 7, can be the reason for
    // the refusal.
    VecLayerHandle bogus{7, a.drawingSerial};
    EXPECT_EQ(vecSetActiveLayer(&d, &bogus), FLT_ERR_INVALID_PARAMETER);
    // The object exists, but in another drawing. The error takes the place of the layer index in
    // the return value.
    EXPECT_EQ(V(vecGetObjectLayer(&other, objs[0])), FLT_ERR_INVALID_PARAMETER);
    VecLayerDesc badSize = layerDesc("C");
    badSize.size = 12;
    EXPECT_EQ(vecAddLayer(&d, &badSize, nullptr, 0), FLT_ERR_INVALID_PARAMETER);
}

TEST(VectorStore, FirstAddMakesTheDefaultLayer) {
    Drawing d;
    auto line = makeLine(0, 0, 1, 1);
    // No layer was added, so this call has to make one. It is an ordinary layer: it is counted,
    // has a name and is visible.
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &line, nullptr), FLT_SUCCESS);
    ASSERT_EQ(vecLayerCount(&d), 1);
    VecLayerDesc desc{};
    ASSERT_EQ(vecGetLayerDesc(&d, 0, &desc), FLT_SUCCESS);
    EXPECT_EQ(nameOf(desc), "Default Layer");
    EXPECT_EQ(V(desc.visible), 1);
    EXPECT_EQ(V(desc.size), static_cast<int32_t>(sizeof desc));
}

TEST(VectorStore, EnumerationStopsAtTheFirstAnswerOtherThanOne) {
    Drawing d;
    for (int i = 0; i < 5; ++i) {
        auto line = makeLine(i, 0, 0, 0);
        ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &line, nullptr), FLT_SUCCESS);
    }
    struct Seen {
        int calls = 0;
        int32_t answerAt2;
    };
    // 1 is the only answer that continues. Zero, another positive number and an error code all
    // stop the walk, and each is handed back unchanged as the result.
    for (int32_t answer : {0, 7, FLT_ERR_FILE_WRITE}) {
        Seen seen{0, answer};
        // The lambda captures nothing, so it converts to a plain function pointer; its state
        // travels through the user pointer.
        const int32_t r = vecEnumObjects(
            &d,
            [](VectorHandle*, const VecObjectHeader*, void* user) -> int32_t {
                auto* s = static_cast<Seen*>(user);
                // The first visit answers 1 and the second the value under test, so exactly two of
                // the five objects are seen.
                return ++s->calls == 2 ? s->answerAt2 : 1;
            },
            &seen, 0);
        EXPECT_EQ(r, answer);
        EXPECT_EQ(V(seen.calls), 2);
    }
    EXPECT_EQ(objectsOf(&d).size(), 5u);
    EXPECT_EQ(vecEnumObjects(&d, nullptr, nullptr, 0), FLT_ERR_INVALID_PARAMETER);
}

namespace {

// One object of every kind, each with its arrays set, as a reader makes it.
struct EveryKind {
    std::vector<VecAnyObject> records;
    EveryKind() {
        // One union is reused for every kind. push_back copies the bytes with their pointers, so
        // the copy in the vector becomes the owner and r can be overwritten by the next record.
        VecAnyObject r;
        r.line = makeLine(1, 2, 3, 4);
        records.push_back(r);
        r.rectangle = checkedRecord<VecRectangle>(VEC_KIND_RECTANGLE);
        r.rectangle.cornerA = pt(0, 0);
        r.rectangle.cornerB = pt(10, 5);
        r.rectangle.brush.color = 0x123456;
        records.push_back(r);
        r.polyline = checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
        r.polyline.pointCount = 2;
        r.polyline.points = callerPoints({pt(0, 0), pt(4, 4)});
        records.push_back(r);
        r.polyBezier = checkedRecord<VecPolyBezier>(VEC_KIND_POLYBEZIER);
        r.polyBezier.pointCount = 4;
        r.polyBezier.points = callerPoints({pt(0, 0), pt(1, 9), pt(2, 9), pt(3, 0)});
        records.push_back(r);
        r.polygon = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
        r.polygon.pointCount = 3;
        r.polygon.points = callerPoints({pt(0, 0), pt(4, 0), pt(0, 4)});
        r.polygon.closed = 1;
        records.push_back(r);
        r.ellipse = checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
        r.ellipse.centre = pt(5, 5);
        r.ellipse.radiusX = 3;
        r.ellipse.radiusY = 2;
        records.push_back(r);
        r.path = checkedRecord<VecPath>(VEC_KIND_PATH);
        r.path.pointCount = 2;
        r.path.points = callerPoints({pt(0, 0), pt(1, 1)});
        r.path.pointKinds = static_cast<uint8_t*>(imgAlloc(2, 1, __LINE__, "test"));
        r.path.pointKinds[0] = VEC_PT_MOVE;
        r.path.pointKinds[1] = VEC_PT_CLOSE;
        records.push_back(r);
        r.raster = makeRaster(0, 0, 3, 2);
        records.push_back(r);
        r.text = checkedRecord<VecText>(VEC_KIND_TEXT);
        r.text.position = pt(0, 0);
        r.text.height = 10;
        r.text.text = callerText("A");
        records.push_back(r);
    }
    ~EveryKind() {
        // The kind is taken from each header, which must match the record for vecFreeObject to
        // accept it. Kinds without arrays go through the same call.
        for (VecAnyObject& r : records) vecFreeObject(r.header.kind, &r);
    }
};

} // namespace

TEST(VectorStore, GetObjectGivesViewsThatFreeObjectLeavesAlone) {
    Drawing d;
    EveryKind every;
    for (const VecAnyObject& r : every.records)
        ASSERT_EQ(V(vecAddObject(&d, 0, r.header.kind, &r, nullptr)), FLT_SUCCESS) << r.header.kind;
    const auto objs = objectsOf(&d);
    ASSERT_EQ(objs.size(), every.records.size());

    // Starts after the drawing and the source records are complete, so it measures only what
    // fetching and releasing do.
    wpgtest::LiveBlockGuard guard;
    for (size_t i = 0; i < objs.size(); ++i) {
        const int32_t kind = objs[i]->kind;
        SCOPED_TRACE(kind);
        ASSERT_EQ(kind, V(every.records[i].header.kind));
        VecAnyObject got;
        std::memset(&got, 0, sizeof got);
        // The comparison below covers pointer fields too, so the fetched record must hold the very
        // pointers of the stored one: it is a view into the drawing's arrays and not a second
        // copy.
        ASSERT_EQ(V(vecGetObject(&d, objs[i], kind, &got)), FLT_SUCCESS);
        EXPECT_EQ(V(got.header.size), V(every.records[i].header.size));
        EXPECT_EQ(V(got.header.kind), kind);
        // The fields after the header are those of the stored record.
        EXPECT_EQ(V(std::memcmp(got.bytes + sizeof(VecObjectHeader),
                                reinterpret_cast<const uint8_t*>(objs[i]) + sizeof(VecObjectHeader),
                                static_cast<size_t>(got.header.size) - sizeof(VecObjectHeader))),
                  0);
        switch (kind) {
        case VEC_KIND_POLYLINE: EXPECT_EQ(V(got.polyline.points[1].x), 4); break;
        case VEC_KIND_PATH: EXPECT_EQ(V(got.path.pointKinds[1]), VEC_PT_CLOSE); break;
        case VEC_KIND_TEXT: EXPECT_EQ(V(got.text.text[0]), 'A'); break;
        // Pixel (2, 1) holds 10 * 1 + 2 = 12, which lies past the two palette entries, so the
        // colour is 0.
        case VEC_KIND_RASTER: EXPECT_EQ(V(imgGetPixel(&got.raster.bitmap, 2, 1)), 0u); break;
        case VEC_KIND_ELLIPSE: EXPECT_EQ(V(got.ellipse.radiusX), 3); break;
        default: break;
        }
        // A wrong kind is refused.
        VecAnyObject wrong;
        // Picks a supported kind that differs from the object's own, so the mismatch and not an
        // unknown kind causes the refusal.
        const int32_t other = kind == VEC_KIND_LINE ? VEC_KIND_RECTANGLE : VEC_KIND_LINE;
        EXPECT_EQ(V(vecGetObject(&d, objs[i], other, &wrong)), FLT_ERR_INVALID_PARAMETER);

        // Releasing a view clears its pointers but not the arrays behind them. The count must stay
        // at zero, neither raised by the fetch nor lowered by the release.
        ASSERT_EQ(vecFreeObject(kind, &got), FLT_SUCCESS);
        EXPECT_EQ(V(guard.leaked()), 0);
        if (kind == VEC_KIND_POLYLINE) {
            EXPECT_EQ(V(got.polyline.points), nullptr);
        }
        if (kind == VEC_KIND_RASTER) {
            EXPECT_EQ(V(got.raster.bitmap.pixels), nullptr);
        }
    }
    // The drawing still holds its arrays.
    const auto again = objectsOf(&d);
    EXPECT_EQ(V(reinterpret_cast<const VecPolyline*>(again[2])->points[1].y), 4);
    EXPECT_EQ(V(reinterpret_cast<const VecText*>(again[8])->text[0]), 'A');

    // Only the drawing's own objects are fetched.
    EXPECT_EQ(V(vecGetObject(&d, &every.records[0].header, VEC_KIND_LINE, nullptr)), FLT_ERR_INVALID_PARAMETER);
    VecAnyObject got;
    // This record has the same content as the stored line but another address, so an object is
    // recognised by which record it is, not by what it holds.
    EXPECT_EQ(V(vecGetObject(&d, &every.records[0].header, VEC_KIND_LINE, &got)), FLT_ERR_INVALID_PARAMETER);
    Drawing other;
    // objs[0] is a valid object, but the drawing asked for it does not own it.
    EXPECT_EQ(V(vecGetObject(&other, objs[0], VEC_KIND_LINE, &got)), FLT_ERR_INVALID_PARAMETER);
    // The kernel's stored record is released with its drawing only.
    EXPECT_EQ(V(vecFreeObject(objs[2]->kind, const_cast<VecObjectHeader*>(objs[2]))), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V(reinterpret_cast<const VecPolyline*>(objs[2])->points[1].x), 4);
}

TEST(VectorStore, FreeObjectReleasesWhatAReaderPlacedInItsRecord) {
    wpgtest::LiveBlockGuard guard;
    {
        // WPG1 reader: clears its array pointers, then releases the bitmap.
        VecRaster r = makeRaster(0, 0, 3, 2);
        EXPECT_GT(V(guard.leaked()), 0);
        // Unlike a fetched view, this record owns its blocks, so the same call really releases
        // them. The pixels and the palette go together.
        ASSERT_EQ(vecFreeObject(VEC_KIND_RASTER, &r), FLT_SUCCESS);
        EXPECT_EQ(V(r.bitmap.pixels), nullptr);
        EXPECT_EQ(V(r.bitmap.palette), nullptr);
        EXPECT_EQ(V(guard.leaked()), 0);
    }
    {
        auto path = checkedRecord<VecPath>(VEC_KIND_PATH);
        path.pointCount = 1;
        path.points = callerPoints({pt(1, 1)});
        path.pointKinds = static_cast<uint8_t*>(imgAlloc(1, 1, __LINE__, "test"));
        auto text = checkedRecord<VecText>(VEC_KIND_TEXT);
        text.text = callerText("abc");
        ASSERT_EQ(vecFreeObject(VEC_KIND_PATH, &path), FLT_SUCCESS);
        ASSERT_EQ(vecFreeObject(VEC_KIND_TEXT, &text), FLT_SUCCESS);
        // The pointers are cleared along with the release, so the record does not keep addresses
        // of freed blocks.
        EXPECT_EQ(V(path.points), nullptr);
        EXPECT_EQ(V(path.pointKinds), nullptr);
        EXPECT_EQ(V(text.text), nullptr);
        EXPECT_EQ(V(guard.leaked()), 0);
        // A record of another kind than named is left alone.
        EXPECT_EQ(vecFreeObject(VEC_KIND_POLYLINE, &path), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(vecFreeObject(9, &path), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(vecFreeObject(VEC_KIND_PATH, nullptr), FLT_ERR_INVALID_PARAMETER);
    }
}

TEST(VectorStore, ExtentFollowsAddsAndTranslations) {
    Drawing d;
    EXPECT_EQ(V(d.h.extentA.x), 0.0);
    EXPECT_EQ(V(d.h.extentB.x), 0.0);

    // Corner A holds the smallest x and y, corner B the largest. z stays 0 throughout.
    auto expectExtent = [&](double ax, double ay, double bx, double by) {
        EXPECT_DOUBLE_EQ(d.h.extentA.x, ax);
        EXPECT_DOUBLE_EQ(d.h.extentA.y, ay);
        EXPECT_DOUBLE_EQ(d.h.extentB.x, bx);
        EXPECT_DOUBLE_EQ(d.h.extentB.y, by);
        EXPECT_EQ(V(d.h.extentA.z), 0.0);
        EXPECT_EQ(V(d.h.extentB.z), 0.0);
    };

    VecObjectRef first{}, second{};
    auto a = makeLine(10, 10, 20, 20);
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_LINE, &a, &first), FLT_SUCCESS);
    // The first object sets the extent alone. If the empty extent at (0, 0) were merged in, corner
    // A would be 0 and not 10.
    expectExtent(10, 10, 20, 20);

    auto e = checkedRecord<VecEllipse>(VEC_KIND_ELLIPSE);
    e.centre = pt(100, 100);
    e.radiusX = 10;
    e.radiusY = 5;
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_ELLIPSE, &e, &second), FLT_SUCCESS);
    // The ellipse covers 100 - 10 to 100 + 10 in x and 95 to 105 in y. Joined with the line this
    // gives 10, 10, 110, 105.
    expectExtent(10, 10, 110, 105);

    // Moving the object just added back inside shrinks the extent.
    VecPoint back = pt(-90, -90);
    ASSERT_EQ(vecTranslateObject(&d, &back, second, 1), FLT_SUCCESS);
    // The centre moves to (10, 10), so the ellipse now covers 0 to 20 and 5 to 15. With the line's
    // 10 to 20 the box is 0, 5, 20, 20, so the old edge at 110 has to be dropped and not just
    // extended.
    expectExtent(0, 5, 20, 20);
    const auto objs = objectsOf(&d);
    EXPECT_EQ(V(reinterpret_cast<const VecEllipse*>(objs[1])->centre.x), 10);

    // Moving an earlier object that spans an edge.
    VecPoint right = pt(15, 0);
    ASSERT_EQ(vecTranslateObject(&d, &right, first, 1), FLT_SUCCESS);
    // The line now covers 25 to 35 in x and 10 to 20 in y, while the ellipse still gives the lower
    // edges 0 and 5.
    expectExtent(0, 5, 35, 20);
    // objs was fetched before this move, so the new values show that a translation changes the
    // stored record in place.
    EXPECT_EQ(V(reinterpret_cast<const VecLine*>(objs[0])->from.x), 25);
    EXPECT_EQ(V(reinterpret_cast<const VecLine*>(objs[0])->to.x), 35);
    // An explicit update gives the same box, so the extent kept up by the single calls agrees with
    // it.
    ASSERT_EQ(vecUpdateDrawing(&d), FLT_SUCCESS);
    expectExtent(0, 5, 35, 20);

    // Bezier control points and raster corners count.
    auto bz = checkedRecord<VecPolyBezier>(VEC_KIND_POLYBEZIER);
    bz.pointCount = 4;
    bz.points = callerPoints({pt(0, 0), pt(5, 50), pt(6, 50), pt(10, 0)});
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_POLYBEZIER, &bz, nullptr), FLT_SUCCESS);
    imgFree(bz.points, __LINE__, "test");
    // The curve itself only rises to 37.5, since y is 150 * t * (1 - t). The expected 50 comes
    // from the control points, so the extent may be larger than the drawn shape.
    expectExtent(0, 0, 35, 50);
    auto raster = makeRaster(-7, -8, 1, 1);
    VecObjectRef rasterRef{};
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_RASTER, &raster, &rasterRef), FLT_SUCCESS);
    imgFreeBitmap(&raster.bitmap);
    expectExtent(-7, -8, 35, 50);

    // Refused moves change nothing.
    VecPoint bad = pt(0, 0);
    // A NaN would spoil every later minimum and maximum, so the offset is checked before anything
    // moves.
    bad.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(vecTranslateObject(&d, &bad, rasterRef, 1), FLT_ERR_INVALID_PARAMETER);
    // The drawing has one layer and four objects, so 99 and 5 each point outside it, whichever
    // part of the reference they are in.
    EXPECT_EQ(vecTranslateObject(&d, &back, VecObjectRef{0, 99}, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecTranslateObject(&d, &back, VecObjectRef{5, 0}, 1), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecTranslateObject(&d, nullptr, rasterRef, 1), FLT_ERR_INVALID_PARAMETER);
    expectExtent(-7, -8, 35, 50);
}

TEST(VectorStore, ExtentOfATextCoversItsGlyphs) {
    Drawing d;
    auto text = checkedRecord<VecText>(VEC_KIND_TEXT);
    text.position = pt(100, 200);
    text.height = 50;
    text.alignment = VEC_ALIGN_UNKNOWN; // left, baseline
    text.text = callerText("HH");
    // The limits below are loose because the size of the glyphs comes from the font shapes, not
    // from numbers set in the record.
    ASSERT_EQ(vecAddObject(&d, 0, VEC_KIND_TEXT, &text, nullptr), FLT_SUCCESS);
    imgFree(text.text, __LINE__, "test");
    // Capitals sit on the baseline, to the right of the position.
    EXPECT_NEAR(d.h.extentA.y, 200, 2);
    // y grows upwards here: the bottom edge lies at the baseline near 200, and letters of height
    // 50 must reach above 220.
    EXPECT_GT(V(d.h.extentB.y), 220);
    EXPECT_GE(V(d.h.extentA.x), 99);
    // Two letters must be more than 40 units wide together, which a single one counted at the
    // position would hardly give.
    EXPECT_GT(V(d.h.extentB.x), 140);

    // A text without glyphs counts at its position.
    Drawing blank;
    auto space = checkedRecord<VecText>(VEC_KIND_TEXT);
    space.position = pt(-5, 7);
    space.height = 10;
    // The text pointer is still null, and the add accepts it, unlike a null point array with a
    // count.
    ASSERT_EQ(vecAddObject(&blank, 0, VEC_KIND_TEXT, &space, nullptr), FLT_SUCCESS);
    // With nothing to draw, the box shrinks to the single point (-5, 7).
    EXPECT_EQ(V(blank.h.extentA.x), -5);
    EXPECT_EQ(V(blank.h.extentB.y), 7);
    const auto objs = objectsOf(&blank);
    // The source pointer was null but the stored one is not, so code walking the stored records
    // finds a text pointer it can read.
    ASSERT_NE(V(reinterpret_cast<const VecText*>(objs[0])->text), nullptr);
}

TEST(VectorStore, PenAndBrushInfo) {
    VecPen pen{};
    pen.size = sizeof pen;
    pen.style = VEC_PEN_DASH;
    // Width and height differ so that a mix-up of the two fields would show in the result.
    pen.width = 3;
    pen.height = 4;
    pen.color = 0x00102030;
    VecPenInfo pi{};
    ASSERT_EQ(vecGetPenInfo(&pen, &pi), FLT_SUCCESS);
    EXPECT_EQ(V(pi.style), VEC_PEN_DASH);
    EXPECT_EQ(V(pi.width), 3);
    EXPECT_EQ(V(pi.height), 4);
    EXPECT_EQ(V(pi.color), 0x00102030u);
    VecBrush brush{};
    brush.style = VEC_BRUSH_HATCHED;
    brush.color = 0x00ABCDEF;
    brush.hatch = 20;
    VecBrushInfo bi{};
    ASSERT_EQ(vecGetBrushInfo(&brush, &bi), FLT_SUCCESS);
    EXPECT_EQ(V(bi.style), VEC_BRUSH_HATCHED);
    EXPECT_EQ(V(bi.color), 0x00ABCDEFu);
    EXPECT_EQ(V(bi.hatch), 20);
    // Both sides of each call are tested for null on their own, with the other argument valid.
    EXPECT_EQ(vecGetPenInfo(nullptr, &pi), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetPenInfo(&pen, nullptr), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetBrushInfo(nullptr, &bi), FLT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vecGetBrushInfo(&brush, nullptr), FLT_ERR_INVALID_PARAMETER);
}
