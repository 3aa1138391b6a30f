// The container readers over fixtures laid out as WordPerfect writes them:
// what each lists, the exact bytes it copies out, what the pictures draw,
// and how a container that lies about its layout is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "container/container.h"
#include "support/alloc_sweep.h"
#include "support/container_builder.h"
#include "support/host_calls.h"
#include "support/painting.h"
#include "support/wpg_builder.h"
#include "wpg/filter.h"

namespace wpgtest {
namespace {

// A listing released with the scope.
struct Listing {
    // The members' order matters: listing is constructed before result, whose initialiser passes
    // it to readContainer to be filled. Declared the other way round, listing's own construction
    // would come after the read.
    wpg::ContainerListing listing;
    int32_t result;
    explicit Listing(const Bytes& bytes, const wpg::ContainerBudget& budget = {})
        : result(wpg::readContainer(bytes.data(), bytes.size(), budget, &listing)) {}
    // The release runs for refused files too, because the tests read the description of a listing
    // whose result is an error.
    ~Listing() { wpg::releaseContainer(&listing); }
    // A copy would hold the same picture pointers, and both destructors would then release them.
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    int32_t count() const { return listing.count; }
    const wpg::ContainedPicture& at(int32_t i) const { return listing.pictures[i]; }
    // Returns a copy sized by the picture's size field, which is the part taken as the picture and
    // can be smaller than declaredSize.
    Bytes bytesOf(int32_t i) const { return Bytes(at(i).data, at(i).data + at(i).size); }
    std::string description() const { return listing.description; }
};

// The colour at the middle of the picture, loaded by fltLoad as a host
// loads a file and painted on white.
uint32_t middleColour(const Bytes& picture, int32_t* loadResult) {
    // The bytes go through a real file because loadDrawing takes a path. The file object lives to
    // the end of the function, past the load and the painting.
    TempFile file(picture);
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    EXPECT_EQ(vecInitDrawing(&drawing), FLT_SUCCESS);
    *loadResult = loadDrawing(file.c_str(), &drawing);
    // This value stays when the load fails. Its top byte is set, while the colours expected in
    // this file have a top byte of 0, so a failed load can't pass for a match.
    uint32_t colour = 0xFFFFFFFF;
    if (*loadResult == FLT_SUCCESS) {
        // The painting works on the drawing by pointer, so its scope closes before vecFreeDrawing
        // below. The point (32, 32) is the centre of the 64 by 64 surface.
        Painting painting(&drawing, 64, 64);
        colour = painting.at(32, 32);
    }
    vecFreeDrawing(&drawing);
    return colour;
}

// A WordPerfect 6 text stream: the characters inside one skippable
// function, as captions are written.
Bytes captionStream(const std::string& text) {
    // The function is ten bytes long and says so twice: 0x0A 0x00 follows the subfunction and
    // comes again before the closing 0xD4. A reader that steps over it by that length lands on the
    // first character, so none of these bytes should show up in the caption.
    ByteWriter w;
    // A function of group 0xD4 (subfunction 0x1B) that closes in step.
    w.raw({0xD4, 0x1B, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xD4});
    for (char c : text) w.u8(static_cast<uint8_t>(c));
    return w.bytes;
}

// Builds the file once in the constructor and keeps the source pictures and their offsets beside
// it, so that a test can compare a listing with what went in. The pictures are declared first
// because the constructor body packs them.
struct TwoPictureDocument {
    Bytes windmill = squarePicture(0x20, 0x60, 0xC0);
    // The last argument gives this picture a length field of 0, so its end has to come from the
    // packet size instead.
    Bytes city = squarePicture(0xC0, 0x20, 0x20, false, true);
    Bytes bytes;
    uint32_t windmillAt = 0, cityAt = 0;
    TwoPictureDocument() {
        Wp6DocumentBuilder doc;
        // The windmill's packet is longer than its picture, as packets may be.
        const uint16_t windmillId = doc.picture(windmill + Bytes(6, 0x00));
        // Box content ties a name to a picture by the picture's packet id, so the picture has to
        // be added first. A box in the text then names the content packet and, for the windmill,
        // the caption packet as well.
        const uint16_t windmillBox = doc.boxContent({windmillId}, "WINDMILL.WPG");
        const uint16_t cityId = doc.picture(city);
        const uint16_t cityBox = doc.boxContent({cityId}, "C:\\ART\\CITY.WPG");
        const uint16_t caption = doc.textPacket(captionStream("Figure 1 Choose Setup dialog box"));
        doc.text(Bytes{'A', 'b', 0xCC});
        doc.box({windmillBox, caption});
        // This box has no caption packet, which is why the second picture is expected with an
        // empty caption.
        doc.box({cityBox});
        bytes = doc.finish();
        windmillAt = doc.offsetOf(windmillId);
        cityAt = doc.offsetOf(cityId);
    }
};

// The two pictures cover both ways of finding a picture's end: a length field shorter than the
// packet, and a length field of 0.
TEST(Wp6Document, ListsEachPicturePacketWithItsNameCaptionAndExactBytes) {
    TwoPictureDocument doc;
    Listing l(doc.bytes);
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    EXPECT_EQ(l.listing.kind, wpg::kContainerWp6Document);
    // A fatal check, because the lines below index two pictures and would read outside the array
    // if fewer were listed.
    ASSERT_EQ(l.count(), 2);

    EXPECT_STREQ(l.at(0).name, "WINDMILL.WPG");
    EXPECT_STREQ(l.at(0).caption, "Figure 1 Choose Setup dialog box");
    EXPECT_EQ(l.at(0).version, 2);
    EXPECT_EQ(l.at(0).offset, doc.windmillAt);
    // The declared size is the whole packet, with its 6 bytes of padding, while the copied bytes
    // stop at the picture's own end.
    EXPECT_EQ(l.at(0).declaredSize, doc.windmill.size() + 6);
    EXPECT_EQ(l.bytesOf(0), doc.windmill) << "the picture ends where its length field says";

    EXPECT_STREQ(l.at(1).name, "C:\\ART\\CITY.WPG");
    EXPECT_STREQ(l.at(1).caption, "");
    EXPECT_EQ(l.at(1).offset, doc.cityAt);
    EXPECT_EQ(l.bytesOf(1), doc.city) << "a length field of 0 runs to the packet's end";
}

TEST(Wp6Document, ListedPicturesDrawTheirColours) {
    TwoPictureDocument doc;
    Listing l(doc.bytes);
    ASSERT_EQ(l.count(), 2);
    // Colours come back with blue in the high byte and red in the low one: the windmill's red
    // 0x20, green 0x60 and blue 0xC0 read as 0xC06020.
    const uint32_t expected[2] = {0xC06020, 0x2020C0};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(l.at(i).name);
        int32_t result = 0;
        EXPECT_EQ(middleColour(l.bytesOf(i), &result), expected[i]);
        EXPECT_EQ(result, FLT_SUCCESS);
    }
}

TEST(Wp6Document, PictureWithoutBoxOrNameIsListedBare) {
    Wp6DocumentBuilder doc;
    const Bytes picture = squarePicture(0, 0, 0);
    doc.picture(picture);
    // This content packet names no picture and has a blank name, and no box in the text refers to
    // it. It must neither lend its name to the picture nor appear as a second entry.
    doc.boxContent({}, " ");
    // The file's bytes are a temporary that is gone after this line, so the checks below also need
    // the listing to hold its own copies.
    Listing l(doc.finish());
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    ASSERT_EQ(l.count(), 1);
    EXPECT_STREQ(l.at(0).name, "");
    EXPECT_STREQ(l.at(0).caption, "");
    EXPECT_EQ(l.bytesOf(0), picture);
}

// The names and pictures run in parallel, with the background first and the layouts after it. The
// slide has no name in the stream builder, so the listing has to number it, as "slide 1".
TEST(Presentations, ListsBackgroundLayoutsAndSlideDrawingsOfTheMainStream) {
    PresentationsStream show;
    show.layoutNames = {"Background", "Title", "Bullets"};
    const Bytes background = squarePicture(0x10, 0x30, 0xA0, true);
    const Bytes title = squarePicture(0xFF, 0xFF, 0x00, true);
    const Bytes bullets = squarePicture(0x00, 0x80, 0x00);
    const Bytes slide = squarePicture(0x80, 0x00, 0x80, true);
    show.backgroundAndLayouts = {background, title, bullets};
    show.slides = {slide};
    Listing l(presentationsFile(show));
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    EXPECT_EQ(l.listing.kind, wpg::kContainerPresentations);
    // The word in the description is what separates a slide show from a master here. The master
    // test below looks for "master" in the same place.
    EXPECT_NE(l.description().find("slide show"), std::string::npos) << l.description();
    ASSERT_EQ(l.count(), 4);
    // The bytes member is a reference to the pictures above, so this table must not outlive them.
    const struct {
        int32_t role;
        const char* name;
        const Bytes& bytes;
        uint32_t colour;
    } expected[] = {
        {wpg::kRoleBackground, "Background", background, 0xA03010},
        {wpg::kRoleLayout, "Title", title, 0x00FFFF},
        {wpg::kRoleLayout, "Bullets", bullets, 0x008000},
        {wpg::kRoleSlide, "slide 1", slide, 0x800080},
    };
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(l.at(i).role, expected[i].role);
        EXPECT_STREQ(l.at(i).name, expected[i].name);
        EXPECT_EQ(l.bytesOf(i), expected[i].bytes);
        int32_t result = 0;
        EXPECT_EQ(middleColour(l.bytesOf(i), &result), expected[i].colour) << "objects with long ids draw";
        EXPECT_EQ(result, FLT_SUCCESS);
    }
}

// A master has a background and layouts but no slide drawings, so the single picture must come out
// as the background and no slide may be made up for it.
TEST(Presentations, MasterHasNoSlides) {
    PresentationsStream master;
    master.master = true;
    master.layoutNames = {"Background"};
    master.backgroundAndLayouts = {squarePicture(1, 2, 3)};
    Listing l(presentationsFile(master));
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    EXPECT_NE(l.description().find("master"), std::string::npos) << l.description();
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.at(0).role, wpg::kRoleBackground);
}

TEST(OleFile, WpgStreamIsListedAsAPicture) {
    const Bytes picture = squarePicture(0x40, 0x40, 0x40);
    // The first stream holds no picture and must be passed over without an error. Its name is
    // written with an octal escape, which ends after three digits; as "\x01CompObj" the hex escape
    // would take the C as another digit.
    Listing l(oleFile({{"\001CompObj", Bytes(20, 0x01)}, {"Embedded/CONTENTS", picture}}));
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    EXPECT_EQ(l.listing.kind, wpg::kContainerOleFile);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.at(0).role, wpg::kRoleOleStream);
    EXPECT_STREQ(l.at(0).name, "Embedded/CONTENTS");
    EXPECT_EQ(l.bytesOf(0), picture);
    int32_t result = 0;
    EXPECT_EQ(middleColour(l.bytesOf(0), &result), 0x404040u);
}

// The inner file is a stream of the outer one, and the picture's name joins both levels with a
// slash, just as a storage path would.
TEST(OleFile, OleFileInAStreamIsSearchedToo) {
    const Bytes picture = squarePicture(0x11, 0x22, 0x33);
    Listing l(oleFile({{"Package", oleFile({{"CONTENTS", picture}})}}));
    ASSERT_EQ(l.result, FLT_SUCCESS) << l.description();
    ASSERT_EQ(l.count(), 1);
    EXPECT_STREQ(l.at(0).name, "Package/CONTENTS");
    EXPECT_EQ(l.bytesOf(0), picture);
}

// Files that are no container the readers take, each with the words that
// say what it is.
TEST(Containers, OtherFilesAreNamed) {
    // Byte 9 is the file type and byte 10 the major version. This header and the next share file
    // type 0x0A and differ in version, 0 here and 2 below, which decides whether the file is
    // reported as a 5.1 document or as the newer kind.
    ByteWriter wp51;
    wp51.raw({0xFF, 0x57, 0x50, 0x43}).u32(0x100).raw({0x01, 0x0A, 0x00, 0x01}).fill(8);
    ByteWriter protectedDoc;
    // The nonzero word 0x1234 after the version bytes is what makes this document
    // password-protected. The file is refused, yet its kind is still reported as a WordPerfect 6
    // document.
    protectedDoc.raw({0xFF, 0x57, 0x50, 0x43}).u32(0x100).raw({0x01, 0x0A, 0x02, 0x01}).u16(0x1234).u16(0x200);
    protectedDoc.fill(0x300);
    ByteWriter spreadsheet;
    // File type 0x01 sits at byte 9, and the refusal has to quote that number.
    spreadsheet.raw({0xFF, 0x57, 0x50, 0x43}).u32(16).raw({0x02, 0x01, 0x02, 0x00}).fill(8);
    // The result and the kind are separate answers. A loose picture and an OLE file without
    // pictures are read successfully with a count of 0, while the other cases are errors; the
    // description tells the user why in both.
    const struct {
        const char* name;
        Bytes bytes;
        int32_t result;
        int32_t kind;
        const char* words;
    } cases[] = {
        {"WordPerfect 5.1 document", wp51.bytes, FLT_ERR_FILE_FORMAT, wpg::kContainerUnknown,
         "a WordPerfect 5.1 document: its pictures are not read yet"},
        {"password-protected document", protectedDoc.bytes, FLT_ERR_FILE_FORMAT, wpg::kContainerWp6Document,
         "password-protected"},
        {"other WordPerfect file", spreadsheet.bytes, FLT_ERR_FILE_FORMAT, wpg::kContainerUnknown, "file type 0x01"},
        {"loose WPG picture", squarePicture(0, 0, 0), FLT_SUCCESS, wpg::kContainerWpgPicture, "not a container"},
        {"OLE file without pictures", oleFile({{"WordDocument", Bytes(600, 0x20)}}), FLT_SUCCESS,
         wpg::kContainerOleFile, "no WPG picture"},
        {"PNG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0}, FLT_ERR_FILE_FORMAT,
         wpg::kContainerUnknown, "not a WPG picture"},
        {"empty", Bytes{}, FLT_ERR_FILE_FORMAT, wpg::kContainerUnknown, "not a WPG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty case the size is 0 and data() may be null, so the reader has to cope with
        // that pair.
        Listing l(c.bytes);
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.listing.kind, c.kind);
        EXPECT_EQ(l.count(), 0);
        EXPECT_NE(l.description().find(c.words), std::string::npos) << l.description();
    }
}

// ---- Containers that lie -----------------------------------------------------

struct LyingCase {
    std::string name;
    Bytes bytes;
    const char* words; // in the refusal
};

// Each case starts from one sound document and breaks one thing in it, so the refusal can be put
// down to that change. The picture is packet 1 and its box content packet 2, so the first packet a
// case adds is number 3. The numbers written into the child lists rely on this; another packet in
// the base document would shift them.
std::vector<LyingCase> lyingDocuments() {
    std::vector<LyingCase> cases;
    const Bytes picture = squarePicture(1, 2, 3);
    auto document = [&](const std::function<void(Wp6DocumentBuilder&)>& change) {
        Wp6DocumentBuilder doc;
        const uint16_t id = doc.picture(picture);
        doc.boxContent({id}, "A.WPG");
        change(doc);
        return doc.finish();
    };
    // Only the entry count is raised, so the index claims 60000 entries in a file that holds a
    // handful.
    cases.push_back({"index longer than the file", document([](Wp6DocumentBuilder& d) { d.setEntryCount(60000); }),
                     "runs past the end"});
    cases.push_back({"picture past the end",
                     document([](Wp6DocumentBuilder& d) { d.entry(1).sizeOverride = 0x100000; }), "past the end"});
    cases.push_back({"picture offset wrapping round 32 bits", document([](Wp6DocumentBuilder& d) {
                         // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like an
                         // end well inside the file. The check has to be made in a way that
                         // doesn't wrap.
                         d.entry(1).offsetOverride = 0xFFFFFFF0;
                         d.entry(1).sizeOverride = 0x20;
                     }),
                     "past the end"});
    cases.push_back({"box content past the end",
                     document([](Wp6DocumentBuilder& d) { d.entry(2).offsetOverride = 0x7FFFFFFF; }), "past the end"});
    cases.push_back({"child list loops through two packets", document([](Wp6DocumentBuilder& d) {
                         // A child list starts with its count and then the packet ids. This packet
                         // is number 3 and names packet 4, which the next line adds and points
                         // back at 3, so following the children would never end.
                         const uint16_t a = d.packet(0x40, ByteWriter().u16(1).u16(4).u16(1).u16(0).bytes, 0x01);
                         d.packet(0x40, ByteWriter().u16(1).u16(a).u16(1).u16(0).bytes, 0x01);
                     }),
                     "loop"});
    // Packet 3 names itself, the shortest loop there is.
    cases.push_back({"child list names its own packet",
                     document([](Wp6DocumentBuilder& d) { d.packet(0x41, ByteWriter().u16(1).u16(3).bytes, 0x01); }),
                     "loop"});
    cases.push_back({"child list names a packet beyond the index",
                     document([](Wp6DocumentBuilder& d) { d.packet(0x41, ByteWriter().u16(1).u16(900).bytes, 0x01); }),
                     "names child packet 900"});
    // The list claims 5000 children but the packet has room for one, so the count must be checked
    // against the packet before the ids are read.
    cases.push_back({"child count beyond the packet",
                     document([](Wp6DocumentBuilder& d) { d.packet(0x41, ByteWriter().u16(5000).u16(1).bytes, 0x01); }),
                     "runs past its"});
    cases.push_back({"index outside the file",
                     [&] {
                         // The damage is in the file header, which the builder's entries don't
                         // reach, so the finished bytes are patched. Bytes 14 and 15 hold the
                         // index offset, low byte first; 0xFFFF puts it at 65535, beyond this
                         // small file.
                         Bytes b = document([](Wp6DocumentBuilder&) {});
                         b[14] = 0xFF;
                         b[15] = 0xFF;
                         return b;
                     }(),
                     "outside the file"});
    // Ten thousand entries naming the same picture copy it out more often
    // than the file could hold it.
    cases.push_back({"many packets on one picture", document([&](Wp6DocumentBuilder& d) {
                         for (int i = 0; i < 10000; ++i) {
                             // Each packet is added empty and then pointed at the picture through
                             // its overrides. The file grows by index entries rather than by
                             // pictures, while the listing would have to copy the picture out
                             // again for each entry.
                             const uint16_t id = d.packet(0x6F, {});
                             d.entry(id).offsetOverride = d.offsetOf(1);
                             d.entry(id).sizeOverride = static_cast<int64_t>(picture.size());
                         }
                     }),
                     "more"});
    return cases;
}

// Works on the finished stream, overwriting single fields at fixed offsets, and wraps each damaged
// copy in an OLE file under the stream name the reader looks for.
std::vector<LyingCase> lyingPresentations() {
    std::vector<LyingCase> cases;
    PresentationsStream show;
    show.layoutNames = {"Background"};
    show.backgroundAndLayouts = {squarePicture(1, 2, 3, true)};
    show.slides = {squarePicture(3, 2, 1, true)};
    const Bytes stream = show.finish();
    // Overwrites four bytes with the value, low byte first: 0x7FFFFFF0 goes in as F0 FF FF 7F. It
    // patches a copy, so the cases don't build on each other.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes b = stream;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    // The section count is at byte 26 and the section table at byte 30. A table entry takes 8
    // bytes, an offset and then a length, so table + 16 is the offset of section 2 and table + 20
    // its length.
    const size_t table = 26 + 4;
    // The low three bytes of the offset are enough, as the stream is far smaller than 16 MiB.
    const uint32_t section2 = stream[table + 16] | (stream[table + 17] << 8) | (stream[table + 18] << 16);
    auto inOle = [](const Bytes& main) { return oleFile({{"PRESENTATION_MAIN", main}}); };
    cases.push_back({"stream longer than it is", inOle(patched(20, 0x7FFFFFFF)), "says it has"});
    cases.push_back({"section past the stream", inOle(patched(table + 16, 0x7FFFFFF0)), "past the stream"});
    // Added to the section's offset in 32 bits, this length would wrap to one less than the offset
    // and seem to fit.
    cases.push_back({"section longer than the stream", inOle(patched(table + 20, 0xFFFFFFFF)), "past the stream"});
    {
        Bytes b = stream;
        b[26] = 0xFF;
        b[27] = 0xFF;
        cases.push_back({"section count beyond the stream", inOle(b), "section table"});
    }
    {
        Bytes b = stream;
        // The item count becomes 0x7FFF, or 32767, so the table it calls for is far longer than
        // the section.
        b[section2 + 2] = 0xFF;
        b[section2 + 3] = 0x7F;
        cases.push_back({"item count beyond the section", inOle(b), "table of"});
    }
    {
        Bytes b = stream;
        // Writes 0x00FFFFFF into a field of the section's item table, which puts the item about 16
        // MiB out, past the section's end.
        for (int i = 0; i < 4; ++i) b[section2 + 6 + 8 + i] = static_cast<uint8_t>(0x00FFFFFF >> (8 * i));
        cases.push_back({"item past the section", inOle(b), "past the section"});
    }
    return cases;
}

std::vector<LyingCase> lyingOleFiles() {
    std::vector<LyingCase> cases;
    Bytes nested = oleFile({{"CONTENTS", squarePicture(1, 1, 1)}});
    // Each round wraps the file so far in another one, so the picture ends up under six outer
    // files.
    for (int depth = 0; depth < 6; ++depth) nested = oleFile({{"Package", nested}});
    cases.push_back({"OLE files nested six deep", nested, "nested"});
    std::string deepPath;
    // Gives the path S0/S1/S2/S3/S4/S5/, so depth is also tested through storages inside a single
    // file.
    for (int depth = 0; depth < 6; ++depth) deepPath += "S" + std::to_string(depth) + "/";
    cases.push_back({"storages nested six deep", oleFile({{deepPath + "CONTENTS", squarePicture(1, 1, 1)}}), "nested"});
    std::vector<std::pair<std::string, Bytes>> many;
    // 300 streams exceed the limit of 200 that the test sets below. Raising that limit past 300
    // would stop this case from being refused.
    for (int i = 0; i < 300; ++i) many.push_back({"S" + std::to_string(i), Bytes(8, 0)});
    cases.push_back({"more streams than the budget", oleFile(many), "streams and storages"});
    Bytes cut = oleFile({{"CONTENTS", squarePicture(1, 1, 1)}});
    // The front half keeps the OLE signature, so the file is still recognised as one and the
    // complaint is about its missing parts.
    cut.resize(cut.size() / 2);
    cases.push_back({"OLE file cut in half", cut, "OLE compound file"});
    return cases;
}

TEST(Containers, ContainersThatLieAreRefusedWithTheirReason) {
    // One budget serves all the cases, so the limit has to stay high enough for the other files to
    // reach the fault they are meant to show.
    wpg::ContainerBudget budget;
    budget.maxOleEntries = 200;
    std::vector<LyingCase> cases = lyingDocuments();
    for (auto& more : {lyingPresentations(), lyingOleFiles()}) cases.insert(cases.end(), more.begin(), more.end());
    for (const LyingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the listing and therefore destroyed after it, once the listing has
        // released its memory.
        LiveBlockGuard blocks;
        Listing l(c.bytes, budget);
        EXPECT_EQ(l.result, FLT_ERR_FILE_FORMAT);
        EXPECT_NE(l.description().find(c.words), std::string::npos) << l.description();
    }
}

// Covers the three container kinds that hold pictures, since each has its own path of allocations
// to unwind. The third callback releases the listing, which is needed after a failed read as well
// as a complete one.
TEST(Containers, EveryAllocationFailureIsReportedAndFreed) {
    TwoPictureDocument doc;
    PresentationsStream show;
    show.layoutNames = {"Background"};
    show.backgroundAndLayouts = {squarePicture(1, 2, 3, true)};
    show.slides = {squarePicture(3, 2, 1, true)};
    const Bytes files[] = {doc.bytes, presentationsFile(show), oleFile({{"CONTENTS", squarePicture(1, 1, 1)}})};
    for (const Bytes& file : files) {
        wpg::ContainerListing listing;
        const int64_t allocations = sweepAllocationFailures(
            [&] { return wpg::readContainer(file.data(), file.size(), wpg::ContainerBudget{}, &listing); },
            [&](int64_t k, int32_t result) {
                // Run 0 lets all allocations succeed and shows that the file itself is good. In
                // the other runs the only acceptable answer is the out-of-memory error, not a
                // shorter listing reported as a success.
                if (k == 0) EXPECT_EQ(result, FLT_SUCCESS);
                else EXPECT_EQ(result, FLT_ERR_NO_MEMORY) << "allocation " << k;
            },
            [&] { wpg::releaseContainer(&listing); });
        // Guards the sweep itself: if hardly any allocations were counted, the checks above would
        // pass without having tested much.
        EXPECT_GT(allocations, 2);
    }
}

} // namespace
} // namespace wpgtest
