// Pictures of other formats made into drawings, and drawings saved as WPG1:
// a 1000 x 750 photo as PNG, JPEG and SVG in; the photo quantised to 256
// and to 16 colours out; and the hostile inputs, which must be refused at
// once (a PNG declaring 100,000 x 100,000 pixels, a JPEG cut short, an SVG
// of nested uses asking for 10^30 elements, one embedding a huge image).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "import/image_fixtures.h"
#include "import/image_import.h"
#include "wpg/filter.h"

namespace {

using wpgtest::Bytes;

// svgChart writes the same 1000 x 750 as literals, so a change of size here has to be made there
// too if the three imports are to stay comparable.
constexpr int32_t kWidth = 1000, kHeight = 750;

// The sine and cosine terms stay within 127 ± 120, that is 7 to 247, and v stays below 1 (749 /
// 750 gives a green of 254), so each value fits a byte before its cast. Alpha is fixed at 255,
// opaque.
wpgtest::Rgba photo(int32_t x, int32_t y) {
    const double u = x / double(kWidth), v = y / double(kHeight);
    return {static_cast<uint8_t>(127 + 120 * std::sin(9 * u + 3 * v)), static_cast<uint8_t>(255 * v),
            static_cast<uint8_t>(127 + 120 * std::cos(5 * u * v * 7)), 255};
}

const Bytes& pngPhoto() {
    // Encoded once, on the first call, and kept for the rest of the program. Callers fetch it
    // before their timing loop, so the encoding is not measured.
    static const Bytes bytes = wpgtest::makePng(wpgtest::PngKind::Rgb, kWidth, kHeight, photo);
    return bytes;
}

const Bytes& jpegPhoto() {
    static const Bytes bytes = wpgtest::makeJpeg(kWidth, kHeight, photo);
    return bytes;
}

Bytes svgChart() {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='750'>";
    // Bar i stands at x = 5i with a one-unit gap after it, and its y plus its height is always
    // 750, so the bars share the bottom edge. The last, i = 199, starts at x = 995 and is 597
    // high; the first has no height.
    for (int i = 0; i < 200; ++i)
        svg += "<rect x='" + std::to_string(i * 5) + "' y='" + std::to_string(750 - i * 3) + "' width='4' height='" +
            std::to_string(i * 3) + "' fill='#" + (i % 2 ? std::string("1f77b4") : std::string("ff7f0e")) + "'/>";
    return wpgtest::bytesOf(svg + "<text x='20' y='40' font-size='30'>Sales</text></svg>");
}

Bytes laughs() {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                      "width='10' height='10'><defs><rect id='g0' width='1' height='1'/>";
    // Group i uses group i - 1 ten times, so g1 draws 10 squares, g2 draws 100 and g30 10^30,
    // while the text itself holds only 301 use elements.
    for (int i = 1; i <= 30; ++i) {
        svg += "<g id='g" + std::to_string(i) + "'>";
        for (int k = 0; k < 10; ++k) svg += "<use xlink:href='#g" + std::to_string(i - 1) + "'/>";
        svg += "</g>";
    }
    return wpgtest::bytesOf(svg + "</defs><use xlink:href='#g30'/></svg>");
}

class Drawing {
public:
    Drawing() {
        // The handle is all zeros before vecInitDrawing sees it, as in the other benchmarks here.
        std::memset(&handle_, 0, sizeof handle_);
        vecInitDrawing(&handle_);
    }
    ~Drawing() { vecFreeDrawing(&handle_); }
    VectorHandle* get() { return &handle_; }

private:
    VectorHandle handle_;
};

void importEach(benchmark::State& state, const Bytes& bytes, int32_t expected) {
    for (auto _ : state) {
        // A fresh drawing for each pass, so the timing includes its set-up and its freeing as well
        // as the import.
        Drawing drawing;
        std::string problem;
        const int32_t r = wpg::import::importImage(bytes.data(), bytes.size(), {}, drawing.get(), &problem);
        if (r != expected) state.SkipWithError(("unexpected result: " + problem).c_str());
    }
    // Size of the encoded input, not of the decoded pixels.
    state.counters["input_KB"] = bytes.size() / 1024.0;
}

void BM_ImportPngPhoto(benchmark::State& state) { importEach(state, pngPhoto(), FLT_SUCCESS); }
void BM_ImportJpegPhoto(benchmark::State& state) { importEach(state, jpegPhoto(), FLT_SUCCESS); }
void BM_ImportSvgChart(benchmark::State& state) { importEach(state, svgChart(), FLT_SUCCESS); }
void BM_RefuseHugePng(benchmark::State& state) {
    importEach(state, wpgtest::pngHeaderOnly(100000, 100000), FLT_ERR_NO_MEMORY);
}
void BM_RefuseCutJpeg(benchmark::State& state) {
    const Bytes& whole = jpegPhoto();
    // The first half is kept, so the file still begins as a JPEG and it is the missing rest that
    // has to be noticed.
    importEach(state, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)), FLT_ERR_FILE_FORMAT);
}
void BM_RefuseNestedUses(benchmark::State& state) { importEach(state, laughs(), FLT_ERR_FILE_FORMAT); }
// The outer page is only 10 x 10; the 900 million pixels are declared by the PNG header inside the
// data URI, so the expected refusal is the memory one, not the format one.
void BM_RefuseSvgOfHugeImage(benchmark::State& state) {
    importEach(state,
               wpgtest::bytesOf("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                "width='10' height='10'><image width='10' height='10' "
                                "xlink:href='data:image/png;base64," +
                                wpgtest::base64(wpgtest::pngHeaderOnly(30000, 30000)) + "'/></svg>"),
               FLT_ERR_NO_MEMORY);
}

// The photo saved as WPG1: the colour table built from its pixels, each
// pixel diffused onto it, the rows run-length coded.
void saveWpg1(benchmark::State& state, int32_t format) {
    Drawing drawing;
    std::string problem;
    // Imported once, ahead of the loop: only fltSave is being timed, on the same drawing each
    // pass.
    if (wpg::import::importImage(pngPhoto().data(), pngPhoto().size(), {}, drawing.get(), &problem) != FLT_SUCCESS) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // The memory-backed folder is preferred, to keep disk speed out of the figures. The process id
    // keeps benchmarks running side by side from writing to one file.
    const std::string path = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
        "/bench-wpg1-" + std::to_string(getpid()) + ".wpg";
    for (auto _ : state) {
        FilterSaveData save;
        std::memset(&save, 0, sizeof save);
        save.fileName = path.c_str();
        save.format = format;
        save.drawing = drawing.get();
        if (fltSave(&save) != FLT_SUCCESS) state.SkipWithError("fltSave failed");
    }
    // Has to come before the unlink: the size is read back from the file the passes saved.
    state.counters["file_KB"] = static_cast<double>(wpgtest::readFileBytes(path).size()) / 1024.0;
    unlink(path.c_str());
}

void BM_SaveWpg1Photo256(benchmark::State& state) { saveWpg1(state, FLT_SAVE_FORMAT_WPG1); }
void BM_SaveWpg1Photo16(benchmark::State& state) { saveWpg1(state, FLT_SAVE_FORMAT_WPG1_16); }

} // namespace

// No iteration count is fixed, so the library repeats each case until its timing settles.
BENCHMARK(BM_ImportPngPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJpegPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSvgChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseHugePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseCutJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseNestedUses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseSvgOfHugeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWpg1Photo256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWpg1Photo16)->Unit(benchmark::kMillisecond);
