// The WPG2 record loop: where it ends, the pen and brush, the layers.
#include <gtest/gtest.h>

#include "support/alloc_sweep.h"
#include "wpg2/wpg2_test_util.h"

namespace wpgtest {
namespace {

Bytes line(int16_t y) { return values({y, 0, 10}); }

TEST(RecordLoop, LongHeaderEndsExactlyAtTheLengthField) {
    Wpg2Builder b;
    b.startWpg().formSettings().record(0x36, line(1));
    const size_t afterFirst = b.size();
    b.record(0x36, line(2)).endWpg();

    LoadedDrawing whole(b.finish());
    EXPECT_EQ(whole.result(), FLT_SUCCESS);
    EXPECT_EQ(whole.count(), 2u);

    // A length field ending at the first line: the rest is never read, not
    // even the garbage that follows.
    Wpg2Builder cut = b;
    cut.raw({0xFF, 0xFF, 0xFF});
    LoadedDrawing shorter(cut.finish(static_cast<int64_t>(afterFirst)));
    EXPECT_EQ(shorter.result(), FLT_SUCCESS);
    EXPECT_EQ(shorter.count(), 1u);

    // End WPG does not end a file with a length field: it goes on to the
    // exact length.
    Wpg2Builder past = b;
    past.record(0x36, line(3));
    LoadedDrawing beyond(past.finish());
    EXPECT_EQ(beyond.result(), FLT_SUCCESS);
    EXPECT_EQ(beyond.count(), 3u);

    // A length that is no record's end: the loop runs out of records.
    LoadedDrawing broken(b.finish(static_cast<int64_t>(afterFirst + 3)));
    EXPECT_EQ(broken.result(), FLT_ERR_FILE_READ);

    // A length of 0 is "to the end of the data": the picture ends at End
    // WPG, and whatever follows it is never read.
    Wpg2Builder trailing = b;
    trailing.raw({0x04, 0x36, 0xFF});
    for (const Bytes& file : {b.finish(0), trailing.finish(0)}) {
        LoadedDrawing toTheEnd(file);
        EXPECT_EQ(toTheEnd.result(), FLT_SUCCESS);
        EXPECT_EQ(toTheEnd.count(), 2u);
    }

    // First record position equal to the length: an empty drawing.
    LoadedDrawing empty(Wpg2Builder().finish());
    EXPECT_EQ(empty.result(), FLT_SUCCESS);
    EXPECT_EQ(empty.count(), 0u);

    // A first record past the end of the file, even with a length field to
    // match, is a file cut short.
    Bytes far = wpg2Header(5000);
    far[20] = 0x88;
    far[21] = 0x13;
    LoadedDrawing beyondEnd(far);
    EXPECT_EQ(beyondEnd.result(), FLT_ERR_FILE_READ);

    // Nor does a record start inside the header.
    for (uint32_t first : {0u, 8u, 15u}) {
        SCOPED_TRACE(first);
        Bytes inside = Wpg2Builder().endWpg().finish();
        inside[4] = static_cast<uint8_t>(first);
        LoadedDrawing d(inside);
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
    }
}

TEST(RecordLoop, ShortHeaderEndsAtEndWpgOrAtThePhysicalEnd) {
    // End WPG ends the run; what follows it is never read.
    Wpg2Builder withEnd(true);
    withEnd.startWpg().formSettings().record(0x36, line(1)).endWpg().raw({0x01, 0xFF, 0xFF});
    LoadedDrawing ended(withEnd.finish());
    EXPECT_EQ(ended.result(), FLT_SUCCESS);
    EXPECT_EQ(ended.count(), 1u);

    // No End WPG: the file's end after a whole record ends it cleanly.
    Wpg2Builder noEnd(true);
    noEnd.startWpg().formSettings().record(0x36, line(1)).record(0x36, line(2));
    LoadedDrawing physical(noEnd.finish());
    EXPECT_EQ(physical.result(), FLT_SUCCESS);
    EXPECT_EQ(physical.count(), 2u);

    // A record cut off by the end of the file.
    Bytes cut = noEnd.finish();
    cut.pop_back();
    LoadedDrawing broken(cut);
    EXPECT_EQ(broken.result(), FLT_ERR_FILE_READ);

    // Only the header: nothing to read.
    LoadedDrawing empty(Wpg2Builder(true).finish());
    EXPECT_EQ(empty.result(), FLT_SUCCESS);
}

TEST(RecordLoop, SkippedTypesHaveNoEffect) {
    LoadedDrawing d(wpg2File([](Wpg2Builder& b) {
        b.record(0x00, {}).record(0x02, {}).record(0x40, {}).record(0xFF, {9});
        // A Group: its children are drawn as they stand, the group adds nothing.
        b.record(0x20, prefixed(0x0002, values({0, 0, 10, 10}), translation(500, 500)), 0x04, 1);
        b.record(0x19, prefixed(0x8000, values({0, 0, 5, 5, 5, 0, 0, 5, 0}))); // a partial arc
        b.compactRecord(0x3A, {}, 0x04, -32512); // a negative extension is harmless
        b.record(0x36, line(1));
    }));
    EXPECT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(d.kinds(), std::vector<int32_t>{VEC_KIND_LINE});
}

TEST(RecordLoop, PenAndBrushState) {
    // Pen Size alone turns the pen on, in black.
    LoadedDrawing sized(wpg2File([](Wpg2Builder& b) { b.penSize(3, 4).record(0x36, line(1)); }));
    ASSERT_EQ(sized.result(), FLT_SUCCESS);
    const auto& l = sized.as<VecLine>(0, VEC_KIND_LINE);
    EXPECT_EQ(l.pen.style, VEC_PEN_SOLID);
    EXPECT_EQ(l.pen.width, 3);
    EXPECT_EQ(l.pen.height, 4);
    EXPECT_EQ(l.pen.color, 0u);

    // Before any pen record the pen draws nothing.
    LoadedDrawing bare(wpg2File([](Wpg2Builder& b) { b.record(0x36, line(1)); }));
    ASSERT_EQ(bare.result(), FLT_SUCCESS);
    EXPECT_EQ(bare.as<VecLine>(0, VEC_KIND_LINE).pen.style, VEC_PEN_NONE);

    // Brush Back Color leaves a solid fill alone.
    LoadedDrawing brushes(wpg2File([](Wpg2Builder& b) {
        b.penForeColor(0x10, 0x20, 0x30).brushForeColor(1, 2, 3).brushBackColor(7, 8, 9);
        b.record(0x18, prefixed(0x2000, values({0, 0, 1, 1})));
        b.brushForeColor(4, 5, 6).brushPattern();
        b.record(0x18, prefixed(0x2000, values({0, 0, 1, 1})));
    }));
    ASSERT_EQ(brushes.result(), FLT_SUCCESS);
    EXPECT_EQ(brushes.as<VecRectangle>(0, VEC_KIND_RECTANGLE).brush.color, 0x030201u);
    EXPECT_EQ(brushes.as<VecRectangle>(0, VEC_KIND_RECTANGLE).pen.color, 0x302010u);
    EXPECT_EQ(brushes.as<VecRectangle>(1, VEC_KIND_RECTANGLE).brush.color, 0x060504u);
    EXPECT_EQ(brushes.as<VecRectangle>(1, VEC_KIND_RECTANGLE).brush.style, VEC_BRUSH_SOLID);
}

// Fixed-position fields of the loop's own records must be in the record.
TEST(RecordLoop, ShortAttributeRecordsAreRefused) {
    struct Case {
        const char* name;
        uint8_t type;
        Bytes data;
    };
    const Case cases[] = {
        {"Start WPG of 4 bytes", 0x01, {0, 0, 0, 0}},
        {"Layer of 5 bytes", 0x06, {0, 0, 0, 0, 1}},
        {"Pen Fore Color of 2 bytes", 0x25, {1, 2}},
        {"Pen Size of 3 bytes", 0x2B, {1, 2, 3}},
        {"Brush Fore Color of 3 bytes", 0x31, {0, 1, 2}},
        {"Brush Back Color of 2 bytes", 0x33, {1, 2}},
        {"Polyline shorter than its prefix", 0x15, {0x02, 0x00, 1, 2, 3}},
        {"Polyline of one byte", 0x15, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDrawing d(wpg2File([&](Wpg2Builder& b) { b.record(c.type, c.data); }));
        EXPECT_EQ(d.result(), FLT_ERR_FILE_FORMAT);
    }
}

TEST(RecordLoop, StartWpgSetsThePrecision) {
    Wpg2Builder b;
    b.startWpg(0).record(0x36, values({1, 2, 3})).startWpg(1).record(0x36, values({70000, 2, 3}, 4)).endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    EXPECT_EQ(d.as<VecLine>(0, VEC_KIND_LINE).from.y, 1);
    EXPECT_EQ(d.as<VecLine>(1, VEC_KIND_LINE).from.y, 70000);
}

Bytes layerRecord(uint16_t flags) {
    ByteWriter w;
    w.u32(0).u16(flags);
    return w.bytes;
}

std::u16string layerName(VectorHandle* drawing, int32_t index) {
    VecLayerDesc desc;
    std::memset(&desc, 0, sizeof desc);
    EXPECT_EQ(vecGetLayerDesc(drawing, index, &desc), FLT_SUCCESS);
    return textOf(desc.name);
}

TEST(RecordLoop, FormSettingsMakeTheDefaultLayer) {
    Wpg2Builder b;
    b.startWpg().formSettings().record(0x36, line(1)).formSettings().record(0x36, line(2)).endWpg();
    LoadedDrawing d(b.finish());
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(vecLayerCount(d.drawing()), 2);
    EXPECT_EQ(layerName(d.drawing(), 0), u"Default Layer");
    EXPECT_EQ(layerName(d.drawing(), 1), u"Default Layer");
    EXPECT_EQ(d.layerOf(0), 0);
    EXPECT_EQ(d.layerOf(1), 1);
}

TEST(RecordLoop, LayerRecords) {
    struct Case {
        const char* name;
        std::vector<uint16_t> layers; // flags of each Layer record, after Form Settings
        bool formSettingsFirst;
        int32_t layerCount;
        int32_t lineLayer; // layer of the line drawn after them
    };
    const Case cases[] = {
        {"bit 0 activates the new layer", {0x0001}, true, 2, 1},
        {"bit 0 clear keeps the active layer", {0x0000}, true, 2, 0},
        {"the last activated layer stays active", {0x0001, 0x0004, 0x0000}, true, 4, 1},
        {"a layer before Form Settings", {0x0001}, false, 1, 0},
        {"nine layer records fill the table", std::vector<uint16_t>(9, 0x0001), true, 10, 9},
        {"a tenth layer record changes nothing", std::vector<uint16_t>(10, 0x0001), true, 10, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wpg2Builder b;
        b.startWpg();
        if (c.formSettingsFirst) b.formSettings();
        for (uint16_t flags : c.layers) b.record(0x06, layerRecord(flags));
        b.record(0x36, line(1)).endWpg();
        LoadedDrawing d(b.finish());
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(vecLayerCount(d.drawing()), c.layerCount);
        EXPECT_EQ(d.layerOf(0), c.lineLayer);
    }
}

TEST(RecordLoop, LayerFlagsBecomeTheDescriptorFlags) {
    struct Case {
        uint16_t flags;
        int32_t visible, locked;
    };
    const Case cases[] = {{0x0000, 1, 0}, {0x0001, 1, 0}, {0x0002, 0, 0},
                          {0x0004, 1, 1}, {0x0006, 0, 1}, {0x8000, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Wpg2Builder b;
        b.startWpg().formSettings().record(0x06, layerRecord(c.flags)).endWpg();
        LoadedDrawing d(b.finish());
        ASSERT_EQ(d.result(), FLT_SUCCESS);
        VecLayerDesc desc;
        std::memset(&desc, 0, sizeof desc);
        ASSERT_EQ(vecGetLayerDesc(d.drawing(), 1, &desc), FLT_SUCCESS);
        EXPECT_EQ(textOf(desc.name), u" ");
        EXPECT_EQ(desc.visible, c.visible);
        EXPECT_EQ(desc.locked, c.locked);
    }
}

} // namespace
} // namespace wpgtest

namespace wpgtest {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Polylines of `points` points each, `count` of them, then one of
// `longPoints` points and `count` more.
Bytes polylines(int count, int points, int longPoints) {
    auto polyline = [](int n, int at) {
        ByteWriter w;
        w.u16(0x8000).i16(static_cast<int16_t>(n));
        for (int i = 0; i < n; ++i) w.i16(static_cast<int16_t>(at + i % 100)).i16(static_cast<int16_t>(i % 50));
        return w.bytes;
    };
    return wpg2File([&](Wpg2Builder& b) {
        b.penForeColor(0x11, 0x22, 0x33);
        for (int i = 0; i < count; ++i) b.record(0x15, polyline(points, i));
        if (longPoints > 0) b.record(0x15, polyline(longPoints, 7));
        for (int i = 0; i < count; ++i) b.record(0x15, polyline(points, 1000 + i));
    });
}

// The records' data share one block: more records take no more
// allocations, and one longer than that block (a bitmap's rows) gets a block
// of its own between them; every record is read whole.
TEST(RecordLoop, RecordsShareOneDataBlock) {
    auto allocations = [](int count) {
        const int64_t before = imgDebugAllocationCount();
        LoadedDrawing d(polylines(count, 3, 0));
        EXPECT_EQ(d.result(), FLT_SUCCESS);
        EXPECT_EQ(d.count(), 2u * static_cast<size_t>(count));
        return imgDebugAllocationCount() - before;
    };
    EXPECT_EQ(allocations(20), allocations(60));

    LoadedDrawing d(polylines(20, 3, 5000));
    ASSERT_EQ(d.result(), FLT_SUCCESS);
    ASSERT_EQ(d.count(), 41u);
    auto expected = [](int n, int at) {
        Points p;
        for (int i = 0; i < n; ++i) p.emplace_back(at + i % 100, i % 50);
        return p;
    };
    const auto& before = d.as<VecPolyline>(19, VEC_KIND_POLYLINE);
    EXPECT_EQ(pointsOf(before.points, before.pointCount), expected(3, 19));
    const auto& longOne = d.as<VecPolyline>(20, VEC_KIND_POLYLINE);
    EXPECT_EQ(pointsOf(longOne.points, longOne.pointCount), expected(5000, 7));
    const auto& after = d.as<VecPolyline>(21, VEC_KIND_POLYLINE);
    EXPECT_EQ(pointsOf(after.points, after.pointCount), expected(3, 1000));
}

// Every allocation of that load failing in turn: a result, and nothing left
// live (the shared block, the long record's own).
TEST(RecordLoop, FailedDataBlocksLeaveNothingLive) {
    TempFile file(polylines(20, 3, 5000));
    VectorHandle drawing;
    sweepAllocationFailures(
        [&] {
            std::memset(&drawing, 0, sizeof drawing);
            vecInitDrawing(&drawing);
            return loadDrawing(file.c_str(), &drawing);
        },
        [](int64_t k, int32_t result) {
            if (k == 0) EXPECT_EQ(result, FLT_SUCCESS);
            else EXPECT_TRUE(result == FLT_ERR_NO_MEMORY || result == FLT_SUCCESS) << k << ": " << result;
        },
        [&] { vecFreeDrawing(&drawing); });
}

} // namespace
} // namespace wpgtest
