// The tool's PNG encoder, decoded again with libpng: every pixel comes back,
// opaque pictures as 24-bit RGB and transparent ones as straight RGBA, with
// every row filter, and the pHYs chunk says the resolution asked for.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "png_writer.h"

using wpgtool::PngFilter;
using wpgtool::PngImage;
using wpgtool::PngSettings;
using wpgtool::writePng;

namespace {

// What decode found in a PNG. The -1 defaults mean "not seen": 0 would not do, because libpng uses
// 0 for greyscale and for an unknown resolution unit.
struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    int colorType = -1;
    uint32_t physX = 0, physY = 0;
    int physUnit = -1;
    std::vector<uint8_t> pixels; // as stored: RGB or RGBA rows, no padding
};

// Read position in a buffer it does not own; the vector has to outlive the decoding.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in decode, so the copy below never runs
    // past the buffer. With 10 bytes in all and at = 8, a request for 4 ends here.
    if (r->at + length > r->bytes->size()) png_error(png, "short");
    std::memcpy(out, r->bytes->data() + r->at, length);
    r->at += length;
}

Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    Reader reader{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when first called and non-zero when png_error jumps back. Locals changed
    // since then have no dependable value, so ok is set again, and the other fields mean nothing
    // when it is false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        d.ok = false;
        return d;
    }
    // Has to precede the first read, since libpng has no other source for the bytes.
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    d.width = static_cast<int>(png_get_image_width(png, info));
    d.height = static_cast<int>(png_get_image_height(png, info));
    d.colorType = png_get_color_type(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = -1;
    // Gives 0 when there is no pHYs chunk, which leaves the unit at -1 for the resolution test to
    // recognise.
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
        d.physX = x;
        d.physY = y;
        d.physUnit = unit;
    }
    // No conversion is requested, so this is the row size as stored: 257 RGB pixels take 771
    // bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    d.pixels.resize(rowBytes * static_cast<size_t>(d.height));
    for (int row = 0; row < d.height; ++row)
        png_read_row(png, d.pixels.data() + rowBytes * static_cast<size_t>(row), nullptr);
    // Reads on to the end of the file, so a PNG cut off after its last row still fails. Only then
    // is ok set.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    d.ok = true;
    return d;
}

// Collects the pieces writePng hands to its callback; returning true asks for more. A failed write
// is recorded without ending the test, and the caller's check of the decoded result follows.
std::vector<uint8_t> encode(const PngImage& image, const PngSettings& settings) {
    std::vector<uint8_t> out;
    std::string error;
    const bool ok = writePng(
        image,
        [&out](const uint8_t* data, size_t length) {
            out.insert(out.end(), data, data + length);
            return true;
        },
        &error, settings);
    EXPECT_TRUE(ok) << error;
    return out;
}

// cairo's layout: 0xAARRGGBB words, rows `stride` bytes apart (padding
// filled with a value that must never reach the file).
struct Picture {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    void set(int x, int y, uint32_t argb) {
        // The offset is in bytes: with a stride of 24, pixel (2, 1) starts at 24 + 8 = 32. memcpy
        // writes the word without demanding that the byte buffer be aligned for it.
        std::memcpy(bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &argb, 4);
    }
    uint32_t get(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        return v;
    }
};

Picture opaquePicture(int width, int height, const std::string& kind) {
    // 12 bytes of padding per row, so an encoder that took width * 4 for the stride would pick up
    // 0xEE bytes.
    Picture p{width, height, width * 4 + 12, {}};
    p.bytes.assign(static_cast<size_t>(p.stride) * height, 0xEE);
    // Seeded from the size alone, so a failing picture is the same on each run: 3 x 5 gives seed
    // 26.
    std::mt19937 gen(static_cast<uint32_t>(width * 7 + height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t rgb;
            // Two halves, split at width / 2. At width 1 that is 0, so the single column takes the
            // second colour.
            if (kind == "flat") rgb = (x < width / 2) ? 0x3366CC : 0xFFCC00;
            else if (kind == "gradient")
                rgb = (static_cast<uint32_t>(x * 255 / width) << 16) | (static_cast<uint32_t>(y * 255 / height) << 8) |
                    0x40;
            else rgb = gen() & 0xFFFFFF;
            // Alpha bits of an opaque render are ignored: a stray value proves it.
            p.set(x, y, (kind == "random" ? 0x12000000u : 0xFF000000u) | rgb);
        }
    }
    return p;
}

// Both encoders: libdeflate over the gathered image data, and libpng's
// zlib a row at a time (what a picture past the gathering limit gets).
constexpr size_t kGatherings[] = {wpgtool::kPngWholeImageBytes, 0};

TEST(PngWriter, OpaquePicturesComeBackAsTheSameRgbPixels) {
    for (const char* kind : {"flat", "gradient", "random"}) {
        for (const int width : {1, 3, 257}) {
            for (const PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Adaptive}) {
                for (const size_t gathering : kGatherings) {
                    SCOPED_TRACE(std::string(kind) + " width " + std::to_string(width) + " filter " +
                                 std::to_string(static_cast<int>(filter)) + " gathering " + std::to_string(gathering));
                    const Picture p = opaquePicture(width, 5, kind);
                    PngImage image{p.bytes.data(), p.width, p.height, p.stride, false, 0, 0};
                    const Decoded d = decode(encode(image, {1, filter, gathering}));
                    ASSERT_TRUE(d.ok);
                    EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_RGB);
                    ASSERT_EQ(d.width, width);
                    ASSERT_EQ(d.height, 5);
                    for (int y = 0; y < d.height; ++y) {
                        for (int x = 0; x < d.width; ++x) {
                            const uint8_t* got = d.pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
                            const uint32_t want = p.get(x, y);
                            ASSERT_EQ(got[0], (want >> 16) & 0xFF) << x << "," << y;
                            ASSERT_EQ(got[1], (want >> 8) & 0xFF) << x << "," << y;
                            ASSERT_EQ(got[2], want & 0xFF) << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// The two encoders really are two: the same pixels in different bytes.
TEST(PngWriter, SmallPicturesAreCompressedWholeByLibdeflate) {
    const Picture p = opaquePicture(257, 64, "gradient");
    PngImage image{p.bytes.data(), p.width, p.height, p.stride, false, 0, 0};
    const std::vector<uint8_t> whole = encode(image, {1, PngFilter::None, wpgtool::kPngWholeImageBytes});
    const std::vector<uint8_t> streamed = encode(image, {1, PngFilter::None, 0});
    EXPECT_TRUE(whole != streamed);
    EXPECT_TRUE(decode(whole).pixels == decode(streamed).pixels);
}

// cairo stores colour premultiplied by alpha; a PNG holds it straight.
TEST(PngWriter, TransparentPicturesComeBackAsStraightRgba) {
    struct Case {
        uint32_t premultiplied; // 0xAARRGGBB as cairo stores it
        uint8_t r, g, b, a; // as the PNG must hold it
    };
    const Case cases[] = {
        {0xFF3366CCu, 0x33, 0x66, 0xCC, 0xFF}, // opaque
        {0x00000000u, 0, 0, 0, 0}, // fully transparent
        {0x80804000u, 0xFF, 0x80, 0x00, 0x80}, // half: 128*255/128 = 255, 64*255/128 = 127.5 -> 128
        {0x40201008u, 0x80, 0x40, 0x20, 0x40}, // quarter: 32*255/64 = 127.5 -> 128, 16 -> 64, 8 -> 32
        {0x01010101u, 0xFF, 0xFF, 0xFF, 0x01},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    Picture p{n, 1, n * 4, std::vector<uint8_t>(static_cast<size_t>(n) * 4)};
    for (int i = 0; i < n; ++i) p.set(i, 0, cases[i].premultiplied);
    PngImage image{p.bytes.data(), p.width, p.height, p.stride, true, 0, 0};
    for (const PngFilter filter : {PngFilter::None, PngFilter::Sub})
        for (const size_t gathering : kGatherings) {
            SCOPED_TRACE("filter " + std::to_string(static_cast<int>(filter)) + " gathering " +
                         std::to_string(gathering));
            const Decoded d = decode(encode(image, {1, filter, gathering}));
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(i);
                const uint8_t* got = d.pixels.data() + i * 4;
                EXPECT_EQ(got[0], cases[i].r);
                EXPECT_EQ(got[1], cases[i].g);
                EXPECT_EQ(got[2], cases[i].b);
                EXPECT_EQ(got[3], cases[i].a);
            }
        }
}

TEST(PngWriter, ResolutionIsWrittenAsPixelsPerMetre) {
    // Dots per inch divided by 0.0254 and rounded to nearest: 72.5 gives 2854.3, so 2854. The 300
    // by 150 row would show the axes being swapped.
    const struct {
        double dpiX, dpiY;
        int unit;
        uint32_t x, y;
    } cases[] = {
        {96, 96, PNG_RESOLUTION_METER, 3780, 3780}, // 96 / 0.0254 = 3779.5
        {300, 150, PNG_RESOLUTION_METER, 11811, 5906}, // 11811.02, 5905.5
        {72.5, 72.5, PNG_RESOLUTION_METER, 2854, 2854},
        {0, 0, -1, 0, 0}, // no physical size: no chunk
    };
    const Picture p = opaquePicture(4, 4, "flat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpiX);
        PngImage image{p.bytes.data(), p.width, p.height, p.stride, false, c.dpiX, c.dpiY};
        const Decoded d = decode(encode(image, {}));
        ASSERT_TRUE(d.ok);
        // For the row without a resolution, -1, 0 and 0 are simply the defaults of Decoded,
        // untouched because no chunk was found.
        EXPECT_EQ(d.physUnit, c.unit);
        EXPECT_EQ(d.physX, c.x);
        EXPECT_EQ(d.physY, c.y);
    }
}

TEST(PngWriter, AFailingDestinationStopsTheEncoding) {
    const Picture p = opaquePicture(64, 64, "random");
    PngImage image{p.bytes.data(), p.width, p.height, p.stride, false, 0, 0};
    // Each limit must be too small for the file. 64 * 64 * 3 = 12288 bytes of random colour do not
    // compress to 5000, so the refusal comes at different stages of the writing.
    for (const size_t room : {size_t{0}, size_t{8}, size_t{100}, size_t{5000}}) {
        SCOPED_TRACE(room);
        size_t taken = 0;
        std::string error;
        const bool ok = writePng(
            image,
            [&](const uint8_t*, size_t length) {
                // A piece that does not fit is refused whole, as a full disk might do, and
                // writePng must pass that on as false with a message.
                if (taken + length > room) return false;
                taken += length;
                return true;
            },
            &error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The destination accepts everything here, so the refusal can only come from the empty image.
    EXPECT_FALSE(writePng(
        PngImage{}, [](const uint8_t*, size_t) { return true; }, &error));
}

} // namespace

namespace {

// The picture given to a PngStream in runs of the row counts `runs`, as
// finished bands arrive; the bytes, or empty when a step failed.
// With `overwritable`, the rows come from that copy of the picture, which
// the stream may gather its image data in.
std::vector<uint8_t> encodeInRuns(const Picture& p, bool alpha, const std::vector<int>& runs, PngFilter filter,
                                  Picture* overwritable = nullptr) {
    std::vector<uint8_t> out;
    PngImage header;
    header.width = p.width;
    header.height = p.height;
    header.alpha = alpha;
    header.dpiX = header.dpiY = 150;
    wpgtool::PngStream stream(header,
                              [&out](const uint8_t* data, size_t length) {
                                  out.insert(out.end(), data, data + length);
                                  return true;
                              },
                              {1, filter});
    const uint8_t* rows = p.bytes.data();
    if (overwritable != nullptr) {
        stream.gatherInRows(overwritable->bytes.data(), overwritable->stride);
        rows = overwritable->bytes.data();
    }
    if (!stream.begin()) return {};
    int row = 0;
    for (int count : runs) {
        if (!stream.addRows(rows + static_cast<size_t>(row) * p.stride, p.stride, count)) return {};
        row += count;
    }
    return stream.finish() ? out : std::vector<uint8_t>{};
}

} // namespace

// Rows given as bands finish, in runs of any length, make the very bytes of
// the whole picture encoded at once.
TEST(PngStream, RowsInRunsMakeTheBytesOfTheWholePicture) {
    const Picture p = opaquePicture(37, 23, "gradient");
    for (const bool alpha : {false, true}) {
        PngImage image{p.bytes.data(), p.width, p.height, p.stride, alpha, 150, 150};
        const std::vector<uint8_t> whole = encode(image, {1, PngFilter::Sub});
        const std::vector<std::vector<int>> runs = {{23}, {1, 22}, {5, 5, 5, 5, 3}, {0, 7, 0, 16}};
        for (const auto& r : runs) {
            SCOPED_TRACE(std::to_string(r.size()) + " runs" + (alpha ? ", alpha" : ""));
            const std::vector<uint8_t> streamed = encodeInRuns(p, alpha, r, PngFilter::Sub);
            ASSERT_FALSE(streamed.empty());
            EXPECT_TRUE(streamed == whole);
        }
    }
}

// Image data gathered over the rows it comes from is the same: opaque rows
// always fit in their own pixels, transparent ones only in padded rows (and
// take a block of their own otherwise), a row one pixel wide too; rows from
// other memory are refused.
TEST(PngStream, ImageDataGatheredInItsOwnRowsMakesTheSameBytes) {
    for (const int width : {1, 2, 37}) {
        const Picture padded = opaquePicture(width, 23, "random");
        Picture tight{width, 23, width * 4, {}};
        for (int y = 0; y < 23; ++y)
            tight.bytes.insert(tight.bytes.end(), padded.bytes.begin() + static_cast<ptrdiff_t>(y) * padded.stride,
                               padded.bytes.begin() + static_cast<ptrdiff_t>(y) * padded.stride + width * 4);
        for (const Picture* p : std::vector<const Picture*>{&padded, &tight}) {
            for (const bool alpha : {false, true}) {
                for (const PngFilter filter : {PngFilter::None, PngFilter::Sub}) {
                    SCOPED_TRACE(std::to_string(width) + " wide, stride " + std::to_string(p->stride) +
                                 (alpha ? ", alpha" : "") + (filter == PngFilter::Sub ? ", sub" : ""));
                    PngImage image{p->bytes.data(), p->width, p->height, p->stride, alpha, 150, 150};
                    const std::vector<uint8_t> whole = encode(image, {1, filter});
                    for (const std::vector<int>& runs : std::vector<std::vector<int>>{{23}, {1, 9, 0, 13}}) {
                        Picture copy = *p;
                        const std::vector<uint8_t> gathered = encodeInRuns(*p, alpha, runs, filter, &copy);
                        ASSERT_FALSE(gathered.empty());
                        EXPECT_TRUE(gathered == whole);
                        EXPECT_TRUE(decode(gathered).ok);
                        const bool fits = (alpha ? 4 : 3) * width + 1 <= p->stride;
                        EXPECT_EQ(copy.bytes != p->bytes, fits) << "gathered in the rows exactly when it fits";
                    }
                }
            }
        }
    }
    // Rows from the picture, not from the memory the stream was to gather in.
    const Picture p = opaquePicture(8, 6, "flat");
    Picture copy = p;
    PngImage header;
    header.width = p.width;
    header.height = p.height;
    wpgtool::PngStream stream(header, [](const uint8_t*, size_t) { return true; });
    stream.gatherInRows(copy.bytes.data(), copy.stride);
    ASSERT_TRUE(stream.begin());
    EXPECT_FALSE(stream.addRows(p.bytes.data(), p.stride, 2));
    EXPECT_FALSE(stream.error().empty());
}

TEST(PngStream, RefusesRowsItDoesNotHaveAndAnUnfinishedPicture) {
    const Picture p = opaquePicture(8, 6, "flat");
    EXPECT_TRUE(encodeInRuns(p, false, {4, 3}, PngFilter::None).empty()) << "a row past the last";
    EXPECT_TRUE(encodeInRuns(p, false, {5}, PngFilter::None).empty()) << "finished a row short";
    EXPECT_FALSE(encodeInRuns(p, false, {6}, PngFilter::None).empty());

    // A sink that stops: the step that hit it fails, and says why.
    PngImage header;
    header.width = p.width;
    header.height = p.height;
    wpgtool::PngStream stream(header, [](const uint8_t*, size_t) { return false; });
    EXPECT_FALSE(stream.begin() && stream.addRows(p.bytes.data(), p.stride, p.height) && stream.finish());
    EXPECT_FALSE(stream.error().empty());
    EXPECT_FALSE(stream.addRows(p.bytes.data(), p.stride, 1)) << "a failed stream stays failed";
}
