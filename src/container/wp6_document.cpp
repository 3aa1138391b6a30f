// WordPerfect 6+ documents and templates: the pictures are packets of the
// prefix index. A picture packet holds one whole WPG file; the graphics box
// content packet that names it as a child gives its original file name,
// and a box in the text that names that content and a text packet gives
// its caption.
#include <cstdio>
#include <cstring>

#include "container/listing.h"
#include "container/wpc_header.h"
#include "filter/alloc_tag.h"
#include "filter/record_cursor.h"
#include "filter/wpg2/wp6_text.h"
#include "wpg/result.h"

namespace wpg {

namespace {

constexpr uint32_t kIndexEntrySize = 14; // the index header has the same size
constexpr uint8_t kHasChildList = 0x01;

// Packet types the reader uses.
constexpr uint8_t kPacketFree = 0x00;
constexpr uint8_t kPacketText = 0x08;
constexpr uint8_t kPacketBoxContent = 0x40;
constexpr uint8_t kPacketPicture = 0x6F;

// A box in a text: a variable-length function of group 0xDF whose prefix
// ids name its style, its content and its caption's text packet.
constexpr uint8_t kBoxGroup = 0xDF;
constexpr uint8_t kBoxFirstSubfunction = 1;
constexpr uint8_t kBoxLastSubfunction = 2;
constexpr uint8_t kFunctionHasPrefixIds = 0x80;
constexpr uint32_t kFunctionHead = 5; // group, subfunction, u16 size, flags
constexpr uint32_t kFunctionTail = 3; // u16 size, group

// A name that starts with this unit belongs to an OLE-backed box.
constexpr uint16_t kOleNameMark = 0xA000;

struct Packet {
    uint8_t flags = 0;
    uint8_t type = kPacketFree;
    uint32_t size = 0;
    uint32_t offset = 0;
    bool inFile = false; // offset and size lie within the file
    int32_t nameFrom = 0; // the box content packet naming this picture
    int32_t captionFrom = 0; // the text packet of its box's caption
};

struct Document {
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    uint32_t count = 0; // entries, the index header included: packet ids 1 to count - 1
    Packet* packets = nullptr;

    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() {
        if (packets) FLT_FREE(packets);
    }
    RecordCursor data(uint32_t id) const { return RecordCursor(bytes + packets[id].offset, packets[id].size); }
};

int32_t readIndex(ContainerRead& read, Document& doc, uint32_t indexOffset) {
    ContainerListing* listing = read.listing;
    if (indexOffset < kWpcHeaderSize || indexOffset + uint64_t{kIndexEntrySize} > doc.size)
        return refuse(listing, "its prefix index at byte %u lies outside the file (%llu bytes)", indexOffset,
                      static_cast<unsigned long long>(doc.size));
    RecordCursor index(doc.bytes, static_cast<uint32_t>(doc.size));
    index.seek(indexOffset + 2);
    doc.count = index.u16();
    if (doc.count == 0) return refuse(listing, "its prefix index has no header entry");
    if (indexOffset + uint64_t{doc.count} * kIndexEntrySize > doc.size)
        return refuse(listing, "its prefix index of %u entries at byte %u runs past the end of the file (%llu bytes)",
                      doc.count, indexOffset, static_cast<unsigned long long>(doc.size));
    doc.packets = static_cast<Packet*>(FLT_ALLOC(static_cast<int32_t>(doc.count), sizeof(Packet)));
    if (!doc.packets) return FLT_ERR_NO_MEMORY;
    for (uint32_t id = 0; id < doc.count; ++id) doc.packets[id] = Packet{};
    for (uint32_t id = 1; id < doc.count; ++id) {
        index.seek(indexOffset + uint64_t{id} * kIndexEntrySize);
        Packet& p = doc.packets[id];
        p.flags = index.u8();
        p.type = index.u8();
        index.skip(4); // use and hidden counts
        p.size = index.u32();
        p.offset = index.u32();
        p.inFile = uint64_t{p.offset} + p.size <= doc.size;
        const bool used = p.type == kPacketPicture || p.type == kPacketBoxContent || p.type == kPacketText;
        if (used && !p.inFile)
            return refuse(listing,
                          "packet %u (type 0x%02X) claims %u bytes at byte %u, past the end of the file (%llu "
                          "bytes)",
                          id, p.type, p.size, p.offset, static_cast<unsigned long long>(doc.size));
    }
    return index.result();
}

// The child list at the start of a packet's data (when its flags announce
// one); leaves `cursor` after it.
bool childList(const Document& doc, uint32_t id, RecordCursor* cursor, uint16_t* count) {
    *cursor = doc.data(id);
    *count = 0;
    if (!(doc.packets[id].flags & kHasChildList) || !doc.packets[id].inFile) return false;
    *count = cursor->u16();
    return cursor->has(2u * *count);
}

// Every child list lies within its packet and names packets of the index,
// and following them never comes back to a packet on the way: a depth-first
// walk with a colour per packet and an explicit stack of (packet, next
// child).
int32_t checkChildLists(ContainerRead& read, const Document& doc) {
    ContainerListing* listing = read.listing;
    for (uint32_t id = 1; id < doc.count; ++id) {
        RecordCursor list;
        uint16_t count;
        if (!(doc.packets[id].flags & kHasChildList) || !doc.packets[id].inFile) continue;
        if (!childList(doc, id, &list, &count))
            return refuse(listing, "packet %u's child list of %u ids runs past its %u bytes", id, count,
                          doc.packets[id].size);
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t child = list.u16();
            if (child == 0 || child >= doc.count)
                return refuse(listing, "packet %u names child packet %u; the index has packets 1 to %u", id, child,
                              doc.count - 1);
        }
    }
    auto* colour = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(doc.count), 1));
    auto* stackId = static_cast<uint32_t*>(FLT_ALLOC(static_cast<int32_t>(doc.count), 4));
    auto* stackNext = static_cast<uint32_t*>(FLT_ALLOC(static_cast<int32_t>(doc.count), 4));
    int32_t result = colour && stackId && stackNext ? FLT_SUCCESS : FLT_ERR_NO_MEMORY;
    if (result == FLT_SUCCESS) std::memset(colour, 0, doc.count);
    enum : uint8_t { kUnseen = 0, kOnPath = 1, kDone = 2 };
    for (uint32_t root = 1; result == FLT_SUCCESS && root < doc.count; ++root) {
        if (colour[root] != kUnseen) continue;
        uint32_t depth = 0;
        stackId[depth] = root;
        stackNext[depth++] = 0;
        colour[root] = kOnPath;
        while (depth > 0 && result == FLT_SUCCESS) {
            const uint32_t id = stackId[depth - 1];
            RecordCursor list;
            uint16_t count;
            childList(doc, id, &list, &count);
            const uint32_t next = stackNext[depth - 1];
            if (next >= count) {
                colour[id] = kDone;
                --depth;
                continue;
            }
            ++stackNext[depth - 1];
            list.skip(2u * next);
            const uint16_t child = list.u16();
            if (colour[child] == kOnPath) {
                result = refuse(listing,
                                "the child lists of its prefix index loop: packet %u names packet %u, "
                                "which leads back to it",
                                id, child);
            } else if (colour[child] == kUnseen) {
                colour[child] = kOnPath;
                stackId[depth] = child;
                stackNext[depth++] = 0;
            }
        }
    }
    if (colour) FLT_FREE(colour);
    if (stackId) FLT_FREE(stackId);
    if (stackNext) FLT_FREE(stackNext);
    return result;
}

// The original file name after a box content packet's child list: a u16
// (1), then 16-bit characters ended by a zero unit or by the packet.
void boxContentName(const Document& doc, uint32_t id, char* name, int32_t capacity) {
    RecordCursor cursor;
    uint16_t count;
    name[0] = '\0';
    if (childList(doc, id, &cursor, &count)) cursor.skip(2u * count);
    else cursor = doc.data(id);
    cursor.skip(2);
    if (!cursor.ok()) return;
    RecordCursor peek = cursor;
    if (peek.u16() == kOleNameMark) cursor.skip(2);
    const uint32_t units = cursor.remaining() / 2;
    appendWordCharacters(cursor.bytes(2u * units), units, name, capacity);
    // A name of spaces alone is no name.
    size_t end = std::strlen(name);
    while (end > 0 && name[end - 1] == ' ') name[--end] = '\0';
}

// The text of a text packet: u16 1, u32 where the text starts, u32 its
// length, then a WordPerfect 6 text stream; its characters as UTF-8. A
// text the walk cannot follow is no caption; only memory fails.
int32_t textPacketText(const Document& doc, uint32_t id, char* out, int32_t capacity) {
    out[0] = '\0';
    RecordCursor cursor = doc.data(id);
    cursor.skip(2);
    const uint32_t start = cursor.u32();
    const uint32_t length = cursor.u32();
    if (!cursor.ok() || start > doc.packets[id].size || length > doc.packets[id].size - start) return FLT_SUCCESS;
    Wp6Text text;
    const Wp6Result walked = readWp6Text(doc.bytes + doc.packets[id].offset + start, length, &text, false);
    if (walked == Wp6Result::kNoMemory) return FLT_ERR_NO_MEMORY;
    if (walked != Wp6Result::kText) return FLT_SUCCESS;
    int32_t first = 0;
    int32_t last = text.length;
    while (first < last && text.text[first] == u' ') ++first;
    while (last > first && text.text[last - 1] == u' ') --last;
    for (int32_t i = first; i < last; ++i) appendCodePoint(text.text[i], out, capacity);
    FLT_FREE(text.text);
    return FLT_SUCCESS;
}

// Every box function in `text` that names a box content packet and a text
// packet: the text is the caption of the content's pictures. A box is
// recognised wherever its function closes with its own size and group, so
// functions the walk of a text does not know never hide one.
void findCaptions(Document& doc, const uint8_t* text, uint64_t length) {
    for (uint64_t p = 0; p + kFunctionHead + kFunctionTail <= length; ++p) {
        if (text[p] != kBoxGroup || text[p + 1] < kBoxFirstSubfunction || text[p + 1] > kBoxLastSubfunction) continue;
        const uint16_t size = loadU16(text + p + 2);
        const uint8_t flags = text[p + 4];
        if (size < kFunctionHead + 1 + kFunctionTail || p + size > length || !(flags & kFunctionHasPrefixIds)) continue;
        if (loadU16(text + p + size - kFunctionTail) != size || text[p + size - 1] != kBoxGroup) continue;
        const uint8_t ids = text[p + kFunctionHead];
        if (kFunctionHead + 1 + 2u * ids + kFunctionTail > size) continue;
        uint32_t content = 0, caption = 0;
        for (uint8_t i = 0; i < ids; ++i) {
            const uint16_t id = loadU16(text + p + kFunctionHead + 1 + 2u * i);
            if (id == 0 || id >= doc.count) continue;
            if (doc.packets[id].type == kPacketBoxContent && !content) content = id;
            if (doc.packets[id].type == kPacketText && !caption) caption = id;
        }
        if (content && caption) {
            RecordCursor list;
            uint16_t count;
            if (childList(doc, content, &list, &count)) {
                for (uint16_t i = 0; i < count; ++i) {
                    const uint16_t child = list.u16();
                    if (doc.packets[child].type == kPacketPicture && !doc.packets[child].captionFrom)
                        doc.packets[child].captionFrom = static_cast<int32_t>(caption);
                }
            }
        }
        p += size - 1;
    }
}

} // namespace

int32_t readWp6Document(ContainerRead& read, const uint8_t* bytes, uint64_t size) {
    ContainerListing* listing = read.listing;
    WpcHeader header;
    readWpcHeader(bytes, size, &header);
    describe(listing, "a WordPerfect 6 or later document (format %u.%u)", header.major, header.minor);
    Document doc;
    doc.bytes = bytes;
    doc.size = size;
    int32_t result = readIndex(read, doc, header.indexOffset);
    if (result != FLT_SUCCESS) return result;
    result = checkChildLists(read, doc);
    if (result != FLT_SUCCESS) return result;

    for (uint32_t id = 1; id < doc.count; ++id) {
        RecordCursor list;
        uint16_t count;
        if (doc.packets[id].type != kPacketBoxContent || !childList(doc, id, &list, &count)) continue;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t child = list.u16();
            if (doc.packets[child].type == kPacketPicture && !doc.packets[child].nameFrom)
                doc.packets[child].nameFrom = static_cast<int32_t>(id);
        }
    }
    if (header.dataStart < size) findCaptions(doc, bytes + header.dataStart, size - header.dataStart);
    for (uint32_t id = 1; id < doc.count; ++id) {
        if (doc.packets[id].type == kPacketText)
            findCaptions(doc, bytes + doc.packets[id].offset, doc.packets[id].size);
    }

    char name[kPictureNameBytes];
    char caption[kPictureCaptionBytes];
    char where[kPictureWhereBytes];
    for (uint32_t id = 1; id < doc.count; ++id) {
        const Packet& p = doc.packets[id];
        if (p.type != kPacketPicture) continue;
        name[0] = caption[0] = '\0';
        if (p.nameFrom) boxContentName(doc, static_cast<uint32_t>(p.nameFrom), name, kPictureNameBytes);
        if (p.captionFrom) {
            result = textPacketText(doc, static_cast<uint32_t>(p.captionFrom), caption, kPictureCaptionBytes);
            if (result != FLT_SUCCESS) return result;
        }
        std::snprintf(where, sizeof where, "packet %u", id);
        PictureSource source;
        source.role = kRoleGraphicsBox;
        source.name = name;
        source.caption = caption;
        source.where = where;
        source.offset = p.offset;
        source.declaredSize = p.size;
        source.bytes = bytes + p.offset;
        source.size = wpgPictureLength(source.bytes, p.size);
        result = addPicture(read, source);
        if (result != FLT_SUCCESS) return result;
    }
    return FLT_SUCCESS;
}

} // namespace wpg
