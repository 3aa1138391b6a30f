// Drawing store under load: many objects across the store's chunks, arrays
// small and large, failures in the middle of a long run of adds, and the
// extent kept without full recomputation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/alloc_sweep.h"
#include "support/checked_records.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

template <typename T>
T V(T value) {
    return value;
}

VecPoint pt(double x, double y) {
    VecPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

using wpgtest::checkedRecord;

using wpgtest::objectsOf;

// Object i of a long run: mostly ten-point polygons, with a polyline whose
// points need more room than the small arrays, paths with a small and a
// large array and paths with two large ones, so adds cross chunk ends with
// every array size and can fail after taking a block.
struct Made {
    int32_t kind;
    std::vector<VecPoint> points;
};

Made objectFor(int i) {
    Made m;
    int count = 10;
    m.kind = VEC_KIND_POLYGON;
    if (i % 211 == 100) {
        m.kind = VEC_KIND_PATH;
        count = 4100; // points and kinds each in a block of their own
    } else if (i % 97 == 5) {
        m.kind = VEC_KIND_POLYLINE;
        count = 400; // 11,200 bytes of points
    } else if (i % 61 == 7) {
        m.kind = VEC_KIND_PATH;
        count = 300; // points large, kinds small
    } else if (i % 13 == 3) {
        m.kind = VEC_KIND_LINE;
        count = 2;
    }
    for (int k = 0; k < count; ++k) m.points.push_back(pt(i * 3 + k, i - k * 2));
    return m;
}

int32_t addMade(VectorHandle* d, const Made& m) {
    const int32_t n = static_cast<int32_t>(m.points.size());
    std::vector<VecPoint> pts = m.points;
    switch (m.kind) {
    case VEC_KIND_LINE: {
        auto r = checkedRecord<VecLine>(VEC_KIND_LINE);
        r.from = pts[0];
        r.to = pts[1];
        return vecAddObject(d, 0, m.kind, &r, nullptr);
    }
    case VEC_KIND_POLYLINE: {
        auto r = checkedRecord<VecPolyline>(VEC_KIND_POLYLINE);
        r.points = pts.data();
        r.pointCount = n;
        return vecAddObject(d, 0, m.kind, &r, nullptr);
    }
    case VEC_KIND_PATH: {
        auto r = checkedRecord<VecPath>(VEC_KIND_PATH);
        std::vector<uint8_t> kinds(static_cast<size_t>(n), VEC_PT_LINE);
        kinds[0] = VEC_PT_MOVE;
        r.points = pts.data();
        r.pointKinds = kinds.data();
        r.pointCount = n;
        return vecAddObject(d, 0, m.kind, &r, nullptr);
    }
    default: {
        auto r = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
        r.points = pts.data();
        r.pointCount = n;
        return vecAddObject(d, 0, m.kind, &r, nullptr);
    }
    }
}

// The stored object must hold exactly the points it was made with.
void expectStored(const VecObjectHeader* o, const Made& m, int i) {
    ASSERT_EQ(V(o->kind), m.kind) << i;
    const VecPoint* points = nullptr;
    int32_t count = 0;
    switch (m.kind) {
    case VEC_KIND_LINE: {
        const auto* r = reinterpret_cast<const VecLine*>(o);
        EXPECT_EQ(V(r->from.x), m.points[0].x) << i;
        EXPECT_EQ(V(r->to.y), m.points[1].y) << i;
        return;
    }
    case VEC_KIND_POLYLINE:
        points = reinterpret_cast<const VecPolyline*>(o)->points;
        count = reinterpret_cast<const VecPolyline*>(o)->pointCount;
        break;
    case VEC_KIND_PATH: {
        const auto* r = reinterpret_cast<const VecPath*>(o);
        points = r->points;
        count = r->pointCount;
        ASSERT_NE(V(r->pointKinds), nullptr);
        EXPECT_EQ(V(r->pointKinds[0]), VEC_PT_MOVE) << i;
        EXPECT_EQ(V(r->pointKinds[count - 1]), VEC_PT_LINE) << i;
        break;
    }
    default:
        points = reinterpret_cast<const VecPolygon*>(o)->points;
        count = reinterpret_cast<const VecPolygon*>(o)->pointCount;
        break;
    }
    ASSERT_EQ(count, static_cast<int32_t>(m.points.size())) << i;
    for (int32_t k = 0; k<count; k += count> 20 ? 37 : 1) {
        EXPECT_EQ(V(points[k].x), m.points[static_cast<size_t>(k)].x) << i << " " << k;
        EXPECT_EQ(V(points[k].y), m.points[static_cast<size_t>(k)].y) << i << " " << k;
    }
    EXPECT_EQ(V(points[count - 1].x), m.points.back().x) << i;
}

struct Extent {
    double ax, ay, bx, by;
};

Extent extentOfMade(int objects) {
    Extent e{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < objects; ++i)
        for (const VecPoint& p : objectFor(i).points) {
            e.ax = std::fmin(e.ax, p.x);
            e.ay = std::fmin(e.ay, p.y);
            e.bx = std::fmax(e.bx, p.x);
            e.by = std::fmax(e.by, p.y);
        }
    return e;
}

void expectExtent(const VectorHandle& h, const Extent& e) {
    EXPECT_EQ(V(h.extentA.x), e.ax);
    EXPECT_EQ(V(h.extentA.y), e.ay);
    EXPECT_EQ(V(h.extentB.x), e.bx);
    EXPECT_EQ(V(h.extentB.y), e.by);
}

} // namespace

TEST(VectorStoreLoad, ManyObjectsKeepTheirContentsAndAddresses) {
    wpgtest::LiveBlockGuard guard;
    VectorHandle h;
    std::memset(&h, 0, sizeof h);
    ASSERT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    constexpr int kFirst = 50, kAll = 3000;
    for (int i = 0; i < kFirst; ++i) ASSERT_EQ(addMade(&h, objectFor(i)), FLT_SUCCESS) << i;
    const auto early = objectsOf(&h);
    for (int i = kFirst; i < kAll; ++i) ASSERT_EQ(addMade(&h, objectFor(i)), FLT_SUCCESS) << i;

    const auto all = objectsOf(&h);
    ASSERT_EQ(all.size(), static_cast<size_t>(kAll));
    // Records do not move as the drawing grows.
    for (int i = 0; i < kFirst; ++i) EXPECT_EQ(early[static_cast<size_t>(i)], all[static_cast<size_t>(i)]) << i;
    for (int i = 0; i < kAll; ++i) expectStored(all[static_cast<size_t>(i)], objectFor(i), i);
    expectExtent(h, extentOfMade(kAll));

    // A view of a record whose points live in a block of their own and one
    // whose points share the store's space: both read the stored points.
    VecPolyline big;
    ASSERT_EQ(vecGetObject(&h, all[5], VEC_KIND_POLYLINE, &big), FLT_SUCCESS);
    EXPECT_EQ(V(big.points), V(reinterpret_cast<const VecPolyline*>(all[5])->points));
    EXPECT_EQ(vecFreeObject(VEC_KIND_POLYLINE, &big), FLT_SUCCESS);
    VecPolygon small;
    ASSERT_EQ(vecGetObject(&h, all[0], VEC_KIND_POLYGON, &small), FLT_SUCCESS);
    EXPECT_EQ(V(small.points[9].x), 9);
    EXPECT_EQ(vecFreeObject(VEC_KIND_POLYGON, &small), FLT_SUCCESS);

    vecFreeDrawing(&h);
    EXPECT_EQ(V(guard.leaked()), 0);
    // The handle can be set up again after a free.
    ASSERT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    ASSERT_EQ(addMade(&h, objectFor(5)), FLT_SUCCESS);
    vecFreeDrawing(&h);
}

// A failure in the middle of a long run (a new chunk, or the block of a
// large array after the record took its space) leaves the drawing exactly
// as it was after the last add that worked, and the drawing still frees
// everything.
TEST(VectorStoreLoad, FailedAddInALongRunLeavesTheEarlierObjects) {
    constexpr int kRun = 700;
    VectorHandle h;
    std::memset(&h, 0, sizeof h);
    int added = 0;
    int64_t liveBeforeFailedAdd = 0, liveAfterFailedAdd = 0;
    bool wentOn = false;
    // What the drawing holds is checked inside the call: the sweep frees
    // the drawing before it hands over the result.
    auto expectFirstObjects = [&](int count) {
        const auto objs = objectsOf(&h);
        ASSERT_EQ(objs.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) expectStored(objs[static_cast<size_t>(i)], objectFor(i), i);
        if (count > 0) expectExtent(h, extentOfMade(count));
    };
    const int64_t allocations = wpgtest::sweepAllocationFailures(
        [&]() -> int32_t {
            added = 0;
            wentOn = false;
            if (vecInitDrawing(&h) != FLT_SUCCESS) return FLT_ERR_NO_MEMORY;
            for (int i = 0; i < kRun; ++i) {
                liveBeforeFailedAdd = imgDebugLiveBlocks();
                const int32_t r = addMade(&h, objectFor(i));
                if (r != FLT_SUCCESS) {
                    liveAfterFailedAdd = imgDebugLiveBlocks();
                    expectFirstObjects(added);
                    // The drawing goes on after a failure.
                    wentOn = addMade(&h, objectFor(added)) == FLT_SUCCESS;
                    if (wentOn) expectFirstObjects(added + 1);
                    return r;
                }
                ++added;
            }
            expectFirstObjects(added);
            return FLT_SUCCESS;
        },
        [&](int64_t k, int32_t result) {
            if (k == 0) {
                EXPECT_EQ(result, FLT_SUCCESS);
                EXPECT_EQ(added, kRun);
                return;
            }
            EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << k;
            EXPECT_LT(added, kRun) << k;
            EXPECT_EQ(liveAfterFailedAdd, liveBeforeFailedAdd) << k;
            EXPECT_TRUE(wentOn) << k;
        },
        [&] { vecFreeDrawing(&h); });
    // Several chunks and large arrays, far fewer blocks than objects.
    EXPECT_GT(allocations, 5);
    EXPECT_LT(allocations, kRun / 4);
}

// Moves of the latest object, of objects inside the extent and of objects
// on its edge, in a long seeded sequence: after each the extent equals the
// box of every stored point, and bringing the drawing up to date or
// resetting the view changes nothing.
TEST(VectorStoreLoad, ExtentStaysExactThroughMovesAndUpdates) {
    VectorHandle h;
    std::memset(&h, 0, sizeof h);
    ASSERT_EQ(vecInitDrawing(&h), FLT_SUCCESS);
    uint32_t seed = 7;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    auto bruteExtent = [&]() {
        Extent e{1e300, 1e300, -1e300, -1e300};
        for (const VecObjectHeader* o : objectsOf(&h)) {
            const auto* g = reinterpret_cast<const VecPolygon*>(o);
            for (int32_t k = 0; k < g->pointCount; ++k) {
                e.ax = std::fmin(e.ax, g->points[k].x);
                e.ay = std::fmin(e.ay, g->points[k].y);
                e.bx = std::fmax(e.bx, g->points[k].x);
                e.by = std::fmax(e.by, g->points[k].y);
            }
        }
        return e;
    };
    std::vector<VecObjectRef> refs;
    for (int step = 0; step < 400; ++step) {
        const int what = next(4);
        if (what == 0 || refs.empty()) {
            auto g = checkedRecord<VecPolygon>(VEC_KIND_POLYGON);
            std::vector<VecPoint> pts;
            for (int k = 0; k < 3; ++k) pts.push_back(pt(next(1000) - 500, next(1000) - 500));
            g.points = pts.data();
            g.pointCount = 3;
            VecObjectRef ref{};
            ASSERT_EQ(vecAddObject(&h, 0, VEC_KIND_POLYGON, &g, &ref), FLT_SUCCESS);
            refs.push_back(ref);
        } else {
            // The latest object, or any earlier one.
            const VecObjectRef ref =
                what == 1 ? refs.back() : refs[static_cast<size_t>(next(static_cast<int>(refs.size())))];
            const VecPoint by = pt(next(600) - 300, next(600) - 300);
            ASSERT_EQ(vecTranslateObject(&h, &by, ref, 1), FLT_SUCCESS);
        }
        SCOPED_TRACE(step);
        const Extent e = bruteExtent();
        expectExtent(h, e);
        if (step % 50 == 0) {
            ASSERT_EQ(vecUpdateDrawing(&h), FLT_SUCCESS);
            expectExtent(h, e);
            ASSERT_EQ(vecResetView(&h, 0), FLT_SUCCESS);
            expectExtent(h, e);
        }
    }
    // A caller that overwrote the handle's copy gets the extent back.
    h.extentA.x = 12345;
    ASSERT_EQ(vecUpdateDrawing(&h), FLT_SUCCESS);
    expectExtent(h, bruteExtent());
    vecFreeDrawing(&h);
}
