// The costly files of the bounded-cost checks (tests/support/costly_files.h),
// each rendered by fltLoad in load mode 0 at 1024 x 768 at the default pixel
// budget and painting work limit: time, result and peak memory. Every one
// must fail or finish well within a second and 256 MB.
//
// Before the budgets (per-bitmap pixel budget, no work limit), on a release
// build: three 16383 x 16383 run-length rasters 15 s and 5.8 GB, one 5.7 s
// and 2.6 GB, 1000 full-page hatches over 30 s, 99000 full-page fills 12 s,
// a 40000-triangle compound over 30 s.
//
//   BM_CostlyFile/N   the N-th file of costlyFiles(); counters: result (the
//                     fltLoad answer), peak_MB (the process's peak resident
//                     size after it, which only grows)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/costly_files.h"
#include "wpg/filter.h"

namespace {

int32_t dropRow(void*, ImgBitmap*, uint8_t*, int32_t, int32_t, int32_t, void*) { return FLT_SUCCESS; }

int32_t renderAt1024(const std::string& path) {
    ImgBitmap host;
    std::memset(&host, 0, sizeof host);
    host.size = sizeof host;
    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_RENDER;
    load.bitmap = &host;
    load.callback = dropRow;
    load.width = 1024;
    load.height = 768;
    return fltLoad(&load);
}

const std::vector<wpgtest::CostlyFile>& files() {
    static const std::vector<wpgtest::CostlyFile> all = wpgtest::costlyFiles();
    return all;
}

void BM_CostlyFile(benchmark::State& state) {
    const wpgtest::CostlyFile& file = files()[static_cast<size_t>(state.range(0))];
    state.SetLabel(file.name);
    wpgtest::TempFile on(file.bytes);
    int32_t result = 0;
    for (auto _ : state) result = renderAt1024(on.path());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["result"] = result;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CostlyFile)
    ->DenseRange(0, static_cast<int>(wpgtest::costlyFiles().size()) - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace
