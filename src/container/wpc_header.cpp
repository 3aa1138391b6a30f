/*
 * Recognises a file by its first bytes: readWpcHeader checks the signature and fills a WpcHeader,
 * findWpcFileType looks up its product and type in a constant table, and isWpgHeader narrows that
 * to one kind. wpgPictureLength parses the header again and takes the length stored behind it only
 * within bounds. The rows handed out point into static storage, so callers never free them.
 */
#include "container/wpc_header.h"

#include "container/container.h"
#include "filter/record_cursor.h"

namespace wpg {

namespace {

constexpr uint8_t kWpcSignature[4] = {0xFF, 0x57, 0x50, 0x43};
constexpr uint8_t kProductWordPerfect = 0x01;
constexpr uint8_t kProductPresentations = 0x0F;
constexpr uint8_t kTypeDocument = 0x0A;
constexpr uint8_t kTypeWpgPicture = 0x16;
constexpr uint8_t kTypeSlideShow = 0x0F;
constexpr uint8_t kTypeMaster = 0x10;

constexpr WpcFileType kFileTypes[] = {
    {kProductWordPerfect, kTypeDocument, kContainerWp6Document, "WordPerfect document"},
    {kProductWordPerfect, kTypeWpgPicture, kContainerWpgPicture, "WPG picture"},
    {kProductPresentations, kTypeSlideShow, kContainerPresentations, "Presentations slide show"},
    {kProductPresentations, kTypeMaster, kContainerPresentations, "Presentations master"},
};

constexpr uint32_t kFileLengthField = 20;

} // namespace

bool readWpcHeader(const uint8_t* bytes, uint64_t size, WpcHeader* header) {
    // Neither failure writes to the header, so a caller must test the answer before using the
    // fields.
    if (size < kWpcHeaderSize) return false;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != kWpcSignature[i]) return false;
    }
    header->dataStart = loadU32(bytes + 4);
    header->product = bytes[8];
    header->fileType = bytes[9];
    header->major = bytes[10];
    header->minor = bytes[11];
    header->encryption = loadU16(bytes + 12);
    header->indexOffset = loadU16(bytes + 14);
    return true;
}

const WpcFileType* findWpcFileType(const WpcHeader& header) {
    for (const WpcFileType& row : kFileTypes) {
        if (row.product == header.product && row.fileType == header.fileType) return &row;
    }
    return nullptr;
}

bool isWpgHeader(const WpcHeader& header) {
    const WpcFileType* row = findWpcFileType(header);
    return row && row->kind == kContainerWpgPicture;
}

uint32_t wpgPictureLength(const uint8_t* bytes, uint32_t available) {
    WpcHeader header;
    if (!readWpcHeader(bytes, available, &header) || header.dataStart < kWpcLongHeaderSize ||
        available < kWpcLongHeaderSize)
        return available;
    // These bytes lie beyond the 16-byte prefix, hence the test for 26 available bytes above.
    const uint32_t declared = loadU32(bytes + kFileLengthField);
    // With 800 bytes available, a declared 500 gives 500, while a declared 0 or 900 gives 800.
    return declared != 0 && declared <= available ? declared : available;
}

} // namespace wpg
