// Text objects as glyph outlines: face choice, size, alignment, rotation,
// stretch, the cache and concurrent use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/vector/font_cache.h"
#include "kernel/vector/text_outline.h"
#include "wpg/imaging.h"
#include "wpg/records.h"

namespace {

using wpg::vec::FontCache;

// The defaults describe one plain line of text, and each test changes just the fields it is about.
// The position is far from the origin, so scaling or turning about the origin instead of the
// position would show at once.
struct TextSetup {
    std::u16string chars = u"Hello";
    std::u16string face = u"DejaVu Sans";
    uint8_t pitch = 0;
    double height = 100.0;
    int32_t alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
    int32_t escapement = 0;
    int32_t lfWidth = 0;
    int32_t lfHeight = 0;
    int32_t weight = 0;
    double x = 1000.0;
    double y = 2000.0;
};

// A text record and the string it points at.
struct TextObject {
    std::vector<uint16_t> chars;
    VecText record{};

    // `record.text` points into this object's own `chars`, so the object has to outlive each use
    // of the record, and the pointer in a copy would still refer to the original's buffer.
    explicit TextObject(const TextSetup& s) {
        chars.assign(s.chars.begin(), s.chars.end());
        // The terminator has to be added before `chars.data()` is taken below, because growing the
        // vector can move its buffer.
        chars.push_back(0);
        // Clears the fields that are not set below, and leaves zeros after the copied face name to
        // end it.
        std::memset(&record, 0, sizeof record);
        record.header.size = sizeof(VecText);
        record.header.kind = VEC_KIND_TEXT;
        record.position.x = s.x;
        record.position.y = s.y;
        record.text = chars.data();
        record.alignment = s.alignment;
        record.height = s.height;
        record.font.size = sizeof(VecFont);
        record.font.lfHeight = s.lfHeight;
        record.font.lfWidth = s.lfWidth;
        record.font.lfEscapement = s.escapement;
        record.font.lfWeight = s.weight;
        record.font.lfPitchAndFamily = s.pitch;
        // Copies at most 31 units, so a longer face name is cut and not written on into the
        // record.
        for (size_t i = 0; i < s.face.size() && i < 31; ++i) record.font.lfFaceName[i] = s.face[i];
    }
};

// A copy of the converted list that owns its memory, so outlines can be kept and compared after
// the list is freed. `points` and `kinds` run in parallel: entry i of one belongs to entry i of
// the other.
struct Outline {
    int32_t result = 0;
    std::vector<VecPoint> points;
    std::vector<uint8_t> kinds;

    double minX() const {
        return fold([](const VecPoint& p) { return p.x; }, true);
    }
    double maxX() const {
        return fold([](const VecPoint& p) { return p.x; }, false);
    }
    double minY() const {
        return fold([](const VecPoint& p) { return p.y; }, true);
    }
    double maxY() const {
        return fold([](const VecPoint& p) { return p.y; }, false);
    }

    // Covers every point, Bezier control points included, so the extents can be a little larger
    // than the curve drawn. An outline without points gives plus infinity for a minimum and minus
    // infinity for a maximum.
    template <typename F>
    double fold(F get, bool min) const {
        double v = min ? INFINITY : -INFINITY;
        for (const VecPoint& p : points) v = min ? std::min(v, get(p)) : std::max(v, get(p));
        return v;
    }
    // Compares coordinates without a tolerance: tests that use it expect the same computation, not
    // merely a similar shape. The size check has to come first, because the loop indexes both
    // point lists by this one's length.
    bool operator==(const Outline& o) const {
        if (result != o.result || kinds != o.kinds || points.size() != o.points.size()) return false;
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].x != o.points[i].x || points[i].y != o.points[i].y) return false;
        }
        return true;
    }
};

// Runs one conversion from setup to outline. The text object lives until the call is over, as the
// record points into it. `cache` may be null, and the outline has to be the same either way, which
// the cache and thread tests check.
Outline convert(const TextSetup& setup, FontCache* cache = nullptr) {
    TextObject text(setup);
    VecPointList list{};
    Outline out;
    out.result = wpg::vec::textToPoints(&text.record, &list, cache);
    // An empty list leaves both vectors empty, so blank text and a refused call differ only in
    // `result`.
    if (list.count > 0) {
        out.points.assign(list.points, list.points + list.count);
        out.kinds.assign(list.kinds, list.kinds + list.count);
    }
    // The arrays belong to the caller of `textToPoints`, so they are released here once copied.
    // The list was zero-initialised, so a pointer the call did not set is null at this point.
    imgFree(list.points, __LINE__, "text_test");
    imgFree(list.kinds, __LINE__, "text_test");
    return out;
}

// Every figure starts with 6, goes on with 2s and whole groups of three
// Bezier points, and ends closed on its own start point.
::testing::AssertionResult wellFormed(const Outline& o) {
    // `i` stands at the start of a figure on each turn of the outer loop, and the inner loop moves
    // it past that figure's closing point. Points are read with the same index as kinds, so the
    // two lists must be equally long.
    size_t i = 0, figures = 0;
    while (i < o.kinds.size()) {
        if (o.kinds[i] != VEC_PT_MOVE) return ::testing::AssertionFailure() << "no move at " << i;
        size_t start = i++;
        bool closed = false;
        // Ends on a closing kind or when the kinds run out. A second move before the figure is
        // closed matches neither branch and is reported as an unexpected kind.
        while (!closed && i < o.kinds.size()) {
            uint8_t k = o.kinds[i];
            if (k == VEC_PT_LINE || k == VEC_PT_CLOSE) {
                closed = k == VEC_PT_CLOSE;
                ++i;
            } else if (k == VEC_PT_BEZIER) {
                // The length test comes first so that a group cut off at the end of the list is
                // reported without reading beyond it. Only the third point of a group may carry
                // the closing kind.
                if (i + 2 >= o.kinds.size() || o.kinds[i + 1] != VEC_PT_BEZIER ||
                    (o.kinds[i + 2] != VEC_PT_BEZIER && o.kinds[i + 2] != VEC_PT_BEZIER_CLOSE))
                    return ::testing::AssertionFailure() << "broken Bezier group at " << i;
                closed = o.kinds[i + 2] == VEC_PT_BEZIER_CLOSE;
                i += 3;
            } else {
                return ::testing::AssertionFailure() << "kind " << int(k) << " at " << i;
            }
        }
        if (!closed) return ::testing::AssertionFailure() << "figure at " << start << " not closed";
        const VecPoint& a = o.points[start];
        // `i` is already past the closing point, so the last point of the figure is at `i - 1`.
        const VecPoint& b = o.points[i - 1];
        if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9)
            return ::testing::AssertionFailure() << "figure at " << start << " ends off its start";
        ++figures;
    }
    // An outline without figures fails too; otherwise an empty conversion would pass as well
    // formed.
    if (figures == 0) return ::testing::AssertionFailure() << "no figures";
    return ::testing::AssertionSuccess();
}

TEST(TextOutline, DejaVuFaceGivesClosedFiguresAtThePosition) {
    TextSetup setup;
    Outline o = convert(setup);
    ASSERT_EQ(o.result, 1);
    EXPECT_TRUE(wellFormed(o));
    // "Hello" at 100 units: starts at the position, sits on the baseline
    // (no descender), stays within an em above it.
    EXPECT_GE(o.minX(), setup.x);
    EXPECT_LT(o.minX(), setup.x + 20);
    EXPECT_GT(o.maxX(), setup.x + 150);
    // The tolerance leaves room for round letters such as "e" and "o", which usually dip slightly
    // below the baseline.
    EXPECT_NEAR(o.minY(), setup.y, 2.0);
    EXPECT_LT(o.maxY(), setup.y + 100.0);
    EXPECT_GT(o.maxY(), setup.y + 60.0);
}

TEST(TextOutline, FaceChoice) {
    auto with = [](std::u16string face, uint8_t pitch) {
        TextSetup s;
        s.face = face;
        s.pitch = pitch;
        return convert(s);
    };
    Outline dejavu = with(u"DejaVu Sans", 0);
    Outline unknown = with(u"No Such Face 42", 0);
    ASSERT_EQ(unknown.result, 1);
    EXPECT_TRUE(wellFormed(unknown));
    EXPECT_EQ(unknown, dejavu) << "an unknown face falls back to DejaVu Sans";
    EXPECT_EQ(with(u"", 0), dejavu);

    // The generic family of lfPitchAndFamily stands in for a missing face.
    Outline serif = with(u"No Such Face 42", 0x12);
    Outline sans = with(u"No Such Face 42", 0x22);
    Outline mono = with(u"No Such Face 42", 0x31);
    EXPECT_TRUE(wellFormed(serif));
    EXPECT_TRUE(wellFormed(mono));
    // The three must differ, or the comparisons with the named faces below could pass with one
    // face standing in for all of them.
    EXPECT_FALSE(serif == sans);
    EXPECT_FALSE(serif == mono);
    EXPECT_FALSE(sans == mono);
    EXPECT_EQ(with(u"DejaVu Serif", 0), serif);
    EXPECT_EQ(with(u"DejaVu Sans Mono", 0), mono);

    // A named face that is installed wins over the generic family, and the
    // metric-compatible faces stand in for the usual Windows ones.
    EXPECT_EQ(with(u"DejaVu Sans", 0x10), dejavu);
    Outline times = with(u"Times New Roman", 0x20);
    EXPECT_EQ(times, with(u"Liberation Serif", 0));
    EXPECT_FALSE(times == serif);
    // Face names match whatever their case.
    EXPECT_EQ(with(u"times new roman", 0), times);
    EXPECT_EQ(with(u"Arial", 0), with(u"Liberation Sans", 0));
    // Rules out that both sides of the line above simply fell back to DejaVu Sans.
    EXPECT_FALSE(with(u"Arial", 0) == dejavu);

    // Bold from lfWeight.
    TextSetup bold;
    // 700 has to change the outline, while 400 gives the same face as the default weight 0.
    bold.weight = 700;
    EXPECT_FALSE(convert(bold) == dejavu);
    bold.weight = 400;
    EXPECT_EQ(convert(bold), dejavu);
}

TEST(TextOutline, AlignmentPlacesTheLineAroundThePosition) {
    struct Case {
        int32_t alignment;
        int horizontal; // -1: text left of x, 0: around x, 1: right of x
        int vertical; // -1: below y, 0: across y, 1: on y and above
    };
    const Case cases[] = {
        {VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE, 1, 1},
        {VEC_ALIGN_RIGHT | VEC_ALIGN_BASELINE, -1, 1},
        {VEC_ALIGN_CENTER | VEC_ALIGN_BASELINE, 0, 1},
        {VEC_ALIGN_LEFT | VEC_ALIGN_TOP, 1, -1},
        {VEC_ALIGN_RIGHT | VEC_ALIGN_MIDDLE, -1, 0},
        {VEC_ALIGN_CENTER | VEC_ALIGN_TOP, 0, -1},
        {VEC_ALIGN_UNKNOWN, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        TextSetup setup;
        // "H" has flat feet and no descender, so its lowest point marks the baseline closely and a
        // tolerance of 1 is enough.
        setup.chars = u"HHH";
        setup.alignment = c.alignment;
        Outline o = convert(setup);
        ASSERT_EQ(o.result, 1);
        // The horizontal tolerances are shares of this width, to allow for the blank space a glyph
        // has at its sides.
        double width = o.maxX() - o.minX();
        ASSERT_GT(width, 100.0);
        double middle = (o.minX() + o.maxX()) / 2.0;
        switch (c.horizontal) {
        case 1:
            EXPECT_GE(o.minX(), setup.x);
            EXPECT_LT(o.minX(), setup.x + 0.1 * width);
            break;
        case -1:
            EXPECT_LE(o.maxX(), setup.x);
            EXPECT_GT(o.maxX(), setup.x - 0.1 * width);
            break;
        default: EXPECT_NEAR(middle, setup.x, 0.02 * width); break;
        }
        // Cap height of "H" is about 0.73 em; the ascender about 0.93 em.
        switch (c.vertical) {
        case 1:
            EXPECT_NEAR(o.minY(), setup.y, 1.0);
            EXPECT_GT(o.maxY(), setup.y + 60.0);
            break;
        // Here the ascender line lies on y. At height 100 the capitals reach about 73 and the
        // ascender about 93, so their tops should be about 20 below y, inside the 10 to 30
        // checked.
        case -1:
            EXPECT_LT(o.maxY(), setup.y - 10.0);
            EXPECT_GT(o.maxY(), setup.y - 30.0);
            break;
        // For the middle alignment it is enough that the capitals reach at least 20 units to both
        // sides of y; their height of about 73 leaves room for that.
        default:
            EXPECT_LT(o.minY(), setup.y - 20.0);
            EXPECT_GT(o.maxY(), setup.y + 20.0);
            break;
        }
    }
    TextSetup unknown, baseline;
    // An unknown alignment has to give exactly the outline of left and baseline, which are the
    // defaults of the setup.
    unknown.alignment = VEC_ALIGN_UNKNOWN;
    EXPECT_EQ(convert(unknown), convert(baseline));
}

TEST(TextOutline, EscapementTurnsCounterClockwiseAboutThePosition) {
    TextSetup flat;
    TextSetup turned;
    // Escapement counts tenths of a degree, so 900 is a quarter turn.
    turned.escapement = 900;
    Outline a = convert(flat), b = convert(turned);
    // Fatal, because the loop uses the index of one outline to read points from the other.
    ASSERT_EQ(a.kinds, b.kinds);
    for (size_t i = 0; i < a.points.size(); ++i) {
        double dx = a.points[i].x - flat.x, dy = a.points[i].y - flat.y;
        // A quarter turn takes an offset (dx, dy) to (-dy, dx). A point 50 right of and 70 above
        // the position ends up 70 left of and 50 above it.
        EXPECT_NEAR(b.points[i].x, flat.x - dy, 1e-6);
        EXPECT_NEAR(b.points[i].y, flat.y + dx, 1e-6);
    }
    EXPECT_NEAR(b.maxY() - b.minY(), a.maxX() - a.minX(), 1e-6);
    EXPECT_LE(b.maxX(), flat.x + 2.0) << "glyphs stand left of an upward line";
    EXPECT_LT(b.minX(), flat.x - 60.0);
}

TEST(TextOutline, SizeAndWidth) {
    TextSetup base;
    base.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
    Outline unit = convert(base);

    // The record's height wins; otherwise |lfHeight|, whatever its sign;
    // otherwise the size of a negative height.
    for (auto [height, lfHeight] : {std::pair{0.0, -100}, {0.0, 100}, {-5.0, -100}, {-100.0, 0}}) {
        TextSetup s = base;
        s.height = height;
        s.lfHeight = lfHeight;
        EXPECT_EQ(convert(s), unit) << height << " " << lfHeight;
    }
    TextSetup none = base;
    // With both heights 0 there is no size to draw at. That is still a successful conversion, with
    // result 1 and no points, and so is blank text below.
    none.height = 0.0;
    Outline empty = convert(none);
    EXPECT_EQ(empty.result, 1);
    EXPECT_TRUE(empty.points.empty());
    for (std::u16string blank : {u"", u"   "}) {
        TextSetup s = base;
        s.chars = blank;
        Outline o = convert(s);
        EXPECT_EQ(o.result, 1);
        EXPECT_TRUE(o.points.empty());
    }

    // Doubling the height scales about the position.
    TextSetup twice = base;
    twice.height = 200.0;
    Outline big = convert(twice);
    ASSERT_EQ(big.kinds, unit.kinds);
    for (size_t i = 0; i < unit.points.size(); ++i) {
        EXPECT_NEAR(big.points[i].x - base.x, 2 * (unit.points[i].x - base.x), 1e-6);
        EXPECT_NEAR(big.points[i].y - base.y, 2 * (unit.points[i].y - base.y), 1e-6);
    }

    // lfWidth stretches along the line only, in proportion.
    TextSetup narrow = base, wide = base;
    // The widths are 1 to 3, so each x offset from the position must be three times as large,
    // while y stays what it was without any width set.
    narrow.lfWidth = 30;
    wide.lfWidth = 90;
    Outline n = convert(narrow), w = convert(wide);
    ASSERT_EQ(n.kinds, w.kinds);
    for (size_t i = 0; i < n.points.size(); ++i) {
        EXPECT_NEAR(w.points[i].x - base.x, 3 * (n.points[i].x - base.x), 1e-6);
        EXPECT_DOUBLE_EQ(w.points[i].y, n.points[i].y);
        EXPECT_DOUBLE_EQ(w.points[i].y, unit.points[i].y);
    }
    TextSetup negative = base;
    // The sign of the width is ignored, as it is for `lfHeight`.
    negative.lfWidth = -90;
    EXPECT_EQ(convert(negative), w);
}

TEST(TextOutline, Utf16SurrogatesAndControls) {
    TextSetup lone, replacement, pair, twoReplacements, withTab, withSpace;
    // Half a surrogate pair is replaced by U+FFFD and the "A" after it is kept, not swallowed as
    // the missing half.
    lone.chars = std::u16string{char16_t(0xD800), u'A'};
    replacement.chars = std::u16string{char16_t(0xFFFD), u'A'};
    EXPECT_EQ(convert(lone), convert(replacement));
    // Together the two units encode U+1D400: 0x35 shifted left by 10 is 0xD400, plus 0x10000. If
    // each half were replaced separately, the result would equal two U+FFFD characters.
    pair.chars = std::u16string{char16_t(0xD835), char16_t(0xDC00)};
    twoReplacements.chars = std::u16string{char16_t(0xFFFD), char16_t(0xFFFD)};
    EXPECT_FALSE(convert(pair) == convert(twoReplacements)) << "a pair is one character";
    withTab.chars = u"A\tB";
    withSpace.chars = u"A B";
    EXPECT_EQ(convert(withTab), convert(withSpace));
}

TEST(TextOutline, CacheGivesTheSameOutlines) {
    TextSetup setup;
    setup.chars = u"Cache me, cache me";
    FontCache fresh;
    Outline cold = convert(setup, &fresh);
    size_t glyphs = fresh.glyphCount();
    // The text has eight different characters, counting the space and the comma. The looser bound
    // does not depend on whether each of them takes up an entry.
    EXPECT_GT(glyphs, 5u);
    EXPECT_EQ(fresh.faceCount(), 1u);
    Outline warm = convert(setup, &fresh);
    // An unchanged count shows that the second run found its glyphs in the cache, and the
    // comparison after it that cached glyphs give the same points.
    EXPECT_EQ(fresh.glyphCount(), glyphs) << "the second conversion loads nothing";
    EXPECT_EQ(cold, warm);
    EXPECT_EQ(cold, convert(setup));
    EXPECT_EQ(cold, convert(setup));
}

TEST(TextOutline, SeveralThreadsAtOnce) {
    std::vector<TextSetup> setups(6);
    // Needs one face for each of the six setups, as the loop below uses the same index for both.
    const char16_t* faces[] = {u"DejaVu Sans", u"Times New Roman", u"Courier New",
                               u"Nothing",     u"Arial",           u"DejaVu Serif"};
    for (size_t i = 0; i < setups.size(); ++i) {
        setups[i].face = faces[i];
        // The digit at the end, 0 to 5, makes each text different, so a result mixed up between
        // setups can't pass unnoticed.
        setups[i].chars = u"The quick brown fox jumps over the lazy dog " + std::u16string(1, char16_t(u'0' + i));
        // Steps of 15 degrees, from 0 to 75.
        setups[i].escapement = static_cast<int32_t>(i * 150);
    }
    // Worked out on this thread before any other starts, and only read afterwards, so the threads
    // need no lock for it.
    std::vector<Outline> expected;
    for (const TextSetup& s : setups) expected.push_back(convert(s));

    FontCache shared; // starts cold, so threads race to fill it
    // One counter for each thread: every thread writes only to its own, and the gtest checks can
    // stay on the main thread.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop goes on changing it. The other variables are
        // captured by reference, which holds because all threads are joined before they go out of
        // scope.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The thread number shifts the start, so neighbouring threads work on different
                // setups, and 20 rounds take each thread through all six. Each round converts once
                // with the shared cache and once without one.
                size_t k = static_cast<size_t>(t + round) % setups.size();
                if (!(convert(setups[k], &shared) == expected[k])) ++mismatches[t];
                if (!(convert(setups[k]) == expected[k])) ++mismatches[t];
            }
        });
    }
    // The counters may be read only after the joins, which guarantee that the threads' writes are
    // visible here.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(TextOutline, RefusesMissingArguments) {
    VecPointList list{};
    EXPECT_EQ(wpg::vec::textToPoints(nullptr, &list), FLT_ERR_INVALID_PARAMETER);
    TextObject text{TextSetup{}};
    EXPECT_EQ(wpg::vec::textToPoints(&text.record, nullptr), FLT_ERR_INVALID_PARAMETER);
    // A record without a string counts as empty text, not as a missing argument: the result is 1
    // and the list stays empty.
    text.record.text = nullptr;
    EXPECT_EQ(wpg::vec::textToPoints(&text.record, &list), 1);
    EXPECT_EQ(list.count, 0);
}

} // namespace
