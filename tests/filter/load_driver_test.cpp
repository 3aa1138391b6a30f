// fltLoad in both load modes, and deliverRows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "filter/entry_guard.h"
#include "filter/readers.h"
#include "support/alloc_sweep.h"
#include "support/host_calls.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

namespace wpgtest {
namespace {

// The row bytes are copied out of the delivery buffer, so a test can inspect them after the load
// has returned and its buffers may be gone.
struct Call {
    void* callbackInfo;
    ImgBitmap* host;
    int32_t flags;
    int32_t number;
    int32_t count;
    void* userData;
    std::vector<uint8_t> row;
};

// The row callback gets no length, so rowBytes must be set before delivery to say how many bytes
// to copy. Left at 0, as in tests that expect no calls, it copies none.
struct Recorder {
    std::vector<Call> calls;
    int32_t rowBytes = 0;
    int32_t failAt = -1; // answer 0 on this row number
};

int32_t recordRow(void* callbackInfo, ImgBitmap* host, uint8_t* row, int32_t flags, int32_t number, int32_t count,
                  void* userData) {
    auto* r = static_cast<Recorder*>(userData);
    // The call is stored before the answer is chosen, so a refused row is counted too: failAt = 1
    // leaves two calls, for rows 0 and 1.
    r->calls.push_back(
        {callbackInfo, host, flags, number, count, userData, std::vector<uint8_t>(row, row + r->rowBytes)});
    return number == r->failAt ? 0 : FLT_SUCCESS;
}

// A 24-bit top-down bitmap whose row r starts with the byte 10 + r.
struct RowBitmap {
    ImgBitmap bitmap{};
    explicit RowBitmap(int32_t height) {
        EXPECT_EQ(imgCreateBitmap(&bitmap, sizeof(ImgBitmap), 1, 2, height, 24, 1, 0, 1, 0, 0), FLT_SUCCESS);
        std::vector<uint8_t> row(static_cast<size_t>(bitmap.bytesPerRow), 0);
        for (int32_t r = 0; r < height; ++r) {
            row[0] = static_cast<uint8_t>(10 + r);
            EXPECT_EQ(imgPutBitmapRows(&bitmap, row.data(), r, bitmap.bytesPerRow), FLT_SUCCESS);
        }
    }
    ~RowBitmap() { imgFreeBitmap(&bitmap); }
};

TEST(DeliverRows, LastStoredRowFirstWithRowFlags) {
    struct Case {
        int32_t height;
        std::vector<int32_t> flags;
    };
    // Every row carries 0x3, the first adds 0x4 and the last adds 0x8. A middle row is therefore
    // 0x3, the last of several is 0xB, and a lone row, first and last at once, is 0xF.
    const Case cases[] = {{3, {0x7, 0x3, 0xB}}, {1, {0xF}}, {2, {0x7, 0xB}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Declared before the bitmap and so destroyed after it, when ~RowBitmap has already freed
        // the rows.
        LiveBlockGuard guard;
        RowBitmap rendering(c.height);
        ImgBitmap host{};
        Recorder r;
        r.rowBytes = rendering.bitmap.bytesPerRow;
        int info = 0;
        ASSERT_EQ(wpg::deliverRows(&rendering.bitmap, &info, &host, recordRow, &r), FLT_SUCCESS);
        ASSERT_EQ(r.calls.size(), static_cast<size_t>(c.height));
        for (int32_t i = 0; i < c.height; ++i) {
            const Call& call = r.calls[static_cast<size_t>(i)];
            EXPECT_EQ(call.flags, c.flags[static_cast<size_t>(i)]);
            // The number counts deliveries, not stored rows. With height 3, call 0 brings stored
            // row 2 with first byte 12, and call 2 brings stored row 0 with first byte 10.
            EXPECT_EQ(call.number, i);
            EXPECT_EQ(call.count, 1);
            EXPECT_EQ(call.callbackInfo, &info);
            EXPECT_EQ(call.host, &host);
            EXPECT_EQ(call.userData, &r);
            EXPECT_EQ(call.row[0], 10 + c.height - 1 - i);
        }
    }
}

TEST(DeliverRows, StopsAtTheFirstAnswerOtherThanOne) {
    RowBitmap rendering(5);
    ImgBitmap host{};
    Recorder r;
    r.rowBytes = rendering.bitmap.bytesPerRow;
    r.failAt = 1;
    EXPECT_EQ(wpg::deliverRows(&rendering.bitmap, nullptr, &host, recordRow, &r), 0);
    EXPECT_EQ(r.calls.size(), 2u);
}

TEST(DeliverRows, NoRowsNoCalls) {
    RowBitmap rendering(1);
    rendering.bitmap.height = 0;
    ImgBitmap host{};
    Recorder r;
    EXPECT_EQ(wpg::deliverRows(&rendering.bitmap, nullptr, &host, recordRow, &r), FLT_SUCCESS);
    EXPECT_TRUE(r.calls.empty());
    // Put back before ~RowBitmap runs, so that imgFreeBitmap gets the bitmap with the height it
    // was created with.
    rendering.bitmap.height = 1;
}

TEST(DeliverRows, FailedRowCopyEndsDelivery) {
    LiveBlockGuard guard;
    ImgBitmap noStorage{};
    ASSERT_EQ(imgInitBitmap(&noStorage, sizeof(ImgBitmap), 2, 2, 24), FLT_SUCCESS);
    ImgBitmap host{};
    Recorder r;
    EXPECT_LT(wpg::deliverRows(&noStorage, nullptr, &host, recordRow, &r), 1);
    EXPECT_TRUE(r.calls.empty());
}

// A picture of a red square in its upper-left quarter and a blue one in its
// lower-right (world y points up).
Bytes quarters() {
    Wpg2Builder b;
    b.startWpg().formSettings();
    auto square = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        ByteWriter w;
        // The flags word 0x2000 has none of the bits that announce optional blocks, so the four
        // coordinates follow it directly.
        w.u16(0x2000).i16(x1).i16(y1).i16(x2).i16(y2);
        b.record(0x18, w.bytes);
    };
    b.brushForeColor(255, 0, 0);
    square(0, 50, 50, 100);
    b.brushForeColor(0, 0, 255);
    square(50, 0, 100, 50);
    b.endWpg();
    return b.finish();
}

// The lowest free file handle: a handle the load left open would take it.
ImgFile nextHandle(const TempFile& file) {
    const ImgFile h = imgOpenFile(file.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
    // The probe closes its handle at once and so takes up none itself. Tests call it before the
    // load and again after it; equal numbers mean the load closed what it opened.
    imgCloseFile(h);
    return h;
}

// The load member points at this object's own host, resolution, recorder and info, so a copy would
// still point into the old object. Build it in place and keep it alive until fltLoad has returned.
struct HostLoad {
    FilterLoadData load{};
    ImgBitmap host{};
    FilterResolution resolution{0, 300, 150};
    Recorder recorder;
    int info = 0;

    HostLoad(const char* name, int32_t width, int32_t height) {
        // Fields not assigned below stay zero, drawing among them; a test of load mode 1 has to
        // set that one itself.
        std::memset(&load, 0, sizeof load);
        load.fileName = name;
        load.loadMode = FLT_LOAD_RENDER;
        load.width = width;
        load.height = height;
        load.bitmap = &host;
        load.callback = recordRow;
        load.callbackInfo = &info;
        load.userData = &recorder;
        load.resolution = &resolution;
        load.paintOption = 1;
        // Set opposite to what a render load leaves behind, so that a load which did not touch the
        // row order would be noticed.
        host.rowOrder = IMG_ROWS_BOTTOM_UP;
        // Three bytes a pixel, rounded up to a multiple of four: width 8 gives 24, and width 5
        // would give 16. recordRow reads this many bytes from each row, so it must not exceed the
        // row the load delivers.
        recorder.rowBytes = (width * 3 + 3) & ~3;
    }
};

TEST(FltLoadRender, DeliversTheTopRowFirstToABottomUpHost) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    LiveBlockGuard guard;
    HostLoad h(file.c_str(), 8, 8);
    ASSERT_EQ(fltLoad(&h.load), FLT_SUCCESS);
    EXPECT_EQ(nextHandle(file), free);
    EXPECT_EQ(h.host.rowOrder, IMG_ROWS_TOP_DOWN);
    EXPECT_EQ(h.host.resolutionX, 300);
    EXPECT_EQ(h.host.resolutionY, 150);
    ASSERT_EQ(h.recorder.calls.size(), 8u);
    // Blue, green, red per pixel.
    const std::vector<uint8_t>& top = h.recorder.calls.front().row;
    const std::vector<uint8_t>& bottom = h.recorder.calls.back().row;
    // Bytes 0 to 2 are the leftmost pixel and 21 to 23 the last of eight. The top row starts in
    // the red square and ends on the uncovered black background; the bottom row ends in the blue
    // square.
    EXPECT_EQ((std::vector<uint8_t>(top.begin(), top.begin() + 3)), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ((std::vector<uint8_t>(top.begin() + 21, top.begin() + 24)), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ((std::vector<uint8_t>(bottom.begin() + 21, bottom.begin() + 24)), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(h.recorder.calls.front().flags, 0x7);
    EXPECT_EQ(h.recorder.calls.back().flags, 0xB);
}

TEST(FltLoadRender, AFailingCallbackFailsTheLoad) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    LiveBlockGuard guard;
    HostLoad h(file.c_str(), 4, 4);
    h.recorder.failAt = 2;
    EXPECT_EQ(fltLoad(&h.load), 0);
    EXPECT_EQ(h.recorder.calls.size(), 3u);
    EXPECT_EQ(nextHandle(file), free);
}

TEST(FltLoad, RefusedParameters) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    LiveBlockGuard guard;
    struct Case {
        const char* name;
        int32_t mode;
        bool drawing;
        bool callback;
    };
    // Each case spoils one thing in an otherwise complete request, so the refusal can be laid to
    // that one setting.
    const Case cases[] = {
        {"load mode 2", 2, true, true},
        {"load mode -1", -1, true, true},
        {"load mode 1 without a drawing", FLT_LOAD_DRAWING, false, true},
        {"load mode 0 without a callback", FLT_LOAD_RENDER, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorHandle drawing;
        ASSERT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
        drawing.flags = 77;
        HostLoad h(file.c_str(), 4, 4);
        h.load.loadMode = c.mode;
        h.load.drawing = c.drawing ? &drawing : nullptr;
        if (!c.callback) h.load.callback = nullptr;
        EXPECT_EQ(fltLoad(&h.load), FLT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(nextHandle(file), free);
        EXPECT_EQ(drawing.flags, 77);
        EXPECT_EQ(vecLayerCount(&drawing), 0);
        EXPECT_TRUE(h.recorder.calls.empty());
        vecFreeDrawing(&drawing);
    }
    EXPECT_EQ(fltLoad(nullptr), FLT_ERR_INVALID_PARAMETER);
}

TEST(FltLoad, MissingFile) {
    HostLoad h("/nonexistent/picture.wpg", 4, 4);
    EXPECT_EQ(fltLoad(&h.load), FLT_ERR_FILE_OPEN);
}

struct FileCase {
    const char* name;
    Bytes bytes;
    int32_t result;
};

std::vector<FileCase> fileCases() {
    Bytes truncated = quarters();
    truncated.resize(truncated.size() - 3);
    return {
        {"WPG2", quarters(), FLT_SUCCESS},
        {"WPG1 drawing", Wpg1Builder().start().record(0x05, {0, 0, 0, 0, 10, 0, 10, 0}).end().finish(), FLT_SUCCESS},
        {"WPG1 holding only bitmaps", Wpg1Builder().start().record(0x0B, Bytes(20, 0)).end().finish(),
         FLT_ERR_FILE_FORMAT},
        {"not WPG", Bytes(40, 0x41), FLT_ERR_FILE_READ},
        {"empty file", {}, FLT_ERR_FILE_READ},
        {"truncated WPG2", truncated, FLT_ERR_FILE_READ},
    };
}

// Every result leaves the caller's flags as they were and the file closed;
// in load mode 0 nothing stays allocated.
TEST(FltLoad, CleanUpOnEveryResult) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.bytes);
        const ImgFile free = nextHandle(file);
        {
            VectorHandle drawing;
            ASSERT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
            drawing.flags = 0x1234;
            HostLoad h(file.c_str(), 4, 4);
            h.load.loadMode = FLT_LOAD_DRAWING;
            h.load.drawing = &drawing;
            EXPECT_EQ(fltLoad(&h.load), c.result);
            EXPECT_EQ(drawing.flags, 0x1234);
            EXPECT_EQ(nextHandle(file), free);
            vecFreeDrawing(&drawing);
        }
        {
            LiveBlockGuard guard;
            HostLoad h(file.c_str(), 4, 4);
            EXPECT_EQ(fltLoad(&h.load), c.result);
            EXPECT_EQ(nextHandle(file), free);
            // Four rows for a height of 4, or none at all: a file that fails, even one cut off
            // near its end, has to be found out before the first row reaches the host.
            EXPECT_EQ(h.recorder.calls.size(), c.result == FLT_SUCCESS ? 4u : 0u);
        }
    }
}

TEST(FltLoad, AllocationFailuresInLoadModeOne) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    const int64_t allocations = sweepAllocationFailures(
        [&] {
            // Initialized inside the attempt because the last lambda frees the drawing, and a
            // further attempt needs a new one.
            vecInitDrawing(&drawing);
            drawing.flags = 0x55;
            return wpgtest::loadDrawing(file.c_str(), &drawing);
        },
        [&](int64_t k, int32_t result) {
            // The run with k = 0 is expected to succeed; any other k stands for a run that loses
            // an allocation and must answer out of memory.
            EXPECT_EQ(result, k == 0 ? FLT_SUCCESS : FLT_ERR_NO_MEMORY) << "allocation " << k;
            EXPECT_EQ(nextHandle(file), free);
        },
        [&] {
            EXPECT_EQ(drawing.flags, 0x55);
            vecFreeDrawing(&drawing);
        });
    EXPECT_GT(allocations, 0);
}

TEST(FltLoad, AllocationFailuresInLoadModeZero) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    // Held outside the lambdas so that the check can read the recorder after the attempt has
    // returned. Each attempt replaces the object, so calls from an earlier run do not add to the
    // count.
    std::unique_ptr<HostLoad> h;
    const int64_t allocations = sweepAllocationFailures(
        [&] {
            h = std::make_unique<HostLoad>(file.c_str(), 16, 16);
            return fltLoad(&h->load);
        },
        [&](int64_t k, int32_t result) {
            EXPECT_EQ(result, k == 0 ? FLT_SUCCESS : FLT_ERR_NO_MEMORY) << "allocation " << k;
            EXPECT_EQ(h->recorder.calls.size(), result == FLT_SUCCESS ? 16u : 0u);
            EXPECT_EQ(nextHandle(file), free);
        });
    EXPECT_GT(allocations, 0);
}

struct Thrower {
    int kind; // 0 bad_alloc, 1 runtime_error, 2 an int
};

int32_t throwingRow(void*, ImgBitmap*, uint8_t*, int32_t, int32_t, int32_t, void* user) {
    switch (static_cast<Thrower*>(user)->kind) {
    case 0: throw std::bad_alloc();
    case 1: throw std::runtime_error("host fault");
    default: throw 42;
    }
}

TEST(FltLoadRender, AThrowingHostCallbackAnswersTheEntryPointsExceptionCode) {
    const TempFile file(quarters());
    const ImgFile free = nextHandle(file);
    // bad_alloc keeps a code of its own and the other two share one. The int shows that types
    // outside std::exception are caught as well.
    const struct {
        int kind;
        int32_t expected;
    } cases[] = {{0, FLT_ERR_NO_MEMORY}, {1, wpg::kEscapedExceptionResult}, {2, wpg::kEscapedExceptionResult}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LiveBlockGuard guard;
        HostLoad h(file.c_str(), 4, 4);
        Thrower thrower{c.kind};
        // Callback and user data have to change together: throwingRow casts the pointer to
        // Thrower, while recordRow casts it to Recorder.
        h.load.callback = throwingRow;
        h.load.userData = &thrower;
        EXPECT_EQ(fltLoad(&h.load), c.expected);
        EXPECT_EQ(nextHandle(file), free);
    }
}

TEST(GuardedCall, ExceptionsBecomeOneResultAndAnswersPassThrough) {
    EXPECT_EQ(wpg::guardedCall([] { return FLT_ERR_FILE_READ; }), FLT_ERR_FILE_READ);
    // The return type is spelled out because a lambda that only throws would otherwise return
    // void.
    EXPECT_EQ(wpg::guardedCall([]() -> int32_t { throw std::bad_alloc(); }), FLT_ERR_NO_MEMORY);
    EXPECT_EQ(wpg::guardedCall([]() -> int32_t { throw std::logic_error("x"); }), wpg::kEscapedExceptionResult);
    EXPECT_EQ(wpg::guardedCall([]() -> int32_t { throw "text"; }), wpg::kEscapedExceptionResult);
    // Both names have one value, so the code alone does not tell a host whether an exception
    // escaped or a parameter was refused.
    EXPECT_EQ(wpg::kEscapedExceptionResult, FLT_ERR_INVALID_PARAMETER);
}

} // namespace
} // namespace wpgtest
