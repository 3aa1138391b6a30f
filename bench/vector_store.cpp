// The vector kernel's drawing store: 100,000 ten-point polygons.
//
//   BM_StoreCycle      set up a drawing, add every polygon, enumerate them,
//                      free the drawing: objects/s of the whole cycle
//   BM_StoreAdd        the adds alone (set-up and free outside the timing)
//   BM_StoreEnumerate  one walk over a filled drawing, reading each record
//   BM_StoreFree       vecFreeDrawing of a filled drawing
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

// Measures how fast a drawing takes in, walks and releases many small polygons. One shared, lazily
// built Polygons object holds all the points and a template record; fill aims a copy of that
// record at each polygon's points in turn and adds it to a drawing, and countPoints reads the
// records back during enumeration. Each benchmark initialises a drawing, fills it and frees it in
// that order, and differs in which of these steps fall inside the timing. The counter set by
// setRate relates polygons, not points, to the measured time.
constexpr int kPolygons = 100000;
constexpr int kPoints = 10;

struct Polygons {
    std::vector<VecPoint> points; // kPoints per polygon
    VecPolygon record;
    Polygons() {
        points.resize(static_cast<size_t>(kPolygons) * kPoints);
        for (int i = 0; i < kPolygons; ++i)
            for (int k = 0; k < kPoints; ++k) {
                // Polygon i owns the kPoints consecutive entries from i * kPoints on, which fill
                // relies on.
                VecPoint& p = points[static_cast<size_t>(i) * kPoints + static_cast<size_t>(k)];
                std::memset(&p, 0, sizeof p);
                // A grid of 400 polygons per row, 5 units apart, each a zigzag. For i = 401 and k
                // = 3, x is 1 * 5 + 9 = 14 and y is 1 * 5 + 4 = 9.
                p.x = (i % 400) * 5 + k * 3;
                p.y = (i / 400) * 5 + (k % 2) * 4;
            }
        std::memset(&record, 0, sizeof record);
        vecInitObject(&record, VEC_KIND_POLYGON);
        record.header.size = sizeof record;
        record.header.kind = VEC_KIND_POLYGON;
        record.pen.size = sizeof(VecPen);
        record.brush.size = sizeof(VecBrush);
        record.closed = 1;
        record.pointCount = kPoints;
    }
};

// Built on the first call, so benchmarks call it before their loops to keep a million points'
// set-up out of the timing.
const Polygons& polygons() {
    static const Polygons p;
    return p;
}

bool fill(VectorHandle* drawing) {
    const Polygons& p = polygons();
    // A local copy lets the points pointer change per polygon while the shared template stays
    // constant.
    VecPolygon record = p.record;
    for (int i = 0; i < kPolygons; ++i) {
        record.points = const_cast<VecPoint*>(&p.points[static_cast<size_t>(i) * kPoints]);
        // Stops at the first failed add and leaves the earlier polygons in the drawing, so the
        // caller must still free it.
        if (vecAddObject(drawing, 0, VEC_KIND_POLYGON, &record, nullptr) != FLT_SUCCESS) return false;
    }
    return true;
}

int32_t countPoints(VectorHandle*, const VecObjectHeader* object, void* user) {
    // Adds 10 per polygon. The comparison adds 0, since x never exceeds 2022 here, but it makes
    // the walk touch the point data as well as the record.
    const auto* g = reinterpret_cast<const VecPolygon*>(object);
    *static_cast<int64_t*>(user) += g->pointCount + static_cast<int64_t>(g->points[0].x > 1e9);
    return FLT_SUCCESS;
}

void setRate(benchmark::State& state) {
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPolygons, benchmark::Counter::kIsRate);
}

void BM_StoreCycle(benchmark::State& state) {
    polygons();
    for (auto _ : state) {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        if (!fill(&drawing)) {
            state.SkipWithError("add failed");
            vecFreeDrawing(&drawing);
            break;
        }
        int64_t points = 0;
        vecEnumObjects(&drawing, countPoints, &points, 0);
        benchmark::DoNotOptimize(points);
        vecFreeDrawing(&drawing);
    }
    setRate(state);
}
BENCHMARK(BM_StoreCycle)->Unit(benchmark::kMillisecond);

void BM_StoreAdd(benchmark::State& state) {
    polygons();
    for (auto _ : state) {
        state.PauseTiming();
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        state.ResumeTiming();
        const bool ok = fill(&drawing);
        state.PauseTiming();
        // Freed on success and failure alike, before the result is examined.
        vecFreeDrawing(&drawing);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("add failed");
            break;
        }
    }
    setRate(state);
}
BENCHMARK(BM_StoreAdd)->Unit(benchmark::kMillisecond);

void BM_StoreEnumerate(benchmark::State& state) {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    vecInitDrawing(&drawing);
    // After an error here the loop runs no iterations, and the free below still releases what was
    // added.
    if (!fill(&drawing)) state.SkipWithError("add failed");
    for (auto _ : state) {
        int64_t points = 0;
        vecEnumObjects(&drawing, countPoints, &points, 0);
        benchmark::DoNotOptimize(points);
    }
    vecFreeDrawing(&drawing);
    setRate(state);
}
BENCHMARK(BM_StoreEnumerate)->Unit(benchmark::kMillisecond);

void BM_StoreFree(benchmark::State& state) {
    polygons();
    for (auto _ : state) {
        state.PauseTiming();
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof drawing);
        vecInitDrawing(&drawing);
        const bool ok = fill(&drawing);
        state.ResumeTiming();
        vecFreeDrawing(&drawing);
        if (!ok) {
            state.SkipWithError("add failed");
            break;
        }
    }
    setRate(state);
}
BENCHMARK(BM_StoreFree)->Unit(benchmark::kMillisecond);

} // namespace
