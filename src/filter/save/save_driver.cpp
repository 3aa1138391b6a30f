// fltSave: writes a drawing as a WPG2 file.
//
// The file is written under a temporary name beside the target and put in
// its place only once every byte, the length patch included, is written and
// flushed: a failed save never leaves a half-written file, and never costs
// the caller the file that was there before.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "filter/alloc_tag.h"
#include "filter/entry_guard.h"
#include "filter/save/save_internal.h"
#include "filter/save/saved_frame.h"
#include "filter/save_wpg1/wpg1_writer.h"
#include "wpg/filter.h"

namespace wpg {

namespace {

constexpr int32_t kLengthField = 20;

void writeWpg2Header(RecordWriter& w) {
    putBytes(w, kWpgSignature, 4);
    putU32(w, kWpg2HeaderSize); // first record
    putBytes(w, wpgVersion(kWpg2MajorVersion).bytes, 4);
    putU32(w, 0);
    putU32(w, 3);
    putU32(w, 0); // file length, patched at the end
    putU16(w, 0);
}

struct PageBrush {
    bool set = false;
    VecBrush brush{};
    VecPoint a{}, b{};
};

PageBrush pageBrushOf(const VectorHandle* drawing) {
    PageBrush page;
    page.set = vecGetPageBrush(drawing, &page.brush, &page.a, &page.b) == 1;
    return page;
}

// The viewport Start WPG declares: the saved frame (the page the drawing
// declares, or its extent; a file's viewport that only rounds the extent
// as it came), grown to whole units so that nothing it holds falls outside.
struct Viewport {
    double box[4] = {0, 0, 0, 0};
};

Viewport viewportOf(const VectorHandle* drawing) {
    Viewport v;
    VecPoint a{}, b{};
    if (savedFrame(drawing, &a, &b) < 0) return v;
    const double grown[4] = {std::floor(a.x), std::floor(a.y), std::ceil(b.x), std::ceil(b.y)};
    for (int i = 0; i < 4; ++i) v.box[i] = std::isfinite(grown[i]) ? grown[i] : 0.0;
    return v;
}

// Whether the viewport's values fit 16-bit fields: grown by less than a
// unit past the 16-bit range, the page keeps the file in 16 bits (it loses
// less than a unit).
bool viewportFits16(const Viewport& viewport) {
    for (double v : viewport.box)
        if (v < -32769.0 || v > 32768.0) return false;
    return true;
}

// Start WPG's page colour covers its viewport; a page colour over another
// box goes out as the first object instead.
bool pageFillsViewport(const PageBrush& page, const Viewport& viewport) {
    const double box[4] = {page.a.x, page.a.y, page.b.x, page.b.y};
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i]) || std::nearbyint(box[i]) != viewport.box[i]) return false;
    return true;
}

// Start WPG's units per inch: the drawing's, to the nearest whole unit its
// 16 bits hold.
uint16_t startWpgUnits(const VectorHandle* drawing) {
    double units = VEC_DEFAULT_UNITS_PER_INCH;
    vecGetUnitsPerInch(drawing, &units);
    return static_cast<uint16_t>(std::clamp(std::lround(units), 1L, 65535L));
}

void writeStartWpg(RecordWriter& w, VectorHandle* drawing, const PageBrush& page, const Viewport& viewport) {
    // Extension: the settings records that follow (Brush Pattern, Form
    // Settings, and the page colour's brush records); readers take them as
    // the picture's defaults.
    const bool wide = w.coordBytes == 4;
    const int32_t settings = 2 + (page.set ? pageBrushRecords(page.brush) : 0);
    putRecordHeader(w, kWpg2StartWpg, static_cast<uint8_t>(settings), wide ? 39 : 23);
    // The drawing's own units, so the picture keeps its size in inches.
    const uint16_t units = startWpgUnits(drawing);
    putU16(w, units); // across
    putU16(w, units); // up
    putU8(w, wide ? 1 : 0); // 32-bit or 16-bit coordinates
    // A value 32 bits cannot hold names the object that reaches it.
    const auto refuseFar = [&](double written, double reached) {
        int32_t fits;
        if (!wide || toCoord32(written, &fits) || !recordsOk(w)) return;
        char object[96];
        describeFarObject(drawing, object, sizeof object);
        setSaveFailure("the drawing reaches %g%s%s, beyond the 32-bit coordinates of a WPG2 file "
                       "(-2147483648 to 2147483647); move or scale the drawing into that range",
                       reached, *object ? " at " : "", object);
        failRecords(w, FLT_ERR_NOT_WRITABLE);
    };
    double written[4];
    for (int i = 0; i < 4; ++i) {
        double v = viewport.box[i];
        if (!wide) v = std::clamp(v, -32768.0, 32767.0);
        refuseFar(v, v);
        putCoord(w, v);
        written[i] = v;
    }
    // The image box: the viewport's values plus one, as the image box has
    // always carried its values, held within the fields. Made from what a
    // second conversion writes again rather than from the unrounded
    // extent, whose fractions do not survive the file.
    for (double v : written) putCoord(w, wide ? std::fmin(v + 1.0, 2147483647.0) : std::fmin(v + 1.0, 32767.0));
    putU16(w, 0);
}

void writeBrushPattern(RecordWriter& w) {
    // Set-up of the page like Form Settings, unlike the Brush Pattern of an
    // object's brush step.
    putRecordHeader(w, Wpg2RecordClass::Setup, kWpg2BrushPattern, 0, 2);
    putU16(w, 0);
}

void writeFormSettings(RecordWriter& w) {
    putRecordHeader(w, kWpg2FormSettings, 0, 17);
    putU16(w, 8500);
    putU16(w, 11000);
    putZeros(w, 13);
}

void writeEndWpg(RecordWriter& w) { putRecordHeader(w, kWpg2EndWpg, 0, 0); }

// Writes the whole file to the open temporary; 1 or the first failure.
int32_t writeFile(ImgFile file, VectorHandle* drawing, const Viewport& viewport, RecordWriter& w, int32_t coordBytes) {
    initRecordWriter(w, file);
    w.coordBytes = coordBytes;
    writeWpg2Header(w);
    PageBrush page = pageBrushOf(drawing);
    VecRectangle pageObject{};
    const bool pageAsObject = page.set && !pageFillsViewport(page, viewport);
    if (pageAsObject) {
        pageObject.header.size = static_cast<int32_t>(sizeof pageObject);
        pageObject.header.kind = VEC_KIND_RECTANGLE;
        pageObject.cornerA = page.a;
        pageObject.cornerB = page.b;
        pageObject.pen.size = static_cast<int32_t>(sizeof pageObject.pen);
        pageObject.pen.style = VEC_PEN_NONE;
        pageObject.brush = page.brush;
        page.set = false;
    }
    writeStartWpg(w, drawing, page, viewport);
    writeBrushPattern(w);
    writeFormSettings(w);
    if (page.set) writePageBrush(w, page.brush);
    if (!recordsOk(w)) return w.result;
    const int32_t objects = writeObjects(drawing, &w, pageAsObject ? &pageObject : nullptr);
    if (objects != FLT_SUCCESS) return objects;
    if (!recordsOk(w)) return w.result;
    writeEndWpg(w);
    flushRecords(w);
    if (!recordsOk(w)) return w.result;

    if (w.written > INT32_MAX) {
        setSaveFailure("the file would be %lld bytes, more than the 2147483647 a file of this filter may hold; "
                       "save the drawing in parts",
                       static_cast<long long>(w.written));
        return FLT_ERR_NOT_WRITABLE;
    }
    const int32_t end = imgSeekFile(file, 0, IMG_SEEK_END);
    if (end != w.written) return FLT_ERR_FILE_WRITE;
    if (imgSeekFile(file, kLengthField, IMG_SEEK_SET) != kLengthField) return FLT_ERR_FILE_WRITE;
    const uint32_t length = static_cast<uint32_t>(end);
    const uint8_t field[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    if (imgWriteFile(file, field, 4) != 4) return FLT_ERR_FILE_WRITE;
    const int32_t flushed = imgFlushFile(file);
    return flushed == FLT_SUCCESS ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
}

int32_t saveDrawing(const char* target, VectorHandle* drawing) {
    if (!target || !*target) return FLT_ERR_FILE_CREATE;
    auto* writer = static_cast<RecordWriter*>(FLT_ALLOC(1, static_cast<int32_t>(sizeof(RecordWriter))));
    if (!writer) return FLT_ERR_NO_MEMORY;
    // 16-bit coordinates while everything fits them; the first value that
    // does not starts the file again with 32-bit ones.
    int32_t result = FLT_ERR_FILE_CREATE;
    const Viewport viewport = viewportOf(drawing);
    for (int32_t coordBytes = viewportFits16(viewport) ? 2 : 4; coordBytes <= 4; coordBytes += 2) {
        // The kernel refuses what is not a regular file we may replace, and
        // keeps the old file until the new one is complete.
        const ImgFile file = imgBeginReplace(target, nullptr);
        if (file == -1) {
            result = FLT_ERR_FILE_CREATE;
            break;
        }
        result = guardedCall([&] { return writeFile(file, drawing, viewport, *writer, coordBytes); });
        if (result == FLT_SUCCESS) result = imgCommitReplace(file, nullptr);
        else imgAbandonReplace(file);
        if (result != kNeedsWideCoordinates) break;
    }
    FLT_FREE(writer);
    return result;
}

} // namespace

} // namespace wpg

extern "C" int32_t fltSave(FilterSaveData* save) {
    wpg::clearSaveFailure();
    return wpg::guardedCall([&]() -> int32_t {
        if (!save) return FLT_ERR_INVALID_PARAMETER;
        if (!save->drawing) return FLT_ERR_INVALID_PARAMETER;
        // A drawing made to be described has rasters without pixels.
        if (vecKeepsRasterSizesOnly(save->drawing) == 1) return FLT_ERR_INVALID_PARAMETER;
        switch (save->format) {
        case FLT_SAVE_FORMAT_WPG2: return wpg::saveDrawing(save->fileName, save->drawing);
        case FLT_SAVE_FORMAT_WPG1: return wpg::saveWpg1Drawing(save->fileName, save->drawing, 256);
        case FLT_SAVE_FORMAT_WPG1_16: return wpg::saveWpg1Drawing(save->fileName, save->drawing, 16);
        default: return FLT_ERR_FILE_FORMAT;
        }
    });
}

extern "C" const char* fltLastSaveFailure(void) { return wpg::saveFailureText(); }
