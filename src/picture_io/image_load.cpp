#include "picture_io/image_load.h"

#include <cstring>
#include <vector>

#include "filter/wpg2_format/framing.h"
#include "modules/module_loader.h"
#include "picture_io/picture_input.h"
#include "wpg/imaging.h"

namespace wpg::io {

namespace {

// The input open as `file`, read once: one that begins with the WordPerfect
// id is identified as a picture (1, or fltInfo's refusal), `*whole` false;
// any other is read whole into `bytes`, each byte once and within the byte
// budget, `*whole` true (or FLT_ERR_FILE_READ when it cannot be).
int32_t identifyOrReadWhole(ImgFile file, PictureRead* picture, std::vector<uint8_t>* bytes, bool* whole) {
    *whole = false;
    constexpr int32_t kIdBytes = static_cast<int32_t>(sizeof kWpgSignature);
    uint8_t id[kIdBytes] = {};
    const int32_t head = imgReadFile(file, id, kIdBytes);
    if (head == kIdBytes && std::memcmp(id, kWpgSignature, sizeof id) == 0) return identifyOpenPicture(file, picture);
    if (head < 0) return FLT_ERR_FILE_READ;
    const int32_t size = imgSeekFile(file, 0, IMG_SEEK_END);
    if (size < head || size > kPictureByteBudget || imgSeekFile(file, head, IMG_SEEK_SET) != head)
        return FLT_ERR_FILE_READ;
    bytes->resize(static_cast<size_t>(size));
    if (head > 0) std::memcpy(bytes->data(), id, static_cast<size_t>(head));
    const int32_t rest = size - head;
    if (rest > 0 && imgReadFile(file, bytes->data() + head, rest) != rest) return FLT_ERR_FILE_READ;
    *whole = true;
    return FLT_SUCCESS;
}

// The bytes of an input that is no WordPerfect file: fltInfo's verdict on
// them (one too short for a picture's header is refused as such, not
// imported), then the image import for what it refuses as no picture.
int32_t loadBytes(const std::vector<uint8_t>& bytes, const std::string& name, VectorHandle* drawing,
                  const import::ImportOptions& options, ConvertibleRead* found) {
    PictureInput lent;
    Problem problem;
    if (!lent.fromMemory(bytes.data(), bytes.size(), name, &problem)) return problem.code;
    const int32_t result = loadPicture(lent.name(), drawing, &found->picture);
    if (result != FLT_ERR_FILE_FORMAT) return result;
    found->imported = import::sniffImage(bytes.data(), bytes.size());
    if (found->imported == import::ImageKind::Unknown) return result;
    return modules::importImage(bytes.data(), bytes.size(), options, drawing, &found->problem);
}

} // namespace

int32_t loadConvertible(const std::string& name, VectorHandle* drawing, const import::ImportOptions& options,
                        ConvertibleRead* read, int64_t maxOutputBytes) {
    ConvertibleRead found;
    ConversionPixelAccount pixels(maxOutputBytes);
    // Opened once: a WPG picture is then read by its name, as a host's
    // filter reads it; any other input from the bytes read here.
    std::vector<uint8_t> bytes;
    bool whole = false;
    int32_t result = FLT_ERR_FILE_OPEN;
    const ImgFile file = imgOpenFile(name.c_str(), IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file != -1) {
        result = identifyOrReadWhole(file, &found.picture, &bytes, &whole);
        imgCloseFile(file);
    }
    if (whole) result = loadBytes(bytes, name, drawing, options, &found);
    else if (result == FLT_SUCCESS) result = readIdentifiedPicture(name, found.picture, drawing);
    // The pixels are the cause either way; the budget in force is then the
    // output's.
    if (result == FLT_ERR_PIXEL_BUDGET && pixels.limitedByOutput()) {
        found.overOutputLimit = true;
        if (found.problem.empty()) found.problem = "its bitmaps hold too many pixels";
        found.problem += "; a file within the output byte limit of " + std::to_string(maxOutputBytes) +
            " bytes carries at most " + std::to_string(pixels.limit() / 2) + " pixels";
    }
    if (read) *read = std::move(found);
    return result;
}

} // namespace wpg::io
