// wpg info's drawing details: extent, layers, objects by kind, and where
// reading stopped with --verbose.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

// Braced values must fit uint16_t: a negative or too large constant does not compile. Signed
// coordinates go through ByteWriter's i16 instead.
Bytes u16s(std::initializer_list<uint16_t> values) {
    ByteWriter w;
    for (uint16_t v : values) w.u16(v);
    return w.bytes;
}

// Two lines, a rectangle, a polygon, an ellipse and a text; the ellipse
// reaches furthest: x 1000 + 300, y 800 + 200.
Bytes wpg1Mixed() {
    ByteWriter attributes, text;
    attributes.u16(0).u16(100).fill(10).u16(0).u8(0).u8(0).u8(0).u8(1).u16(0);
    // The leading 2 is the length of the string and must match the two characters after the
    // position (50, 60).
    text.u16(2).u16(50).u16(60).raw({'o', 'k'});
    // Seven records stand between start and end, but the one of type 0x0D only sets text
    // attributes, so the tool counts six objects.
    return Wpg1Builder()
        .start()
        .record(0x05, u16s({10, 20, 30, 40}))
        .record(0x05, u16s({15, 25, 35, 45}))
        .record(0x07, u16s({100, 100, 200, 300}))
        .record(0x08, u16s({3, 0, 0, 50, 0, 25, 50}))
        .record(0x09, u16s({1000, 800, 300, 200}))
        .record(0x0D, attributes.bytes)
        .record(0x0C, text.bytes)
        .end()
        .finish();
}

// Two layers (Form Settings and a Layer record) and one rectangle.
Bytes wpg2Layers() {
    ByteWriter layer, rect;
    layer.u16(0).u16(0).u16(0x0001);
    // These four values are two opposite corners, (-100,-50) and (400,250), and come back
    // unchanged as the extent. They are not an origin with a width and height.
    rect.u16(0xA000).i16(-100).i16(-50).i16(400).i16(250);
    return Wpg2Builder().startWpg().formSettings().record(0x06, layer.bytes).record(0x18, rect.bytes).endWpg().finish();
}

TEST(WpgInfoDrawing, ExtentLayersAndKinds) {
    TempDir dir;
    const std::string v1 = dir.file("mixed.wpg"), v2 = dir.file("layers.wpg");
    wpgtest::writeFileBytes(v1, wpg1Mixed());
    wpgtest::writeFileBytes(v2, wpg2Layers());
    const ToolResult r = runWpg(dir, "info --json " + quoted(v1) + " " + quoted(v2));
    ASSERT_EQ(r.status, 0) << r.err;
    // With --json the tool prints one complete JSON value per line in the order of the arguments,
    // so out[0] is the mixed picture and out[1] the layered one.
    std::istringstream lines(r.out);
    std::string line;
    std::vector<json> out;
    while (std::getline(lines, line)) out.push_back(json::parse(line));
    ASSERT_EQ(out.size(), 2u);

    EXPECT_EQ(out[0]["layers"], 1);
    EXPECT_EQ(out[0]["objects"], 6);
    // Through a const reference operator[] cannot add a missing key and requires it to exist, so a
    // kind with no objects, such as raster, must still be listed with 0.
    const json& kinds = out[0]["objectsByKind"];
    EXPECT_EQ(kinds["line"], 2);
    EXPECT_EQ(kinds["rectangle"], 1);
    EXPECT_EQ(kinds["polygon"], 1);
    EXPECT_EQ(kinds["ellipse"], 1);
    EXPECT_EQ(kinds["text"], 1);
    EXPECT_EQ(kinds["raster"], 0);
    // The extent is a pair of corners, lowest first. The 0 comes from the polygon's point at
    // (0,0); 1300 and 1000 come from the ellipse.
    EXPECT_EQ(out[0]["extent"][0][0], 0.0);
    EXPECT_EQ(out[0]["extent"][1][0], 1300.0);
    EXPECT_EQ(out[0]["extent"][1][1], 1000.0);

    EXPECT_EQ(out[1]["layers"], 2);
    EXPECT_EQ(out[1]["objectsByKind"]["rectangle"], 1);
    EXPECT_EQ(out[1]["extent"], json::parse("[[-100.0, -50.0], [400.0, 250.0]]"));

    const ToolResult text = runWpg(dir, "info " + quoted(v2));
    // The match takes in the indent and the line end, so it also proves that kinds with a count of
    // 0 are left out of the text form and that one object is written in the singular.
    EXPECT_NE(
        text.out.find("  extent (-100, -50) - (400, 250) at 1200 units to the inch, 2 layers, 1 object: 1 rectangle\n"),
        std::string::npos)
        << text.out;
    // dump's first line counts them in the same words.
    const ToolResult dumped = runWpg(dir, "dump " + quoted(v2));
    EXPECT_NE(dumped.out.find(": 2 layers, 1 object, extent (-100, -50) - (400, 250)\n"), std::string::npos)
        << dumped.out;
    const ToolResult one = runWpg(dir, "dump " + quoted(v1));
    EXPECT_NE(one.out.find(": 1 layer, 6 objects, extent "), std::string::npos) << one.out;
}

// The catalogue tells the same counts as wpg info --json, of the kinds the
// picture holds only; info lists every kind, those it holds none of at 0.
TEST(WpgInfoDrawing, TheCatalogueCountsTheKindsAPictureHolds) {
    TempDir dir;
    const std::string picture = dir.file("mixed.wpg"), out = dir.file("out");
    wpgtest::writeFileBytes(picture, wpg1Mixed());
    const ToolResult r = runWpg(dir, "render -q " + quoted(picture) + " --out-dir " + quoted(out) + " --index -w 64");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = slurp(out + "/index.html");
    const std::string open = "<script type=\"application/json\" id=\"catalogue-data\">";
    const size_t from = page.find(open);
    ASSERT_NE(from, std::string::npos) << page;
    const size_t to = page.find("</script>", from);
    // The JSON lies between the two tags. With from at 100 and an opening tag of 52 characters it
    // starts at 152; with to at 300 its length is 300 - 100 - 52 = 148.
    const json data = json::parse(page.substr(from + open.size(), to - from - open.size()));
    ASSERT_EQ(data["pictures"].size(), 1u);
    const json& facts = data["pictures"][0]["facts"];
    EXPECT_EQ(facts["objects"], 6);
    // Comparing the whole object rejects extra keys too, so a kind listed with 0 would fail here.
    // The order of the keys does not matter.
    EXPECT_EQ(facts["objectsByKind"], json::parse(R"({"ellipse":1,"line":2,"polygon":1,"rectangle":1,"text":1})"));

    const ToolResult info = runWpg(dir, "info --json " + quoted(picture));
    ASSERT_EQ(info.status, 0) << info.err;
    const json kinds = json::parse(info.out)["objectsByKind"];
    EXPECT_EQ(kinds.size(), 9u) << "every kind the kernel holds";
    // The walk goes over the longer list, from info. A kind the catalogue omits must be 0 there,
    // and contains has to be asked first because facts is const.
    for (const auto& [kind, count] : kinds.items())
        EXPECT_EQ(count, facts["objectsByKind"].contains(kind) ? facts["objectsByKind"][kind] : json(0)) << kind;
}

TEST(WpgInfoDrawing, VerboseSaysWhereReadingStopped) {
    TempDir dir;
    Bytes cut = wpg2Layers();
    // Only the end is removed, so the records before the Rectangle stay whole and reading gets as
    // far as the damaged one.
    cut.resize(cut.size() - 12); // inside the Rectangle record
    const std::string path = dir.file("cut.wpg");
    wpgtest::writeFileBytes(path, cut);

    const ToolResult plain = runWpg(dir, "info " + quoted(path));
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find(path + ": FLT_ERR_FILE_READ: the file ends before the data it announces"),
              std::string::npos)
        << plain.err;
    EXPECT_EQ(plain.err.find("byte"), std::string::npos) << "offsets only with --verbose";

    const ToolResult verbose = runWpg(dir, "info -v " + quoted(path));
    EXPECT_EQ(verbose.status, 1);
    // Start WPG 31 bytes, Form Settings 24, Layer 14: the Rectangle starts at 95.
    EXPECT_NE(verbose.err.find("reading stopped at byte 95: the Rectangle (type 0x18) record announces 10 bytes"),
              std::string::npos)
        << verbose.err;
}

} // namespace
