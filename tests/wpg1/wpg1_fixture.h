// Loads WPG1 bytes with readWpg1File into a fresh drawing and lists the
// objects the kernel keeps.
#ifndef WPG_TESTS_WPG1_FIXTURE_H
#define WPG_TESTS_WPG1_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/readers.h"
#include "support/wpg_builder.h"
#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg1test {

using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::Wpg1Builder;
using wpgtest::operator+;

// Runs the reader on a byte string and exposes the result code, the drawing and its objects to the
// tests. The constructor does the work in a fixed order: write a temporary file, open it,
// initialise the drawing, read, close, then list the objects. The list holds pointers into the
// drawing, which the destructor frees, so an object must not be used after its Loaded is gone. The
// functions after the type build record bodies without the type and length, which the tests add
// through Wpg1Builder.
struct Loaded {
    VectorHandle drawing;
    wpg::LayerEntry layer;
    int32_t result = 0;
    // Guards the destructor: when the file cannot be opened, the constructor returns before the
    // drawing is initialised and there is nothing to free.
    bool initialised = false;
    std::vector<const VecObjectHeader*> objects;

    explicit Loaded(const Bytes& bytes) {
        std::memset(&drawing, 0, sizeof(drawing));
        std::memset(&layer, 0, sizeof(layer));
        wpgtest::TempFile file(bytes);
        ImgFile handle = imgOpenFile(file.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
        if (handle == -1) {
            ADD_FAILURE() << "cannot open " << file.path();
            return;
        }
        initialised = vecInitDrawing(&drawing) == FLT_SUCCESS;
        EXPECT_TRUE(initialised);
        // The objects are listed whatever the result is, so tests can also check what a failed
        // load left behind.
        result = wpg::readWpg1File(handle, &drawing, &layer);
        imgCloseFile(handle);
        vecEnumObjects(
            &drawing,
            [](VectorHandle*, const VecObjectHeader* object, void* user) -> int32_t {
                // A lambda without captures can be passed as a plain callback, so this object
                // travels through the user pointer.
                static_cast<Loaded*>(user)->objects.push_back(object);
                return 1;
            },
            this, 0);
    }
    ~Loaded() {
        if (initialised) vecFreeDrawing(&drawing);
    }
    // A copy would free the same drawing a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // The i-th object as a record of its kind; fails the test on another kind.
    template <typename Record>
    const Record& as(size_t i, int32_t kind) const {
        // Static, so the returned reference stays valid after a failure and the test can go on
        // reading zeroes instead of a bad pointer.
        static Record empty{};
        if (i >= objects.size()) {
            ADD_FAILURE() << "no object " << i << " (" << objects.size() << " objects)";
            return empty;
        }
        // ASSERT macros return without a value and cannot be used in this function, so the
        // mismatch is reported here and handled on the next line.
        EXPECT_EQ(objects[i]->kind, kind) << "object " << i;
        if (objects[i]->kind != kind) return empty;
        return *reinterpret_cast<const Record*>(objects[i]);
    }
};

inline Bytes u16s(std::initializer_list<uint16_t> values) {
    ByteWriter w;
    for (uint16_t v : values) w.u16(v);
    return w.bytes;
}

// Line Attributes: style, colour index, width.
inline Bytes lineAttributes(uint8_t style, uint8_t color, uint16_t width = 1) {
    ByteWriter w;
    w.u8(style).u8(color).u16(width);
    return w.bytes;
}

inline Bytes fillAttributes(uint8_t style, uint8_t color) { return {style, color}; }

// A point list preceded by `prefix` bytes before the count.
inline Bytes pointList(std::initializer_list<std::pair<uint16_t, uint16_t>> points, size_t prefix = 0) {
    ByteWriter w;
    w.fill(prefix);
    // The count is taken from the list, so tests that need it to disagree with the data trim or
    // extend the bytes afterwards.
    w.u16(static_cast<uint16_t>(points.size()));
    for (auto [x, y] : points) w.u16(x).u16(y);
    return w.bytes;
}

// Graphics Text Attributes: width, height, typeface, alignment codes,
// colour index, angle.
inline Bytes textAttributes(uint16_t width, uint16_t height, uint16_t typeface, uint8_t horizontal, uint8_t vertical,
                            uint8_t color, uint16_t angle) {
    ByteWriter w;
    // The fields add up to 22 bytes: two words, 10 filler bytes, the typeface, one zero byte, four
    // single bytes less that zero, and the angle.
    w.u16(width).u16(height).fill(10).u16(typeface).u8(0).u8(horizontal).u8(vertical).u8(color).u16(angle);
    return w.bytes;
}

inline Bytes graphicsText(uint16_t x, uint16_t y, const std::string& chars) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(chars.size())).u16(x).u16(y);
    // The cast keeps characters above 0x7F as single unsigned bytes where char is signed.
    for (char c : chars) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

// Bitmap type 1: header then coded rows.
inline Bytes bitmap1(uint16_t width, uint16_t height, uint16_t bpp, const Bytes& coded, uint16_t resX = 75,
                     uint16_t resY = 75) {
    ByteWriter w;
    w.u16(width).u16(height).u16(bpp).u16(resX).u16(resY).raw(coded);
    return w.bytes;
}

// The header is ten words, twice that of bitmap1: a leading word and two corners come before the
// size, and both resolutions are fixed at 75.
inline Bytes bitmap2(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t width, uint16_t height, uint16_t bpp,
                     const Bytes& coded) {
    ByteWriter w;
    w.u16(0x1234).u16(x1).u16(y1).u16(x2).u16(y2).u16(width).u16(height).u16(bpp).u16(75).u16(75).raw(coded);
    return w.bytes;
}

// The smallest valid Line record body, from (10, 20) to (30, 40). The stream tests use it as a
// marker: one more object means the reader got this far.
inline const Bytes kLine = u16s({10, 20, 30, 40});

} // namespace wpg1test

#endif
