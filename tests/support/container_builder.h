// Builders for the containers pictures live in: WordPerfect 6 documents
// with a prefix index, Presentations main streams with their section
// tables, and OLE compound files written with libgsf. Small fixtures made
// in code, laid out as WordPerfect lays them out.
#ifndef WPG_TEST_CONTAINER_BUILDER_H
#define WPG_TEST_CONTAINER_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

// A WPG2 picture of one filled, closed Polyline square of the colour, on
// a Start WPG at 1200 units to the inch. longIds gives the square an
// object id of two words (bit 15 of the first set), as Presentations
// drawings carry them; zeroLength leaves the header's length field 0.
Bytes squarePicture(uint8_t r, uint8_t g, uint8_t b, bool longIds = false, bool zeroLength = false);

// 16-bit characters of ASCII text, without a terminator.
Bytes wordCharacters(const std::string& text);

// A WordPerfect 6 document: the 16-byte header (product 1, file type 0x0A,
// version 2.1), the prefix index at 0x200, the packets after it and the
// document text last. Packet ids count from 1 in the order of addition.
class Wp6DocumentBuilder {
public:
    struct Packet {
        uint8_t flags = 0;
        uint8_t type = 0;
        Bytes data;
        // When set, the index entry says these instead of the data's own.
        int64_t sizeOverride = -1;
        int64_t offsetOverride = -1;
    };

    // Any packet; answers its id.
    uint16_t packet(uint8_t type, const Bytes& data, uint8_t flags = 0);
    // A picture packet (0x6F) of the WPG file's bytes.
    uint16_t picture(const Bytes& wpg) { return packet(0x6F, wpg); }
    // A graphics box content packet (0x40): the child list, u16 1, then the
    // name as 16-bit characters ended by a zero unit.
    uint16_t boxContent(const std::vector<uint16_t>& children, const std::string& name);
    // A text packet (0x08): u16 1, u32 10, u32 length, then the text stream.
    uint16_t textPacket(const Bytes& stream);
    // A box function (group 0xDF, subfunction 1) naming the packets as its
    // prefix ids, appended to the document text.
    void box(const std::vector<uint16_t>& ids);
    // Plain bytes of document text.
    void text(const Bytes& bytes);

    Packet& entry(uint16_t id) { return packets_.at(id - 1); }
    // The index's entry count (its header included) when set.
    void setEntryCount(uint16_t count) { entryCount_ = count; }

    Bytes finish() const;

    // The byte the picture packet `id` starts at in finish()'s bytes.
    uint32_t offsetOf(uint16_t id) const;

private:
    std::vector<Packet> packets_;
    Bytes text_;
    int32_t entryCount_ = -1;
};

// A Presentations main stream: the 26-byte WPC header (product 0x0F, file
// type 0x0F), then the section table of `sections` sections. Section 2
// (kind 4) holds the layout names and the background and layouts; section
// 7 (kind 2) the slides' drawings.
struct PresentationsStream {
    std::vector<std::string> layoutNames;
    std::vector<Bytes> backgroundAndLayouts; // item 1 on, each after `00 01 FF FF` or `00 00 01 00`
    std::vector<Bytes> slides; // section 7's items, each after `00 00`
    uint16_t sections = 12;
    bool master = false;
    Bytes finish() const;
};

// An OLE compound file written by libgsf: each (path, bytes) a stream,
// "Storage/Stream" making the storages on the way.
Bytes oleFile(const std::vector<std::pair<std::string, Bytes>>& streams);

// A Presentations slide show as WordPerfect writes it: an OLE file with a
// SummaryInformation stream, an empty objects storage and the main stream.
Bytes presentationsFile(const PresentationsStream& stream);

} // namespace wpgtest

#endif
