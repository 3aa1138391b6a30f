// Loads, renders and saves of different files on 8 threads at once, round
// after round: every result must equal the one a single thread gets. Run
// under ThreadSanitizer by CI as well (scripts/ci-extra).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "kernel/vector/band_paint.h"
#include "kernel/vector/view.h"

namespace wpgtest {
namespace {

// At 61 pixels a 24-bit row takes 183 bytes and is padded to 184, so the size check on the
// rendered rows also covers row padding.
constexpr int32_t kWidth = 61;
constexpr int32_t kHeight = 47;
// The loaded drawing is also painted in bands, on band threads of its own.
constexpr int32_t kBandedHeight = 3 * wpg::vec::kMinBandRows + 5;
// The banded height is three minimum-height bands plus five rows, so there is at least one full
// band for each of these threads and a remainder that does not divide evenly.
constexpr int32_t kBandThreads = 3;
constexpr int kThreads = 8;

// Fields of steps that were not reached keep their initial values, so two runs that stop at the
// same step still compare equal field by field.
struct Outcome {
    int32_t renderResult = 0;
    std::vector<uint8_t> rows;
    int32_t loadResult = 0;
    int32_t saveResult = 0;
    Bytes saved;
    int32_t reloadResult = 0;
    std::vector<uint8_t> banded;
};

// Changes the drawing's viewport and view as well as painting it. The viewport has to be set
// before the view is reset, because the view handed to the painter is read back from the drawing.
std::vector<uint8_t> paintInBands(VectorHandle* drawing) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kBandedHeight);
    cairo_t* cr = cairo_create(surface);
    drawing->viewport = VecRect{0, 0, kWidth, kBandedHeight};
    vecResetView(drawing, 0);
    wpg::vec::paintInBands(cr, drawing, wpg::vec::drawingView(drawing), kBandThreads, wpg::vec::kMinBandRows);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before it is read, and the bytes are copied out
    // because the surface owns them and is destroyed below.
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> bytes(data,
                               data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * kBandedHeight);
    cairo_surface_destroy(surface);
    return bytes;
}

// The render works from the path alone; the drawing loaded afterwards is separate and goes through
// banded painting, saving and a reload of the saved file. The output is overwritten and read back,
// so concurrent callers need different output paths.
Outcome processFile(const std::string& input, const std::string& output) {
    Outcome o;
    const Rendering r = render(input, kWidth, kHeight);
    o.renderResult = r.result;
    o.rows = r.rows;

    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    vecInitDrawing(&drawing);
    o.loadResult = loadDrawing(input, &drawing);
    if (o.loadResult == FLT_SUCCESS) {
        o.banded = paintInBands(&drawing);
        o.saveResult = saveDrawing(&drawing, output);
        if (o.saveResult == FLT_SUCCESS) {
            o.saved = readFileBytes(output);
            o.reloadResult = loadAndFree(output);
        }
    }
    vecFreeDrawing(&drawing);
    return o;
}

// Unset, non-numeric, zero and negative values all end up as 40 rounds.
int rounds() {
    const char* value = std::getenv("WPG_CONCURRENCY_ROUNDS");
    const int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : 40;
}

TEST(Concurrency, EightThreadsGiveTheSingleThreadedResults) {
    const auto samples = sampleFiles();
    TempDir dir;
    std::vector<std::string> inputs;
    for (const SampleFile& s : samples) {
        inputs.push_back(dir.file(s.name + ".wpg"));
        writeFileBytes(inputs.back(), s.bytes);
    }

    std::vector<Outcome> expected;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // One output name serves every sample, since the saved bytes are read back before the call
        // returns.
        expected.push_back(processFile(inputs[i], dir.file("reference.wpg")));
        SCOPED_TRACE(samples[i].name);
        ASSERT_EQ(expected.back().renderResult, FLT_SUCCESS);
        ASSERT_EQ(expected.back().loadResult, FLT_SUCCESS);
        // 32-bit coordinates beyond 16 bits are refused by the writer.
        if (expected.back().saveResult == FLT_SUCCESS) {
            ASSERT_EQ(expected.back().reloadResult, FLT_SUCCESS);
        } else {
            ASSERT_EQ(expected.back().saveResult, FLT_ERR_FILE_FORMAT);
        }
        ASSERT_EQ(expected.back().rows.size(), static_cast<size_t>(kHeight) * ((kWidth * 3 + 3) / 4 * 4));
    }

    // Counted once the reference runs have released their drawings, and compared only after all
    // threads are joined, so a difference comes from the threaded rounds.
    const int64_t liveBefore = imgDebugLiveBlocks();
    std::mutex mutex;
    std::vector<std::string> mismatches;
    const int n = rounds();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string output = dir.file("out-" + std::to_string(t) + ".wpg");
            // Thread 1 in round 0 and thread 0 in round 5 both start from index 5, so files are
            // shared between threads, but only for reading.
            for (int round = 0; round < n; ++round) {
                // Each thread takes another file in every round, so that
                // different files meet in every combination.
                const size_t i = static_cast<size_t>(t * 5 + round) % inputs.size();
                const Outcome got = processFile(inputs[i], output);
                const Outcome& want = expected[i];
                std::string what;
                if (got.renderResult != want.renderResult) what += " render result";
                if (got.rows != want.rows) what += " rendered pixels";
                if (got.banded != want.banded) what += " pixels painted in bands";
                if (got.loadResult != want.loadResult) what += " load result";
                if (got.saveResult != want.saveResult) what += " save result";
                if (got.saved != want.saved) what += " saved bytes";
                if (got.reloadResult != want.reloadResult) what += " reload result";
                if (!what.empty()) {
                    // Only the mismatch list is written by several threads; the expected outcomes
                    // are no longer modified once the threads start.
                    std::lock_guard<std::mutex> lock(mutex);
                    mismatches.push_back(samples[i].name + " on thread " + std::to_string(t) + ", round " +
                                         std::to_string(round) + ":" + what);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    // Failures are raised here on the main thread, after the joins, rather than inside the
    // workers.
    for (const auto& m : mismatches) ADD_FAILURE() << m;
    EXPECT_EQ(imgDebugLiveBlocks(), liveBefore);
}

} // namespace
} // namespace wpgtest
