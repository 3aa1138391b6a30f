// wpg dump --records: the raw records of both versions, and hostile files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/wpg_builder.h"
#include "tool_run.h"

using nlohmann::json;
using wpgtest::Bytes;
using wpgtest::ByteWriter;
using wpgtest::TempDir;
using wpgtest::Wpg1Builder;
using wpgtest::Wpg2Builder;
using namespace wpgtooltest;

namespace {

// One row the listing should show. The two listing tests fill a vector of these while they build
// the file, then compare it with the JSON index by index, so rows must be added in file order. An
// empty name is the expected answer for a type the listing has no name for.
struct Expected {
    size_t offset;
    int type;
    std::string name;
    size_t length;
};

// Every call overwrites the same records.wpg in `dir`. Exit status and stderr are handed back
// instead of being asserted here, because the tests of broken files expect a failing run that
// still prints a listing.
json dumpRecords(const TempDir& dir, const Bytes& bytes, int* status, std::string* err = nullptr) {
    const std::string path = dir.file("records.wpg");
    wpgtest::writeFileBytes(path, bytes);
    const ToolResult r = runWpg(dir, "dump --records --json " + quoted(path));
    *status = r.status;
    if (err) *err = r.err;
    // With exceptions turned off, output that is not JSON gives a discarded value instead of a
    // throw, so a caller can test it with is_object().
    return json::parse(r.out, nullptr, false);
}

TEST(WpgDumpRecords, ListsWpg2Records) {
    TempDir dir;
    Wpg2Builder b;
    std::vector<Expected> expected;
    // Call mark before the builder call it describes: b.size() is then the offset at which the
    // next record will begin. The length counts the record's data only, not its header.
    auto mark = [&](int type, const char* name, size_t length) { expected.push_back({b.size(), type, name, length}); };
    mark(0x01, "Start WPG", 23);
    b.startWpg();
    mark(0x03, "Form Settings", 16);
    b.formSettings();
    mark(0x25, "Pen Fore Color", 4);
    b.penForeColor(1, 2, 3);
    ByteWriter rect;
    // Five 2-byte values, one word and four coordinates, make the 10 data bytes announced in the
    // next line.
    rect.u16(0x8000).i16(0).i16(0).i16(10).i16(10);
    mark(0x18, "Rectangle", 10);
    b.compactRecord(0x18, rect.bytes, 0x04, 300); // 1-byte length, 3-byte extension
    mark(0x44, "", 0);
    b.compactRecord(0x44, {});
    mark(0x02, "End WPG", 0);
    b.endWpg();
    const Bytes file = b.finish();

    int status = 0;
    const json out = dumpRecords(dir, file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out["version"], 2);
    EXPECT_EQ(out["firstRecord"], 26);
    EXPECT_EQ(out["lengthField"], file.size());
    // This must stop the test on a mismatch, since the loop below indexes the listing by the
    // expected count.
    ASSERT_EQ(out["records"].size(), expected.size()) << out.dump(1);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const json& r = out["records"][i];
        EXPECT_EQ(r["offset"], expected[i].offset);
        EXPECT_EQ(r["type"], expected[i].type);
        EXPECT_EQ(r["name"], expected[i].name);
        EXPECT_EQ(r["length"], expected[i].length);
    }
    EXPECT_EQ(out["records"][3]["extension"], 300);
    // Class and type take 2 bytes, the extension 3 because 300 does not fit in one byte, and the
    // data length of 10 takes 1.
    EXPECT_EQ(out["records"][3]["headerSize"], 2 + 3 + 1);
    EXPECT_EQ(out["records"][0]["class"], 3);
}

TEST(WpgDumpRecords, ListsWpg1RecordsAndTheirLengthForms) {
    TempDir dir;
    Wpg1Builder b;
    std::vector<Expected> expected;
    // Here the offset is the size of finish() so far, so finish() is called repeatedly in the
    // middle of building and must leave the builder able to take more records.
    auto mark = [&](int type, const char* name, size_t length) {
        expected.push_back({b.finish().size(), type, name, length});
    };
    mark(0x0F, "Start WPG", 6);
    b.start();
    mark(0x02, "Line Attributes", 4);
    b.record(0x02, {1, 2, 3, 0});
    ByteWriter poly;
    poly.u16(100);
    // The count word and 100 points of 4 bytes each make 2 + 400 = 402 data bytes, too many for a
    // one-byte length.
    for (int i = 0; i < 100; ++i) poly.u16(static_cast<uint16_t>(i)).u16(static_cast<uint16_t>(i));
    mark(0x06, "Polyline", 402); // the 3-byte length form
    b.record(0x06, poly.bytes);
    mark(0x1E, "", 2);
    b.record(0x1E, {0, 0});
    mark(0x10, "End WPG", 0);
    b.end();
    b.raw({0, 0, 0}); // padding after End WPG is not read

    int status = 0;
    const json out = dumpRecords(dir, b.finish(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out["version"], 1);
    ASSERT_EQ(out["records"].size(), expected.size()) << out.dump(1);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const json& r = out["records"][i];
        EXPECT_EQ(r["offset"], expected[i].offset);
        EXPECT_EQ(r["type"], expected[i].type);
        EXPECT_EQ(r["name"], expected[i].name);
        EXPECT_EQ(r["length"], expected[i].length);
    }
    // One type byte plus the 3-byte length form.
    EXPECT_EQ(out["records"][2]["headerSize"], 4);
    EXPECT_EQ(out["trailingBytes"], 3);
    EXPECT_FALSE(out.contains("problem"));
}

TEST(WpgDumpRecords, TextTableNamesOffsetsAndTypes) {
    TempDir dir;
    const std::string path = dir.file("t.wpg");
    wpgtest::writeFileBytes(path, Wpg2Builder().startWpg().formSettings().endWpg().finish());
    const ToolResult r = runWpg(dir, "dump --records " + quoted(path));
    ASSERT_EQ(r.status, 0) << r.err;
    // The columns are offset, class, type and name. The spaces are part of the match, so a change
    // of column width breaks this test too.
    EXPECT_NE(r.out.find("      26   0x03  0x01  Start WPG"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Form Settings"), std::string::npos);
    EXPECT_NE(r.out.find("WPG version 2, 3 records from byte 26"), std::string::npos) << r.out;
}

// Broken and hostile files: the listing ends, says where and why, and the
// exit status is 1.
TEST(WpgDumpRecords, SurvivesTruncatedAndHostileFiles) {
    TempDir dir;
    // The first record starts at byte 26 and takes 31 bytes, an 8-byte header and 23 of data, so
    // the second starts at 26 + 31 = 57. That is the stop offset of the WPG2 cases that break the
    // second record.
    const Bytes good2 = Wpg2Builder().startWpg().formSettings().penSize(1, 1).endWpg().finish();
    Bytes cut2 = good2;
    // The file now ends at byte 67. Form Settings' header fills bytes 57 to 64, which leaves 2 of
    // its 16 data bytes.
    cut2.resize(26 + 31 + 10); // inside Form Settings' data
    Bytes cutHeader2 = good2;
    cutHeader2.resize(26 + 31 + 4); // inside Form Settings' header
    Bytes wrongLength = good2;
    wrongLength[20] = static_cast<uint8_t>(wrongLength[20] + 1); // no record ends there
    // The length of this record starts with 0xFF and goes on with the little-endian word 0x8100,
    // whose top bit is set. The listing must report it as negative and leave the record out.
    Bytes negative = Wpg2Builder().startWpg().raw({0x04, 0x15, 0x00, 0xFF, 0x00, 0x81}).finish();
    Bytes firstPastEnd = Wpg2Builder().finish();
    // These are the two low bytes of the little-endian offset of the first record, which becomes
    // 0xFFF0 in a file that holds no records.
    firstPastEnd[4] = 0xF0;
    firstPastEnd[5] = 0xFF;

    Bytes cut1 = Wpg1Builder().start().record(0x05, {1, 0, 2, 0, 3, 0, 4, 0}).end().finish();
    // The WPG1 header takes 16 bytes and the Start record 8. The 5 bytes left are the next
    // record's 2-byte header and 3 of its 8 data bytes.
    cut1.resize(16 + 8 + 5);
    const Bytes zeroType = Wpg1Builder().start().raw({0, 0, 0, 0}).finish();
    // After 0xFF, the set top bit of the first word selects the 4-byte length. Its other 15 bits
    // and the second word give 0x7FFFFFFF, which is 2147483647.
    const Bytes hugeLength = Wpg1Builder().start().raw({0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).finish();
    const Bytes lengthCut = Wpg1Builder().start().raw({0x05, 0xFF, 0x01}).finish();

    // `records` counts the rows listed before the stop and `stop` is the byte reported. A record
    // whose header can be read but whose data runs out is still listed, so "data cut" expects 2
    // rows, while one broken inside its header is not, so "header cut" expects 1.
    const struct {
        const char* name;
        Bytes bytes;
        size_t records;
        size_t stop;
        const char* words;
    } cases[] = {
        {"wpg2 data cut", cut2, 2, 57, "announces 16 bytes"},
        {"wpg2 header cut", cutHeader2, 1, 57, "ends inside the header"},
        {"wpg2 length field", wrongLength, 4, good2.size(), "no record ends"},
        {"wpg2 negative length", negative, 1, 57, "negative length"},
        {"wpg2 first record past end", firstPastEnd, 0, 0xFFF0, "past the end"},
        {"wpg1 data cut", cut1, 2, 24, "announces 8 bytes"},
        {"wpg1 zero type", zeroType, 1, 24, "type 0"},
        {"wpg1 huge length", hugeLength, 2, 24, "announces 2147483647 bytes"},
        {"wpg1 length cut", lengthCut, 1, 24, "inside the length"},
        // Read as WPG2, as fltLoad reads them: the first-record field of the
        // first is 0xFFFFFFFF.
        {"not wpg", Bytes(40, 0xFF), 0, 0xFFFFFFFF, "past the end"},
        {"empty", Bytes{}, 0, 0, "inside the WPG header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        std::string err;
        const json out = dumpRecords(dir, c.bytes, &status, &err);
        EXPECT_EQ(status, 1);
        ASSERT_TRUE(out.is_object()) << "the listing up to the fault is still printed";
        EXPECT_EQ(out["records"].size(), c.records) << out.dump(1);
        // `out` is const, and operator[] on a const json must not be given a missing key, so the
        // key is checked before it is used.
        ASSERT_TRUE(out.contains("problem")) << out.dump(1);
        EXPECT_EQ(out["problem"]["offset"], c.stop);
        EXPECT_NE(out["problem"]["message"].get<std::string>().find(c.words), std::string::npos) << out.dump(1);
        EXPECT_NE(err.find("reading stops at byte " + std::to_string(c.stop)), std::string::npos) << err;
    }
}

// The listing reads as the load does: it stops at the first record the
// load refuses, names the load's result, and marks what the record table
// says of the record's length.
TEST(WpgDumpRecords, StopsAtTheRecordTheLoadRefuses) {
    TempDir dir;
    // The Line record has 4 data bytes where 8 are needed. It starts at 16 + 8 = 24, the stop
    // offset below, and the Polyline after it must not be listed, which leaves two rows.
    const Bytes file = Wpg1Builder().start().record(0x05, {1, 0, 2, 0}).record(0x06, {3, 0, 1, 0}).end().finish();
    int status = 0;
    std::string err;
    const json out = dumpRecords(dir, file, &status, &err);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(out["records"].size(), 2u) << out.dump(1);
    EXPECT_NE(out["records"][1]["note"].get<std::string>().find("shorter than the 8 bytes"), std::string::npos);
    EXPECT_EQ(out["result"], "FLT_ERR_FILE_FORMAT");
    EXPECT_EQ(out["problem"]["offset"], 24);
    EXPECT_NE(out["problem"]["message"].get<std::string>().find("Line (type 0x05) record's reader refuses"),
              std::string::npos)
        << out.dump(1);
    EXPECT_NE(err.find("reading stops at byte 24"), std::string::npos) << err;
}

// A file the load reads whole but fltInfo refuses (here a WPG2 header with
// a non-zero reserved byte) is not listed as a sound picture.
TEST(WpgDumpRecords, FileThatInfoRefusesIsAProblem) {
    TempDir dir;
    Bytes file = Wpg2Builder().startWpg().formSettings().endWpg().finish();
    file[12] = 1;
    int status = 0;
    const json out = dumpRecords(dir, file, &status);
    // The exit status is 1 even though the load itself answers FLT_SUCCESS, so a script cannot
    // judge the file by `result` alone.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out["records"].size(), 3u) << out.dump(1);
    EXPECT_EQ(out["result"], "FLT_SUCCESS");
    EXPECT_NE(out["problem"]["message"].get<std::string>().find("fltInfo"), std::string::npos) << out.dump(1);
}

// WPG1 record 0x1F is read (and drawn) by the load, so it is listed by name.
TEST(WpgDumpRecords, NamesEveryRecordTheLoadDraws) {
    TempDir dir;
    // The data is a count of 4 and then four points: (0, 0), (9, 0), (9, 9) and (0, 0).
    const Bytes file =
        Wpg1Builder()
            .start()
            .record(0x1F, ByteWriter().u16(4).u16(0).u16(0).u16(9).u16(0).u16(9).u16(9).u16(0).u16(0).bytes)
            .end()
            .finish();
    int status = 0;
    const json out = dumpRecords(dir, file, &status);
    EXPECT_EQ(status, 0) << out.dump(1);
    ASSERT_EQ(out["records"].size(), 3u);
    EXPECT_EQ(out["records"][1]["name"], "Closed Bezier Figure");
}

} // namespace
