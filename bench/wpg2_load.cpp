// Loading a synthetic WPG2 picture of 20,000 mixed objects (polylines,
// polycurves, rectangles, axis lines, a few texts and one 800 x 600 bitmap).
//
//   BM_LoadDrawing   fltLoad in load mode 1: file MB/s and objects/s
//                    (target: at least 100 MB/s on one core)
//   BM_LoadRender    fltLoad in load mode 0 at 2000 x 2000, everything
//   BM_ReadPart      the reading share of a mode-0 load (mode 1 into a
//                    drawing, then freed)
//   BM_PaintPart/T   the painting share: bitmap, context, vecPaint on all
//                    cores (T 0) or one (T 1)
//   BM_DeliverPart   the delivery share: deliverRows of a 2000 x 2000 bitmap
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter/readers.h"
#include "support/host_calls.h"
#include "wpg/filter.h"

namespace {

// Generates one WPG2 picture, stores it in a temporary file and times loading it as a whole and in
// separate stages. makePicture assembles the bytes with Writer, building each record body in its
// own Writer before the file's Writer adds the record header; Picture puts the result on disk, and
// picture() shares that single instance among the benchmarks that need the file. The load and
// paint benchmarks derive their rates from its size or object count. Row delivery uses a bitmap of
// its own, and both it and the rendering load send their rows to discardRow.
constexpr int kObjects = 20000;
constexpr int kBitmapWidth = 800;
constexpr int kBitmapHeight = 600;
constexpr int kRenderSize = 2000;

struct Writer {
    std::vector<uint8_t> bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    // Low byte first; u32 builds on this and so puts its low word first too.
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // Keeps the low 16 bits. The coordinates made below stay under 10,000, so none of them wraps.
    void i16(int v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // A record in the writer's form: class, type, 1-byte extension, 5-byte length.
    void record(uint8_t type, const std::vector<uint8_t>& data, uint8_t recordClass = 4) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        u8(recordClass);
        u8(type);
        u8(0);
        u8(0xFF);
        // This byte and the 0x80 after it form a little-endian word with the top bit set and the
        // high part of the length below it. The bitmap's 1,440,006 bytes (0x15F906) give FF 15 80
        // 06 F9. Only eight high bits are kept, so a body must stay below 16 MiB.
        u8(static_cast<uint8_t>(n >> 16));
        u8(0x80);
        u16(static_cast<uint16_t>(n));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
};

std::vector<uint8_t> makePicture(int* objectCount) {
    Writer f;
    const uint8_t header[26] = {0xFF, 0x57, 0x50, 0x43, 26, 0, 0, 0, 1, 0x16, 2, 0, 0,
                                0,    0,    0,    3,    0,  0, 0, 0, 0, 0,    0, 0, 0};
    // Bytes 20 to 23 stay zero until the file length is patched in at the end.
    f.bytes.assign(header, header + 26);
    Writer d;
    d.u16(1200);
    d.u16(1200);
    d.u8(0);
    for (int i = 0; i < 17; ++i) d.u8(0);
    f.record(0x01, d.bytes, 3);
    f.record(0x03, std::vector<uint8_t>(16, 0), 3);

    // The fixed seed gives the same picture on every run. Adding, removing or reordering a call of
    // next changes everything generated after it.
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        // The unsigned product wraps by design. The shift drops the lowest bits, which repeat with
        // very short periods in a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    int objects = 0;
    for (int i = 0; i < kObjects; ++i) {
        // Colours and pen size change before every eighth object, so the following seven share
        // them and the reader also meets attribute records.
        if (i % 8 == 0) {
            f.record(
                0x25,
                {static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)), 0});
            f.record(0x2B, {2, 0, 2, 0});
            f.record(0x31,
                     {0, static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                      static_cast<uint8_t>(next(256)), 0});
        }
        Writer r;
        // Drawn for every object, even for the bitmap, which ignores them.
        const int x = next(9000), y = next(9000);
        // Tested before the i % 4 choice: object 10,000 would otherwise be a polyline.
        if (i == kObjects / 2) {
            // The one bitmap.
            r.u16(0);
            r.i16(1000);
            r.i16(1000);
            // Four units per pixel: the corners span 1000 to 4200 in x and 1000 to 3400 in y.
            r.i16(1000 + kBitmapWidth * 4);
            r.i16(1000 + kBitmapHeight * 4);
            r.i16(300);
            r.i16(300);
            f.record(0x1B, r.bytes);
            Writer p;
            p.i16(kBitmapWidth);
            p.i16(kBitmapHeight);
            p.u8(8);
            p.u8(0);
            // Three bytes per pixel, taken from the pixel's index, so neighbouring pixels differ.
            for (int k = 0; k < kBitmapWidth * kBitmapHeight; ++k) {
                p.u8(static_cast<uint8_t>(k));
                p.u8(static_cast<uint8_t>(k >> 8));
                p.u8(static_cast<uint8_t>(k >> 16));
            }
            f.record(0x0E, p.bytes);
        } else if (i % 1000 == 999) {
            // A text line.
            r.u16(0);
            r.u16(0);
            r.i16(x);
            r.i16(y);
            r.u8(0);
            r.u8(0);
            f.record(0x1C, r.bytes);
            Writer t;
            // The fields after the face name move with its length. 68 bytes, 11 two-byte
            // characters and a zero word make 92; padding then brings the next value to offset 99
            // + 22 = 121 and the text to 104 + 22 = 126. A different name needs a different 11 in
            // both loops.
            for (int k = 0; k < 68; ++k) t.u8(0);
            for (char c : std::string("DejaVu Sans")) t.u16(static_cast<uint8_t>(c));
            t.u16(0);
            while (t.bytes.size() < 99 + 2 * 11) t.u8(0);
            t.i16(10000);
            while (t.bytes.size() < 104 + 2 * 11) t.u8(0);
            for (char c : std::string("WordPerfect Graphics")) t.u8(static_cast<uint8_t>(c));
            f.record(0x0F, t.bytes);
        } else {
            switch (i % 4) {
            case 0: { // polyline of 16 points, filled every other time
                // Within this case i % 8 is 0 or 4, so the two flag values alternate: 0x6000 for
                // object 0, 0x8000 for object 4.
                r.u16(i % 8 == 0 ? 0x6000 : 0x8000);
                r.i16(16);
                for (int k = 0; k < 16; ++k) {
                    r.i16(x + next(800));
                    r.i16(y + next(800));
                }
                f.record(0x15, r.bytes);
                break;
            }
            case 1: { // polycurve of 6 anchors with distinct control points
                r.u16(i % 8 == 1 ? 0xA000 : 0x8000);
                r.i16(6);
                // 18 points are three for each of the 6 anchors announced above, and the two
                // numbers must change together.
                for (int k = 0; k < 18; ++k) {
                    r.i16(x + next(800));
                    r.i16(y + next(800));
                }
                f.record(0x17, r.bytes);
                break;
            }
            case 2: // rectangle
                r.u16(0xA000);
                r.i16(x);
                r.i16(y);
                r.i16(x + next(600));
                r.i16(y + next(600));
                f.record(0x18, r.bytes);
                break;
            default: // horizontal or vertical line
                r.i16(y);
                r.i16(x);
                r.i16(x + next(900));
                // Within this case i % 8 is 3 or 7, so the two line types alternate with the same
                // three values.
                f.record(i % 8 == 3 ? 0x36 : 0x37, r.bytes);
                break;
            }
        }
        // Counts one per pass, so attribute records and the separate bitmap and text data records
        // stay out of the objects/s figure.
        ++objects;
    }
    f.record(0x02, {});
    // Measured after the end record is appended, so the stored length covers the whole file. It
    // goes into bytes 20 to 23, lowest byte first.
    const uint32_t length = static_cast<uint32_t>(f.bytes.size());
    for (int k = 0; k < 4; ++k) f.bytes[20 + k] = static_cast<uint8_t>(length >> (8 * k));
    *objectCount = objects;
    return f.bytes;
}

struct Picture {
    std::string path;
    size_t size = 0;
    int objects = 0;
    Picture() {
        const std::vector<uint8_t> bytes = makePicture(&objects);
        char name[] = "/tmp/wpg2-bench-XXXXXX";
        const int fd = mkstemp(name);
        // A failed or short write aborts, since a truncated picture would give meaningless
        // timings.
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
        path = name;
        size = bytes.size();
    }
    ~Picture() { std::remove(path.c_str()); }
};

// Created on the first call and destroyed at normal exit, which removes the temporary file.
const Picture& picture() {
    static Picture p;
    return p;
}

int32_t loadDrawing(VectorHandle* drawing) { return wpgtest::loadDrawing(picture().path, drawing); }

// Takes the place of a host that stores the rows. Folding the first byte of each row into sink
// makes the result depend on the delivered data, and returning success lets delivery go on.
int32_t discardRow(void*, ImgBitmap*, uint8_t* row, int32_t, int32_t, int32_t, void* sink) {
    *static_cast<uint8_t*>(sink) ^= row[0];
    return FLT_SUCCESS;
}

void reportFile(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(picture().size));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * picture().objects, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(picture().size) / 1e6;
}

void BM_LoadDrawing(benchmark::State& state) {
    VectorHandle drawing;
    for (auto _ : state) {
        vecInitDrawing(&drawing);
        if (loadDrawing(&drawing) != FLT_SUCCESS) state.SkipWithError("load failed");
        // Freeing is kept out of the timing here; BM_ReadPart runs the same load with the free
        // included.
        state.PauseTiming();
        vecFreeDrawing(&drawing);
        state.ResumeTiming();
    }
    reportFile(state);
}
BENCHMARK(BM_LoadDrawing)->Unit(benchmark::kMillisecond);

void BM_LoadRender(benchmark::State& state) {
    ImgBitmap host;
    std::memset(&host, 0, sizeof host);
    FilterResolution resolution{0, 96, 96};
    uint8_t sink = 0;
    for (auto _ : state) {
        host.rowOrder = IMG_ROWS_BOTTOM_UP;
        FilterLoadData load;
        // The request is cleared and filled anew for each load, so nothing carries over in it from
        // the previous one.
        std::memset(&load, 0, sizeof load);
        load.fileName = picture().path.c_str();
        load.loadMode = FLT_LOAD_RENDER;
        load.width = kRenderSize;
        load.height = kRenderSize;
        load.bitmap = &host;
        load.callback = discardRow;
        load.userData = &sink;
        load.resolution = &resolution;
        if (fltLoad(&load) != FLT_SUCCESS) state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(sink);
    reportFile(state);
}
BENCHMARK(BM_LoadRender)->Unit(benchmark::kMillisecond);

// The reading share of a mode-0 load: the drawing is made and freed.
void BM_ReadPart(benchmark::State& state) {
    VectorHandle drawing;
    for (auto _ : state) {
        vecInitDrawing(&drawing);
        if (loadDrawing(&drawing) != FLT_SUCCESS) state.SkipWithError("load failed");
        // Left inside the timing on purpose, because a rendering load also has to dispose of its
        // drawing.
        vecFreeDrawing(&drawing);
    }
    reportFile(state);
}
BENCHMARK(BM_ReadPart)->Unit(benchmark::kMillisecond);

// The painting share, as the load driver paints: a black bitmap, a context,
// the view fitted to it, vecPaint.
void BM_PaintPart(benchmark::State& state) {
    VectorHandle drawing;
    vecInitDrawing(&drawing);
    // Loaded once before the loop, so reading the file does not count as painting.
    if (loadDrawing(&drawing) != FLT_SUCCESS) state.SkipWithError("load failed");
    vecSetPaintThreads(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        ImgBitmap bitmap;
        std::memset(&bitmap, 0, sizeof bitmap);
        imgInitBitmap(&bitmap, sizeof bitmap, kRenderSize, kRenderSize, 24);
        bitmap.rowOrder = IMG_ROWS_BOTTOM_UP;
        imgAllocBitmapData(&bitmap, 1);
        ImgPaintContext* context = imgCreatePaintContext(&bitmap);
        imgFillBitmap(&bitmap, 0);
        // The view is set up again before each paint, so every iteration paints from the same
        // state.
        vecResetView(&drawing, 0);
        drawing.viewport = VecRect{0, 0, kRenderSize, kRenderSize};
        vecSetPan(&drawing, VecIntPoint{0, 0});
        vecPaint(context, &drawing, 1);
        // The context was created on the bitmap, so it goes first.
        imgDeletePaintContext(context);
        imgFreeBitmap(&bitmap);
    }
    vecFreeDrawing(&drawing);
    // Returns to all cores, so the one-thread run does not affect benchmarks that come later.
    vecSetPaintThreads(0);
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * picture().objects, benchmark::Counter::kIsRate);
}
// Band threads: 0 all cores, 1 one.
BENCHMARK(BM_PaintPart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeliverPart(benchmark::State& state) {
    ImgBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    // The source bitmap is made once, outside the loop, so only the delivery of its rows is timed.
    imgCreateBitmap(&bitmap, sizeof bitmap, 1, kRenderSize, kRenderSize, 24, 1, 0, 0, 0, 0);
    ImgBitmap host;
    std::memset(&host, 0, sizeof host);
    uint8_t sink = 0;
    for (auto _ : state) {
        if (wpg::deliverRows(&bitmap, nullptr, &host, discardRow, &sink) != FLT_SUCCESS)
            state.SkipWithError("delivery failed");
    }
    benchmark::DoNotOptimize(sink);
    imgFreeBitmap(&bitmap);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bitmap.bytesPerRow * kRenderSize);
}
BENCHMARK(BM_DeliverPart)->Unit(benchmark::kMillisecond);

} // namespace
