// A page of text (100 lines of 50 characters: 5,000 glyphs) turned into
// glyph outlines, with a cold font cache (faces matched and opened, every
// glyph loaded) and with a warm one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vector/font_cache.h"
#include "kernel/vector/text_outline.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

// Times the conversion of one synthetic page through textToPoints, with a FontCache built in every
// iteration or with one filled before timing starts. Each benchmark builds a Page, whose text
// records point into strings the Page itself owns, and hands it with a cache to convertPage, which
// walks the records, adds up their outline points and frees each list. The fontconfig setting is
// made during static initialisation, so it is in place before a benchmark runs.
constexpr int kLines = 100;
constexpr int kColumns = 50;

// The project's fonts, as the tests use them, unless the caller chose.
const bool g_fonts = [] {
    // The path keeps the form the compiler was given: bench/text_to_points.cpp yields
    // bench/../tests/fonts/fonts.conf, which is then relative to the working directory.
    std::string here = __FILE__;
    std::string conf = here.substr(0, here.rfind('/')) + "/../tests/fonts/fonts.conf";
    // The last argument, 0, leaves a value already in the environment alone.
    setenv("FONTCONFIG_FILE", conf.c_str(), 0);
    return true;
}();

struct Page {
    std::vector<std::vector<uint16_t>> strings;
    std::vector<VecText> texts;

    Page() {
        const std::string words =
            "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
            "et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut "
            "aliquip ex ea commodo consequat. WORDPERFECT GRAPHICS 0123456789 (){}[] ?!";
        const char* faces[] = {"Times New Roman", "Arial", "DejaVu Sans"};
        strings.resize(kLines);
        texts.resize(kLines);
        for (int i = 0; i < kLines; ++i) {
            std::vector<uint16_t>& s = strings[static_cast<size_t>(i)];
            for (int k = 0; k < kColumns; ++k)
                s.push_back(static_cast<uint16_t>(words[static_cast<size_t>(i * 37 + k) % words.size()]));
            s.push_back(0);
            VecText& t = texts[static_cast<size_t>(i)];
            std::memset(&t, 0, sizeof t);
            t.header.size = sizeof t;
            t.header.kind = VEC_KIND_TEXT;
            t.position.x = 100;
            t.position.y = 10000 - 120.0 * i;
            // The pointer stays valid because the outer vector was sized beforehand and s gets no
            // more characters after its terminating zero.
            t.text = s.data();
            t.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
            t.height = 100;
            const char* face = faces[i % 3];
            for (int c = 0; face[c]; ++c) t.font.lfFaceName[c] = static_cast<uint16_t>(face[c]);
        }
    }
};

int64_t convertPage(const Page& page, wpg::vec::FontCache* cache) {
    int64_t points = 0;
    for (const VecText& t : page.texts) {
        // A fresh, empty list per record, freed before the next one, keeps memory from growing
        // over the page.
        VecPointList list{};
        wpg::vec::textToPoints(&t, &list, cache);
        points += list.count;
        vecFreePoints(&list);
    }
    return points;
}

void BM_TextPageColdCache(benchmark::State& state) {
    Page page;
    int64_t points = 0;
    for (auto _ : state) {
        wpg::vec::FontCache cache;
        points = convertPage(page, &cache);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["glyphs_per_second"] =
        benchmark::Counter(static_cast<double>(kLines * kColumns), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextPageWarmCache(benchmark::State& state) {
    Page page;
    wpg::vec::FontCache cache;
    // This untimed pass loads the faces and glyphs that the timed passes then find in the cache.
    int64_t points = convertPage(page, &cache);
    for (auto _ : state) points = convertPage(page, &cache);
    state.counters["points"] = static_cast<double>(points);
    state.counters["glyphs_per_second"] =
        benchmark::Counter(static_cast<double>(kLines * kColumns), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_TextPageColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageWarmCache)->Unit(benchmark::kMillisecond);

} // namespace
