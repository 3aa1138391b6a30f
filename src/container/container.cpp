// readContainer: tells the kinds of container apart and hands the bytes to
// the reader of their kind. It is built into the container module, loaded
// on first use, since the OLE reader brings libgsf and its GLib stack.
#include "container/container.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "container/listing.h"
#include "container/wpc_header.h"
#include "filter/alloc_tag.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// These are compared with the header's major number, which is not the WordPerfect release: 2 leads
// to the WordPerfect 6 reader, 0 is reported as 5.x with the minor number after the point, and
// other values are refused with both numbers shown.
constexpr uint8_t kWp6FormatMajor = 2;
constexpr uint8_t kWp5FormatMajor = 0;
constexpr int32_t kFirstCapacity = 8;

// A message longer than the capacity is cut and still ends in a null byte.
void formatInto(char* out, int32_t capacity, const char* format, va_list args) {
    std::vsnprintf(out, static_cast<size_t>(capacity), format, args);
}

// Makes room for one more record, doubling from 8 to 16 to 32. When memory runs out, the old array
// and its capacity stay as they were, so the listing can still be released.
int32_t growPictures(ContainerListing* listing) {
    if (listing->count < listing->capacity) return FLT_SUCCESS;
    const int32_t capacity = listing->capacity == 0 ? kFirstCapacity : listing->capacity * 2;
    auto* grown = static_cast<ContainedPicture*>(FLT_ALLOC(capacity, static_cast<int32_t>(sizeof(ContainedPicture))));
    if (!grown) return FLT_ERR_NO_MEMORY;
    // The records are copied with their data pointers, so the pictures' bytes now belong to the
    // new array and only the old array itself is freed.
    for (int32_t i = 0; i < listing->count; ++i) grown[i] = listing->pictures[i];
    if (listing->pictures) FLT_FREE(listing->pictures);
    listing->pictures = grown;
    listing->capacity = capacity;
    return FLT_SUCCESS;
}

void copyText(char* out, int32_t capacity, const char* text) {
    std::snprintf(out, static_cast<size_t>(capacity), "%s", text ? text : "");
}

// The kind is set before a reader starts or encryption is checked, so a refusal after that point
// still tells what the file is. An unknown type or another format version leaves
// kContainerUnknown.
int32_t readWpcFile(ContainerRead& read, const WpcHeader& header, const uint8_t* bytes, uint64_t size) {
    ContainerListing* listing = read.listing;
    const WpcFileType* type = findWpcFileType(header);
    if (!type) {
        return refuse(listing,
                      "a WordPerfect Corporation file of product %u and file type 0x%02X: not a picture "
                      "or a container of pictures",
                      header.product, header.fileType);
    }
    if (type->kind == kContainerWpgPicture) {
        listing->kind = kContainerWpgPicture;
        describe(listing, "a WPG picture (version %u): not a container", header.major);
        return FLT_SUCCESS;
    }
    if (type->kind == kContainerPresentations) {
        listing->kind = kContainerPresentations;
        return readPresentationsStream(read, bytes, size, "");
    }
    if (header.major == kWp5FormatMajor) {
        return refuse(listing, "a WordPerfect 5.%u document: its pictures are not read yet", header.minor);
    }
    if (header.major != kWp6FormatMajor) {
        return refuse(listing, "a WordPerfect document of format %u.%u: not read", header.major, header.minor);
    }
    listing->kind = kContainerWp6Document;
    if (header.encryption != 0) return refuse(listing, "a password-protected WordPerfect document: not read");
    return readWp6Document(read, bytes, size);
}

} // namespace

// Returns the error code so that a caller can refuse in a single return statement. The arguments
// must not point into the listing's own description, which is being overwritten.
int32_t refuse(ContainerListing* listing, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatInto(listing->description, kContainerDescriptionBytes, format, args);
    va_end(args);
    return FLT_ERR_FILE_FORMAT;
}

void describe(ContainerListing* listing, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatInto(listing->description, kContainerDescriptionBytes, format, args);
    va_end(args);
}

// Appends one character as UTF-8 to a string that must already be null-terminated. Three bytes is
// the longest form written, enough through 0xFFFF; 0xE9 becomes C3 A9.
void appendCodePoint(uint32_t codePoint, char* out, int32_t capacity) {
    const size_t used = std::strlen(out);
    char encoded[4];
    size_t n;
    if (codePoint < 0x80) {
        encoded[0] = static_cast<char>(codePoint);
        n = 1;
    } else if (codePoint < 0x800) {
        encoded[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        encoded[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        n = 2;
    } else {
        encoded[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        encoded[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        encoded[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        n = 3;
    }
    // A character that does not fit whole, with its terminator, is dropped rather than split. With
    // a capacity of 256 and 254 bytes used, a two-byte character is left out but a one-byte one
    // still fits.
    if (used + n + 1 > static_cast<size_t>(capacity)) return;
    std::memcpy(out + used, encoded, n);
    out[used + n] = '\0';
}

// Returns the units consumed, the terminating zero included, so a caller can step past the text:
// the bytes 41 00 00 00 give "A" and 2, even if count is 5. Units are read low byte first, and
// reading goes on when the output is full.
uint32_t appendWordCharacters(const uint8_t* units, uint32_t count, char* out, int32_t capacity) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t unit = static_cast<uint16_t>(units[2 * i] | (units[2 * i + 1] << 8));
        if (unit == 0) return i + 1;
        // The high byte names a WordPerfect character set; only set 0 (ASCII
        // and Latin-1 below 256) is known here.
        appendCodePoint(unit < 0x100 ? unit : '?', out, capacity);
    }
    return count;
}

int32_t addPicture(ContainerRead& read, const PictureSource& source) {
    ContainerListing* listing = read.listing;
    if (listing->count >= read.budget->maxPictures)
        return refuse(listing, "more than %d pictures", read.budget->maxPictures);
    // Subtracting keeps the comparison from overflowing, and copied never passes copyLimit because
    // each addition is checked here first. With a limit of 1000 and 700 copied, 300 more bytes
    // pass and 301 are refused. This also bounds memory when several entries claim the same bytes.
    if (source.size > read.copyLimit - read.copied)
        return refuse(listing, "its pictures claim more bytes in all (%llu and more) than the file holds (%llu)",
                      static_cast<unsigned long long>(read.copied + source.size),
                      static_cast<unsigned long long>(read.copyLimit));
    // Room for the record comes before the picture's own block, so nothing can fail once that
    // block is held and it cannot leak.
    if (growPictures(listing) != FLT_SUCCESS) return FLT_ERR_NO_MEMORY;
    ContainedPicture picture;
    picture.role = source.role;
    copyText(picture.name, kPictureNameBytes, source.name);
    copyText(picture.caption, kPictureCaptionBytes, source.caption);
    copyText(picture.where, kPictureWhereBytes, source.where);
    picture.offset = source.offset;
    picture.declaredSize = source.declaredSize;
    picture.size = source.size;
    WpcHeader header;
    // Bytes without a WPG header are still listed, with version left at 0.
    if (readWpcHeader(source.bytes, source.size, &header) && isWpgHeader(header)) picture.version = header.major;
    // One byte more than the picture, so an empty one has a block too.
    picture.data = static_cast<uint8_t*>(FLT_ALLOC(static_cast<int32_t>(source.size) + 1, 1));
    if (!picture.data) return FLT_ERR_NO_MEMORY;
    if (source.size > 0) std::memcpy(picture.data, source.bytes, source.size);
    read.copied += source.size;
    // The count rises only here, so a failed call adds no half-filled record; from now on the
    // listing owns the data block.
    listing->pictures[listing->count++] = picture;
    return FLT_SUCCESS;
}

// The listing is reset without freeing anything, so one that still holds pictures must go through
// releaseContainer before it is reused.
int32_t readContainer(const uint8_t* bytes, uint64_t size, const ContainerBudget& budget, ContainerListing* listing) {
    *listing = ContainerListing{};
    if (!bytes && size > 0) return FLT_ERR_INVALID_PARAMETER;
    if (size > budget.maxBytes || size > static_cast<uint64_t>(INT32_MAX)) {
        return refuse(listing, "%llu bytes, more than the %llu a container may have",
                      static_cast<unsigned long long>(size), static_cast<unsigned long long>(budget.maxBytes));
    }
    ContainerRead read;
    read.budget = &budget;
    read.listing = listing;
    // All pictures together may copy no more bytes than the file has.
    read.copyLimit = size;
    if (isOleFile(bytes, size)) {
        listing->kind = kContainerOleFile;
        return readOleFile(read, bytes, size, 0);
    }
    WpcHeader header;
    if (readWpcHeader(bytes, size, &header)) return readWpcFile(read, header, bytes, size);
    return refuse(listing, "not a WPG picture, a WordPerfect document or an OLE compound file");
}

} // namespace wpg
