// Writes the fuzzers' seed corpora: the project's sample pictures of both WPG
// versions and any example pictures, one folder per fuzzer.
//   wpg_fuzz_seeds OUTPUT_DIR [EXTRA_FILE...]
#include <cstdio>
#include <filesystem>
#include <string>

#include "hardening/sample_files.h"
#include "support/costly_files.h"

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
            fs::copy_file(extra, dir / ("example-" + extra.filename().string()), fs::copy_options::overwrite_existing);
        }
    }
    // The costly files that fit the fuzzers' input size start the search
    // for slow paths at the default budgets.
    const fs::path costly = out / "fuzz_render_default_budget";
    int n = 0;
    for (const auto& f : wpgtest::costlyFiles())
        if (f.bytes.size() <= 65536)
            wpgtest::writeFileBytes((costly / ("costly-" + std::to_string(n++) + ".wpg")).string(), f.bytes);
    return 0;
}
