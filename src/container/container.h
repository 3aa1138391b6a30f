// Pictures kept inside other files: WordPerfect 6+ documents and templates
// (a WPG file in a picture packet of the prefix index), WordPerfect
// Presentations slide shows and masters (WPG files among the sections of an
// OLE compound file's main stream) and OLE compound files that wrap a WPG
// stream. The readers take the container's bytes from memory, check every
// offset and size against them before use, and copy each picture's exact
// bytes out, so a listing outlives the buffer it was read from.
#ifndef WPG_CONTAINER_CONTAINER_H
#define WPG_CONTAINER_CONTAINER_H

#include <cstdint>

namespace wpg {

// What a file is, as far as the container readers can tell.
enum ContainerKind : int32_t {
    kContainerUnknown = 0, // none of the kinds below (description says what it is, when known)
    kContainerWpgPicture = 1, // a loose WPG picture: no container
    kContainerWp6Document = 2, // WordPerfect 6 or later document or template
    kContainerPresentations = 3, // WordPerfect Presentations slide show or master
    kContainerOleFile = 4, // another OLE compound file, searched for WPG streams
};

// Where a picture sits in its container.
enum PictureRole : int32_t {
    kRoleGraphicsBox = 0, // a document's picture packet
    kRoleBackground = 1, // a slide show's background
    kRoleLayout = 2, // one of a slide show's layouts
    kRoleSlide = 3, // a slide's drawing
    kRoleOleStream = 4, // a WPG stream of an OLE compound file
};

constexpr int32_t kPictureNameBytes = 256;
constexpr int32_t kPictureCaptionBytes = 512;
constexpr int32_t kPictureWhereBytes = 96;
constexpr int32_t kContainerDescriptionBytes = 256;

struct ContainedPicture {
    int32_t role = kRoleGraphicsBox;
    char name[kPictureNameBytes] = {}; // UTF-8: the original file name, a layout's name, or a stream's
    char caption[kPictureCaptionBytes] = {}; // UTF-8: the caption of the box that shows it, or empty
    char where[kPictureWhereBytes] = {}; // "packet 23", "section 2 item 1", "stream Pictures/WPG"
    uint64_t offset = 0; // of the picture's first byte in the file, or in its OLE stream
    uint32_t declaredSize = 0; // the bytes the container gives the picture (packet or item size)
    uint32_t size = 0; // the picture's own bytes (the WPG's length field when it has one and fits)
    int32_t version = 0; // the WPG header's major version: 1, 2, or 0 when it is not a WPG header
    uint8_t* data = nullptr; // `size` bytes, from imgAlloc
};

struct ContainerListing {
    int32_t kind = kContainerUnknown;
    // What the file is, in words: "a WordPerfect 6.1 document", "a
    // WordPerfect 5.1 document: its pictures are not read yet"; on a
    // refusal, why the container cannot be read.
    char description[kContainerDescriptionBytes] = {};
    int32_t count = 0;
    int32_t capacity = 0;
    ContainedPicture* pictures = nullptr; // `count` records, from imgAlloc
};

// What one reading may use. The defaults suit the largest real documents
// and slide shows many times over.
struct ContainerBudget {
    uint64_t maxBytes = 256ull << 20; // the container itself
    int32_t maxPictures = 4096;
    int32_t maxOleEntries = 4096; // streams and storages visited
    int32_t maxOleDepth = 4; // storages within storages, OLE files within streams
};

// Reads the container in `bytes`. FLT_SUCCESS with the listing filled (a
// container may hold no picture; a loose WPG picture lists none and says
// so). FLT_ERR_FILE_FORMAT when the bytes are no container the readers
// know (kind kContainerUnknown) or a known container lies about its layout
// (the kind is set); the description then says which. FLT_ERR_NO_MEMORY.
// Whatever the answer, releaseContainer frees what the listing holds.
int32_t readContainer(const uint8_t* bytes, uint64_t size, const ContainerBudget& budget, ContainerListing* listing);

void releaseContainer(ContainerListing* listing);

// True when the first bytes of a file (16 are enough) are an OLE compound
// file's or a WordPerfect file's other than a WPG picture's: a file for
// readContainer rather than for the filter.
bool looksLikeContainer(const uint8_t* head, uint64_t size);

// "a WordPerfect 6 document", "a Presentations slide show", ...: the
// kind in words, for messages.
const char* containerKindName(int32_t kind);
// "picture", "background", "layout", "slide", "OLE stream".
const char* pictureRoleName(int32_t role);

} // namespace wpg

#endif
