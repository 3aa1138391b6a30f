// Telling the formats apart by their first bytes. It needs none of the
// decoders' libraries, so a program that only asks what a file is keeps
// them unloaded (the decoders live in the import module).
#include "import/image_import.h"

#include <cstring>
#include <string_view>

namespace wpg::import {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};
// How far into a file the <svg element is looked for: past an XML
// declaration, a doctype and comments, never the whole file.
constexpr size_t kSvgSniffBytes = 4096;

bool startsWith(const uint8_t* bytes, size_t size, const uint8_t* prefix, size_t prefixSize) {
    return size >= prefixSize && std::memcmp(bytes, prefix, prefixSize) == 0;
}

bool looksLikeSvg(const uint8_t* bytes, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size < kSvgSniffBytes ? size : kSvgSniffBytes);
    if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
        static_cast<uint8_t>(text[2]) == 0xBF)
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<') return false;
    return text.find("<svg") != std::string_view::npos;
}

} // namespace

ImageKind sniffImage(const uint8_t* bytes, size_t size) {
    if (!bytes) return ImageKind::Unknown;
    if (startsWith(bytes, size, kPngSignature, sizeof kPngSignature)) return ImageKind::Png;
    if (startsWith(bytes, size, kJpegSignature, sizeof kJpegSignature)) return ImageKind::Jpeg;
    if (looksLikeSvg(bytes, size)) return ImageKind::Svg;
    return ImageKind::Unknown;
}

} // namespace wpg::import
