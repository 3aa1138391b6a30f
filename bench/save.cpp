// fltSave of a drawing of 20,000 mixed objects, ellipses and text among
// them (converted to points: curves as Polycurve nodes, text as filled
// glyph areas). Reports output bytes per second
// and objects per second. The file goes to /dev/shm when there is one, so
// that the numbers are the writer's and not the disk's.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/kernel_records.h"
#include "wpg/filter.h"

namespace {

// Fills a drawing with a repeating mix of objects and times how fast fltSave writes it to a file.
// buildDrawing derives position, colour and kind from the object's index alone, and penOf and
// brushOf derive the style from the colour, so each run saves the same drawing.
// BM_SaveMixedDrawing owns the drawing, saves it to the path from outputPath once per iteration
// and adds up the file sizes for the throughput figures.
constexpr int kObjects = 20000;

constexpr auto& at = wpgtest::point;

VecPen penOf(uint32_t color) {
    VecPen p;
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.style = VEC_PEN_SOLID;
    // Width and height are always equal, from 1 to 3: colour 5 has remainder 2 and gives 3.
    p.width = p.height = 1 + static_cast<int32_t>(color % 3);
    p.color = color;
    return p;
}

VecBrush brushOf(uint32_t color) {
    VecBrush b;
    std::memset(&b, 0, sizeof b);
    b.size = sizeof b;
    // Colours divisible by five get a hollow brush, the others a solid one.
    b.style = color % 5 == 0 ? VEC_BRUSH_HOLLOW : VEC_BRUSH_SOLID;
    b.color = color;
    return b;
}

void buildDrawing(VectorHandle* d) {
    // Reused by several cases. A record holds a pointer into it, so it has to be added before the
    // next refill.
    std::vector<VecPoint> points;
    const std::u16string words[] = {u"WordPerfect", u"Graphics", u"wpg 2", u"Bench"};
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    imgCreateBitmap(&bitmap, sizeof bitmap, 1, 64, 48, 24, 1, 0x336699, IMG_ROWS_TOP_DOWN, 96, 96);
    for (int i = 0; i < kObjects; ++i) {
        // Spreads the objects over a 30000 unit square: i = 1000 lands at 7000, 1000. As 37 shares
        // no factor with 30000, no two objects have the same x.
        const double x = (i * 37) % 30000, y = (i * 91) % 30000;
        // The product is unsigned and wraps at 32 bits, which scatters neighbouring indexes over
        // the colours; i = 1 gives 0x3779B1.
        const uint32_t color = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        // A cycle of eight gives 2,500 objects per remainder, and 5,000 ellipses because they take
        // two.
        switch (i % 8) {
        case 0: {
            VecLine r;
            vecInitObject(&r, VEC_KIND_LINE);
            r.from = at(x, y);
            r.to = at(x + 200, y + 100);
            r.pen = penOf(color);
            wpgtest::addRecord(d, VEC_KIND_LINE, r);
            break;
        }
        case 1: {
            points.clear();
            // A sawtooth: y climbs by 9 for seven points up to 54, then falls back to 0.
            for (int k = 0; k < 40; ++k) points.push_back(at(x + k * 5, y + (k % 7) * 9));
            VecPolyline r;
            vecInitObject(&r, VEC_KIND_POLYLINE);
            r.points = points.data();
            r.pointCount = static_cast<int32_t>(points.size());
            r.pen = penOf(color);
            wpgtest::addRecord(d, VEC_KIND_POLYLINE, r);
            break;
        }
        case 2: {
            VecRectangle r;
            vecInitObject(&r, VEC_KIND_RECTANGLE);
            r.cornerA = at(x, y);
            r.cornerB = at(x + 300, y + 200);
            r.pen = penOf(color);
            r.brush = brushOf(color);
            wpgtest::addRecord(d, VEC_KIND_RECTANGLE, r);
            break;
        }
        case 3: {
            points.clear();
            // The steps wrap within a 200 unit square: point 6 is at 78, 174 and point 7 at 91, 3,
            // so long edges cut back across the figure.
            for (int k = 0; k < 24; ++k) points.push_back(at(x + (k * 13) % 200, y + (k * 29) % 200));
            VecPolygon r;
            vecInitObject(&r, VEC_KIND_POLYGON);
            r.points = points.data();
            r.pointCount = static_cast<int32_t>(points.size());
            r.pen = penOf(color);
            r.brush = brushOf(color);
            r.closed = 1;
            wpgtest::addRecord(d, VEC_KIND_POLYGON, r);
            break;
        }
        case 4:
        case 5: {
            VecEllipse r;
            vecInitObject(&r, VEC_KIND_ELLIPSE);
            // The offset of 500 exceeds the largest radius, 399, so the ellipse stays at positive
            // coordinates.
            r.centre = at(x + 500, y + 500);
            r.radiusX = 100 + i % 300;
            r.radiusY = 50 + i % 200;
            r.pen = penOf(color);
            r.brush = brushOf(color);
            wpgtest::addRecord(d, VEC_KIND_ELLIPSE, r);
            break;
        }
        case 6: {
            VecText r;
            std::memset(&r, 0, sizeof r);
            vecInitObject(&r, VEC_KIND_TEXT);
            r.position = at(x, y);
            // A copy, because the record wants a pointer to writable text and words is const. It
            // must outlive the addRecord call.
            std::u16string s = words[(i / 8) % 4];
            r.text = reinterpret_cast<uint16_t*>(s.data());
            r.alignment = VEC_ALIGN_BASELINE;
            r.height = 200;
            r.pen = penOf(color);
            r.font.size = sizeof(VecFont);
            const char16_t face[] = u"DejaVu Sans";
            // sizeof includes the closing zero, so 12 units are copied for 11 characters.
            std::memcpy(r.font.lfFaceName, face, sizeof face);
            wpgtest::addRecord(d, VEC_KIND_TEXT, r);
            break;
        }
        default: {
            // Takes 7, 71, 135 and so on, 313 rasters in all; the other 2,187 objects of this case
            // are curves.
            if (i % 64 == 7) {
                VecRaster r;
                vecInitObject(&r, VEC_KIND_RASTER);
                r.cornerA = at(x, y);
                r.cornerB = at(x + 640, y + 480);
                r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
                r.bitmap = bitmap;
                wpgtest::addRecord(d, VEC_KIND_RASTER, r);
            } else {
                VecPolyBezier r;
                vecInitObject(&r, VEC_KIND_POLYBEZIER);
                // A start point and two groups of three make two cubic curves. They meet at x +
                // 300, y, where the control points on either side lie on one line, so the join is
                // smooth.
                points.assign({at(x, y), at(x + 50, y + 300), at(x + 250, y + 300), at(x + 300, y),
                               at(x + 350, y - 300), at(x + 550, y - 100), at(x + 600, y)});
                r.points = points.data();
                r.pointCount = static_cast<int32_t>(points.size());
                r.pen = penOf(color);
                wpgtest::addRecord(d, VEC_KIND_POLYBEZIER, r);
            }
            break;
        }
        }
    }
    // Freed only after the loop, as the raster records are built from this one bitmap.
    imgFreeBitmap(&bitmap);
    vecUpdateDrawing(d);
}

std::string outputPath() {
    struct stat st;
    const std::string dir = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    // The process id keeps runs at the same time from writing to one file.
    return dir + "/wpg-bench-save-" + std::to_string(getpid()) + ".wpg";
}

void BM_SaveMixedDrawing(benchmark::State& state) {
    auto drawing = std::make_unique<VectorHandle>();
    std::memset(drawing.get(), 0, sizeof(VectorHandle));
    vecInitDrawing(drawing.get());
    buildDrawing(drawing.get());
    const std::string path = outputPath();

    FilterSaveData save;
    std::memset(&save, 0, sizeof save);
    // Only the pointer is stored, so path has to live as long as save is used.
    save.fileName = path.c_str();
    save.format = FLT_SAVE_FORMAT_WPG2;
    save.drawing = drawing.get();

    int64_t bytes = 0;
    for (auto _ : state) {
        const int32_t result = fltSave(&save);
        if (result != FLT_SUCCESS) {
            state.SkipWithError("fltSave failed");
            break;
        }
        struct stat st;
        // Each save overwrites the file, so its size is added right after it.
        if (stat(path.c_str(), &st) == 0) bytes += st.st_size;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kObjects);
    // Average size of one saved file; the lower bound of 1 avoids a division by zero.
    state.counters["file_MB"] = static_cast<double>(bytes) / std::max<int64_t>(1, state.iterations()) / 1e6;
    unlink(path.c_str());
    vecFreeDrawing(drawing.get());
}

BENCHMARK(BM_SaveMixedDrawing)->Unit(benchmark::kMillisecond);

} // namespace
