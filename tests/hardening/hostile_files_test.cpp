// Crafted files, each with the one result the filter must give for it:
// truncations at every record header byte and inside every record's data,
// zero and negative lengths, counts beyond their data, every optional
// prefix block, header lengths that point inside records, WPG1 Start and
// Color Map and Bitmap oddities. Each runs in both load modes and must leave
// no block behind and the caller's drawing flags as they were.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hardening/hostile_cases.h"
#include "hardening/load_helpers.h"
#include "hardening/sample_files.h"
#include "support/alloc_sweep.h"

namespace wpgtest {
namespace {

// Builds tables of crafted files and runs them through the loader, with the expected result stored
// beside each file. The *Cases() functions return plain tables, and the TEST bodies hand them to
// runAll, which calls runCase once per entry. The truncation tables are derived from the sample
// files: the span walkers find the record boundaries, cutPositions picks the cuts, and the
// expected result follows from where a cut falls. The other tables use the builders to assemble
// small files around one odd record or header field. hostileFileTable joins the same tables for
// callers outside this file, so a case is written down once.
void runCase(const HostileCase& c) {
    SCOPED_TRACE(c.name);
    TempFile file(c.file);
    {
        // Declared first in its block, so it is destroyed last: whatever the load and the result
        // object hold has been released by then. The temporary file lives outside both blocks and
        // serves both load modes.
        LiveBlockGuard blocks;
        // Starts as false, so a load that does not set it fails the check below instead of passing
        // by default.
        bool flagsKept = false;
        EXPECT_EQ(loadAndFree(file.path(), &flagsKept), c.expected) << "load mode 1";
        EXPECT_TRUE(flagsKept);
    }
    {
        LiveBlockGuard blocks;
        const Rendering r = render(file.path(), 16, 12);
        EXPECT_EQ(r.result, c.expected) << "load mode 0";
        // 12 is the last size argument given to render, so a successful load must make that many
        // calls. A refused file must make none at all, which shows that the error came before any
        // output was handed over.
        EXPECT_EQ(r.calls, c.expected == FLT_SUCCESS ? 12 : 0);
    }
}

void runAll(const std::vector<HostileCase>& cases) {
    // The checks in runCase are EXPECTs, so a failing case does not stop the ones after it, and
    // one run lists all the wrong results by name.
    for (const auto& c : cases) runCase(c);
}

// The two arguments must be different vectors: inserting a vector's own range into itself is not
// allowed, because growing the table would invalidate the iterators being copied from.
void append(std::vector<HostileCase>& table, const std::vector<HostileCase>& cases) {
    table.insert(table.end(), cases.begin(), cases.end());
}

// ---- Record boundaries of the samples ---------------------------------------

struct Span {
    // The three positions are offsets from the start of the file, with start < dataStart <= end.
    // An empty record has dataStart equal to end, and the end of one span is the start of the
    // next.
    size_t start; // type byte (WPG1) or class byte (WPG2)
    size_t dataStart; // first data byte
    size_t end; // one past the last data byte
    uint8_t type;
};

// Gives how many bytes a WPG2 number takes at this position. Any first byte but 0xFF is the number
// itself. After 0xFF a 16-bit word follows, low byte first, and just the value 0x80 in its high
// byte selects the 5-byte form. FF 00 81 is therefore a 3-byte number, although its top bit is set
// too.
size_t varIntSize(const Bytes& f, size_t at) {
    if (f[at] != 0xFF) return 1;
    return f[at + 2] == 0x80 ? 5 : 3;
}

// Must choose the form by the same test as varIntSize, or the value and the step past it would
// disagree. The 3-byte form is signed: FF 0C 00 is 12 and FF 00 81 is 0x8100, or -32512. The
// 5-byte form puts its first byte above the low 16 bits: FF FF 80 FF FF is 255 * 65536 + 65535 =
// 16777215.
int64_t varIntValue(const Bytes& f, size_t at) {
    if (f[at] != 0xFF) return f[at];
    if (f[at + 2] != 0x80) return static_cast<int16_t>(f[at + 1] | (f[at + 2] << 8));
    return (int64_t{f[at + 1]} << 16) | f[at + 3] | (f[at + 4] << 8);
}

// Walks from record to record by their lengths, without bounds checks, so it is meant for whole,
// well-formed files. A negative length would wrap in the cast to size_t and ruin the next
// position.
std::vector<Span> wpg2Spans(const Bytes& f) {
    std::vector<Span> spans;
    // Bytes 4 and 5 hold the position of the first record, low byte first. Reading it here lets
    // the same walk serve both the short and the long file header.
    size_t pos = f[4] | (f[5] << 8);
    while (pos < f.size()) {
        Span s{pos, 0, 0, f[pos + 1]};
        size_t at = pos + 2;
        // The extension's value plays no part in finding the data; just its size is stepped over.
        // The length must be read before the second step, while the position still points at it.
        at += varIntSize(f, at);
        const int64_t length = varIntValue(f, at);
        at += varIntSize(f, at);
        s.dataStart = at;
        s.end = at + static_cast<size_t>(length);
        spans.push_back(s);
        pos = s.end;
    }
    return spans;
}

// The WPG1 counterpart of wpg2Spans: records start right after the 16-byte header and have neither
// class byte nor extension. It too needs a whole file, since lengths are trusted as they stand. It
// follows the bytes past End WPG as though they were records, which is why its caller leaves one
// sample out.
std::vector<Span> wpg1Spans(const Bytes& f) {
    std::vector<Span> spans;
    size_t pos = 16;
    while (pos < f.size()) {
        Span s{pos, 0, 0, f[pos]};
        size_t at = pos + 1;
        uint32_t length = f[at];
        if (length != 0xFF) {
            at += 1;
        } else {
            const uint32_t w = f[at + 1] | (f[at + 2] << 8);
            // Unlike in WPG2, the top bit alone selects the 5-byte form, and the other 15 bits are
            // the upper half of the length. FF 00 80 08 00 gives 0 * 65536 + 8 = 8, while FF 08
            // 00, with the bit clear, gives 8 in three bytes.
            if (w & 0x8000) {
                length = ((w & 0x7FFF) << 16) | f[at + 3] | (f[at + 4] << 8);
                at += 5;
            } else {
                length = w;
                at += 3;
            }
        }
        s.dataStart = at;
        s.end = at + length;
        spans.push_back(s);
        pos = s.end;
    }
    return spans;
}

// Cut positions: the file header, every byte of every record header, and
// the first, second, middle and last byte of every record's data.
std::set<size_t> cutPositions(const std::vector<Span>& spans, size_t headerSize) {
    // A set, because the fixed positions and those of short records often coincide, and a repeated
    // cut would just run the same file twice. For WPG1, position 16 is not listed here but comes
    // in as the start of the first record.
    std::set<size_t> cuts{0, 1, 4, 8, 12, 15};
    if (headerSize > 16) cuts.insert({16, 20, 24, 25});
    for (const Span& s : spans) {
        for (size_t p = s.start; p < s.dataStart; ++p) cuts.insert(p);
        // An empty record has no data byte to cut at, and end - 1 would fall back into its header.
        // For data from 30 up to 38 the cuts are 30, 31, 34 and 37; data of one byte yields a
        // single cut.
        if (s.end > s.dataStart) {
            cuts.insert({s.dataStart, s.dataStart + (s.end - s.dataStart) / 2, s.end - 1});
            if (s.dataStart + 1 < s.end) cuts.insert(s.dataStart + 1);
        }
    }
    return cuts;
}

// Tells whether a cut inside the record's data matters: a listed type has its data read, another
// is skipped. 0x0F, Start WPG, is not listed, so a file cut inside its opening Start WPG is
// expected to load.
bool wpg1Handled(uint8_t type) {
    switch (type) {
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x13:
    case 0x14:
    case 0x1F: return true;
    default: return false;
    }
}

// Tells which types keep a file from counting as bitmaps alone. This is not a subset of
// wpg1Handled: 0x11, 0x15 to 0x18, 0x1A and 0x1B are skipped when loading, yet their presence is
// enough. The bitmaps, 0x0B and 0x14, are left out here.
bool wpg1Drawing(uint8_t type) {
    switch (type) {
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0C:
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1F: return true;
    default: return false;
    }
}

// What a WPG1 file cut at `cut` must load as.
int32_t wpg1CutResult(const std::vector<Span>& spans, size_t cut) {
    if (cut < 16) return FLT_ERR_FILE_READ; // no WPG1 header: read as WPG2, which is too short
    // The bitmaps-alone rule is decided before the cut's own position is looked at, so it wins
    // over a read error. A record counts as soon as its type byte is in the file: a cut one byte
    // into a Line after a bitmap gives the read error, while a cut right before that Line gives
    // the format error.
    bool bitmap = false, drawing = false;
    for (const Span& s : spans) {
        if (s.start >= cut) break;
        bitmap |= s.type == 0x0B || s.type == 0x14;
        drawing |= wpg1Drawing(s.type);
    }
    if (bitmap && !drawing) return FLT_ERR_FILE_FORMAT;
    for (const Span& s : spans) {
        // The order of these tests matters: a cut at a record's start belongs to the whole record
        // before it. From there up to dataStart the type byte is present but the length is
        // incomplete, which fails even for types that would be skipped.
        if (cut == s.start) return FLT_SUCCESS; // ends after a whole record
        if (cut > s.start && cut < s.dataStart) return FLT_ERR_FILE_READ; // inside the length
        if (cut >= s.dataStart && cut < s.end) {
            if (!wpg1Handled(s.type)) return FLT_SUCCESS; // skipped by a seek past the end
            if (s.type == 0x0B || s.type == 0x14) {
                // Coded rows that end early leave the rest of the bitmap as
                // created; a cut header cannot be read.
                const size_t header = s.type == 0x0B ? 10 : 20;
                // The header is 10 bytes for type 0x0B and 20 for 0x14. A cut exactly behind it
                // leaves a bitmap with no coded rows at all, and that still loads.
                return cut < s.dataStart + header ? FLT_ERR_FILE_READ : FLT_SUCCESS;
            }
            return FLT_ERR_FILE_READ;
        }
    }
    // Reached just when the cut lies at or past the end of the last record; the caller drops cuts
    // that are not inside the file.
    return FLT_SUCCESS;
}

std::vector<HostileCase> wpg2TruncatedInEveryRecordHeaderAndDataCases() {
    std::vector<HostileCase> table;
    for (const SampleFile& sample : sampleFiles()) {
        if (sample.version != 2) continue;
        // The file length field occupies header bytes 20 to 23, so a first record that starts
        // below 24 means a header without it. With the field, a cut at any place leaves it
        // pointing past the end of the file, hence the read error even between whole records.
        const bool shortHeader = sample.bytes[4] < 24;
        const auto spans = wpg2Spans(sample.bytes);
        std::vector<HostileCase> cases;
        for (size_t cut : cutPositions(spans, shortHeader ? 16 : 26)) {
            // A cut at the full size would be the intact sample, and one beyond it would copy past
            // the end of the bytes.
            if (cut >= sample.bytes.size()) continue;
            int32_t expected = FLT_ERR_FILE_READ;
            // Without a length field a file may end after its header or
            // after any whole record.
            if (shortHeader)
                for (const Span& s : spans)
                    if (s.start == cut) expected = FLT_SUCCESS;
            cases.push_back({sample.name + " cut at " + std::to_string(cut),
                             Bytes(sample.bytes.begin(), sample.bytes.begin() + cut), expected});
        }
        append(table, cases);
    }
    return table;
}

TEST(HostileFiles, Wpg2TruncatedInEveryRecordHeaderAndData) { runAll(wpg2TruncatedInEveryRecordHeaderAndDataCases()); }

std::vector<HostileCase> wpg1TruncatedInEveryRecordHeaderAndDataCases() {
    std::vector<HostileCase> table;
    for (const SampleFile& sample : sampleFiles()) {
        // The continued sample is left out: a cut inside the Start WPG
        // after End WPG is neither a record nor stray bytes.
        if (sample.version != 1 || sample.name == "wpg1-skipped") continue;
        const auto spans = wpg1Spans(sample.bytes);
        std::vector<HostileCase> cases;
        for (size_t cut : cutPositions(spans, 16)) {
            if (cut >= sample.bytes.size()) continue;
            // The name carries the cut position, which is enough to rebuild the file from the
            // sample when a case fails.
            cases.push_back({sample.name + " cut at " + std::to_string(cut),
                             Bytes(sample.bytes.begin(), sample.bytes.begin() + cut), wpg1CutResult(spans, cut)});
        }
        append(table, cases);
    }
    return table;
}

TEST(HostileFiles, Wpg1TruncatedInEveryRecordHeaderAndData) { runAll(wpg1TruncatedInEveryRecordHeaderAndDataCases()); }

// ---- WPG2 ------------------------------------------------------------------

// Start WPG, Form Settings, the records, End WPG.
Bytes wpg2With(const std::vector<std::pair<uint8_t, Bytes>>& records, uint8_t precision = 0) {
    Wpg2Builder b;
    b.startWpg(precision).formSettings();
    for (const auto& [type, data] : records) b.record(type, data);
    b.endWpg();
    return b.finish();
}

// Meant for shortening. A size above that of the data would append zero bytes instead, so callers
// derive it from the real size or from a known layout.
Bytes cut(Bytes data, size_t size) {
    data.resize(size);
    return data;
}

std::vector<HostileCase> wpg2RecordLengthsCases() {
    std::vector<HostileCase> table;
    std::vector<HostileCase> cases;
    // Length 0 for every type the record loop handles, and some it skips.
    const std::vector<std::pair<uint8_t, int32_t>> zeroLength = {
        {0x01, FLT_ERR_FILE_FORMAT}, {0x03, FLT_SUCCESS},         {0x06, FLT_ERR_FILE_FORMAT},
        {0x0E, FLT_ERR_FILE_FORMAT}, {0x0F, FLT_ERR_FILE_FORMAT}, {0x15, FLT_ERR_FILE_FORMAT},
        {0x16, FLT_ERR_FILE_FORMAT}, {0x17, FLT_ERR_FILE_FORMAT}, {0x18, FLT_ERR_FILE_FORMAT},
        {0x1B, FLT_ERR_FILE_FORMAT}, {0x1C, FLT_ERR_FILE_FORMAT}, {0x25, FLT_ERR_FILE_FORMAT},
        {0x2B, FLT_ERR_FILE_FORMAT}, {0x31, FLT_ERR_FILE_FORMAT}, {0x33, FLT_ERR_FILE_FORMAT},
        {0x35, FLT_SUCCESS},         {0x36, FLT_ERR_FILE_FORMAT}, {0x37, FLT_ERR_FILE_FORMAT},
        {0x00, FLT_SUCCESS},         {0x02, FLT_SUCCESS},         {0x40, FLT_SUCCESS},
        {0xFF, FLT_SUCCESS},
    };
    // Both outcomes matter: a type that reads fields must refuse an empty record, while a type
    // that needs none must be passed over and leave the loader at End WPG.
    for (const auto& [type, expected] : zeroLength)
        cases.push_back({"type " + std::to_string(type) + " with length 0", wpg2With({{type, {}}}), expected});

    // The attribute records one byte short of their fields, and exactly long
    // enough.
    const std::vector<std::pair<uint8_t, size_t>> fixedFields = {{0x01, 5}, {0x06, 6}, {0x25, 3},
                                                                 {0x2B, 4}, {0x31, 4}, {0x33, 3}};
    // The two cases pin the limit from both sides. For type 0x01, four bytes must fail and five
    // must load, so a length check that is off by one in either direction shows up.
    for (const auto& [type, size] : fixedFields) {
        // Brush Fore Color's first byte is its gradient kind: 0 is a solid colour.
        Bytes fields(size, 1);
        // With the filler value 1 the record would be a gradient, for which these four bytes are
        // too few, as the case after the loop checks.
        if (type == 0x31) fields[0] = 0;
        cases.push_back({"type " + std::to_string(type) + " one byte short",
                         wpg2With({{type, Bytes(fields.begin(), fields.end() - 1)}}), FLT_ERR_FILE_FORMAT});
        cases.push_back(
            {"type " + std::to_string(type) + " exactly long enough", wpg2With({{type, fields}}), FLT_SUCCESS});
    }
    // A gradient Brush Fore Color must hold at least its first colour.
    cases.push_back({"gradient brush fore color without its first colour", wpg2With({{0x31, Bytes{1, 1, 1, 1}}}),
                     FLT_ERR_FILE_FORMAT});

    // The 3-byte form gives negative values: as a length the record cannot be
    // read, as an extension it is harmless.
    auto withRawRecord = [](const Bytes& raw) {
        // The raw bytes include the record's own class, type, extension and length, because
        // Wpg2Builder::record takes just a type and data and leaves no way to state a wrong
        // length.
        Wpg2Builder b;
        b.startWpg().formSettings().raw(raw).endWpg();
        return b.finish();
    };
    // Read as class 0x04, type 0x15, extension 0 and length -32512. Adding such a length to the
    // position would move it backwards, so it has to be refused before use.
    cases.push_back({"length FF 00 81", withRawRecord({0x04, 0x15, 0x00, 0xFF, 0x00, 0x81}), FLT_ERR_FILE_READ});
    // The length is -1 here and the type, 0x40, is one that is skipped, so the refusal must not
    // depend on the type being handled.
    cases.push_back({"length FF FF FF", withRawRecord({0x04, 0x40, 0x00, 0xFF, 0xFF, 0xFF}), FLT_ERR_FILE_READ});
    cases.push_back({"extension FF 00 81",
                     withRawRecord(Bytes{0x04, 0x15, 0xFF, 0x00, 0x81, 0x0C} + wpg2Polyline(0x8000, {1, 2, 3, 4})),
                     FLT_SUCCESS});
    cases.push_back({"length in the 3-byte form",
                     withRawRecord(Bytes{0x04, 0x15, 0x00, 0xFF, 0x0C, 0x00} + wpg2Polyline(0x8000, {1, 2, 3, 4})),
                     FLT_SUCCESS});
    // A 5-byte length far beyond the file.
    cases.push_back({"length 16777215 in a small file",
                     withRawRecord({0x04, 0x40, 0x00, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 1, 2, 3}), FLT_ERR_FILE_READ});
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg2RecordLengths) { runAll(wpg2RecordLengthsCases()); }

std::vector<HostileCase> wpg2CountsLargerThanTheirDataCases() {
    std::vector<HostileCase> table;
    // Two bytes of flags, two of count and four per point make 20 bytes. The case with a byte
    // missing therefore has 19, with a count that still says 4.
    const Bytes fourPoints = wpg2Polyline(0x8000, {0, 0, 10, 0, 10, 10, 0, 10});
    // Most of these fail by one unit. The large counts aim at arithmetic: 2^30 points of 8 bytes
    // are 2^33 bytes, which is 0 in 32 bits, and 32767 x 32767 pixels of 3 bytes are 3221028867,
    // beyond a signed 32-bit number. The width of -3 comes with 18 bytes, just right for 3 x 2, so
    // the size alone cannot give it away. Surplus pixel bytes are allowed, and an unknown colour
    // format or compression has its own result.
    std::vector<HostileCase> cases = {
        {"polyline count 5 over 4 points", wpg2With({{0x15, wpg2Polyline(0x8000, {0, 0, 10, 0, 10, 10, 0, 10}, 0, 5)}}),
         FLT_ERR_FILE_FORMAT},
        {"polyline count 4 over 4 points", wpg2With({{0x15, fourPoints}}), FLT_SUCCESS},
        {"polyline with a byte missing", wpg2With({{0x15, cut(fourPoints, fourPoints.size() - 1)}}),
         FLT_ERR_FILE_FORMAT},
        {"filled polyline count 7 over 2 points", wpg2With({{0x15, wpg2Polyline(0x2000, {0, 0, 10, 10}, 0, 7)}}),
         FLT_ERR_FILE_FORMAT},
        {"32-bit polyline count 3 over 2 points", wpg2With({{0x15, wpg2Polyline(0x8000, {0, 0, 10, 10}, 1, 3)}}, 1),
         FLT_ERR_FILE_FORMAT},
        {"32-bit polyline count 2^30", wpg2With({{0x15, wpg2Polyline(0x8000, {0, 0}, 1, 1 << 30)}}, 1),
         FLT_ERR_FILE_FORMAT},
        {"polycurve count 2 over 1 anchor", wpg2With({{0x17, wpg2Polycurve(0x8000, {0, 0, 1, 1, 2, 2}, 0, 2)}}),
         FLT_ERR_FILE_FORMAT},
        {"filled polycurve count 2 over 1 anchor", wpg2With({{0x17, wpg2Polycurve(0xA000, {0, 0, 1, 1, 2, 2}, 0, 2)}}),
         FLT_ERR_FILE_FORMAT},
        {"polycurve count -1", wpg2With({{0x17, wpg2Polycurve(0x8000, {0, 0, 1, 1, 2, 2}, 0, 0xFFFF)}}),
         FLT_ERR_FILE_FORMAT},
        {"polycurve count 12000 (3 x count beyond 16 bits)",
         wpg2With({{0x17, wpg2Polycurve(0x8000, {0, 0, 1, 1, 2, 2}, 0, 12000)}}), FLT_ERR_FILE_FORMAT},
        {"32-bit polycurve count 2^30", wpg2With({{0x17, wpg2Polycurve(0x8000, {0, 0, 1, 1, 2, 2}, 1, 1 << 30)}}, 1),
         FLT_ERR_FILE_FORMAT},
        {"32-bit filled polycurve count 5 over 1 anchor",
         wpg2With({{0x17, wpg2Polycurve(0xA000, {0, 0, 1, 1, 2, 2}, 1, 5)}}, 1), FLT_ERR_FILE_FORMAT},
        {"polyspline count 3 over 2 anchors",
         wpg2With({{0x16, wpg2Polycurve(0x8000, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, 0, 3)}}), FLT_ERR_FILE_FORMAT},
        {"text data one byte short of its height and text", wpg2With({{0x0F, cut(wpg2TextData("", 300, ""), 103)}}),
         FLT_ERR_FILE_FORMAT},
        {"text data with a 5-letter face, one byte short", wpg2With({{0x0F, cut(wpg2TextData("Arial", 300, ""), 113)}}),
         FLT_ERR_FILE_FORMAT},
        {"text data ending inside its face name", wpg2With({{0x0F, cut(wpg2TextData("Arial", 300, ""), 72)}}),
         FLT_ERR_FILE_FORMAT},
        {"text data of exactly 104 + 2n bytes", wpg2With({{0x0F, wpg2TextData("Arial", 300, "")}}), FLT_SUCCESS},
        {"bitmap data 2 x 2 with 11 pixel bytes", wpg2With({{0x0E, wpg2BitmapData(2, 2, 8, 0, 11)}}),
         FLT_ERR_FILE_FORMAT},
        {"bitmap data 2 x 2 with 12 pixel bytes", wpg2With({{0x0E, wpg2BitmapData(2, 2, 8, 0, 12)}}), FLT_SUCCESS},
        {"bitmap data 2 x 2 with 40 pixel bytes", wpg2With({{0x0E, wpg2BitmapData(2, 2, 8, 0, 40)}}), FLT_SUCCESS},
        {"bitmap data 32767 x 32767 with 6 pixel bytes", wpg2With({{0x0E, wpg2BitmapData(32767, 32767, 8, 0, 6)}}),
         FLT_ERR_FILE_FORMAT},
        {"bitmap data of width 0", wpg2With({{0x0E, wpg2BitmapData(0, 2)}}), FLT_ERR_FILE_FORMAT},
        {"bitmap data of height 0", wpg2With({{0x0E, wpg2BitmapData(2, 0)}}), FLT_ERR_FILE_FORMAT},
        {"bitmap data of width -3", wpg2With({{0x0E, wpg2BitmapData(-3, 2, 8, 0, 18)}}), FLT_ERR_FILE_FORMAT},
        {"bitmap data of colour format 5", wpg2With({{0x0E, wpg2BitmapData(2, 2, 5, 0, 12)}}),
         FLT_ERR_UNSUPPORTED_BITMAP},
        {"bitmap data with compression 2", wpg2With({{0x0E, wpg2BitmapData(2, 2, 8, 2, 12)}}),
         FLT_ERR_UNSUPPORTED_BITMAP},
        {"bitmap data run-length coded, stream cut short", wpg2With({{0x0E, wpg2BitmapData(2, 2, 8, 1, 1)}}),
         FLT_SUCCESS},
        {"rectangle one byte short", wpg2With({{0x18, cut(wpg2Rectangle(0x8000, 1, 2, 3, 4), 9)}}),
         FLT_ERR_FILE_FORMAT},
        {"horizontal line one byte short", wpg2With({{0x36, cut(wpg2AxisLine(1, 2, 3), 5)}}), FLT_ERR_FILE_FORMAT},
        {"32-bit vertical line one byte short", wpg2With({{0x37, cut(wpg2AxisLine(1, 2, 3, 1), 11)}}, 1),
         FLT_ERR_FILE_FORMAT},
        {"32-bit vertical line", wpg2With({{0x37, wpg2AxisLine(1, 2, 3, 1)}}, 1), FLT_SUCCESS},
    };
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg2CountsLargerThanTheirData) { runAll(wpg2CountsLargerThanTheirDataCases()); }

// Every optional block of the object prefix, alone and together, in every
// record that has a prefix: whole, one byte short of the prefix, and one
// byte short of the reader's fields after it.
std::vector<HostileCase> wpg2PrefixWithEveryOptionalBlockCases() {
    std::vector<HostileCase> table;
    // The first sets try single bits and small combinations. 0x00BF sets the low byte except for
    // 0x40, and 0xE0FF adds that bit and the top three. With five records and three cases per set,
    // the table comes to 165 files.
    const uint16_t flagSets[] = {0x0080, 0x0020, 0x0010, 0x0008, 0x0004, 0x000C,
                                 0x001C, 0x0002, 0x0001, 0x00BF, 0xE0FF};
    // The fields are the smallest that make a valid record, so dropping their last byte is enough
    // to make it too short.
    struct Prefixed {
        const char* name;
        uint8_t type;
        Bytes fields; // after the prefix
        std::vector<std::pair<uint8_t, Bytes>> following; // records that complete it
    };
    const std::vector<Prefixed> records = {
        {"polyline", 0x15, wpg2Coord(2, 0) + ByteWriter().u16(1).u16(2).u16(3).u16(4).bytes, {}},
        {"polycurve", 0x17, wpg2Coord(1, 0) + ByteWriter().u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).bytes, {}},
        {"rectangle", 0x18, ByteWriter().u16(1).u16(2).u16(30).u16(40).bytes, {}},
        {"bitmap",
         0x1B,
         ByteWriter().u16(1).u16(2).u16(30).u16(40).u16(75).u16(75).bytes,
         {{0x0E, wpg2BitmapData(1, 1)}}},
        {"text line",
         0x1C,
         ByteWriter().u16(0).u16(10).u16(20).u8(2).u8(16).bytes,
         {{0x0F, wpg2TextData("DejaVu Sans", 100, "t")}}},
    };
    std::vector<HostileCase> cases;
    for (const Prefixed& r : records) {
        for (uint16_t flags : flagSets) {
            const Bytes prefix = wpg2Prefix(flags, 100, 200);
            // Checks the two helpers against each other. If the built prefix had another size than
            // the flags call for, the shortened records below would be cut in the wrong place. As
            // the check sits in a table function, a mismatch is reported in whichever test asks
            // for the table.
            EXPECT_EQ(prefix.size(), wpg2PrefixSize(flags));
            const Bytes whole = prefix + r.fields;
            auto file = [&](const Bytes& data) {
                std::vector<std::pair<uint8_t, Bytes>> recs = {{r.type, data}};
                // The completing record is added to the shortened files too, so their format error
                // can come from the shortened record and not from a missing partner.
                recs.insert(recs.end(), r.following.begin(), r.following.end());
                return wpg2With(recs);
            };
            const std::string name = std::string(r.name) + " flags " + std::to_string(flags);
            cases.push_back({name, file(whole), FLT_SUCCESS});
            // The cut is one byte before the prefix ends, whatever blocks the flags add; the next
            // case keeps the prefix whole and loses the last byte of the fields.
            cases.push_back({name + " short of its prefix", file(cut(whole, prefix.size() - 1)), FLT_ERR_FILE_FORMAT});
            cases.push_back({name + " short of its fields", file(cut(whole, whole.size() - 1)), FLT_ERR_FILE_FORMAT});
        }
    }
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg2PrefixWithEveryOptionalBlock) { runAll(wpg2PrefixWithEveryOptionalBlockCases()); }

std::vector<HostileCase> wpg2FileLengthFieldCases() {
    std::vector<HostileCase> table;
    Wpg2Builder b;
    b.startWpg().formSettings();
    // The builder's size is used as a file offset, so it has to be taken right before and right
    // after the polyline is added. The start plus 3 lies inside the 4-byte record header, and the
    // end minus 2 lies inside the data.
    const size_t polylineStart = b.size();
    b.record(0x15, wpg2Polyline(0x8000, {0, 0, 100, 100}));
    const size_t polylineEnd = b.size();
    b.endWpg();
    const Bytes whole = b.finish();
    // finish leaves the builder usable, so one set of records serves many values of the length
    // field. The cases that add junk work on a copy of the builder, since raw would otherwise
    // change the files built after them.
    const Bytes zeroLength = b.finish(0);
    std::vector<HostileCase> cases = {
        {"length field at the end", whole, FLT_SUCCESS},
        // 0 is "to the end of the data", as pictures kept in documents have it:
        // the run ends at End WPG or where the file does.
        {"length field 0", b.finish(0), FLT_SUCCESS},
        {"length field 0, junk after End WPG", Wpg2Builder(b).raw({0x04, 0x15, 0xFF}).finish(0), FLT_SUCCESS},
        {"length field 0, cut inside the polyline",
         Bytes(zeroLength.begin(), zeroLength.begin() + static_cast<std::ptrdiff_t>(polylineEnd - 2)),
         FLT_ERR_FILE_READ},
        {"length field inside the polyline's header", b.finish(polylineStart + 3), FLT_ERR_FILE_READ},
        {"length field inside the polyline's data", b.finish(polylineEnd - 2), FLT_ERR_FILE_READ},
        {"length field beyond the file", b.finish(whole.size() + 10), FLT_ERR_FILE_READ},
        {"length field 0xFFFFFFFF", b.finish(0xFFFFFFFFu), FLT_ERR_FILE_READ},
        // The run ends at the record that ends there; what follows is never
        // read, however broken.
        {"length field at the polyline's end, junk after",
         Wpg2Builder(b).raw({0x04, 0x15, 0x00, 0xFF, 0x00, 0x81}).finish(polylineEnd), FLT_SUCCESS},
    };
    // First record position equal to the file length: no records at all.
    Bytes empty = wpg2Header(26);
    // Byte 20 is the low byte of the file length field. 26 is also the size of the header, so the
    // run of records ends where it would begin, and that counts as a valid, empty picture.
    empty[20] = 26;
    cases.push_back({"no records", empty, FLT_SUCCESS});
    // First record position beyond the end of the file.
    Bytes farFirst = whole;
    // The two bytes give a first record position of 0x101A, or 4122, far past the end of this
    // small file. The length field is left correct, so it cannot be the cause of the error.
    farFirst[4] = 0x1A;
    farFirst[5] = 0x10;
    cases.push_back({"first record beyond the end", farFirst, FLT_ERR_FILE_READ});
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg2FileLengthField) { runAll(wpg2FileLengthFieldCases()); }

// ---- WPG1 ------------------------------------------------------------------

// Start WPG, a Line (so that no file is raster-only), the records, End WPG.
Bytes wpg1With(const std::vector<std::pair<uint8_t, Bytes>>& records) {
    Wpg1Builder b;
    b.start();
    b.record(0x05, ByteWriter().u16(1).u16(2).u16(3).u16(4).bytes);
    for (const auto& [type, data] : records) b.record(type, data);
    b.end();
    return b.finish();
}

// End WPG follows the raw bytes, so a length that is too large first swallows End WPG and then
// runs out of file.
Bytes wpg1WithRaw(const Bytes& raw) {
    Wpg1Builder b;
    b.start();
    b.record(0x05, ByteWriter().u16(1).u16(2).u16(3).u16(4).bytes);
    b.raw(raw);
    b.end();
    return b.finish();
}

// Start WPG and a Line, then the bytes, and no End WPG.
Bytes withoutEnd(const Bytes& raw) {
    Wpg1Builder b;
    b.start();
    b.record(0x05, ByteWriter().u16(1).u16(2).u16(3).u16(4).bytes);
    b.raw(raw);
    return b.finish();
}

// The records of a WPG1 file, without its header.
Bytes recordsOf(const Bytes& file) { return Bytes(file.begin() + 16, file.end()); }

std::vector<HostileCase> wpg1RecordLengthsCases() {
    std::vector<HostileCase> table;
    std::vector<HostileCase> cases;
    const std::vector<std::pair<uint8_t, int32_t>> zeroLength = {
        {0x01, FLT_ERR_FILE_FORMAT}, {0x02, FLT_ERR_FILE_FORMAT}, {0x04, FLT_ERR_FILE_FORMAT},
        {0x05, FLT_ERR_FILE_FORMAT}, {0x06, FLT_ERR_FILE_FORMAT}, {0x07, FLT_ERR_FILE_FORMAT},
        {0x08, FLT_ERR_FILE_FORMAT}, {0x09, FLT_ERR_FILE_FORMAT}, {0x0B, FLT_ERR_FILE_FORMAT},
        {0x0C, FLT_ERR_FILE_FORMAT}, {0x0D, FLT_ERR_FILE_FORMAT}, {0x0E, FLT_ERR_FILE_FORMAT},
        {0x0F, FLT_ERR_FILE_FORMAT}, {0x13, FLT_ERR_FILE_FORMAT}, {0x14, FLT_ERR_FILE_FORMAT},
        {0x1F, FLT_ERR_FILE_FORMAT}, {0x03, FLT_SUCCESS},         {0x0A, FLT_SUCCESS},
        {0x11, FLT_SUCCESS},         {0x12, FLT_SUCCESS},         {0x15, FLT_SUCCESS},
        {0x1B, FLT_SUCCESS},         {0x1C, FLT_SUCCESS},         {0x1E, FLT_SUCCESS},
        {0x20, FLT_SUCCESS},         {0xFF, FLT_SUCCESS},
    };
    // 0x0F is refused when empty although wpg1Handled leaves it out: its length is checked even
    // though a cut in its data is not an error.
    for (const auto& [type, expected] : zeroLength)
        cases.push_back({"type " + std::to_string(type) + " with length 0", wpg1With({{type, {}}}), expected});

    // One byte short of the positions each handler reads, and exactly enough.
    const std::vector<std::pair<uint8_t, Bytes>> minimal = {
        {0x01, {1, 2}},
        {0x02, {1, 2, 3, 0}},
        {0x0E, {0, 0, 0, 0}},
        {0x05, Bytes(8, 1)},
        {0x07, Bytes(8, 1)},
        {0x09, Bytes(8, 1)},
        {0x0D, wpg1TextAttributes(10, 20, 0, 0, 1)},
        {0x0C, wpg1Text("abc", 1, 1)},
        {0x0B, wpg1Bitmap1(8, 1, 8, {0x88, 0x07})},
        {0x14, wpg1Bitmap2(0, 0, 8, 8, 8, 1, 8, {0x88, 0x07})},
    };
    for (const auto& [type, data] : minimal) {
        cases.push_back(
            {"type " + std::to_string(type) + " exactly long enough", wpg1With({{type, data}}), FLT_SUCCESS});
        // One byte less would just shorten a bitmap's coded rows, and such a bitmap loads. The
        // 0x0B data is 10 header bytes and 2 coded ones, so taking 3 leaves 9; for 0x14 it leaves
        // 19 of a 20-byte header.
        const size_t shortBy = (type == 0x0B) ? 3 : (type == 0x14 ? 3 : 1); // bitmaps: into the header
        cases.push_back({"type " + std::to_string(type) + " short of its fields",
                         wpg1With({{type, cut(data, data.size() - shortBy)}}), FLT_ERR_FILE_FORMAT});
    }

    // Start WPG must be 6 bytes long.
    for (size_t length : {0, 5, 7, 255})
        cases.push_back({"Start WPG of length " + std::to_string(length), wpg1With({{0x0F, Bytes(length, 1)}}),
                         FLT_ERR_FILE_FORMAT});
    // The accepted length, next to the refused 5 and 7. The refused 255 also needs a longer length
    // form, since a single byte 0xFF announces one.
    cases.push_back({"Start WPG of length 6", wpg1With({{0x0F, Bytes(6, 1)}}), FLT_SUCCESS});

    // The length encodings.
    cases.push_back(
        {"line with a 3-byte length", wpg1WithRaw(Bytes{0x05, 0xFF, 0x08, 0x00} + Bytes(8, 2)), FLT_SUCCESS});
    // The word 0x8000 has its top bit set and nothing below it, so the upper half is 0 and the
    // next word gives the length 8. It must read the same 8 bytes as the 3-byte form does.
    cases.push_back({"line with a 5-byte length", wpg1WithRaw(Bytes{0x05, 0xFF, 0x00, 0x80, 0x08, 0x00} + Bytes(8, 2)),
                     FLT_SUCCESS});
    // The word 0x8100 makes the upper half 0x100, so the length is 256 * 65536 + 8 = 16777224. The
    // same FF 00 81 would be a negative 3-byte number in WPG2, so the two readers cannot share
    // this step.
    cases.push_back({"line whose length runs past the file",
                     wpg1WithRaw(Bytes{0x05, 0xFF, 0x00, 0x81, 0x08, 0x00} + Bytes(8, 2)), FLT_ERR_FILE_READ});
    cases.push_back({"line of length 2^31 - 1 in a small file",
                     wpg1WithRaw(Bytes{0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} + Bytes(8, 2)), FLT_ERR_FILE_READ});
    // The low word is 0xFFEF, which gives 0x7FFFFFEF. The data starts beyond byte 16, so position
    // plus length reaches 2^31 or more and no longer fits a signed 32-bit number. The test for the
    // end of the file must hold in spite of that.
    cases.push_back({"line of length 2^31 - 17 in a small file",
                     wpg1WithRaw(Bytes{0x05, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF} + Bytes(8, 2)), FLT_ERR_FILE_READ});
    // The same length as in the line above, but on a skipped type. It leads past the end of the
    // file and simply ends the picture, whereas WPG2 refuses an overlong length even for a type it
    // skips.
    cases.push_back({"skipped record of length 2^31 - 1",
                     wpg1WithRaw(Bytes{0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} + Bytes(8, 2)), FLT_SUCCESS});
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg1RecordLengths) { runAll(wpg1RecordLengthsCases()); }

std::vector<HostileCase> wpg1CountsLargerThanTheirDataCases() {
    std::vector<HostileCase> table;
    const Bytes threePoints = wpg1Points({0, 0, 10, 0, 10, 10});
    std::vector<HostileCase> cases;
    // These three types share the layout of a count and its points. The count has to match the
    // data exactly: 2 over 3 points is refused just like 4 over 3, so spare bytes are not
    // tolerated here as they are after a WPG2 bitmap. The count 65535 would need 262140 bytes of
    // points.
    for (uint8_t type : {0x04, 0x06, 0x08}) {
        const std::string t = "type " + std::to_string(type);
        cases.push_back({t + " count 3", wpg1With({{type, threePoints}}), FLT_SUCCESS});
        cases.push_back({t + " count 4 over 3 points", wpg1With({{type, wpg1Points({0, 0, 10, 0, 10, 10}, 4)}}),
                         FLT_ERR_FILE_FORMAT});
        cases.push_back({t + " count 65535 over 3 points", wpg1With({{type, wpg1Points({0, 0, 10, 0, 10, 10}, 65535)}}),
                         FLT_ERR_FILE_FORMAT});
        cases.push_back({t + " count 2 with 3 points of data", wpg1With({{type, wpg1Points({0, 0, 10, 0, 10, 10}, 2)}}),
                         FLT_ERR_FILE_FORMAT});
    }
    // Type 0x13 has four bytes in front of its count, which 0x1F does not have. Without them the
    // count would be read from the wrong place.
    const Bytes curveHead = ByteWriter().u32(0).bytes;
    cases.push_back(
        {"curved polyline count 4", wpg1With({{0x13, curveHead + wpg1Points({0, 0, 1, 1, 2, 2, 3, 3})}}), FLT_SUCCESS});
    cases.push_back({"curved polyline count 9 over 4 points",
                     wpg1With({{0x13, curveHead + wpg1Points({0, 0, 1, 1, 2, 2, 3, 3}, 9)}}), FLT_ERR_FILE_FORMAT});
    cases.push_back({"Bezier figure 0x1F count 7 over 4 points",
                     wpg1With({{0x1F, wpg1Points({0, 0, 1, 1, 2, 2, 0, 0}, 7)}}), FLT_ERR_FILE_FORMAT});
    // The count promises ten characters and three follow. The record's own length is correct, so
    // the error must come from comparing the count with the data left after the fixed fields.
    cases.push_back({"graphics text of 10 characters with 3",
                     wpg1With({{0x0C, ByteWriter().u16(10).u16(1).u16(1).raw({'a', 'b', 'c'}).bytes}}),
                     FLT_ERR_FILE_FORMAT});
    cases.push_back({"graphics text of 65535 characters with none",
                     wpg1With({{0x0C, ByteWriter().u16(65535).u16(1).u16(1).bytes}}), FLT_ERR_FILE_FORMAT});
    // A Color Map that holds fewer entries than it counts leaves the rest
    // black; a count of 0 empties the table.
    cases.push_back({"colour map of 5 entries with data for 1",
                     wpg1With({{0x0E, {0, 0, 5, 0, 255, 0, 0}}, {0x02, {1, 4, 1, 0}}, {0x05, Bytes(8, 3)}}),
                     FLT_SUCCESS});
    // The records behind the empty map still carry colour numbers; the bitmap's pixels, for one,
    // have the value 7. Looking them up must cope with a table that has no entry at all.
    cases.push_back({"colour map of 0 entries",
                     wpg1With({{0x0E, {0, 0, 0, 0}},
                               {0x02, {1, 4, 1, 0}},
                               {0x01, {1, 200}},
                               {0x07, Bytes(8, 3)},
                               {0x0B, wpg1Bitmap1(4, 1, 8, {0x84, 0x07})}}),
                     FLT_SUCCESS});
    // The count would need 196605 bytes of colours and three are present. The count may not be
    // taken as the amount of data to read, and the file still has to load.
    cases.push_back({"colour map of 65535 entries with data for 1",
                     wpg1With({{0x0E, {0, 0, 0xFF, 0xFF, 1, 2, 3}}, {0x0B, wpg1Bitmap1(4, 1, 8, {0x84, 0x07})}}),
                     FLT_SUCCESS});
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg1CountsLargerThanTheirData) { runAll(wpg1CountsLargerThanTheirDataCases()); }

std::vector<HostileCase> wpg1BitmapsCases() {
    std::vector<HostileCase> table;
    // In the coded rows, 0x84 1 is a run of four bytes of value 1, 0x7F starts a copy of 127
    // bytes, and 0x00 0xFF repeats a row 255 times. Bad sizes and depths are refused, but coded
    // bytes that stop early or run too far still load. The case with bitmaps alone builds its own
    // file, because wpg1With would add a Line and so avoid the error being tested.
    std::vector<HostileCase> cases = {
        // A bitmap without pixels is a malformed record, as in WPG2.
        {"bitmap of width 0", wpg1With({{0x0B, wpg1Bitmap1(0, 2, 8, {})}}), FLT_ERR_FILE_FORMAT},
        {"bitmap of width 0 with coded bytes", wpg1With({{0x0B, wpg1Bitmap1(0, 2, 8, {0x83, 0x01})}}),
         FLT_ERR_FILE_FORMAT},
        {"bitmap of height 0", wpg1With({{0x0B, wpg1Bitmap1(4, 0, 8, {0x84, 0x01})}}), FLT_ERR_FILE_FORMAT},
        {"type 2 bitmap of width 0", wpg1With({{0x14, wpg1Bitmap2(0, 0, 10, 10, 0, 3, 1, {})}}), FLT_ERR_FILE_FORMAT},
        {"2 bits per pixel", wpg1With({{0x0B, wpg1Bitmap1(4, 1, 2, {0x81, 0x01})}}), FLT_ERR_FILE_FORMAT},
        {"24 bits per pixel", wpg1With({{0x0B, wpg1Bitmap1(4, 1, 24, {0x81, 0x01})}}), FLT_ERR_FILE_FORMAT},
        {"coded rows that end before the last row", wpg1With({{0x0B, wpg1Bitmap1(4, 50, 8, {0x84, 0x01})}}),
         FLT_SUCCESS},
        {"a copy that runs past the record", wpg1With({{0x0B, wpg1Bitmap1(4, 2, 8, {0x7F, 0x01})}}), FLT_SUCCESS},
        {"a repeat count beyond the rows", wpg1With({{0x0B, wpg1Bitmap1(4, 3, 8, {0x84, 1, 0x00, 0xFF})}}),
         FLT_SUCCESS},
        {"a run past the end of the last row", wpg1With({{0x0B, wpg1Bitmap1(4, 2, 8, {0x84, 1, 0x86, 2})}}),
         FLT_SUCCESS},
        {"a run past the end of an earlier row", wpg1With({{0x0B, wpg1Bitmap1(4, 2, 8, {0x86, 1, 0x84, 2})}}), 0},
        {"only bitmaps", Wpg1Builder().start().record(0x0B, wpg1Bitmap1(4, 1, 8, {0x84, 1})).end().finish(),
         FLT_ERR_FILE_FORMAT},
    };
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg1Bitmaps) { runAll(wpg1BitmapsCases()); }

std::vector<HostileCase> wpg1RecordTypesAndEndCases() {
    std::vector<HostileCase> table;
    // What follows End WPG matters by its first byte. Zeros or a stray 0x05 are ignored, but 0x0F
    // begins another picture that is read in full: in the broken one a Line announces 8 bytes and
    // has 2, which fails the whole file. The cases built by withoutEnd show that a missing End WPG
    // is accepted as long as the last record is complete.
    std::vector<HostileCase> cases = {
        {"type 0 before End WPG", wpg1With({{0x00, {1, 2}}}), FLT_ERR_FILE_FORMAT},
        {"zero padding after End WPG", wpg1With({}) + Bytes(64, 0), FLT_SUCCESS},
        {"stray bytes after End WPG", wpg1With({}) + Bytes{0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, FLT_SUCCESS},
        {"a second picture after End WPG",
         wpg1With({}) + recordsOf(Wpg1Builder().start().record(0x06, wpg1Points({0, 0, 5, 5})).end().finish()),
         FLT_SUCCESS},
        {"a broken second picture after End WPG", wpg1With({}) + Bytes{0x0F, 0x06, 1, 0, 0, 1, 0, 1, 0x05, 0x08, 1, 2},
         FLT_ERR_FILE_READ},
        {"file ends after a type byte", withoutEnd({0x05}), FLT_ERR_FILE_READ},
        {"file ends inside a 3-byte length", withoutEnd({0x05, 0xFF, 0x08}), FLT_ERR_FILE_READ},
        {"file ends inside a 5-byte length", withoutEnd({0x05, 0xFF, 0x00, 0x80, 0x08}), FLT_ERR_FILE_READ},
        {"file ends after a whole record", withoutEnd({}), FLT_SUCCESS},
        {"header only", wpg1Header(), FLT_SUCCESS},
    };
    append(table, cases);
    return table;
}

TEST(HostileFiles, Wpg1RecordTypesAndEnd) { runAll(wpg1RecordTypesAndEndCases()); }

} // namespace

// A new table function needs both a TEST of its own and a line here; without the line its files
// would run in this file's tests but be absent from the table other tests receive. The table is
// built anew on each call, including the copies of the cut samples.
std::vector<HostileCase> hostileFileTable() {
    std::vector<HostileCase> table;
    append(table, wpg2TruncatedInEveryRecordHeaderAndDataCases());
    append(table, wpg1TruncatedInEveryRecordHeaderAndDataCases());
    append(table, wpg2RecordLengthsCases());
    append(table, wpg2CountsLargerThanTheirDataCases());
    append(table, wpg2PrefixWithEveryOptionalBlockCases());
    append(table, wpg2FileLengthFieldCases());
    append(table, wpg1RecordLengthsCases());
    append(table, wpg1CountsLargerThanTheirDataCases());
    append(table, wpg1BitmapsCases());
    append(table, wpg1RecordTypesAndEndCases());
    return table;
}

} // namespace wpgtest
