// The import and container modules opened by many threads at once: each
// thread's first import or container is also the process's, so they all
// meet in the one opening of each module, and every one of them gets the
// answer a lone thread gets. CI runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "import/image_fixtures.h"
#include "support/container_builder.h"
#include "support/wpg_builder.h"
#include "wpg/easy.h"

namespace {

using wpgtest::Bytes;

struct Outcome {
    int32_t converted = 0;
    Bytes wpg;
    int32_t opened = 0;
    int32_t pictures = -1;
};

TEST(ConcurrencyOfModules, ThreadsThatFirstImportAndOpenContainersTogetherAllSucceed) {
    const Bytes png = wpgtest::makePng(wpgtest::PngKind::Rgba, 5, 4, [](int32_t x, int32_t y) {
        return wpgtest::Rgba{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(50 * y), 90, 255};
    });
    wpgtest::PresentationsStream show;
    show.slides = {wpgtest::squarePicture(40, 40, 200, true), wpgtest::squarePicture(200, 40, 40, true)};
    const Bytes slides = wpgtest::presentationsFile(show);

    constexpr int kThreads = 8;
    std::vector<Outcome> outcomes(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Outcome& o = outcomes[static_cast<size_t>(t)];
            const auto openSlides = [&] {
                WpgContainer* container = nullptr;
                o.opened = wpgOpenContainerMemory(slides.data(), slides.size(), &container);
                o.pictures = wpgContainerCount(container);
                wpgCloseContainer(container);
            };
            start.arrive_and_wait();
            // Half the threads reach the container module first.
            if (t % 2) openSlides();
            uint8_t* data = nullptr;
            size_t size = 0;
            o.converted = wpgConvertToBuffer(nullptr, png.data(), png.size(), &data, &size);
            if (data) o.wpg.assign(data, data + size);
            wpgFreeBuffer(data);
            if (t % 2 == 0) openSlides();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const Outcome& o = outcomes[static_cast<size_t>(t)];
        EXPECT_EQ(o.converted, FLT_SUCCESS);
        EXPECT_FALSE(o.wpg.empty());
        EXPECT_EQ(o.wpg, outcomes[0].wpg);
        EXPECT_EQ(o.opened, FLT_SUCCESS);
        EXPECT_EQ(o.pictures, 2);
    }
}

} // namespace
