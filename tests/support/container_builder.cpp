/*
 * Builds test input as byte vectors: a small vector picture, a document with a packet index, a
 * sectioned presentation stream, and OLE compound files that can hold such a stream. Packets are
 * collected first and referred to by the ids handed back, while text and boxes gather in a
 * separate run. Finishing lays out the header, tables and contents in one pass, then patches the
 * field whose value depends on the final length. The OLE part goes through libgsf into memory, so
 * no file is touched.
 */
#include "support/container_builder.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace wpgtest {

namespace {

// The header is padded up to this offset, and the first index entry and the packet entries each
// take 14 bytes. offsetOf() and finish() both compute positions from these two values, so an
// entry's fields and the size must change together.
constexpr uint32_t kIndexOffset = 0x200;
constexpr uint32_t kIndexEntrySize = 14;

// Overwrites four bytes already present, low byte first: 0x200 becomes 00 02 00 00. The vector is
// not grown, so at + 3 must lie inside it.
void putU32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

Bytes squarePicture(uint8_t r, uint8_t g, uint8_t b, bool longIds, bool zeroLength) {
    Wpg2Builder picture;
    ByteWriter start;
    start.u16(1200).u16(1200).u8(0).i16(0).i16(0).i16(1200).i16(1200).fill(8).u16(0);
    picture.record(0x01, start.bytes, 0x03);
    picture.formSettings();
    picture.brushForeColor(r, g, b);
    ByteWriter square;
    square.u16(0x6020);
    // The long form sets the top bit of the first word and adds a second word, making the id four
    // bytes instead of two.
    if (longIds) square.u16(0x8000 | 0x0123).u16(0x4567);
    else square.u16(0x0123);
    // Five points for four corners: the last repeats the first to close the outline.
    square.u16(5);
    for (int16_t v : {100, 100, 1100, 100, 1100, 1100, 100, 1100, 100, 100}) square.i16(v);
    picture.record(0x15, square.bytes);
    picture.endWpg();
    return picture.finish(zeroLength ? 0 : -1);
}

// Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 is written as 0x00E9, not
// sign-extended. No terminator is added; boxContent() appends its own.
Bytes wordCharacters(const std::string& text) {
    ByteWriter w;
    for (unsigned char c : text) w.u16(c);
    return w.bytes;
}

uint16_t Wp6DocumentBuilder::packet(uint8_t type, const Bytes& data, uint8_t flags) {
    Packet p;
    p.type = type;
    p.flags = flags;
    p.data = data;
    packets_.push_back(p);
    // Ids count from 1, so the size after the push is the new packet's id.
    return static_cast<uint16_t>(packets_.size());
}

uint16_t Wp6DocumentBuilder::boxContent(const std::vector<uint16_t>& children, const std::string& name) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(children.size()));
    for (uint16_t id : children) w.u16(id);
    w.u16(1).raw(wordCharacters(name)).u16(0);
    return packet(0x40, w.bytes, 0x01);
}

uint16_t Wp6DocumentBuilder::textPacket(const Bytes& stream) {
    ByteWriter w;
    // The 10 is where the stream starts within the packet: 2 + 4 + 4 bytes come before it.
    w.u16(1).u32(10).u32(static_cast<uint32_t>(stream.size())).raw(stream);
    return packet(0x08, w.bytes);
}

// The size counts the whole function, both group bytes included: two ids give 5 + 1 + 4 + 2 + 3 =
// 15. The id count is stored in one byte, so more than 255 ids do not fit.
void Wp6DocumentBuilder::box(const std::vector<uint16_t>& ids) {
    // Group, subfunction, size, flags (prefix ids follow), the ids, an empty
    // fixed part, then the size and the group again.
    const uint16_t size = static_cast<uint16_t>(5 + 1 + 2 * ids.size() + 2 + 3);
    ByteWriter w;
    w.u8(0xDF).u8(0x01).u16(size).u8(0x80).u8(static_cast<uint8_t>(ids.size()));
    for (uint16_t id : ids) w.u16(id);
    w.u16(0).u16(size).u8(0xDF);
    text_.insert(text_.end(), w.bytes.begin(), w.bytes.end());
}

void Wp6DocumentBuilder::text(const Bytes& bytes) { text_.insert(text_.end(), bytes.begin(), bytes.end()); }

// The index grows with every packet, so an offset holds only once the last packet has been added.
// With three packets, the first of 10 bytes, packet 2 starts at 512 + 14 * 4 + 10 = 578.
uint32_t Wp6DocumentBuilder::offsetOf(uint16_t id) const {
    uint32_t at = kIndexOffset + kIndexEntrySize * static_cast<uint32_t>(packets_.size() + 1);
    for (uint16_t i = 1; i < id; ++i) at += static_cast<uint32_t>(packets_[i - 1].data.size());
    return at;
}

// An overridden entry count changes just the number stored; an entry is still written for every
// packet.
Bytes Wp6DocumentBuilder::finish() const {
    const uint16_t count =
        entryCount_ >= 0 ? static_cast<uint16_t>(entryCount_) : static_cast<uint16_t>(packets_.size() + 1);
    ByteWriter w;
    w.raw({0xFF, 0x57, 0x50, 0x43}).u32(0).raw({0x01, 0x0A, 0x02, 0x01}).u16(0).u16(kIndexOffset);
    w.fill(kIndexOffset - w.bytes.size());
    w.u8(0x02).u8(0).u16(count).fill(10);
    uint32_t at = kIndexOffset + kIndexEntrySize * static_cast<uint32_t>(packets_.size() + 1);
    for (const Packet& p : packets_) {
        const uint32_t size =
            p.sizeOverride >= 0 ? static_cast<uint32_t>(p.sizeOverride) : static_cast<uint32_t>(p.data.size());
        const uint32_t offset = p.offsetOverride >= 0 ? static_cast<uint32_t>(p.offsetOverride) : at;
        w.u8(p.flags).u8(p.type).u16(1).u16(0).u32(size).u32(offset);
        // Advances by the real data size even when the entry states an overridden size or offset,
        // so the entries after it still point at their own data.
        at += static_cast<uint32_t>(p.data.size());
    }
    for (const Packet& p : packets_) w.raw(p.data);
    Bytes out = w.bytes;
    // Patched before the text is appended, so the field holds the offset where the text begins.
    putU32(out, 4, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), text_.begin(), text_.end());
    return out;
}

Bytes PresentationsStream::finish() const {
    // Section contents first, then the stream laid out around them.
    auto section = [](uint16_t kind, const std::vector<Bytes>& items) {
        ByteWriter w;
        w.u16(kind).u16(static_cast<uint16_t>(items.size())).u16(8);
        uint32_t at = 6 + 8 * static_cast<uint32_t>(items.size());
        for (const Bytes& item : items) {
            w.u32(at).u32(static_cast<uint32_t>(item.size()));
            at += static_cast<uint32_t>(item.size());
        }
        for (const Bytes& item : items) w.raw(item);
        return w.bytes;
    };
    std::vector<Bytes> layoutItems;
    ByteWriter names;
    for (const std::string& name : layoutNames) {
        names.u16(static_cast<uint16_t>(2 * name.size())).raw(wordCharacters(name));
    }
    // The names form item 0, which shifts backgroundAndLayouts[i] to item i + 1.
    layoutItems.push_back(names.bytes);
    for (size_t i = 0; i < backgroundAndLayouts.size(); ++i) {
        const Bytes prefix = i == 0 ? Bytes{0x00, 0x01, 0xFF, 0xFF} : Bytes{0x00, 0x00, 0x01, 0x00};
        layoutItems.push_back(prefix + backgroundAndLayouts[i]);
    }
    std::vector<Bytes> slideItems;
    for (const Bytes& slide : slides) slideItems.push_back(Bytes{0x00, 0x00} + slide);

    std::vector<Bytes> bodies(sections);
    // Every section first gets an empty body of its kind, so a master stream still carries section
    // 7, without slides.
    for (uint16_t s = 0; s < sections; ++s) bodies[s] = section(s == 2 ? 4 : s == 7 ? 2 : 1, {});
    if (sections > 2) bodies[2] = section(4, layoutItems);
    if (sections > 7 && !master) bodies[7] = section(2, slideItems);

    ByteWriter w;
    w.raw({0xFF, 0x57, 0x50, 0x43}).u32(26).raw({0x0F, static_cast<uint8_t>(master ? 0x10 : 0x0F), 0x02, 0x00});
    w.fill(4).u32(3).u32(0).u16(0);
    w.u16(sections).u16(8);
    // The section table starts at byte 26, the value stored in the header, and these offsets count
    // from the start of the stream.
    uint32_t at = 26 + 4 + 8 * static_cast<uint32_t>(sections);
    for (const Bytes& body : bodies) {
        w.u32(at).u32(static_cast<uint32_t>(body.size()));
        at += static_cast<uint32_t>(body.size());
    }
    for (const Bytes& body : bodies) w.raw(body);
    Bytes out = w.bytes;
    // Fills the zero written at byte 20 with the total length, known only now.
    putU32(out, 20, static_cast<uint32_t>(out.size()));
    return out;
}

Bytes oleFile(const std::vector<std::pair<std::string, Bytes>>& streams) {
    static std::once_flag ready;
    std::call_once(ready, [] { gsf_init(); });
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    // Keyed by the full path so far, so streams below one storage share it and equal names under
    // different parents stay apart.
    std::map<std::string, GsfOutfile*> storages;
    for (const auto& [path, bytes] : streams) {
        GsfOutfile* parent = ole;
        std::string walked;
        size_t from = 0;
        for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
            walked = path.substr(0, slash);
            auto found = storages.find(walked);
            if (found == storages.end()) {
                auto* storage =
                    GSF_OUTFILE(gsf_outfile_new_child(parent, path.substr(from, slash - from).c_str(), TRUE));
                found = storages.emplace(walked, storage).first;
            }
            parent = found->second;
        }
        // A path ending in a slash with no bytes makes just the storage, which the loop above has
        // already created.
        const bool isStorage = bytes.empty() && !path.empty() && path.back() == '/';
        if (isStorage) continue;
        GsfOutput* stream = gsf_outfile_new_child(parent, path.substr(from).c_str(), FALSE);
        gsf_output_write(stream, bytes.size(), bytes.data());
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    // Inner storages close before the ones that hold them.
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) {
        if (!gsf_output_is_closed(GSF_OUTPUT(it->second))) gsf_output_close(GSF_OUTPUT(it->second));
        g_object_unref(it->second);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    // The bytes belong to the sink, so they are copied before it is released.
    Bytes out(data, data + gsf_output_size(sink));
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    if (out.empty()) throw std::runtime_error("libgsf wrote no OLE file");
    return out;
}

Bytes presentationsFile(const PresentationsStream& stream) {
    ByteWriter summary;
    summary.u16(0xFFFE).u16(0).fill(24);
    return oleFile({{"\005SummaryInformation", summary.bytes},
                    {"PresentationObjects/", {}},
                    {"PRESENTATION_MAIN", stream.finish()}});
}

} // namespace wpgtest
