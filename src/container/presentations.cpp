// WordPerfect Presentations main streams: a section table, and in two kinds
// of section the pictures: the background and the layouts (named by the
// section's first item) and the slides' drawings, each a whole WPG file
// after a short prefix.
#include <cstdio>

#include "container/listing.h"
#include "container/wpc_header.h"
#include "filter/record_cursor.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr uint32_t kSectionTable = kWpcLongHeaderSize;
constexpr uint32_t kStreamLengthField = 20;
constexpr uint32_t kTableEntrySize = 8; // u32 offset, u32 length
constexpr uint32_t kSectionHead = 6; // u16 kind, u16 item count, u16 entry size

// The sections that hold pictures, by their kind: the bytes before each
// item's WPG, the first item that is a picture, and what its pictures are.
struct PictureSection {
    uint16_t kind;
    uint32_t prefixBytes;
    uint16_t firstPictureItem;
    int32_t firstRole; // the first picture's role
    int32_t role; // the others'
    bool namedByFirstItem; // item 0 lists the pictures' names
};

// Kind 4 keeps its names in item 0, the background in item 1 and layouts from item 2 on, each WPG
// 4 bytes into its item. Kind 2 holds slides from item 0 on, 2 bytes in.
constexpr PictureSection kPictureSections[] = {
    {4, 4, 1, kRoleBackground, kRoleLayout, true},
    {2, 2, 0, kRoleSlide, kRoleSlide, false},
};

const PictureSection* pictureSection(uint16_t kind) {
    for (const PictureSection& row : kPictureSections) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

// The names in a section's item 0: each a u16 byte count, then 16-bit
// characters. Answers the name of picture `which` (0 the first), or "".
void itemName(RecordCursor names, uint32_t which, char* out, int32_t capacity) {
    // Emptied first, so a list that is damaged or too short gives "". `names` is a copy, so each
    // call starts again from the first name.
    out[0] = '\0';
    for (uint32_t i = 0; names.ok() && names.remaining() >= 2; ++i) {
        const uint16_t bytes = names.u16();
        const uint8_t* units = names.bytes(bytes);
        if (!units) return;
        if (i == which) {
            appendWordCharacters(units, bytes / 2u, out, capacity);
            return;
        }
    }
}

// Builds pointers from `start` and `length` untested: the caller must have checked that they lie
// within the stream. Item offsets count from the section's first byte.
int32_t readSection(ContainerRead& read, const uint8_t* stream, uint32_t number, uint32_t start, uint32_t length) {
    ContainerListing* listing = read.listing;
    RecordCursor section(stream + start, length);
    const uint16_t kind = section.u16();
    const uint16_t items = section.u16();
    section.skip(2);
    // Applies to sections of any kind, even those without pictures, and lets the loop read its
    // entries without testing the cursor again.
    if (!section.ok() || uint64_t{items} * kTableEntrySize > section.remaining())
        return refuse(listing, "section %u's table of %u items runs past its %u bytes", number, items, length);
    const PictureSection* shape = pictureSection(kind);
    if (!shape) return FLT_SUCCESS;
    RecordCursor names;
    char name[kPictureNameBytes];
    char where[kPictureWhereBytes];
    for (uint16_t item = 0; item < items; ++item) {
        section.seek(kSectionHead + uint64_t{item} * kTableEntrySize);
        const uint32_t at = section.u32();
        const uint32_t bytes = section.u32();
        // Summed in 64 bits, as two u32 values can wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10
        // and pass.
        if (uint64_t{at} + bytes > length)
            return refuse(listing, "section %u's item %u claims %u bytes at %u, past the section's %u bytes", number,
                          item, bytes, at, length);
        // Items are taken in order, so the list of names is in hand before the first picture asks
        // for one.
        if (item < shape->firstPictureItem) {
            if (item == 0 && shape->namedByFirstItem) names = RecordCursor(stream + start + at, bytes);
            continue;
        }
        // An item too short for its prefix and a header is passed over, not refused; after this
        // test the subtraction below cannot wrap.
        if (bytes < shape->prefixBytes + kWpcHeaderSize) continue;
        const uint8_t* picture = stream + start + at + shape->prefixBytes;
        const uint32_t available = bytes - shape->prefixBytes;
        WpcHeader header;
        if (!readWpcHeader(picture, available, &header) || !isWpgHeader(header)) continue;
        // Counted by position, not by pictures found: an item passed over keeps its number, so
        // later names stay matched. In a kind 4 section item 3 is ordinal 2 and takes the third
        // name.
        const uint32_t ordinal = item - shape->firstPictureItem;
        name[0] = '\0';
        if (shape->namedByFirstItem) itemName(names, ordinal, name, kPictureNameBytes);
        const int32_t role = ordinal == 0 ? shape->firstRole : shape->role;
        // Without a stored name, slides are numbered from 1 (ordinal 0 is "slide 1") and the
        // others take their role's name.
        if (name[0] == '\0') {
            if (role == kRoleSlide) std::snprintf(name, sizeof name, "slide %u", ordinal + 1);
            else std::snprintf(name, sizeof name, "%s", pictureRoleName(role));
        }
        std::snprintf(where, sizeof where, "section %u item %u", number, item);
        PictureSource source;
        source.role = role;
        source.name = name;
        source.where = where;
        // Counts from the stream's start: a section at 1000 with an item at 40 and a 4-byte prefix
        // gives 1044.
        source.offset = uint64_t{start} + at + shape->prefixBytes;
        source.declaredSize = bytes;
        source.bytes = picture;
        source.size = wpgPictureLength(picture, available);
        const int32_t result = addPicture(read, source);
        if (result != FLT_SUCCESS) return result;
    }
    return FLT_SUCCESS;
}

} // namespace

int32_t readPresentationsStream(ContainerRead& read, const uint8_t* bytes, uint64_t size, const char* streamName) {
    ContainerListing* listing = read.listing;
    WpcHeader header;
    const WpcFileType* type = readWpcHeader(bytes, size, &header) ? findWpcFileType(header) : nullptr;
    if (!type || type->kind != kContainerPresentations)
        return refuse(listing, "its main stream %s is not a Presentations stream", streamName);
    // Set before the table is checked; readOleFile goes by this kind to keep the description given
    // here.
    listing->kind = kContainerPresentations;
    describe(listing, "a %s", type->name);
    // loadU32 below gets a pointer and no length, so this test has to come before it.
    if (size < kSectionTable + 4)
        return refuse(listing, "its main stream of %llu bytes ends before its section table",
                      static_cast<unsigned long long>(size));
    const uint32_t declared = loadU32(bytes + kStreamLengthField);
    if (declared > size)
        return refuse(listing, "its main stream says it has %u bytes but holds %llu", declared,
                      static_cast<unsigned long long>(size));
    // Zero counts as no length given, and the whole buffer is used. A smaller length cuts off what
    // follows: with 5000 declared of 5120 bytes, the last 120 are left out.
    const uint32_t streamSize = declared != 0 ? declared : static_cast<uint32_t>(size);
    RecordCursor table(bytes, streamSize);
    table.seek(kSectionTable);
    const uint16_t sections = table.u16();
    table.skip(2);
    // ok() is needed although the buffer was long enough above, because the declared length may
    // end before the table does.
    if (!table.ok() || uint64_t{sections} * kTableEntrySize > table.remaining())
        return refuse(listing, "its section table of %u sections runs past the stream's %u bytes", sections,
                      streamSize);
    for (uint16_t s = 0; s < sections; ++s) {
        table.seek(kSectionTable + 4 + uint64_t{s} * kTableEntrySize);
        const uint32_t start = table.u32();
        const uint32_t length = table.u32();
        // Tested before the bounds, so an empty entry may hold any offset; it still uses up its
        // section number.
        if (length == 0) continue;
        if (uint64_t{start} + length > streamSize)
            return refuse(listing, "section %u claims %u bytes at byte %u, past the stream's %u bytes", s, length,
                          start, streamSize);
        const int32_t result = readSection(read, bytes, s, start, length);
        if (result != FLT_SUCCESS) return result;
    }
    return FLT_SUCCESS;
}

} // namespace wpg
