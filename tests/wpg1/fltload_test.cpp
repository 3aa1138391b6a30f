// WPG1 files through the load driver: the reader's answers reach the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "wpg/filter.h"
#include "wpg1_fixture.h"

namespace wpg1test {
namespace {

// Runs a whole load in its constructor and keeps the answer and the object count for the test. The
// drawing stays alive until the destructor frees it.
struct DrawingLoad {
    VectorHandle drawing;
    int32_t result = 0;
    int32_t objects = 0;

    explicit DrawingLoad(const Bytes& bytes) {
        std::memset(&drawing, 0, sizeof(drawing));
        EXPECT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
        // A marker value, checked again after the load, to show that loading leaves the flags the
        // host has set alone.
        drawing.flags = 77;
        wpgtest::TempFile file(bytes);
        result = wpgtest::loadDrawing(file.c_str(), &drawing);
        EXPECT_EQ(drawing.flags, 77);
        // Counts whatever the result was, so objects read before a failure show up too.
        vecEnumObjects(
            &drawing,
            [](VectorHandle*, const VecObjectHeader*, void* user) -> int32_t {
                ++*static_cast<int32_t*>(user);
                return 1;
            },
            &objects, 0);
    }
    ~DrawingLoad() { vecFreeDrawing(&drawing); }
};

TEST(Wpg1FltLoad, AnswersOfTheReaderReachTheHost) {
    // A file with bitmaps only is answered as a format error and leaves no object, while one line
    // or closed figure beside the bitmap makes it a drawing with both. In the last two failing
    // cases the line read before the trouble stays in the drawing.
    const struct {
        const char* name;
        Bytes file;
        int32_t result;
        int32_t objects;
    } cases[] = {
        {"shapes, stray bytes after End WPG",
         Wpg1Builder().start().record(0x05, kLine).record(0x07, u16s({1, 2, 3, 4})).end().raw({0x37, 0x00}).finish(),
         FLT_SUCCESS, 2},
        {"bitmap and a drawing record",
         Wpg1Builder().start().record(0x0B, bitmap1(2, 1, 8, {0x02, 1, 2})).record(0x05, kLine).end().finish(),
         FLT_SUCCESS, 2},
        {"closed figure counts as a drawing record",
         Wpg1Builder()
             .start()
             .record(0x0B, bitmap1(2, 1, 8, {0x02, 1, 2}))
             .record(0x1F, pointList({{1, 1}, {2, 2}, {3, 3}, {1, 1}}))
             .end()
             .finish(),
         FLT_SUCCESS, 2},
        {"bitmaps only", Wpg1Builder().start().record(0x0B, bitmap1(2, 1, 8, {0x02, 1, 2})).end().finish(),
         FLT_ERR_FILE_FORMAT, 0},
        {"row overrun before the last row",
         Wpg1Builder().start().record(0x05, kLine).record(0x0B, bitmap1(2, 2, 8, {0x83, 1})).end().finish(), 0, 1},
        {"type 0 before End WPG", Wpg1Builder().start().record(0x05, kLine).raw({0, 0}).end().finish(),
         FLT_ERR_FILE_FORMAT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the load, so it is destroyed after it, when the drawing has already been
        // freed.
        wpgtest::LiveBlockGuard guard;
        DrawingLoad load(c.file);
        EXPECT_EQ(load.result, c.result);
        EXPECT_EQ(load.objects, c.objects);
    }
}

} // namespace
} // namespace wpg1test
