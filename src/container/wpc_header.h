// The 16-byte prefix every WordPerfect Corporation file starts with: the
// signature, where the file's own data begins, the product and file type,
// the format's version and the encryption key.
#ifndef WPG_CONTAINER_WPC_HEADER_H
#define WPG_CONTAINER_WPC_HEADER_H

#include <cstdint>

namespace wpg {

constexpr uint32_t kWpcHeaderSize = 16;
constexpr uint32_t kWpcLongHeaderSize = 26; // with the file length at bytes 20-23

struct WpcHeader {
    uint32_t dataStart = 0; // bytes 4-7: the text of a document, the first record of a picture
    uint8_t product = 0; // byte 8
    uint8_t fileType = 0; // byte 9
    uint8_t major = 0; // byte 10
    uint8_t minor = 0; // byte 11
    uint16_t encryption = 0; // bytes 12-13: non-zero for a password-protected file
    uint16_t indexOffset = 0; // bytes 14-15: a WordPerfect 6 document's prefix index
};

// The WPC file types the container readers tell apart: one row per
// product and file type.
struct WpcFileType {
    uint8_t product;
    uint8_t fileType;
    int32_t kind; // ContainerKind
    const char* name; // "WordPerfect document", for messages
};

// False when `bytes` do not start with a whole WPC header.
bool readWpcHeader(const uint8_t* bytes, uint64_t size, WpcHeader* header);

// The row of the header's product and file type, or null.
const WpcFileType* findWpcFileType(const WpcHeader& header);

// A WPG picture's header: the WPC header of product 1, file type 0x16.
bool isWpgHeader(const WpcHeader& header);

// The picture's own length: a 26-byte header's file length when it is
// non-zero and within `available`; otherwise (0 means "to the end of the
// data", and a 16-byte header has none) all `available` bytes.
uint32_t wpgPictureLength(const uint8_t* bytes, uint32_t available);

} // namespace wpg

#endif
