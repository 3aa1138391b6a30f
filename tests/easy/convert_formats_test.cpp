// Conversions through the easy interface in both directions it adds: PNG,
// JPEG and SVG pictures in, and WPG1 out, from paths and from memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "import/image_fixtures.h"
#include "support/wpg_builder.h"
#include "wpg/easy.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Rgba;

// Frees the converter's output when the scope ends, even if a fatal check leaves the test early.
// After a refused conversion data is still null, so the free function is called with null as well.
struct Buffer {
    uint8_t* data = nullptr;
    size_t size = 0;
    ~Buffer() { wpgFreeBuffer(data); }
    Bytes bytes() const { return Bytes(data, data + size); }
};

// Even columns are half-transparent blue and odd ones opaque red, so the PNG carries real alpha.
// JPEG has no alpha channel and can keep only the colours.
Rgba stripes(int32_t x, int32_t) { return x % 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 128}; }

struct Input {
    const char* what;
    Bytes bytes;
};

// The tests below take inputs()[0] as the PNG, so it has to stay first. All three pictures are 8
// by 6, which lets one set of expected sizes serve them all.
std::vector<Input> inputs() {
    return {
        {"PNG", wpgtest::makePng(wpgtest::PngKind::Rgba, 8, 6, stripes, 3780)},
        {"JPEG", wpgtest::makeJpeg(8, 6, stripes, 72)},
        {"SVG",
         wpgtest::bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='6'>"
                          "<rect width='4' height='6' fill='navy'/></svg>")},
    };
}

// Runs three inputs through three settings, nine conversions in all. Flags of 0 give WPG version
// 2, and both WPG1 flags give version 1. The result is checked by reading the output back, so it
// must also be a picture the library itself accepts.
TEST(EasyConvertFormats, ImagesConvertToEachWpgVersion) {
    struct Format {
        uint32_t flags;
        int32_t version;
    } formats[] = {{0, 2}, {WPG_CONVERT_WPG1, 1}, {WPG_CONVERT_WPG1_16_COLOURS, 1}};
    // The input's name and the flags go into the trace, since the checks inside are the same for
    // each pair.
    for (const Input& input : inputs())
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(input.what) + " flags " + std::to_string(format.flags));
            Buffer out;
            ASSERT_EQ(wpgConvertToBufferWithFlags(nullptr, input.bytes.data(), input.bytes.size(), format.flags,
                                                  &out.data, &out.size),
                      FLT_SUCCESS);
            WpgPictureInfo info{};
            ASSERT_EQ(wpgPictureInfoMemory(out.data, out.size, &info), FLT_SUCCESS);
            EXPECT_EQ(info.version, format.version);
            EXPECT_EQ(info.objects, 1);
            // One raster at its own pixel size.
            EXPECT_EQ(info.width, 8);
            EXPECT_EQ(info.height, 6);
        }
}

// The three conversions depend on their order: the first creates the target, the second must be
// stopped by it, and the third replaces it because the overwrite flag is given.
TEST(EasyConvertFormats, AFileConvertsToWpg1ByTheOutputRules) {
    wpgtest::TempDir dir;
    const std::string source = dir.file("logo.png");
    wpgtest::writeFileBytes(source, inputs()[0].bytes);
    const std::string target = dir.file("logo.wpg");
    ASSERT_EQ(wpgConvertFile(source.c_str(), target.c_str(), WPG_CONVERT_WPG1), FLT_SUCCESS);
    const Bytes written = wpgtest::readFileBytes(target);
    // A fatal check, so that a short output ends the test before byte 10, the major version, is
    // read.
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(written[10], 1) << "a WPG1 header";
    // The same rules as every conversion: the picture is not replaced unasked.
    EXPECT_NE(wpgConvertFile(source.c_str(), target.c_str(), WPG_CONVERT_WPG1), FLT_SUCCESS);
    // Read straight after the refused call, since the next conversion could replace the record.
    // The kind shows that the existing picture was the reason.
    WpgProblem problem{};
    wpgLastProblem(&problem);
    EXPECT_EQ(problem.kind, WPG_PROBLEM_TARGET_IS_PICTURE);
    EXPECT_EQ(wpgConvertFile(source.c_str(), target.c_str(), WPG_CONVERT_WPG1 | WPG_CONVERT_OVERWRITE), FLT_SUCCESS);
}

// The WordPerfect header of a document (file type 10), not a picture's.
Bytes wordPerfectDocument() {
    Bytes bytes = wpgtest::wpg2Header();
    // Byte 9 of the header is the file type. Changing it alone turns a valid picture header into a
    // document's, so the refusal has to come from reading the type and not from the signature.
    bytes[9] = 10;
    // Zero bytes after the header give the file a body, so it is not refused as too short, as the
    // empty input is.
    bytes.resize(bytes.size() + 64, 0);
    return bytes;
}

TEST(EasyConvertFormats, RefusalsSayWhatIsWrong) {
    // The oversized PNG is a header without pixel data. Its 100000 x 100000 pixels make
    // 10,000,000,000, so the refusal must come from the declared size, before any decoding, and
    // must quote that size.
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t flags;
        int32_t result;
        const char* words;
    } cases[] = {
        {"PNG declaring 100000 x 100000", wpgtest::pngHeaderOnly(100000, 100000), 0, FLT_ERR_PIXEL_BUDGET,
         "100000 x 100000"},
        {"text", wpgtest::bytesOf("a plain text file, neither a WPG picture nor an image\n"), 0, FLT_ERR_FILE_FORMAT,
         ""},
        {"an unknown flag", inputs()[0].bytes, 64, FLT_ERR_INVALID_PARAMETER, ""},
        // Neither is taken for an image: a file too short for a picture's
        // header, and one of WordPerfect's that holds no picture.
        {"empty", Bytes{}, 0, FLT_ERR_FILE_READ, ""},
        {"a WordPerfect document", wordPerfectDocument(), 0, FLT_ERR_FILE_FORMAT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer out;
        EXPECT_EQ(wpgConvertToBufferWithFlags(nullptr, c.bytes.data(), c.bytes.size(), c.flags, &out.data, &out.size),
                  c.result);
        // A refused conversion must leave no buffer behind, so that a caller who checks only the
        // result code doesn't leak one.
        EXPECT_EQ(out.data, nullptr);
        WpgProblem problem{};
        wpgLastProblem(&problem);
        EXPECT_NE(std::string(problem.text).find(c.words), std::string::npos) << problem.text;
    }
}

} // namespace
