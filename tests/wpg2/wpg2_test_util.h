// Loading small WPG2 fixtures into a drawing and looking at what came out.
#ifndef WPG_TEST_WPG2_TEST_UTIL_H
#define WPG_TEST_WPG2_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/host_calls.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

namespace wpgtest {

// The object prefix: a flags word and the bytes of the blocks it announces.
inline Bytes prefixed(uint16_t flags, const Bytes& fields, const Bytes& blocks = {}) {
    ByteWriter w;
    w.u16(flags).raw(blocks).raw(fields);
    return w.bytes;
}

// A translation block of whole numbers: per axis a zero 16-bit fraction,
// then the 32-bit whole part.
inline Bytes translation(int32_t x, int32_t y) {
    ByteWriter w;
    w.u16(0).i32(x).u16(0).i32(y);
    return w.bytes;
}

// Values of 16 or 32 bits.
inline Bytes values(std::initializer_list<int32_t> list, int bytes = 2) {
    ByteWriter w;
    for (int32_t v : list) {
        if (bytes == 2) {
            w.i16(static_cast<int16_t>(v));
        } else {
            w.i32(v);
        }
    }
    return w.bytes;
}

// A file with the usual prologue, then the records `body` adds.
template <typename Body>
Bytes wpg2File(Body body, uint8_t precision = 0) {
    Wpg2Builder b;
    b.startWpg(precision).formSettings();
    body(b);
    b.endWpg();
    return b.finish();
}

// A drawing filled by fltLoad in load mode 1; freed with the object.
class LoadedDrawing {
public:
    explicit LoadedDrawing(const Bytes& file, int32_t initialFlags = 0) : temp_(file) {
        drawing_ = std::make_unique<VectorHandle>();
        std::memset(drawing_.get(), 0, sizeof(VectorHandle));
        EXPECT_EQ(vecInitDrawing(drawing_.get()), FLT_SUCCESS);
        drawing_->flags = initialFlags;
        result_ = wpgtest::loadDrawing(temp_.c_str(), drawing_.get());
        vecEnumObjects(drawing_.get(), collect, this, 0);
    }
    ~LoadedDrawing() { vecFreeDrawing(drawing_.get()); }
    LoadedDrawing(const LoadedDrawing&) = delete;
    LoadedDrawing& operator=(const LoadedDrawing&) = delete;

    int32_t result() const { return result_; }
    VectorHandle* drawing() const { return drawing_.get(); }
    size_t count() const { return objects_.size(); }
    const VecObjectHeader* object(size_t i) const { return objects_.at(i); }
    int32_t kind(size_t i) const { return objects_.at(i)->kind; }
    int32_t layerOf(size_t i) const { return vecGetObjectLayer(drawing_.get(), objects_.at(i)); }
    template <typename Record>
    const Record& as(size_t i, int32_t kind) const {
        EXPECT_EQ(objects_.at(i)->kind, kind) << "object " << i;
        return *reinterpret_cast<const Record*>(objects_.at(i));
    }
    std::vector<int32_t> kinds() const {
        std::vector<int32_t> out;
        for (const VecObjectHeader* o : objects_) out.push_back(o->kind);
        return out;
    }

private:
    static int32_t collect(VectorHandle*, const VecObjectHeader* object, void* user) {
        static_cast<LoadedDrawing*>(user)->objects_.push_back(object);
        return FLT_SUCCESS;
    }

    TempFile temp_;
    std::unique_ptr<VectorHandle> drawing_;
    int32_t result_ = 0;
    std::vector<const VecObjectHeader*> objects_;
};

inline std::vector<std::pair<double, double>> pointsOf(const VecPoint* points, int32_t count) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(points[i].x, points[i].y);
    return out;
}

inline std::u16string textOf(const uint16_t* text) {
    std::u16string out;
    for (int32_t i = 0; text && text[i]; ++i) out += static_cast<char16_t>(text[i]);
    return out;
}

} // namespace wpgtest

#endif
