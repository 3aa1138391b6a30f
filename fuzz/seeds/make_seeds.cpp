// Writes the fuzzers' seed corpora: the project's sample pictures of both WPG
// versions and any example pictures, one folder per fuzzer.
//   wpg_fuzz_seeds OUTPUT_DIR [EXTRA_FILE...]
#include <cstdio>
#include <filesystem>
#include <string>

#include "hardening/sample_files.h"
#include "import/image_fixtures.h"
#include "support/container_builder.h"
#include "support/costly_files.h"

// Builds the starting inputs in memory, or copies them from the command line, and writes them in
// one folder per fuzzer below argv[1]. Whole pictures go to five fuzzers alike, then come
// containers, costly files and importable images, each for its own fuzzer. The first loop must run
// before the costly files are written, because it creates the folder they go into. A second run
// into the same directory works, since existing folders are accepted and example files are
// overwritten.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [EXTRA_FILE...]\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const char* fuzzers[] = {"fuzz_info", "fuzz_load_drawing", "fuzz_load_render", "fuzz_roundtrip",
                             "fuzz_render_default_budget"};
    auto files = wpgtest::sampleFiles();
    for (auto& extra : wpgtest::seedOnlyFiles()) files.push_back(extra);
    for (const char* fuzzer : fuzzers) {
        const fs::path dir = out / fuzzer;
        fs::create_directories(dir);
        for (const auto& f : files) wpgtest::writeFileBytes((dir / (f.name + ".wpg")).string(), f.bytes);
        for (int i = 2; i < argc; ++i) {
            const fs::path extra = argv[i];
            // Only the last path component is kept, so a/x.wpg and b/x.wpg both become
            // example-x.wpg and the later argument wins. A file that cannot be copied throws,
            // which ends the run with the later seeds unwritten.
            fs::copy_file(extra, dir / ("example-" + extra.filename().string()), fs::copy_options::overwrite_existing);
        }
    }
    // The container fuzzers start from small containers laid out as
    // WordPerfect writes them.
    {
        using namespace wpgtest;
        wpgtest::Wp6DocumentBuilder doc;
        // The builder hands back a number for each part, and later parts refer to earlier ones by
        // it: picture, then box content, then box. Parts must therefore be added in this order,
        // and all of them before finish().
        const uint16_t picture = doc.picture(squarePicture(10, 20, 30));
        const uint16_t box = doc.boxContent({picture}, "C:\\ART\\WINDMILL.WPG");
        const uint16_t zero = doc.picture(squarePicture(30, 20, 10, false, true));
        doc.boxContent({zero}, "CITY.WPG");
        ByteWriter caption;
        for (char c : std::string("Figure 1 Choose Setup")) caption.u8(static_cast<uint8_t>(c));
        doc.box({box, doc.textPacket(caption.bytes)});
        PresentationsStream show;
        show.layoutNames = {"Background", "Title"};
        show.backgroundAndLayouts = {squarePicture(1, 2, 3, true), squarePicture(4, 5, 6, true)};
        show.slides = {squarePicture(7, 8, 9, true)};
        const Bytes picture16 = squarePicture(9, 9, 9);
        // The nested entry uses the bytes of one whole OLE file as a stream of another, so a
        // reader has to descend two levels to reach the picture.
        const struct {
            const char* fuzzer;
            const char* name;
            Bytes bytes;
        } seeds[] = {
            {"fuzz_wp6_document", "two-pictures.wpd", doc.finish()},
            {"fuzz_presentations_stream", "main-stream.bin", show.finish()},
            {"fuzz_ole_container", "slide-show.shw", presentationsFile(show)},
            {"fuzz_ole_container", "wrapped-picture.ole", oleFile({{"CONTENTS", picture16}})},
            {"fuzz_ole_container", "nested.ole", oleFile({{"Package", oleFile({{"Pictures/CONTENTS", picture16}})}})},
        };
        for (const auto& seed : seeds) {
            const fs::path dir = out / seed.fuzzer;
            fs::create_directories(dir);
            wpgtest::writeFileBytes((dir / seed.name).string(), seed.bytes);
        }
    }
    // The costly files that fit the fuzzers' input size start the search
    // for slow paths at the default budgets.
    const fs::path costly = out / "fuzz_render_default_budget";
    // Advances only for files that pass the size test, so the names run costly-0, costly-1 without
    // gaps.
    int n = 0;
    for (const auto& f : wpgtest::costlyFiles())
        if (f.bytes.size() <= 65536)
            wpgtest::writeFileBytes((costly / ("costly-" + std::to_string(n++) + ".wpg")).string(), f.bytes);
    // Pictures of the formats that convert to WPG, for the import fuzzer.
    const fs::path images = out / "fuzz_import";
    fs::create_directories(images);
    // The casts are needed because braces refuse narrowing from int. Pixel (1, 2) gives 255, 30,
    // 90, 120; from y = 5 the last value wraps, 300 becoming 44.
    const auto checker = [](int32_t x, int32_t y) {
        const uint8_t v = (x + y) % 2 ? 255 : 0;
        return wpgtest::Rgba{v, static_cast<uint8_t>(x * 30), 90, static_cast<uint8_t>(y * 60)};
    };
    using wpgtest::PngKind;
    const PngKind kinds[] = {PngKind::Palette, PngKind::Grey, PngKind::Rgb, PngKind::Rgba, PngKind::InterlacedRgb};
    // The enum's number goes into the name, so reordering PngKind renames the seeds.
    for (const PngKind kind : kinds)
        wpgtest::writeFileBytes((images / ("png-" + std::to_string(static_cast<int>(kind)) + ".png")).string(),
                                wpgtest::makePng(kind, 5, 4, checker, 3780));
    // Nine columns by seven rows fill no whole number of 8 by 8 JPEG blocks, so the edge blocks
    // are partial.
    wpgtest::writeFileBytes((images / "photo.jpg").string(), wpgtest::makeJpeg(9, 7, checker, 72));
    wpgtest::writeFileBytes((images / "shapes.svg").string(),
                            wpgtest::bytesOf("<svg xmlns='http://www.w3.org/2000/svg' "
                                             "xmlns:xlink='http://www.w3.org/1999/xlink' width='12' height='8'>"
                                             "<defs><circle id='c' r='2'/></defs><rect width='6' height='8' "
                                             "fill='url(#g)'/><use xlink:href='#c' x='8' y='4'/></svg>"));
    return 0;
}
