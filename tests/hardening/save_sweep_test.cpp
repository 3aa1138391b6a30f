// Every picture the project ships or builds, loaded, saved and loaded
// again: the writer never writes what the reader refuses, and what it
// writes paints like the drawing it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hardening/sample_files.h"
#include "save/save_support.h"

namespace {

struct Picture {
    std::string name;
    wpgtest::Bytes bytes;
};

std::vector<Picture> pictures() {
    std::vector<Picture> all;
    for (const auto& s : wpgtest::sampleFiles()) all.push_back({s.name, s.bytes});
    const std::filesystem::path examples = std::filesystem::path(std::getenv("WPG_SOURCE_DIR")) / "examples";
    for (const auto& e : std::filesystem::directory_iterator(examples))
        if (e.path().extension() == ".wpg")
            all.push_back({"examples/" + e.path().filename().string(), wpgtest::readFileBytes(e.path().string())});
    return all;
}

// Outlines drawn with a Windows dash style (dash, dot, dash-dot,
// dash-dot-dot) and with dash lengths of their own.
struct Dashes {
    int windows = 0, lengths = 0;
};

int32_t countDashes(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    VecAnyObject r;
    std::memset(&r, 0, sizeof r);
    if (vecGetObject(drawing, object, object->kind, &r) != FLT_SUCCESS) return FLT_SUCCESS;
    const VecPen* pen = nullptr;
    switch (object->kind) {
    case VEC_KIND_LINE: pen = &r.line.pen; break;
    case VEC_KIND_RECTANGLE: pen = &r.rectangle.pen; break;
    case VEC_KIND_POLYLINE: pen = &r.polyline.pen; break;
    case VEC_KIND_POLYBEZIER: pen = &r.polyBezier.pen; break;
    case VEC_KIND_POLYGON: pen = &r.polygon.pen; break;
    case VEC_KIND_ELLIPSE: pen = &r.ellipse.pen; break;
    case VEC_KIND_PATH: pen = &r.path.pen; break;
    default: break;
    }
    auto* d = static_cast<Dashes*>(user);
    if (!pen || pen->style == VEC_PEN_NONE) return FLT_SUCCESS;
    if (pen->dashCount > 0) ++d->lengths;
    else if (pen->style >= VEC_PEN_DASH && pen->style <= VEC_PEN_DASH_DOT_DOT) ++d->windows;
    return FLT_SUCCESS;
}

Dashes dashesOf(VectorHandle* drawing) {
    Dashes d;
    vecEnumObjects(drawing, countDashes, &d, 0);
    return d;
}

TEST(SaveSweep, EveryLoadablePictureSavesAndReadsBackTheSame) {
    const std::vector<Picture> all = pictures();
    ASSERT_GE(all.size(), 20u) << "the samples and the examples";
    wpgtest::TempDir dir;
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        const std::string in = dir.file("in.wpg"), out = dir.file("out.wpg");
        wpgtest::writeFileBytes(in, p.bytes);
        savetest::Drawing original;
        ASSERT_EQ(wpgtest::loadDrawing(in, original.get()), FLT_SUCCESS);
        ASSERT_EQ(savetest::save(original.get(), out), FLT_SUCCESS) << fltLastSaveFailure();
        savetest::Drawing loaded;
        ASSERT_EQ(wpgtest::loadDrawing(out, loaded.get()), FLT_SUCCESS);
        // A Windows dash style has no WPG2 record: it comes back as the
        // nearest Pen Style, whose dashes fall elsewhere. Such pictures are
        // checked for their dashes, the others pixel by pixel.
        const Dashes before = dashesOf(original.get()), after = dashesOf(loaded.get());
        if (before.windows > 0) {
            EXPECT_EQ(after.lengths, before.windows + before.lengths) << "every dashed outline stays dashed";
            continue;
        }
        const int w = 1024, h = 768; // the size hatches are kept for
        const int64_t differing = savetest::differingPixels(original.get(), loaded.get(), w, h);
        EXPECT_LE(differing, w * h / 200) << differing << " pixels differ";
    }
}

} // namespace
