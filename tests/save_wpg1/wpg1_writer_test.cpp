// Drawings saved as WPG1 and read back by our own WPG1 reader: every vector
// kind looks the same at two sizes, rasters keep their colours exactly when
// the colour table holds them all and their mean colour when quantised, the
// file is a WPG1 picture hosts accept, and every failure frees what it holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "filter/readers.h"
#include "save/save_support.h"
#include "support/alloc_sweep.h"
#include "wpg/style.h"

using namespace savetest;
using wpgtest::squarePen;
using wpgtest::sweepAllocationFailures;
using wpgtest::TempDir;

namespace {

int channelGap(uint32_t a, uint32_t b) {
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return gap;
}

// Pixels of a w x h rendering more than 32 levels apart in some channel.
int64_t farPixels(VectorHandle* a, VectorHandle* b, int w, int h) {
    Rendering ra(a, w, h), rb(b, w, h);
    int64_t far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (channelGap(imgGetPixel(&ra.bitmap, x, y), imgGetPixel(&rb.bitmap, x, y)) > 32) ++far;
    return far;
}

// The last raster of the drawing, null when it has none.
const VecRaster* lastRaster(VectorHandle* drawing) {
    const VecRaster* raster = nullptr;
    vecEnumObjects(
        drawing,
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            if (object->kind == VEC_KIND_RASTER)
                *static_cast<const VecRaster**>(user) = reinterpret_cast<const VecRaster*>(object);
            return 1;
        },
        &raster, 0);
    return raster;
}

// At most 1% of the pixels far apart at 256 and 1024 pixels across, the
// height `heightShare` of the width.
void expectAlikeAtTwoSizes(VectorHandle* original, VectorHandle* loaded, double heightShare) {
    for (const int size : {256, 1024}) {
        const int w = size, h = static_cast<int>(size * heightShare);
        const int64_t far = farPixels(original, loaded, w, h);
        EXPECT_LE(far, int64_t{w} * h / 100) << far << " of " << w * h << " pixels differ at " << size;
    }
}

struct ReadBack {
    TempDir dir;
    Drawing loaded;
    wpgtest::Bytes bytes;
    int32_t saved, load;
    ReadBack(Drawing& original, int32_t format = FLT_SAVE_FORMAT_WPG1) {
        const std::string path = dir.file("out.wpg");
        saved = save(original.get(), path, format);
        bytes = wpgtest::readFileBytes(path);
        load = saved == FLT_SUCCESS ? wpgtest::loadDrawing(path, loaded.get()) : saved;
        // A picture of bitmaps alone is one hosts leave to a raster filter;
        // our own surfaces read it.
        if (load == FLT_ERR_FILE_FORMAT) load = wpg::loadRasterOnlyWpg1(path.c_str(), loaded.get());
    }
};

void everyVectorKind(Drawing& d) {
    d.rectangle(pt(0, 0), pt(4000, 3000), solidPen(0x0000FF, 20), solidBrush(0x00FF00));
    d.polyline({pt(100, 200), pt(2000, 400), pt(3900, 2900)}, solidPen(0xFF0000, 30));
    d.polygon({pt(500, 500), pt(1500, 600), pt(1000, 1500)}, solidPen(0x000000, 10), solidBrush(0x00FFFF));
    d.polygon({pt(2500, 500), pt(3500, 600), pt(3000, 1500)}, solidPen(0x112233, 10), hollowBrush());
    d.line(pt(0, 3000), pt(4000, 0), solidPen(0xFFFFFF, 10));
    d.ellipse(pt(3000, 2200), 600, 400, solidPen(0x000000, 10), solidBrush(0xFF00FF));
    d.polyBezier({pt(200, 2500), pt(600, 2900), pt(1000, 2100), pt(1400, 2500)}, solidPen(0x00FFFF, 20));
    d.path({pt(1800, 1800), pt(2300, 1800), pt(2300, 2300), pt(1800, 2300)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE}, solidPen(0, 10), solidBrush(0x808080));
    // A filled figure of curves: a Closed Bezier Figure.
    d.path(
        {pt(2600, 1000), pt(3000, 1400), pt(3400, 1400), pt(3800, 1000), pt(3400, 600), pt(3000, 600), pt(2600, 1000)},
        {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER_CLOSE},
        solidPen(0x000080, 10), solidBrush(0x0080FF));
}

TEST(Wpg1Writer, EveryVectorKindReadsBackAlikeAtTwoSizes) {
    Drawing original;
    everyVectorKind(original);
    ReadBack back(original);
    ASSERT_EQ(back.saved, FLT_SUCCESS);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    // A WPG1 picture: the version 1 header, file type 0x16.
    ASSERT_GE(back.bytes.size(), 16u);
    EXPECT_EQ(back.bytes[0], 0xFF);
    EXPECT_EQ(back.bytes[9], 0x16);
    EXPECT_EQ(back.bytes[10], 1);
    for (const int size : {256, 1024}) {
        const int w = size, h = size * 3 / 4;
        const int64_t far = farPixels(original.get(), back.loaded.get(), w, h);
        EXPECT_LE(far, w * h / 100) << far << " of " << w * h << " pixels differ at " << w;
    }
}

TEST(Wpg1Writer, FilledOpenFiguresKeepTheirFill) {
    // The painter fills an open figure of a filled object as if it were
    // closed; its WPG1 records must fill the same area.
    const VecPen none = noPen();
    struct Case {
        const char* name;
        void (*build)(Drawing&, VecPen);
    } cases[] = {
        {"an open curve",
         [](Drawing& d, VecPen p) {
             d.path({pt(0, 0), pt(0, 4000), pt(4000, 4000), pt(4000, 0)},
                    {VEC_PT_MOVE, VEC_PT_BEZIER, VEC_PT_BEZIER, VEC_PT_BEZIER}, p, solidBrush(0x2080F0));
         }},
        {"open corners",
         [](Drawing& d, VecPen p) {
             d.path({pt(0, 0), pt(4000, 0), pt(4000, 3000), pt(0, 3000)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_LINE}, p, solidBrush(0x20F080));
         }},
        {"an open figure beside a closed one",
         [](Drawing& d, VecPen p) {
             d.path({pt(0, 0), pt(2000, 0), pt(2000, 3000), pt(2500, 0), pt(4000, 0), pt(4000, 3000)},
                    {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE}, p,
                    solidBrush(0xF02080));
         }},
    };
    for (const Case& c : cases)
        for (const VecPen& p : {solidPen(0x000000, 20), none}) {
            SCOPED_TRACE(std::string(c.name) + (p.style == none.style ? ", no pen" : ", a pen"));
            Drawing original;
            c.build(original, p);
            ReadBack back(original);
            ASSERT_EQ(back.load, FLT_SUCCESS);
            expectAlikeAtTwoSizes(original.get(), back.loaded.get(), 0.75);
        }
}

TEST(Wpg1Writer, FiguresLongerThanARecordKeepTheirFillAndTheirClosingSide) {
    // A comb of 40,000 points along the top, then down to the bottom corners:
    // more than one record holds, so the outline goes out in pieces (the
    // last one back up the left side) and the area as strips.
    std::vector<VecPoint> comb;
    for (int i = 0; i < 39998; ++i) comb.push_back(pt(i * 0.25, 3000 + (i % 2) * 60));
    comb.push_back(pt(10000, 0));
    comb.push_back(pt(0, 0));
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "filled" : "hollow");
        Drawing original;
        original.polygon(comb, solidPen(0x000080, 400), filled ? solidBrush(0x40C0FF) : hollowBrush());
        ReadBack back(original);
        ASSERT_EQ(back.load, FLT_SUCCESS);
        expectAlikeAtTwoSizes(original.get(), back.loaded.get(), 0.3);
    }
    // The same of 14,000 cubics: its area goes out flattened, as strips.
    std::vector<VecPoint> points{pt(0, 3000)};
    std::vector<uint8_t> kinds{VEC_PT_MOVE};
    for (int k = 0; k < 14000; ++k) {
        const double x = k * 0.75;
        for (const VecPoint& p : {pt(x + 0.25, 3100), pt(x + 0.5, 3100), pt(x + 0.75, 3000)}) {
            points.push_back(p);
            kinds.push_back(VEC_PT_BEZIER);
        }
    }
    points.insert(points.end(), {pt(10500, 0), pt(0, 0)});
    kinds.insert(kinds.end(), {VEC_PT_LINE, VEC_PT_CLOSE});
    Drawing curved;
    curved.path(points, kinds, solidPen(0x000080, 400), solidBrush(0x40C0FF));
    ReadBack back(curved);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    expectAlikeAtTwoSizes(curved.get(), back.loaded.get(), 0.3);
}

TEST(Wpg1Writer, HatchesAndDashesKeepTheirLook) {
    Drawing original;
    VecBrush hatch = solidBrush(0);
    hatch.brushType = VEC_BRUSH_TYPE_HATCHED;
    hatch.style = VEC_BRUSH_HATCHED;
    hatch.lineColor = 0x0000C0;
    hatch.lineSpacing = 20;
    hatch.lineAngle = 45.0;
    original.rectangle(pt(0, 0), pt(400, 300), solidPen(0, 1), hatch);
    original.polyline({pt(20, 150), pt(380, 150)}, squarePen(VEC_PEN_DASH, 4, 0xC00000));
    ReadBack back(original);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    // The hatch comes back as a hatch at the same angle and spacing.
    bool sawHatch = false;
    vecEnumObjects(
        back.loaded.get(),
        [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
            if (object->kind != VEC_KIND_POLYGON) return 1;
            VecResolvedBrush resolved;
            vecResolveBrush(&reinterpret_cast<const VecPolygon*>(object)->brush, &resolved);
            if (resolved.fill == VEC_FILL_HATCH && resolved.hatchAngle == 45.0) *static_cast<bool*>(user) = true;
            return 1;
        },
        &sawHatch, 0);
    EXPECT_TRUE(sawHatch);
    for (const int size : {256, 1024}) {
        const int w = size, h = size * 3 / 4;
        EXPECT_LE(farPixels(original.get(), back.loaded.get(), w, h), w * h / 100) << size;
    }
}

TEST(Wpg1Writer, RastersKeepAnExactPaletteWhenItFits) {
    Bitmap bitmap(16, 8);
    for (int32_t y = 0; y < 8; ++y) {
        wpgtest::Bytes row;
        for (int32_t x = 0; x < 16; ++x) {
            row.push_back(static_cast<uint8_t>(x * 16));
            row.push_back(static_cast<uint8_t>(y * 30));
            row.push_back(static_cast<uint8_t>((x + y) % 2 ? 255 : 7));
        }
        bitmap.putRow(y, row);
    }
    Drawing original;
    original.raster(pt(0, 0), pt(1600, 800), bitmap.get());
    original.rectangle(pt(100, 100), pt(300, 300), solidPen(0x123456, 5), solidBrush(0x654321));
    for (const int32_t format : {FLT_SAVE_FORMAT_WPG1, FLT_SAVE_FORMAT_WPG1_16}) {
        ReadBack back(original, format);
        ASSERT_EQ(back.load, FLT_SUCCESS);
        const VecRaster* raster = lastRaster(back.loaded.get());
        ASSERT_NE(raster, nullptr);
        ASSERT_EQ(raster->bitmap.width, 16);
        ASSERT_EQ(raster->bitmap.height, 8);
        EXPECT_EQ(raster->bitmap.bitsPerPixel, format == FLT_SAVE_FORMAT_WPG1 ? 8 : 4);
        if (format != FLT_SAVE_FORMAT_WPG1) continue;
        // 16 x 8 pixels of at most 128 colours and two vector colours: all exact.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t row = raster->bitmap.rowOrder == IMG_ROWS_TOP_DOWN ? y : 7 - y;
                EXPECT_EQ(imgGetPixel(&raster->bitmap, x, row) & 0xFFFFFF, imgGetPixel(&bitmap.get(), x, y) & 0xFFFFFF)
                    << x << "," << y;
            }
    }
}

TEST(Wpg1Writer, AQuantisedPhotoKeepsItsMeanColour) {
    constexpr int32_t w = 96, h = 64;
    Bitmap photo(w, h);
    std::mt19937 random(7);
    double mean[3] = {0, 0, 0};
    for (int32_t y = 0; y < h; ++y) {
        wpgtest::Bytes row;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t noise = static_cast<uint8_t>(random() % 40);
            const uint8_t bgr[3] = {static_cast<uint8_t>(40 + x + noise), static_cast<uint8_t>(90 + y + noise),
                                    static_cast<uint8_t>(200 - x - noise)};
            for (int c = 0; c < 3; ++c) {
                row.push_back(bgr[c]);
                mean[c] += bgr[c];
            }
        }
        photo.putRow(y, row);
    }
    Drawing original;
    original.raster(pt(0, 0), pt(w * 10, h * 10), photo.get());
    ReadBack back(original, FLT_SAVE_FORMAT_WPG1_16);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    const VecRaster* raster = lastRaster(back.loaded.get());
    ASSERT_NE(raster, nullptr);
    double got[3] = {0, 0, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = imgGetPixel(&raster->bitmap, x, y);
            got[0] += (c >> 16) & 0xFF; // blue, as the rows above were given
            got[1] += (c >> 8) & 0xFF;
            got[2] += c & 0xFF;
        }
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c] / (w * h), mean[c] / (w * h), 8.0) << "channel " << c;
}

TEST(Wpg1Writer, LargePicturesAreScaledIntoSixteenBits) {
    Drawing original;
    original.rectangle(pt(-500000, -200000), pt(500000, 300000), solidPen(0, 2000), solidBrush(0x00FF00));
    original.ellipse(pt(0, 0), 200000, 100000, solidPen(0xFF0000, 5000), solidBrush(0x0000FF));
    ReadBack back(original);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    ASSERT_EQ(vecUpdateDrawing(back.loaded.get()), FLT_SUCCESS);
    EXPECT_LE(back.loaded.get()->extentB.x, 32767);
    EXPECT_GE(back.loaded.get()->extentA.x, -32768);
    EXPECT_LE(farPixels(original.get(), back.loaded.get(), 512, 256), 512 * 256 / 100);
}

TEST(Wpg1Writer, AScaledPictureWhoseTextRunsPastItIsWrittenTheSameAgain) {
    // Scaled into 16 bits, the text's size rounds to whole units and its
    // glyphs run wider than the page: only its anchor has to fit, so the
    // picture read back is not scaled again.
    // Sizes whose scaled value rounds up and down.
    for (const double height : {370.0, 380.0, 390.0, 400.0, 410.0, 420.0}) {
        SCOPED_TRACE(height);
        Drawing original;
        original.rectangle(pt(0, 0), pt(20000, 10000), solidPen(0, 20), solidBrush(0x00FF00));
        original.text(pt(1000, 5000), std::u16string(5000, u'w'), height, solidPen(0x0000FF, 1));
        for (const int32_t format : {FLT_SAVE_FORMAT_WPG1, FLT_SAVE_FORMAT_WPG1_16}) {
            const wpgtest::Bytes first = savedBytes(original.get(), format);
            EXPECT_TRUE(resavedBytes(first, format) == first) << format;
        }
    }
}

TEST(Wpg1Writer, APictureLessThanHalfAUnitTallIsWrittenTheSameAgain) {
    // Its page keeps a side of one unit: a page of no area would leave the
    // picture read back framed by its extent, which a text laid out at its
    // size rounded to whole units changes.
    Drawing text;
    text.text(pt(100.015, 200.008), u" n s   d   ", 0.64, solidPen(0, 0));
    Drawing line;
    line.line(pt(3.3, 7.1), pt(40.2, 7.3), solidPen(0x0000FF, 0));
    for (Drawing* d : {&text, &line}) {
        const wpgtest::Bytes first = savedBytes(d->get(), FLT_SAVE_FORMAT_WPG1);
        EXPECT_TRUE(resavedBytes(first, FLT_SAVE_FORMAT_WPG1) == first) << (d == &text ? "text" : "line");
    }
}

TEST(Wpg1Writer, APenWiderThanTheSignedRangeKeepsItsWidth) {
    // A rectangle beside its page whose pen reaches onto it: cut to 32,767
    // units, the pen would no longer reach the page, and the picture read
    // back would be framed by its extent instead.
    Drawing original;
    original.rectangle(pt(-30000, 300), pt(-22000, 2000), solidPen(0x204128, 55000), solidBrush(0));
    const VecPoint pageA = pt(0, 0), pageB = pt(4800, 3600);
    ASSERT_EQ(vecSetDeclaredFrame(original.get(), &pageA, &pageB), FLT_SUCCESS);
    const wpgtest::Bytes first = savedBytes(original.get(), FLT_SAVE_FORMAT_WPG1);
    EXPECT_TRUE(resavedBytes(first, FLT_SAVE_FORMAT_WPG1) == first);
}

TEST(Wpg1Writer, TextLeftOfThePageIsWrittenTheSameAgain) {
    // Its anchor is stored as a negative coordinate, which reads back as one.
    Drawing original;
    original.rectangle(pt(300, 300), pt(4000, 3000), solidPen(0, 10), solidBrush(0x0080FF));
    original.text(pt(-300, 1000), u"margin", 200.0, solidPen(0x000080, 1));
    const VecPoint pageA = pt(0, 0), pageB = pt(4800, 3600);
    ASSERT_EQ(vecSetDeclaredFrame(original.get(), &pageA, &pageB), FLT_SUCCESS);
    const wpgtest::Bytes first = savedBytes(original.get(), FLT_SAVE_FORMAT_WPG1);
    EXPECT_TRUE(resavedBytes(first, FLT_SAVE_FORMAT_WPG1) == first);
}

TEST(Wpg1Writer, TheDeclaredPageGoesOutAsStartWpgsPage) {
    Drawing original;
    // A bar at the left of a 7.5 x 10 inch page, as WordPerfect borders are.
    original.rectangle(pt(300, 600), pt(1200, 11400), solidPen(0, 10), solidBrush(0x0080FF));
    const VecPoint pageA = pt(0, 0), pageB = pt(9000, 12000);
    ASSERT_EQ(vecSetDeclaredFrame(original.get(), &pageA, &pageB), FLT_SUCCESS);
    ReadBack back(original);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    VecPoint a{}, b{};
    ASSERT_EQ(vecGetRenderFrame(back.loaded.get(), &a, &b), VEC_FRAME_DECLARED);
    EXPECT_NEAR(b.x - a.x, 9000, 1);
    EXPECT_NEAR(b.y - a.y, 12000, 1);
    for (const int size : {256, 1024}) {
        const int w = size * 3 / 4, h = size;
        EXPECT_LE(farPixels(original.get(), back.loaded.get(), w, h), w * h / 100) << size;
    }
}

TEST(Wpg1Writer, PicturesInOtherUnitsKeepTheirSizeInInches) {
    // A 2 x 1 inch page at 118 units to the inch becomes 2400 x 1200 of
    // WPG1's 1200ths, and looks the same.
    Drawing original;
    ASSERT_EQ(vecSetUnitsPerInch(original.get(), 118), FLT_SUCCESS);
    original.rectangle(pt(59, 29), pt(177, 88), solidPen(0, 2), solidBrush(0x0080FF));
    const VecPoint pageA = pt(0, 0), pageB = pt(236, 118);
    ASSERT_EQ(vecSetDeclaredFrame(original.get(), &pageA, &pageB), FLT_SUCCESS);
    ReadBack back(original);
    ASSERT_EQ(back.load, FLT_SUCCESS);
    double units = 0;
    ASSERT_EQ(vecGetUnitsPerInch(back.loaded.get(), &units), FLT_SUCCESS);
    EXPECT_EQ(units, 1200.0);
    VecPoint a{}, b{};
    ASSERT_EQ(vecGetRenderFrame(back.loaded.get(), &a, &b), VEC_FRAME_DECLARED);
    EXPECT_NEAR(b.x - a.x, 2400, 1);
    EXPECT_NEAR(b.y - a.y, 1200, 1);
    EXPECT_LE(farPixels(original.get(), back.loaded.get(), 512, 256), 512 * 256 / 100);
}

TEST(Wpg1Writer, AllocationFailuresLeaveNoBlockAndNoFile) {
    // Every vector kind and a raster whose 64 colours the 16-colour table
    // cuts (its entries then ordered by a walk of the raster), and a filled
    // figure too long for one record (its area written as strips).
    Bitmap bitmap(8, 8);
    for (int32_t y = 0; y < 8; ++y) {
        wpgtest::Bytes row;
        for (int32_t x = 0; x < 8; ++x)
            for (const int channel : {x * 32, y * 32, (x + y) * 16}) row.push_back(static_cast<uint8_t>(channel));
        bitmap.putRow(y, row);
    }
    Drawing original;
    everyVectorKind(original);
    original.raster(pt(0, 0), pt(80, 80), bitmap.get());
    std::vector<VecPoint> comb;
    for (int i = 0; i < 20000; ++i) comb.push_back(pt(i, 5000 + (i % 2) * 60));
    comb.push_back(pt(20000, 4000));
    original.polygon(comb, solidPen(0, 10), solidBrush(0x808000));
    for (const int32_t format : {FLT_SAVE_FORMAT_WPG1, FLT_SAVE_FORMAT_WPG1_16}) {
        SCOPED_TRACE(format);
        TempDir dir;
        const std::string path = dir.file("swept.wpg");
        sweepAllocationFailures([&] { return save(original.get(), path, format); },
                                [&](int64_t k, int32_t result) {
                                    if (k == 0) {
                                        EXPECT_EQ(result, FLT_SUCCESS);
                                    } else if (result != FLT_SUCCESS) {
                                        EXPECT_TRUE(listDir(dir.path()).empty()) << k;
                                    }
                                    if (result == FLT_SUCCESS) std::remove(path.c_str());
                                });
    }
}

} // namespace
