// The WordPerfect 6 text stream that WordPerfect stores in a Text Data
// record: characters, a font change (face and size) and attribute on/off
// functions among functions that are passed over by their sizes.
#ifndef WPG_FILTER_WPG2_WP6_TEXT_H
#define WPG_FILTER_WPG2_WP6_TEXT_H

#include <cstdint>

namespace wpg {

constexpr int32_t kWp6FaceNameUnits = 31; // a terminated lfFaceName holds 31 units

struct Wp6Text {
    uint16_t* text = nullptr; // FLT_ALLOC'd, zero-terminated; owned by the caller once read
    int32_t length = 0;
    uint16_t faceName[kWp6FaceNameUnits + 1] = {}; // the first font change's face, terminated
    int32_t size = 0; // 3600ths of an inch, 0 without a font change
    bool bold = false; // attributes in force at the first character
    bool italic = false;
    bool underline = false;
};

enum class Wp6Result { kText, kNotWp6, kNoMemory };

// Walks the record's data as a WordPerfect 6 stream. kNotWp6 unless every
// byte walks and at least one function closes with its own size and group
// again (plain bytes alone say nothing about the layout); nothing is then
// held. A caller that knows the bytes are such a stream (a document's text
// packet) passes requireFunction false: plain characters are then a text.
Wp6Result readWp6Text(const uint8_t* data, uint32_t length, Wp6Text* out, bool requireFunction = true);

} // namespace wpg

#endif
