// The record tables against the readers they describe and against the fuzz
// dictionary built from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "filter/wpg1/wpg1_records.h"
#include "filter/wpg2_format/record_types.h"
#include "support/host_calls.h"
#include "support/wpg_builder.h"
#include "wpg/vector.h"

using wpgtest::Bytes;
using wpgtest::TempFile;

namespace {

int32_t loadResult(const Bytes& file) {
    TempFile f(file);
    VectorHandle drawing{};
    vecInitDrawing(&drawing);
    // Only the result code is kept; the drawing is freed whatever the load answered.
    const int32_t result = wpgtest::loadDrawing(f.path(), &drawing);
    vecFreeDrawing(&drawing);
    return result;
}

Bytes wpg2WithRecord(uint8_t type, const Bytes& data) {
    return wpgtest::Wpg2Builder().startWpg().formSettings().record(type, data).endWpg().finish();
}

// A Line first, so that no file is raster-only.
Bytes wpg1WithRecord(uint8_t type, const Bytes& data) {
    // A file of bitmaps alone is itself refused with FLT_ERR_FILE_FORMAT, the very result the
    // length test looks for, so without the Line that test could pass for the wrong reason.
    return wpgtest::Wpg1Builder().start().record(0x05, Bytes(8, 2)).record(type, data).end().finish();
}

// A record one byte shorter than the table's minimum is refused by its
// reader; so is one a byte longer than an exact length.
TEST(RecordTables, MinimumLengthsAreWhatTheReadersTake) {
    for (const wpg::Wpg2RecordKind& kind : wpg::kWpg2Records) {
        // With no minimum there is nothing shorter to try, and 0 - 1u would wrap round to a huge
        // length.
        if (kind.minLength == 0) continue;
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(loadResult(wpg2WithRecord(kind.type, Bytes(kind.minLength - 1u, 1))), FLT_ERR_FILE_FORMAT);
    }
    for (const wpg::Wpg1RecordKind& kind : wpg::kWpg1Records) {
        if (kind.minLength == 0) continue;
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(loadResult(wpg1WithRecord(kind.type, Bytes(kind.minLength - 1u, 1))), FLT_ERR_FILE_FORMAT);
        if (kind.exactLength) {
            EXPECT_EQ(loadResult(wpg1WithRecord(kind.type, Bytes(kind.minLength + 1u, 1))), FLT_ERR_FILE_FORMAT);
        }
    }
}

TEST(RecordTables, LookupFindsEveryRowAndNothingElse) {
    std::set<uint8_t> listed;
    for (const wpg::Wpg2RecordKind& kind : wpg::kWpg2Records) listed.insert(kind.type);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int t = 0; t < 256; ++t) {
        const wpg::Wpg2RecordKind& kind = wpg::wpg2RecordKind(static_cast<uint8_t>(t));
        if (listed.count(static_cast<uint8_t>(t))) {
            EXPECT_EQ(kind.type, t);
            EXPECT_STRNE(kind.name, "");
        } else {
            // An unlisted type still yields a row, and its empty name is what the dictionary test
            // uses to spot an unknown type.
            EXPECT_EQ(kind.reader, wpg::Wpg2Reader::Skipped) << t;
            EXPECT_STREQ(kind.name, "") << t;
        }
    }
    EXPECT_EQ(wpg::wpg1RecordKind(0x40).reader, wpg::Wpg1Reader::Skipped);
    EXPECT_EQ(wpg::wpg1RecordKind(0x00).reader, wpg::Wpg1Reader::Refused);
}

// The dictionary's wpg1_ and wpg2_ entries: every named type of the tables
// once, with its table facts, and no type the tables do not know.
TEST(RecordTables, FuzzDictionaryListsEveryRecordType) {
    // The variable must name the source root; without it the test fails rather than being skipped.
    const char* source = std::getenv("WPG_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/wpg.dict");
    ASSERT_TRUE(in.good());
    std::map<uint8_t, int> wpg2Types, wpg1Types;
    std::string line;
    while (std::getline(in, line)) {
        const bool v2 = line.rfind("wpg2_", 0) == 0, v1 = line.rfind("wpg1_", 0) == 0;
        if (!v1 && !v2) continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        // A line with no quote gives npos twice and a line with one quote gives the same position
        // twice, so both stop here.
        ASSERT_LT(open, close) << line;
        Bytes value;
        // Each byte is written as four characters, a backslash, an x and two hex digits, hence the
        // step of 4.
        for (size_t i = open + 1; i < close; i += 4) {
            ASSERT_EQ(line.compare(i, 2, "\\x"), 0) << line;
            value.push_back(static_cast<uint8_t>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
        }
        if (v2) {
            // A WPG2 entry has its type in the middle of three bytes; a WPG1 entry has the type
            // first, then the minimum length.
            ASSERT_EQ(value.size(), 3u) << line;
            EXPECT_STRNE(wpg::wpg2RecordKind(value[1]).name, "") << line;
            ++wpg2Types[value[1]];
        } else {
            ASSERT_EQ(value.size(), 2u) << line;
            const wpg::Wpg1RecordKind& kind = wpg::wpg1RecordKind(value[0]);
            EXPECT_STRNE(kind.name, "") << line;
            EXPECT_EQ(value[1], kind.minLength) << line;
            ++wpg1Types[value[0]];
        }
    }
    // Indexing the map creates a 0 for a type the dictionary lacks, so a missing entry fails here
    // just as a repeated one does.
    for (const wpg::Wpg2RecordKind& kind : wpg::kWpg2Records) EXPECT_EQ(wpg2Types[kind.type], 1) << kind.name;
    for (const wpg::Wpg1RecordKind& kind : wpg::kWpg1Records) {
        if (kind.name[0]) {
            EXPECT_EQ(wpg1Types[kind.type], 1) << kind.name;
        }
    }
}

} // namespace
