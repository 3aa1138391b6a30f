// What the container readers share: the listing being filled, the budget
// it is filled under, and the words of a refusal.
#ifndef WPG_CONTAINER_LISTING_H
#define WPG_CONTAINER_LISTING_H

#include <cstdint>

#include "container/container.h"

namespace wpg {

struct ContainerRead {
    const ContainerBudget* budget = nullptr;
    ContainerListing* listing = nullptr;
    // Pictures may overlap in a lying container; what they copy out in all
    // stays within the bytes of the file, as it does for any real one.
    uint64_t copyLimit = 0;
    uint64_t copied = 0;
    int32_t oleEntries = 0;
};

struct PictureSource {
    int32_t role = kRoleGraphicsBox;
    const char* name = ""; // UTF-8
    const char* caption = ""; // UTF-8
    const char* where = "";
    uint64_t offset = 0;
    uint32_t declaredSize = 0;
    const uint8_t* bytes = nullptr; // the picture's first byte
    uint32_t size = 0;
};

// Copies the picture's bytes into a new entry of the listing. FLT_SUCCESS,
// FLT_ERR_NO_MEMORY, or FLT_ERR_FILE_FORMAT (with the description set) when
// the picture count or the bytes copied would pass the budget.
int32_t addPicture(ContainerRead& read, const PictureSource& source);

// Sets the listing's description from a printf format; answers
// FLT_ERR_FILE_FORMAT, so a reader can `return refuse(...)`.
int32_t refuse(ContainerListing* listing, const char* format, ...) __attribute__((format(printf, 2, 3)));
void describe(ContainerListing* listing, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends 16-bit characters as UTF-8 to `out` (of `capacity` bytes, kept
// terminated): units 1-255 as Latin-1, any other as '?'. Stops at a zero
// unit; answers the units read, the zero included.
uint32_t appendWordCharacters(const uint8_t* units, uint32_t count, char* out, int32_t capacity);

// Appends UTF-8 for one code point below 0x10000.
void appendCodePoint(uint32_t codePoint, char* out, int32_t capacity);

// The readers of each kind, over bytes readContainer has already
// recognised as theirs.
int32_t readWp6Document(ContainerRead& read, const uint8_t* bytes, uint64_t size);
int32_t readPresentationsStream(ContainerRead& read, const uint8_t* bytes, uint64_t size, const char* streamName);
int32_t readOleFile(ContainerRead& read, const uint8_t* bytes, uint64_t size, int32_t depth);

// OLE compound files begin with these 8 bytes.
bool isOleFile(const uint8_t* bytes, uint64_t size);

} // namespace wpg

#endif
