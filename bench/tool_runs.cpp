// The tool as its users run it, one process per call, on the generated
// clipart: what a file manager's thumbnailer and a batch pay for each file.
// Each child's CPU time (user + system), page faults and peak memory come
// from wait4's rusage, so a busy machine disturbs the CPU figures far less
// than the wall clock; variants run alternately and report medians (best
// wall time for the batches).
//
//   BM_StartUp       wpg --version against hello_libraries, a hello-world
//                    of the same shared libraries (ratio of CPU medians)
//   BM_Thumbnail256  wpg render -q --format png -w 256 -h 256, as the
//                    thumbnailer entry runs it, over 20 pictures
//   BM_PixbufThumbnail256  gdk-pixbuf-thumbnailer -s 256 through the
//                    build's GdkPixbuf loader, over the same 20 pictures
//   BM_ThumbnailPhases  where a thumbnail's CPU goes: --version (the
//                    libraries' start-up and exit), wpg info (plus reading
//                    the picture), a 16-pixel render (plus the estimate,
//                    the painter's fixed cost and a tiny PNG) and the
//                    256-pixel one, run alternately on the same pictures;
//                    the differences of their medians are the phases
//   BM_Batch/0       500 pictures at 480 px, --jobs of all cores
//   BM_Batch/1       the same, --jobs 4 --threads 1
//   BM_BigRender     a 2000-pixel render of 20,000 shapes on all cores
//
// WPG_BENCH_TOOL_DIR names another build's bin folder (its wpg and
// hello_libraries, and ../lib/gdk-pixbuf-loaders) to measure that build on
// the same pictures. Start-up and thumbnails also report the minimum CPU
// time, the figure least disturbed by other work on a shared machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generated_pictures.h"

extern char** environ;

namespace {

using namespace benchpictures;

struct ChildRun {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long faults = 0;
    double peakMB = 0;
};

double secondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs the program with its output to /dev/null and measures it.
ChildRun run(const std::vector<std::string>& argv) {
    ChildRun result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.wallSeconds = seconds(std::chrono::steady_clock::now() - t0);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    result.faults = usage.ru_minflt + usage.ru_majflt;
    result.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

struct Runs {
    std::vector<double> wall, cpu, faults, peak;
    bool failed = false;
    void add(const ChildRun& r) {
        failed = failed || !r.ok;
        wall.push_back(r.wallSeconds);
        cpu.push_back(r.cpuSeconds);
        faults.push_back(static_cast<double>(r.faults));
        peak.push_back(r.peakMB);
    }
};

bool haveProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

double minimum(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

void reportThumbnails(benchmark::State& state, const Runs& thumbnails) {
    state.counters["cpu_ms"] = median(thumbnails.cpu) * 1e3;
    state.counters["cpu_min_ms"] = minimum(thumbnails.cpu) * 1e3;
    state.counters["wall_ms"] = median(thumbnails.wall) * 1e3;
    state.counters["faults"] = median(thumbnails.faults);
    state.counters["peak_MB"] = median(thumbnails.peak);
}

void BM_StartUp(benchmark::State& state) {
    const std::string tool = toolPath(), hello = programPath("hello_libraries");
    if (!haveProgram(tool) || !haveProgram(hello)) {
        state.SkipWithError("no wpg or hello_libraries beside the benchmark");
        return;
    }
    Runs version, floor;
    for (auto _ : state) {
        for (int r = 0; r < 300; ++r) {
            version.add(run({tool, "--version"}));
            floor.add(run({hello}));
        }
    }
    if (version.failed || floor.failed) state.SkipWithError("a run failed");
    state.counters["version_cpu_ms"] = median(version.cpu) * 1e3;
    state.counters["hello_cpu_ms"] = median(floor.cpu) * 1e3;
    state.counters["ratio"] = median(version.cpu) / median(floor.cpu);
    state.counters["version_min_ms"] = minimum(version.cpu) * 1e3;
    state.counters["hello_min_ms"] = minimum(floor.cpu) * 1e3;
    state.counters["version_faults"] = median(version.faults);
    state.counters["hello_faults"] = median(floor.faults);
    state.counters["version_peak_MB"] = median(version.peak);
}

void BM_Thumbnail256(benchmark::State& state) {
    ClipartFolder folder(20);
    const std::string tool = toolPath();
    if (folder.files.size() != 20 || !haveProgram(tool)) {
        state.SkipWithError("no pictures or no wpg tool");
        return;
    }
    const std::string out = folder.dir + "/thumbnail.png";
    Runs thumbnails;
    for (auto _ : state) {
        for (int r = 0; r < 200; ++r) {
            std::filesystem::remove(out);
            thumbnails.add(run({tool, "render", "-q", "--format", "png", "-w", "256", "-h", "256", "-o", out,
                                folder.files[static_cast<size_t>(r) % folder.files.size()]}));
        }
    }
    if (thumbnails.failed) state.SkipWithError("a render failed");
    reportThumbnails(state, thumbnails);
}

// As a desktop without the tool's thumbnailer entry makes a thumbnail: one
// gdk-pixbuf-thumbnailer process a picture, GdkPixbuf finding the WPG
// loader in a loaders.cache of its own and the type in a MIME database
// that knows image/x-wpg.
void BM_PixbufThumbnail256(benchmark::State& state) {
#if defined(WPG_PIXBUF_QUERY_LOADERS) && defined(WPG_MIME_XML)
    ClipartFolder folder(20);
    const std::string thumbnailer = "/usr/bin/gdk-pixbuf-thumbnailer";
    const std::string loader = programPath("../lib/gdk-pixbuf-loaders/libpixbufloader-wpg.so");
    if (folder.files.size() != 20 || !haveProgram(thumbnailer) || access(loader.c_str(), R_OK) != 0) {
        state.SkipWithError("no pictures, no gdk-pixbuf-thumbnailer or no loader module");
        return;
    }
    const std::string cache = folder.dir + "/loaders.cache", mime = folder.dir + "/share/mime";
    std::filesystem::create_directories(mime + "/packages");
    std::filesystem::copy_file(WPG_MIME_XML, mime + "/packages/wpg-mime.xml");
    // In a subshell: runQuietly sends the command's own output to /dev/null.
    if (runQuietly(std::string("('") + WPG_PIXBUF_QUERY_LOADERS + "' '" + loader + "' >'" + cache + "')") != 0 ||
        runQuietly("update-mime-database '" + mime + "'") != 0) {
        state.SkipWithError("the loaders.cache or the MIME database could not be made");
        return;
    }
    setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder.dir + "/share:/usr/share").c_str(), 1);
    const std::string out = folder.dir + "/thumbnail.png";
    Runs thumbnails;
    for (auto _ : state) {
        for (int r = 0; r < 200; ++r) {
            std::filesystem::remove(out);
            thumbnails.add(
                run({thumbnailer, "-s", "256", folder.files[static_cast<size_t>(r) % folder.files.size()], out}));
        }
    }
    unsetenv("GDK_PIXBUF_MODULE_FILE");
    unsetenv("XDG_DATA_DIRS");
    if (thumbnails.failed || !std::filesystem::exists(out)) state.SkipWithError("a thumbnail failed");
    reportThumbnails(state, thumbnails);
#else
    state.SkipWithError("built without the GdkPixbuf loader");
#endif
}

void BM_ThumbnailPhases(benchmark::State& state) {
    ClipartFolder folder(20);
    const std::string tool = toolPath();
    if (folder.files.size() != 20 || !haveProgram(tool)) {
        state.SkipWithError("no pictures or no wpg tool");
        return;
    }
    const std::string tiny = folder.dir + "/tiny.png", thumbnail = folder.dir + "/thumbnail.png";
    Runs version, info, small, full;
    for (auto _ : state) {
        for (int r = 0; r < 200; ++r) {
            const std::string& picture = folder.files[static_cast<size_t>(r) % folder.files.size()];
            std::filesystem::remove(tiny);
            std::filesystem::remove(thumbnail);
            version.add(run({tool, "--version"}));
            info.add(run({tool, "info", picture}));
            small.add(run({tool, "render", "-q", "--format", "png", "-w", "16", "-h", "16", "-o", tiny, picture}));
            full.add(
                run({tool, "render", "-q", "--format", "png", "-w", "256", "-h", "256", "-o", thumbnail, picture}));
        }
    }
    if (version.failed || info.failed || small.failed || full.failed) state.SkipWithError("a run failed");
    const double start = median(version.cpu), read = median(info.cpu), fixed = median(small.cpu),
                 whole = median(full.cpu);
    state.counters["cpu_ms"] = whole * 1e3;
    state.counters["start_exit_ms"] = start * 1e3;
    state.counters["read_ms"] = (read - start) * 1e3;
    state.counters["estimate_fixed_ms"] = (fixed - read) * 1e3;
    state.counters["paint_png_ms"] = (whole - fixed) * 1e3;
    state.counters["faults_start"] = median(version.faults);
    state.counters["faults"] = median(full.faults);
}

void BM_Batch(benchmark::State& state) {
    const bool fourJobs = state.range(0) == 1;
    ClipartFolder folder(500);
    const std::string tool = toolPath();
    if (folder.files.size() != 500 || !haveProgram(tool)) {
        state.SkipWithError("no pictures or no wpg tool");
        return;
    }
    std::vector<std::string> argv{tool, "render", "-q", "--width", "480", "--out-dir", folder.dir + "/png"};
    if (fourJobs) argv.insert(argv.end(), {"--jobs", "4", "--threads", "1"});
    argv.insert(argv.end(), folder.files.begin(), folder.files.end());
    double best = 1e9, cpu = 1e9;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            std::filesystem::remove_all(folder.dir + "/png");
            const ChildRun batch = run(argv);
            if (!batch.ok) state.SkipWithError("wpg render failed");
            best = std::min(best, batch.wallSeconds);
            cpu = std::min(cpu, batch.cpuSeconds);
        }
    }
    state.counters["files_per_s"] = static_cast<double>(folder.files.size()) / best;
    state.counters["cpu_ms_per_file"] = cpu * 1e3 / static_cast<double>(folder.files.size());
}

void BM_BigRender(benchmark::State& state) {
    const std::string tool = toolPath();
    char name[] = "/tmp/wpg-bench-big-XXXXXX";
    if (!haveProgram(tool) || mkdtemp(name) == nullptr) {
        state.SkipWithError("no wpg tool or no temporary folder");
        return;
    }
    const std::string dir = name, picture = dir + "/shapes.wpg", out = dir + "/shapes.png";
    {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        ShapeMaker maker(4242u + 20000u, 2000, 2000, 6.0, 45.0);
        for (int i = 0; i < 20000; ++i) maker.add(&drawing, i);
        finishDrawing(&drawing, 2000, 2000);
        const int32_t saved = wpgtest::saveDrawing(&drawing, picture);
        vecFreeDrawing(&drawing);
        if (saved != FLT_SUCCESS) {
            state.SkipWithError("the picture could not be saved");
            return;
        }
    }
    Runs renders;
    for (auto _ : state) {
        for (int r = 0; r < 9; ++r) {
            std::filesystem::remove(out);
            renders.add(run({tool, "render", "-q", "-w", "2000", "-o", out, picture}));
        }
    }
    if (renders.failed) state.SkipWithError("a render failed");
    state.counters["wall_ms"] = median(renders.wall) * 1e3;
    state.counters["cpu_ms"] = median(renders.cpu) * 1e3;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Thumbnail256)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PixbufThumbnail256)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThumbnailPhases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Batch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BigRender)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
