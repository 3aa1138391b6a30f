// What a program may ask of containers without reading one: whether a
// file's first bytes are a container's, what kinds and roles are called,
// and freeing a listing. None of it needs libgsf, so these stay linked into
// every program while the readers live in the container module.
#include "container/container.h"

#include <cstring>

#include "container/listing.h"
#include "container/wpc_header.h"
#include "filter/alloc_tag.h"

namespace wpg {

namespace {

constexpr uint8_t kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

} // namespace

bool isOleFile(const uint8_t* bytes, uint64_t size) {
    return size >= sizeof kOleSignature && std::memcmp(bytes, kOleSignature, sizeof kOleSignature) == 0;
}

bool looksLikeContainer(const uint8_t* head, uint64_t size) {
    if (isOleFile(head, size)) return true;
    WpcHeader header;
    return readWpcHeader(head, size, &header) && !isWpgHeader(header);
}

void releaseContainer(ContainerListing* listing) {
    if (!listing) return;
    for (int32_t i = 0; i < listing->count; ++i) {
        if (listing->pictures[i].data) FLT_FREE(listing->pictures[i].data);
    }
    if (listing->pictures) FLT_FREE(listing->pictures);
    listing->pictures = nullptr;
    listing->count = 0;
    listing->capacity = 0;
}

const char* containerKindName(int32_t kind) {
    switch (kind) {
    case kContainerWpgPicture: return "WPG picture";
    case kContainerWp6Document: return "WordPerfect document";
    case kContainerPresentations: return "Presentations file";
    case kContainerOleFile: return "OLE compound file";
    default: return "unknown";
    }
}

const char* pictureRoleName(int32_t role) {
    switch (role) {
    case kRoleGraphicsBox: return "picture";
    case kRoleBackground: return "background";
    case kRoleLayout: return "layout";
    case kRoleSlide: return "slide";
    case kRoleOleStream: return "OLE stream";
    default: return "picture";
    }
}

} // namespace wpg
