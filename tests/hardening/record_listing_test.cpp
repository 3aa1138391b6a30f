// `wpg dump --records` against the tool's load over the whole hostile-file
// table (fltLoad, and for a WPG1 file of bitmaps alone, which fltLoad
// refuses, the filter's own reader of them): the listing gives the load's
// result, and stops at a record it listed (a fault inside that record) or
// right after the last one it listed (a header cut short or a type
// refused), never somewhere else.
#include <gtest/gtest.h>

#include <vector>

#include "filter/readers.h"
#include "hardening/hostile_cases.h"
#include "hardening/load_helpers.h"
#include "record_listing.h"
#include "support/alloc_sweep.h"

namespace wpgtest {
namespace {

TEST(RecordListing, StopsWhereTheLoadStopsOnEveryHostileFile) {
    const std::vector<HostileCase> table = hostileFileTable();
    ASSERT_GT(table.size(), 500u);
    for (const HostileCase& c : table) {
        SCOPED_TRACE(c.name);
        TempFile file(c.file);
        LiveBlockGuard blocks;
        const int32_t hostLoaded = loadAndFree(file.path());
        EXPECT_EQ(hostLoaded, c.expected);
        int32_t loaded = hostLoaded;
        if (hostLoaded == FLT_ERR_FILE_FORMAT) {
            VectorHandle drawing{};
            ASSERT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
            const int32_t bitmaps = wpg::loadRasterOnlyWpg1(file.path().c_str(), &drawing);
            vecFreeDrawing(&drawing);
            if (bitmaps != FLT_ERR_FILE_FORMAT) loaded = bitmaps;
        }
        struct Listed {
            uint64_t offset, end;
        };
        std::vector<Listed> listed;
        const wpgtool::RecordListing listing = wpgtool::listRecords(file.path(), [&](const wpgtool::RecordInfo& r) {
            listed.push_back({r.offset, r.offset + r.headerSize + r.length});
        });
        EXPECT_EQ(listing.result, loaded);
        if (loaded == FLT_SUCCESS) {
            EXPECT_FALSE(listing.malformed && listing.infoResult == FLT_SUCCESS) << listing.problem;
            continue;
        }
        ASSERT_TRUE(listing.malformed);
        EXPECT_NE(listing.problem.find(wpg::describeResult(loaded).name), std::string::npos) << listing.problem;
        if (listed.empty()) {
            // Stopped in the file header, or at the first record.
            EXPECT_TRUE(listing.stopOffset == 0 || listing.stopOffset == listing.firstRecord)
                << listing.stopOffset << " " << listing.problem;
        } else {
            EXPECT_TRUE(listing.stopOffset == listed.back().offset || listing.stopOffset == listed.back().end)
                << listing.stopOffset << " " << listing.problem;
        }
    }
}

} // namespace
} // namespace wpgtest
