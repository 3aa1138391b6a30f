// Writes the bundled example pictures: generate_examples [DIR]
//
// first.wpg: a WPG2 picture 1000 x 1000 units, y up. A filled red rectangle
// covers its upper-left quarter; a blue zigzag polyline runs across the
// lower half and reaches the right and bottom edges, so the picture's
// extent is the whole square.
#include <cstdio>
#include <exception>
#include <string>

#include "support/wpg_builder.h"

using wpgtest::ByteWriter;
using wpgtest::Bytes;
using wpgtest::Wpg2Builder;

namespace {

constexpr uint8_t kPolyline = 0x15;
constexpr uint8_t kRectangle = 0x18;
constexpr uint16_t kFilled = 0x2000;
constexpr uint16_t kOutlined = 0x8000;

// Rectangle with 16-bit coordinates: object flags, then the two corners.
Bytes rectangle(uint16_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ByteWriter w;
    w.u16(flags).i16(x1).i16(y1).i16(x2).i16(y2);
    return w.bytes;
}

// Polyline with 16-bit coordinates: object flags, point count, points.
Bytes polyline(uint16_t flags, std::initializer_list<std::pair<int16_t, int16_t>> points) {
    ByteWriter w;
    w.u16(flags).i16(static_cast<int16_t>(points.size()));
    for (const auto& [x, y] : points) w.i16(x).i16(y);
    return w.bytes;
}

Bytes firstPicture() {
    Wpg2Builder b;
    b.startWpg().formSettings();
    b.penForeColor(255, 0, 0).penSize(10, 10).brushForeColor(255, 0, 0).brushPattern();
    b.record(kRectangle, rectangle(kOutlined | kFilled, 0, 500, 500, 1000));
    b.penForeColor(0, 0, 255).penSize(20, 20);
    b.record(kPolyline, polyline(kOutlined, {{0, 0}, {250, 450}, {500, 50}, {750, 450}, {1000, 0}}));
    b.endWpg();
    return b.finish();
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : WPG_EXAMPLES_DIR;
    try {
        const std::string path = dir + "/first.wpg";
        wpgtest::writeFileBytes(path, firstPicture());
        std::printf("%s\n", path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
