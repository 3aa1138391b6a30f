// WPG1 loading speed: decoding a large run-length coded bitmap, and loading
// a picture of many shapes into a caller's drawing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter/readers.h"
#include "support/host_calls.h"
#include "wpg/filter.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds two WPG1 files in memory, writes them to temporary files and times reading them into a
// fresh drawing. Bytes are appended through u8 and u16, and record puts a type and a length in
// front of each finished body; a picture is the header, a start record, its content and an end
// record, in that order. BenchFile owns the file on disk, and each benchmark keeps one as a
// static, so it is built once and removed at exit.
void u8(Bytes& b, uint8_t v) { b.push_back(v); }
// Low byte first: 4000, which is 0x0FA0, is stored as A0 0F.
void u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

Bytes header() {
    Bytes b = {0xFF, 0x57, 0x50, 0x43, 0x10, 0, 0, 0, 0x01, 0x16, 0x01, 0x00, 0, 0, 0, 0};
    return b;
}

void record(Bytes& file, uint8_t type, const Bytes& data) {
    u8(file, type);
    // The length takes the shortest of three forms. The byte 0xFF announces a longer one, so a
    // length of 255 already needs it. From 0x8000 on, the first word carries the top bit and the
    // high part: 3,154,010 (0x30205A) becomes 0xFF, 0x8030, 0x205A.
    const uint32_t n = static_cast<uint32_t>(data.size());
    if (n < 0xFF) {
        u8(file, static_cast<uint8_t>(n));
    } else if (n < 0x8000) {
        u8(file, 0xFF);
        u16(file, static_cast<uint16_t>(n));
    } else {
        u8(file, 0xFF);
        u16(file, static_cast<uint16_t>(0x8000 | (n >> 16)));
        u16(file, static_cast<uint16_t>(n));
    }
    file.insert(file.end(), data.begin(), data.end());
}

// Both trailing words are 0x03E8, which is 1000.
Bytes startWpg() { return {1, 0, 0xE8, 0x03, 0xE8, 0x03}; }

struct BenchFile {
    std::string path;
    size_t size = 0;
    explicit BenchFile(const Bytes& bytes) {
        char name[] = "/tmp/wpg1-bench-XXXXXX";
        // mkstemp fills in the X characters of name, so the path can be stored only afterwards.
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
        path = name;
        size = bytes.size();
    }
    ~BenchFile() { std::remove(path.c_str()); }
};

constexpr int kSide = 4000;

// Rows of runs and literal copies; every other row repeats the one before.
Bytes bitmapPicture() {
    Bytes data;
    u16(data, kSide);
    u16(data, kSide);
    u16(data, 8);
    u16(data, 300);
    u16(data, 300);
    for (int r = 0; r < kSide; ++r) {
        // Odd rows are stored as a repeat of the row above in two bytes. Row 0 is even, so there
        // is always a row to repeat.
        if (r % 2 == 1) {
            u8(data, 0x00);
            u8(data, 0x00);
            continue;
        }
        // A segment covers 100 + 60 = 160 pixels, so 25 of them fill the 4000 pixels exactly.
        // kSide must stay a multiple of 160 for rows to come out full.
        for (int segment = 0; segment < kSide / 160; ++segment) {
            // The top bit marks a run and the low seven bits hold its count, so 0xE4 means 100
            // copies of the next byte. The 60 below lacks that bit and announces 60 literal bytes.
            u8(data, 0x80 | 100);
            u8(data, static_cast<uint8_t>(r + segment));
            u8(data, 60);
            for (int k = 0; k < 60; ++k) u8(data, static_cast<uint8_t>(r * 3 + k));
        }
    }
    Bytes file = header();
    record(file, 0x0F, startWpg());
    record(file, 0x05, {0, 0, 0, 0, 0xA0, 0x0F, 0xA0, 0x0F});
    record(file, 0x0B, data);
    record(file, 0x10, {});
    return file;
}

Bytes shapesPicture(int shapes) {
    Bytes file = header();
    record(file, 0x0F, startWpg());
    for (int i = 0; i < shapes; ++i) {
        // With 20,000 shapes, x repeats every 1000 shapes while y climbs slowly to 999.
        const uint16_t x = static_cast<uint16_t>(i % 1000), y = static_cast<uint16_t>(i / 20);
        Bytes data;
        switch (i % 5) {
        // Sets line attributes, with a colour that varies with i, then falls through, so cases 0
        // and 1 both write a line.
        case 0: record(file, 0x02, {1, static_cast<uint8_t>(i % 16), 2, 0}); [[fallthrough]];
        case 1:
            for (uint16_t v : {x, y, static_cast<uint16_t>(x + 30), static_cast<uint16_t>(y + 40)}) u16(data, v);
            record(file, 0x05, data);
            break;
        case 2:
            for (uint16_t v : {x, y, uint16_t{50}, uint16_t{20}}) u16(data, v);
            record(file, 0x07, data);
            break;
        case 3:
            u16(data, 6);
            for (int k = 0; k < 6; ++k) {
                u16(data, static_cast<uint16_t>(x + k * 10));
                u16(data, static_cast<uint16_t>(y + (k % 2) * 15));
            }
            // i is 3, 8, 13 and so on here, so its parity alternates between the two record types.
            record(file, i % 2 ? 0x06 : 0x08, data);
            break;
        default:
            for (uint16_t v : {x, y, uint16_t{25}, uint16_t{12}}) u16(data, v);
            record(file, 0x09, data);
            break;
        }
    }
    record(file, 0x10, {});
    return file;
}

void BM_Wpg1RleBitmap(benchmark::State& state) {
    static const BenchFile file(bitmapPicture());
    for (auto _ : state) {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof(drawing));
        vecInitDrawing(&drawing);
        ImgFile handle = imgOpenFile(file.path.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
        wpg::LayerEntry layer;
        int32_t result = wpg::readWpg1File(handle, &drawing, &layer);
        // The file and the drawing are released before the result is tested, so a failed load
        // leaves neither open.
        imgCloseFile(handle);
        vecFreeDrawing(&drawing);
        if (result != FLT_SUCCESS) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // Decoded pixels, one byte each.
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide);
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
}
BENCHMARK(BM_Wpg1RleBitmap)->Unit(benchmark::kMillisecond);

void BM_Wpg1Shapes(benchmark::State& state) {
    static const BenchFile file(shapesPicture(20000));
    for (auto _ : state) {
        VectorHandle drawing;
        std::memset(&drawing, 0, sizeof(drawing));
        vecInitDrawing(&drawing);
        int32_t result = wpgtest::loadDrawing(file.path, &drawing);
        vecFreeDrawing(&drawing);
        if (result != FLT_SUCCESS) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // Counts file bytes, whereas the bitmap benchmark counts decoded pixels; the two rates are not
    // comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size));
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
}
BENCHMARK(BM_Wpg1Shapes)->Unit(benchmark::kMillisecond);

} // namespace
