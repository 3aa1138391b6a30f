// The pictures the benchmarks make, and their timing helpers: shapes as
// clipart has them, clipart-sized WPG2 files written by fltSave, and the
// path of the wpg tool that renders them.
#ifndef WPG_BENCH_GENERATED_PICTURES_H
#define WPG_BENCH_GENERATED_PICTURES_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "wpg/filter.h"
#include "wpg/vector.h"

namespace benchpictures {

using wpgtest::point;

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Wall time on the steady clock, which a change of the system time cannot bend; it includes
// whatever f waits for, such as worker threads or a child process.
inline double timed(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - t0);
}

// CPU seconds the calling thread spends in f: what a one-thread paint costs,
// whatever else the machine runs meanwhile.
inline double threadCpuTimed(const std::function<void()>& f) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    // The two fields are subtracted apart, so the nanosecond part may be negative: from 1.9 s to
    // 2.1 s gives 1 - 0.8 = 0.2 s.
    return static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

// Takes a copy, so the sort leaves the caller's samples in order. An even count gives the upper of
// the two middle values (100 samples: index 50); no samples give 0.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Shapes as clipart has them: filled and outlined polygons, ellipses,
// rectangles and curved paths, some thick lines, the odd hatch, and text.
struct ShapeMaker {
    // Every draw advances this one generator, so a draw added or left out in add() changes all
    // later shapes of the picture.
    std::mt19937 rng;
    double width, height, minSize, maxSize;

    ShapeMaker(uint32_t seed, double w, double h, double smallest, double largest)
        : rng(seed), width(w), height(h), minSize(smallest), maxSize(largest) {}

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    uint32_t colour() { return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFF)(rng); }

    // The index picks the kind of shape and its hatch, corner count or text; the generator
    // supplies sizes, places and colours. Callers count the index up from 0 to get the full mix.
    void add(VectorHandle* drawing, int index) {
        const double r = uniform(minSize, maxSize);
        // Keeps the centre at least r from each edge, which needs a picture no smaller than twice
        // maxSize each way: at 4800 x 3600 with r = 600, cy lies between 600 and 3000. Pen width
        // and curve control points may still reach past the edge.
        const double cx = uniform(r, width - r), cy = uniform(r, height - r);
        // The cast drops the fraction, so width 0 occurs: a maxSize of 45 gives 0 to 3, one of 600
        // gives 0 to 49.
        const VecPen pen = wpgtest::solidPen(colour(), static_cast<int32_t>(uniform(0, maxSize / 12)));
        VecBrush brush = wpgtest::solidBrush(colour());
        if (index % 97 == 5) {
            brush = wpgtest::makeBrush(VEC_BRUSH_HATCHED, colour());
            brush.brushType = VEC_BRUSH_TYPE_HATCHED;
            brush.lineColor = colour();
            // The added 1 keeps the spacing above zero for small shapes; r = 45 gives 7 + 1 = 8.
            brush.lineSpacing = static_cast<int32_t>(r / 6) + 1;
            brush.lineAngle = 45.0;
        }
        // Two of the six remainders are polygons, so they make up a third of the shapes.
        switch (index % 6) {
        case 0:
        case 1: {
            std::vector<VecPoint> pts;
            // 5 to 12 corners: index 7 gives 12, index 12 gives 9.
            const int n = 5 + index % 8;
            for (int k = 0; k < n; ++k) {
                const double a = 2 * 3.14159265358979 * k / n;
                // Only the distance varies while the angle keeps rising, so the outline is uneven
                // but never crosses itself.
                const double d = r * uniform(0.6, 1.0);
                pts.push_back(point(cx + d * std::cos(a), cy + d * std::sin(a)));
            }
            auto p = wpgtest::kernelRecord<VecPolygon>(VEC_KIND_POLYGON);
            p.points = pts.data();
            p.pointCount = n;
            p.pen = pen;
            p.brush = brush;
            p.closed = 1;
            wpgtest::addRecord(drawing, VEC_KIND_POLYGON, p);
            break;
        }
        case 2: {
            auto e = wpgtest::kernelRecord<VecEllipse>(VEC_KIND_ELLIPSE);
            e.centre = point(cx, cy);
            e.radiusX = r;
            e.radiusY = r * uniform(0.4, 1.0);
            e.pen = pen;
            e.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_ELLIPSE, e);
            break;
        }
        case 3: {
            auto q = wpgtest::kernelRecord<VecRectangle>(VEC_KIND_RECTANGLE);
            q.cornerA = point(cx - r, cy - r * 0.6);
            q.cornerB = point(cx + r, cy + r * 0.6);
            q.pen = pen;
            q.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_RECTANGLE, q);
            break;
        }
        case 4: {
            // A closed figure of four cubic arcs.
            std::vector<VecPoint> pts;
            // Runs parallel to pts, one kind per point: the move and three for each arc, 13 in
            // all.
            std::vector<uint8_t> kinds;
            pts.push_back(point(cx + r, cy));
            kinds.push_back(VEC_PT_MOVE);
            for (int k = 1; k <= 4; ++k) {
                // Arc k spans one quarter turn, its control points 0.5 radians in from either end.
                // The ends stay at radius r, so neighbouring arcs meet, and the fourth returns to
                // the starting point.
                const double a0 = (k - 1) * 3.14159265358979 / 2, a1 = k * 3.14159265358979 / 2;
                const double d = r * uniform(0.7, 1.3);
                pts.push_back(point(cx + d * std::cos(a0 + 0.5), cy + d * std::sin(a0 + 0.5)));
                pts.push_back(point(cx + d * std::cos(a1 - 0.5), cy + d * std::sin(a1 - 0.5)));
                pts.push_back(point(cx + r * std::cos(a1), cy + r * std::sin(a1)));
                kinds.insert(
                    kinds.end(),
                    {VEC_PT_BEZIER, VEC_PT_BEZIER, static_cast<uint8_t>(k == 4 ? VEC_PT_BEZIER_CLOSE : VEC_PT_BEZIER)});
            }
            auto p = wpgtest::kernelRecord<VecPath>(VEC_KIND_PATH);
            p.points = pts.data();
            p.pointKinds = kinds.data();
            p.pointCount = static_cast<int32_t>(pts.size());
            p.pen = pen;
            p.brush = brush;
            wpgtest::addRecord(drawing, VEC_KIND_PATH, p);
            break;
        }
        default: {
            // Reached for indexes 5, 11, 17 and so on; one in ten of them (5, 65, 125) becomes
            // text, the others lines.
            if (index % 60 == 5) {
                std::vector<uint16_t> chars;
                for (char c : std::string("Clipart")) chars.push_back(static_cast<uint16_t>(c));
                // The text is handed over without a length, so it needs its closing zero.
                chars.push_back(0);
                auto t = wpgtest::kernelRecord<VecText>(VEC_KIND_TEXT);
                t.position = point(cx - r, cy);
                t.text = chars.data();
                t.alignment = VEC_ALIGN_LEFT | VEC_ALIGN_BASELINE;
                t.height = r * 0.8;
                t.pen = pen;
                const char* face = "Liberation Sans";
                for (int i = 0; face[i]; ++i) t.font.lfFaceName[i] = static_cast<uint16_t>(face[i]);
                wpgtest::addRecord(drawing, VEC_KIND_TEXT, t);
                break;
            }
            auto l = wpgtest::kernelRecord<VecLine>(VEC_KIND_LINE);
            l.from = point(cx - r, cy - r * uniform(-1, 1));
            l.to = point(cx + r, cy + r * uniform(-1, 1));
            // Lines get a pen of their own, at least 1 wide and up to twice as thick as the
            // outlines: 1 to 7 for a maxSize of 45.
            l.pen = wpgtest::solidPen(colour(), static_cast<int32_t>(uniform(1, maxSize / 6)));
            wpgtest::addRecord(drawing, VEC_KIND_LINE, l);
            break;
        }
        }
    }
};

// Run once the shapes are added or loaded, before painting or saving. It can be repeated on the
// same drawing to give it another output size.
inline void finishDrawing(VectorHandle* drawing, int32_t width, int32_t height) {
    vecResetTransform(drawing, 0, 0);
    vecResetCamera(drawing, 0);
    vecResetView(drawing, 0);
    drawing->viewport = VecRect{0, 0, width, height};
    vecSetPan(drawing, VecIntPoint{0, 0});
}

// Clipart-sized pictures written as WPG2 files by fltSave.
struct ClipartFolder {
    std::string dir;
    std::vector<std::string> files;

    // Without a folder both members stay empty, and a picture that fails to save is left out, so
    // callers compare files.size() with the count they asked for.
    explicit ClipartFolder(int count) {
        char name[] = "/tmp/wpg-bench-clipart-XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        dir = name;
        for (int i = 0; i < count; ++i) {
            VectorHandle drawing;
            std::memset(&drawing, 0, sizeof drawing);
            vecInitDrawing(&drawing);
            // 4 x 3 inches at 1200 units per inch, 40 to 240 shapes.
            ShapeMaker maker(1000u + static_cast<uint32_t>(i), 4800, 3600, 60, 600);
            // 40 to 239 shapes: picture 5 gets 40 + 185 = 225, picture 6 gets 40 + 22 = 62.
            const int shapes = 40 + (i * 37) % 200;
            for (int k = 0; k < shapes; ++k) maker.add(&drawing, k);
            finishDrawing(&drawing, 480, 360);
            const std::string path = dir + "/clip" + std::to_string(i) + ".wpg";
            if (wpgtest::saveDrawing(&drawing, path) == FLT_SUCCESS) files.push_back(path);
            vecFreeDrawing(&drawing);
        }
    }
    // Removes everything in the folder, including renders the benchmarks put there, so the object
    // must outlive each use of its paths.
    ~ClipartFolder() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// A program of the build beside the benchmark (the wpg tool); another
// build's, to compare two of them on the same pictures, from
// WPG_BENCH_TOOL_DIR.
inline std::string programPath(const std::string& name) {
    // A variable set to an empty string counts as unset.
    if (const char* dir = std::getenv("WPG_BENCH_TOOL_DIR"); dir != nullptr && *dir != '\0')
        return (std::filesystem::path(dir) / name).string();
    // With the error code a failed read does not throw: self stays empty and the result is the
    // bare name, relative to the working folder.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / name).string();
}

inline std::string toolPath() { return programPath("wpg"); }

// Waits for the command and returns its wait status, where 0 means success. The shell splits the
// text, so paths in it must hold no spaces.
inline int runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

} // namespace benchpictures

#endif
