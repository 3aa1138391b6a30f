// Drawings built through the vector kernel, saved with fltSave, and the
// saved file taken apart record by record.
#ifndef WPG_TESTS_SAVE_SAVE_SUPPORT_H
#define WPG_TESTS_SAVE_SAVE_SUPPORT_H

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "filter/readers.h"
#include "support/host_calls.h"
#include "support/kernel_records.h"
#include "support/painting.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

namespace savetest {

using wpgtest::Bytes;

// The save tests' short names for the shared kernel records.
inline constexpr auto& pt = wpgtest::point;
inline constexpr auto& pen = wpgtest::makePen;
inline constexpr auto& brush = wpgtest::makeBrush;
using wpgtest::hollowBrush;
using wpgtest::noPen;
using wpgtest::solidBrush;
using wpgtest::solidPen;

// A drawing in a zero-filled handle, freed with the object.
class Drawing {
public:
    // The handle is zeroed before vecInitDrawing sees it, so the kernel starts from known bytes.
    // The check is an EXPECT because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor; a failed start is recorded and the test runs on.
    Drawing() : d_(std::make_unique<VectorHandle>()) {
        std::memset(d_.get(), 0, sizeof(VectorHandle));
        EXPECT_EQ(vecInitDrawing(d_.get()), FLT_SUCCESS);
    }
    // The body runs before the members are destroyed, so vecFreeDrawing still gets a live handle
    // and d_ releases the handle's own memory afterwards.
    ~Drawing() { vecFreeDrawing(d_.get()); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    VectorHandle* get() { return d_.get(); }

    // Shared last step of the shape methods below. Record is deduced from the argument, so a shape
    // has to arrive as its concrete kernel struct for sizeof to give the right size. A failed
    // ASSERT leaves only this function: the calling test is marked failed but carries on without
    // the object.
    template <typename Record>
    void add(int32_t kind, Record& r) {
        r.header.size = sizeof(Record);
        r.header.kind = kind;
        ASSERT_EQ(vecAddObject(d_.get(), 0, kind, &r, nullptr), FLT_SUCCESS) << "kind " << kind;
    }

    void line(VecPoint a, VecPoint b, VecPen p) {
        VecLine r;
        vecInitObject(&r, VEC_KIND_LINE);
        r.from = a;
        r.to = b;
        r.pen = p;
        add(VEC_KIND_LINE, r);
    }
    void polyline(std::vector<VecPoint> points, VecPen p) {
        VecPolyline r;
        vecInitObject(&r, VEC_KIND_POLYLINE);
        // The kernel struct holds a bare pointer into the by-value parameter, which lives until
        // this method returns, so the vector must not be changed or moved from before add.
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        add(VEC_KIND_POLYLINE, r);
    }
    void rectangle(VecPoint a, VecPoint b, VecPen p, VecBrush br) {
        VecRectangle r;
        vecInitObject(&r, VEC_KIND_RECTANGLE);
        r.cornerA = a;
        r.cornerB = b;
        r.pen = p;
        r.brush = br;
        add(VEC_KIND_RECTANGLE, r);
    }
    void polygon(std::vector<VecPoint> points, VecPen p, VecBrush br) {
        VecPolygon r;
        vecInitObject(&r, VEC_KIND_POLYGON);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        r.brush = br;
        r.closed = 1;
        add(VEC_KIND_POLYGON, r);
    }
    void polyBezier(std::vector<VecPoint> points, VecPen p) {
        VecPolyBezier r;
        vecInitObject(&r, VEC_KIND_POLYBEZIER);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pen = p;
        add(VEC_KIND_POLYBEZIER, r);
    }
    void ellipse(VecPoint centre, double rx, double ry, VecPen p, VecBrush br) {
        VecEllipse r;
        vecInitObject(&r, VEC_KIND_ELLIPSE);
        r.centre = centre;
        r.radiusX = rx;
        r.radiusY = ry;
        r.pen = p;
        r.brush = br;
        add(VEC_KIND_ELLIPSE, r);
    }
    // The record carries one count for both arrays, taken from points, so kinds must hold at least
    // as many entries as points.
    void path(std::vector<VecPoint> points, std::vector<uint8_t> kinds, VecPen p, VecBrush br) {
        VecPath r;
        vecInitObject(&r, VEC_KIND_PATH);
        r.points = points.data();
        r.pointCount = static_cast<int32_t>(points.size());
        r.pointKinds = kinds.data();
        r.pen = p;
        r.brush = br;
        add(VEC_KIND_PATH, r);
    }
    void text(VecPoint at, const std::u16string& s, double height, VecPen p) {
        VecText r;
        std::memset(&r, 0, sizeof r);
        vecInitObject(&r, VEC_KIND_TEXT);
        r.position = at;
        // r.text is a pointer to non-const and s is const, hence the copy. No length is handed
        // over; data() of a u16string ends in a zero unit, which marks the end.
        std::u16string copy = s;
        r.text = reinterpret_cast<uint16_t*>(copy.data());
        r.alignment = VEC_ALIGN_BASELINE;
        r.height = height;
        r.pen = p;
        r.font.size = sizeof(VecFont);
        const std::u16string face = u"DejaVu Sans";
        // Only the 11 characters of the name are stored, without a terminator; the zero after them
        // comes from the memset at the top of this method.
        for (size_t i = 0; i < face.size(); ++i) r.font.lfFaceName[i] = face[i];
        add(VEC_KIND_TEXT, r);
    }
    // A 24-bit raster whose pixel (x, y) of stored row y is pixel(x, y) as
    // blue, green, red bytes; or an indexed one with the given palette.
    void raster(VecPoint a, VecPoint b, const ImgBitmap& bitmap) {
        VecRaster r;
        vecInitObject(&r, VEC_KIND_RASTER);
        r.cornerA = a;
        r.cornerB = b;
        r.bitmapRecordSize = sizeof(int32_t) + sizeof(ImgBitmap);
        r.bitmap = bitmap;
        add(VEC_KIND_RASTER, r);
    }

private:
    std::unique_ptr<VectorHandle> d_;
};

// Bitmap storage for a raster; the kernel copies it on add.
class Bitmap {
public:
    // The defaults give a 24-bit bitmap with its top row first. The struct is zeroed before
    // creation, and as in Drawing a failure is recorded with EXPECT because a constructor cannot
    // use ASSERT.
    Bitmap(int32_t w, int32_t h, int32_t bpp = 24, int32_t rowOrder = IMG_ROWS_TOP_DOWN) {
        std::memset(&b_, 0, sizeof b_);
        EXPECT_EQ(imgCreateBitmap(&b_, sizeof(ImgBitmap), 1, w, h, bpp, 1, 0, rowOrder, 0, 0), FLT_SUCCESS);
    }
    ~Bitmap() { imgFreeBitmap(&b_); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ImgBitmap& get() { return b_; }
    void putRow(int32_t row, const Bytes& bytes) {
        ASSERT_EQ(imgPutBitmapRows(&b_, bytes.data(), row, static_cast<int32_t>(bytes.size())), FLT_SUCCESS);
    }

private:
    ImgBitmap b_;
};

// Hands the result code back unchecked, so tests can expect refusals as well as success.
inline int32_t save(VectorHandle* drawing, const std::string& path, int32_t format = FLT_SAVE_FORMAT_WPG2) {
    return wpgtest::saveDrawing(drawing, path, format);
}

// One record without the constant bytes and the length of its header. For example, 03 03 00 FF 00
// 80 11 00 gives class 3, type 3, extension 0 and 17 bytes of data.
struct Record {
    uint8_t recordClass = 0;
    uint8_t type = 0;
    uint8_t extension = 0;
    Bytes data;
};

// Every record of a saved file; each header must be the writer's 8-byte
// form.
inline std::vector<Record> parseRecords(const Bytes& file) {
    std::vector<Record> records;
    // The first record follows the 26-byte file header. In the 100-byte file of an empty drawing
    // the records start at 26, 57, 67 and 92, and the walk ends exactly at 100.
    size_t at = 26;
    while (at < file.size()) {
        // EXPECT only records the failure, so the same condition is tested again to stop before
        // reading past the end. The records parsed so far are still returned.
        EXPECT_LE(at + 8, file.size()) << "record header cut short at " << at;
        if (at + 8 > file.size()) break;
        const uint8_t* h = file.data() + at;
        EXPECT_EQ(h[3], 0xFF) << "at " << at;
        EXPECT_EQ(h[5], 0x80) << "at " << at;
        // The length has 24 bits in an uneven order: h[4] is the high byte, h[6] the low and h[7]
        // the middle one. A length of 120,000 (0x01D4C0) is stored as h[4] = 01, h[6] = C0, h[7] =
        // D4.
        const size_t length = static_cast<size_t>(h[4]) << 16 | h[6] | static_cast<size_t>(h[7]) << 8;
        EXPECT_LE(at + 8 + length, file.size()) << "record data cut short at " << at;
        if (at + 8 + length > file.size()) break;
        Record r;
        r.recordClass = h[0];
        r.type = h[1];
        r.extension = h[2];
        r.data.assign(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
        records.push_back(std::move(r));
        at += 8 + length;
    }
    return records;
}

// The records between the prologue (Start WPG, Brush Pattern, Form
// Settings) and End WPG.
inline std::vector<Record> objectRecords(const Bytes& file) {
    std::vector<Record> all = parseRecords(file);
    EXPECT_GE(all.size(), 4u);
    // With fewer than four records the range below would run backwards. Exactly four, as for an
    // empty drawing, gives an empty list without a failure.
    if (all.size() < 4) return {};
    EXPECT_EQ(all.back().type, 0x02) << "no End WPG record";
    return std::vector<Record>(all.begin() + 3, all.end() - 1);
}

// Low byte first, with no bounds check: at + 1 must lie inside b.
inline uint16_t u16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline int16_t i16At(const Bytes& b, size_t at) { return static_cast<int16_t>(u16At(b, at)); }

// Anchors of a Polycurve record written with straight segments: checks
// that every anchor's three pairs are equal.
inline std::vector<std::pair<int, int>> anchors(const Record& r) {
    std::vector<std::pair<int, int>> out;
    EXPECT_EQ(r.type, 0x17);
    // The count sits after two leading bytes, and 12 bytes per anchor follow: three x, y pairs of
    // 16 bits. Two anchors make 28 bytes.
    const uint16_t count = u16At(r.data, 2);
    EXPECT_EQ(r.data.size(), 4u + 12u * count);
    // Bounded by the data as well as the count, so a wrong count fails the size check above
    // without leading the loop past the end.
    for (size_t i = 0; i < count && 4 + 12 * i + 12 <= r.data.size(); ++i) {
        const size_t at = 4 + 12 * i;
        for (size_t k = 1; k < 3; ++k) {
            EXPECT_EQ(i16At(r.data, at), i16At(r.data, at + 4 * k));
            EXPECT_EQ(i16At(r.data, at + 2), i16At(r.data, at + 4 * k + 2));
        }
        out.emplace_back(i16At(r.data, at), i16At(r.data, at + 2));
    }
    return out;
}

// The nodes of a Polycurve record without an object prefix beyond its
// flags: incoming control, anchor, outgoing control, with `bytes` per value.
struct Node {
    std::pair<long, long> in, anchor, out;
    bool operator==(const Node&) const = default;
};
// Two bytes are sign-extended, so FE FF gives -2; any other width is read as four bytes, low half
// first. The halves are joined unsigned to keep the shift clear of the sign bit.
inline long valueAt(const Bytes& b, size_t at, int bytes) {
    if (bytes == 2) return i16At(b, at);
    return static_cast<int32_t>(static_cast<uint32_t>(u16At(b, at)) | static_cast<uint32_t>(u16At(b, at + 2)) << 16);
}
inline std::vector<Node> nodes(const Record& r, int bytes = 2) {
    std::vector<Node> out;
    EXPECT_EQ(r.type, 0x17);
    if (r.data.size() < 2u + bytes) return out;
    // The count is as wide as the coordinates, so nodes start at offset 4 with 2-byte values and
    // at 6 with 4-byte ones, and take 12 or 24 bytes each.
    const long count = valueAt(r.data, 2, bytes);
    EXPECT_EQ(r.data.size(), 2u + bytes + 6u * bytes * static_cast<size_t>(count));
    for (long i = 0; i < count && 2 + bytes + 6 * bytes * (i + 1) <= static_cast<long>(r.data.size()); ++i) {
        const size_t at = 2 + bytes + 6 * bytes * static_cast<size_t>(i);
        // Pair k holds values 2k and 2k + 1 of the node: with 4-byte values, the anchor (k = 1) is
        // read at offsets 8 and 12.
        auto pair = [&](size_t k) {
            return std::pair<long, long>{valueAt(r.data, at + 2 * k * bytes, bytes),
                                         valueAt(r.data, at + (2 * k + 1) * bytes, bytes)};
        };
        out.push_back({pair(0), pair(1), pair(2)});
    }
    return out;
}

inline std::vector<std::pair<int, int>> polylinePoints(const Record& r) {
    std::vector<std::pair<int, int>> out;
    EXPECT_EQ(r.type, 0x15);
    const uint16_t count = u16At(r.data, 2);
    EXPECT_EQ(r.data.size(), 4u + 4u * count);
    for (size_t i = 0; i < count && 4 + 4 * i + 4 <= r.data.size(); ++i)
        out.emplace_back(i16At(r.data, 4 + 4 * i), i16At(r.data, 6 + 4 * i));
    return out;
}

// Names in a directory (for "no temporary file left").
inline std::vector<std::string> listDir(const std::string& dir) { return wpgtest::namesIn(dir); }

using Rendering = wpgtest::Painting;

// Paints both drawings at the same size and counts unequal pixels; a slight difference in colour
// counts as much as a large one.
inline int64_t differingPixels(VectorHandle* a, VectorHandle* b, int w, int h) {
    Rendering ra(a, w, h), rb(b, w, h);
    int64_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (imgGetPixel(&ra.bitmap, x, y) != imgGetPixel(&rb.bitmap, x, y)) ++differing;
    return differing;
}

// The sizes a converted picture is compared with its original at, in
// pixels on the longer side of the original's render frame: a thumbnail,
// the size Windows dashes and hatches were once laid out for, a large
// render.
inline constexpr int kComparedSizes[] = {256, 1024, 2000};

// Pixels of two paintings whose colours differ by more than 32 levels on
// some channel, out of all.
struct FarPixels {
    int64_t count = 0;
    int64_t total = 0;
    double share() const { return total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 1.0; }
};
inline std::ostream& operator<<(std::ostream& os, const FarPixels& f) {
    return os << f.count << " of " << f.total << " pixels (" << 100.0 * f.share() << "%)";
}

// `a` and `b` painted with antialiasing, as a viewer shows them, at
// `longer` pixels on the longer side of `a`'s render frame.
inline FarPixels farPixels(VectorHandle* a, VectorHandle* b, int longer) {
    VecPoint lo{}, hi{};
    vecGetRenderFrame(a, &lo, &hi);
    const double fw = std::fabs(hi.x - lo.x), fh = std::fabs(hi.y - lo.y);
    int w = longer, h = longer;
    if (fw > fh && fw > 0) h = std::max(1, static_cast<int>(std::lround(longer * fh / fw)));
    if (fh > fw && fh > 0) w = std::max(1, static_cast<int>(std::lround(longer * fw / fh)));
    Rendering ra(a, w, h, true), rb(b, w, h, true);
    FarPixels far;
    far.total = int64_t{w} * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = imgGetPixel(&ra.bitmap, x, y), q = imgGetPixel(&rb.bitmap, x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > 32 || d < -32) {
                    ++far.count;
                    break;
                }
            }
        }
    return far;
}

// `loaded` paints as `original` does at every compared size: at most half a
// percent of the pixels far apart.
inline void expectPaintsAlikeAtEverySize(VectorHandle* original, VectorHandle* loaded) {
    for (int size : kComparedSizes) {
        const FarPixels far = farPixels(original, loaded, size);
        EXPECT_LE(far.share(), 0.005) << size << " pixels: " << far;
    }
}

// The bytes `drawing` saves as.
inline Bytes savedBytes(VectorHandle* drawing, int32_t format = FLT_SAVE_FORMAT_WPG2) {
    wpgtest::TempDir dir;
    const std::string path = dir.file("saved.wpg");
    EXPECT_EQ(save(drawing, path, format), FLT_SUCCESS) << fltLastSaveFailure();
    return wpgtest::readFileBytes(path);
}

// The bytes a saved file saves as once loaded again: the second of two
// conversions. A WPG1 picture of bitmaps alone is read as the tool reads it.
inline Bytes resavedBytes(const Bytes& file, int32_t format = FLT_SAVE_FORMAT_WPG2) {
    wpgtest::TempDir dir;
    const std::string path = dir.file("first.wpg");
    wpgtest::writeFileBytes(path, file);
    Drawing loaded;
    int32_t load = wpgtest::loadDrawing(path, loaded.get());
    if (load == FLT_ERR_FILE_FORMAT && format != FLT_SAVE_FORMAT_WPG2)
        load = wpg::loadRasterOnlyWpg1(path.c_str(), loaded.get());
    EXPECT_EQ(load, FLT_SUCCESS);
    return savedBytes(loaded.get(), format);
}

// Saves `original` and loads the file back into `loaded`.
inline void saveAndLoad(VectorHandle* original, VectorHandle* loaded) {
    wpgtest::TempDir dir;
    const std::string path = dir.file("round.wpg");
    ASSERT_EQ(save(original, path), FLT_SUCCESS) << fltLastSaveFailure();
    ASSERT_EQ(wpgtest::loadDrawing(path, loaded), FLT_SUCCESS);
}

// Saves `original`, loads the file back and answers how many pixels of a
// w x h rendering differ.
inline int64_t pixelsChangedBySaving(Drawing& original, int w, int h) {
    wpgtest::TempDir dir;
    const std::string path = dir.file("round.wpg");
    // A function that returns a value cannot use ASSERT, so after a failed save or load a count
    // still comes back, next to the recorded failure.
    EXPECT_EQ(save(original.get(), path), FLT_SUCCESS);
    Drawing loaded;
    EXPECT_EQ(wpgtest::loadDrawing(path, loaded.get()), FLT_SUCCESS);
    return differingPixels(original.get(), loaded.get(), w, h);
}

} // namespace savetest

#endif
