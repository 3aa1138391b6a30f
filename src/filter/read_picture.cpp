// The version decision shared by fltLoad and the watched load of
// `wpg dump --records`, so the listing reads a file exactly as a load does.
#include "filter/entry_guard.h"
#include "filter/readers.h"
#include "filter/wpg1/detect.h"
#include "filter/wpg1/wpg1_records.h"
#include "wpg/vector.h"

namespace wpg {

// Tests for WPG1 first and hands every other file to the WPG2 reader, one too short for the WPG1
// test included, so that reader's answer is what the caller gets. The load driver and watchLoad
// come through here; loadRasterOnlyWpg1 calls readWpg1File itself.
int32_t readPicture(ImgFile file, VectorHandle* drawing, LayerTable* layers, RecordWatch* watch, bool bitmapsAlone) {
    const int32_t version = isWpg1File(file);
    // Out of memory says nothing about the version; guessing WPG2 would
    // report a sound WPG1 file as broken.
    if (version == FLT_ERR_NO_MEMORY) return version;
    if (version == 1) {
        // Noted before the raster-only refusal, so a listing of a refused file still has its
        // version and first record.
        if (watch) {
            watch->version = 1;
            watch->firstRecord = kWpg1HeaderSize;
        }
        if (!bitmapsAlone && isWpg1RasterOnly(file)) {
            if (watch) watch->cause = RecordStop::RasterOnly;
            return FLT_ERR_FILE_FORMAT;
        }
        // The file stands at byte 16 when bitmapsAlone skipped the scan, else wherever the scan
        // ended, so the reader cannot count on its starting position.
        return readWpg1File(file, drawing, &layers->entries[0], watch);
    }
    return readWpg2Records(file, drawing, layers, watch);
}

// Stops at the first step that fails and answers its code.
int32_t finishLoadedDrawing(VectorHandle* drawing) {
    int32_t result = vecResetTransform(drawing, 0, 0);
    if (result != FLT_SUCCESS) return result;
    result = vecResetCamera(drawing, 0);
    if (result != FLT_SUCCESS) return result;
    return vecResetView(drawing, 0);
}

int32_t loadRasterOnlyWpg1(const char* fileName, VectorHandle* drawing) {
    if (!drawing) return FLT_ERR_INVALID_PARAMETER;
    const ImgFile file = imgOpenFile(fileName, IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file == -1) return FLT_ERR_FILE_OPEN;
    // Stands for WPG2 files and for WPG1 files that also hold drawing records.
    int32_t result = FLT_ERR_FILE_FORMAT;
    const int32_t version = isWpg1File(file);
    if (version == FLT_ERR_NO_MEMORY) {
        result = version;
    } else if (version == 1 && isWpg1RasterOnly(file)) {
        const int32_t savedFlags = drawing->flags;
        drawing->flags = kLoadingDrawingFlags;
        LayerTable layers{};
        // An exception becomes a result code here, so the caller's flags are restored and the file
        // is closed on that path too.
        result = guardedCall([&] {
            const int32_t read = readWpg1File(file, drawing, &layers.entries[0]);
            return read == FLT_SUCCESS ? finishLoadedDrawing(drawing) : read;
        });
        drawing->flags = savedFlags;
    }
    imgCloseFile(file);
    return result;
}

int32_t watchLoad(const char* fileName, RecordWatch* watch, bool bitmapsAlone) {
    const ImgFile file = imgOpenFile(fileName, IMG_O_BINARY | IMG_O_RDONLY, IMG_S_IREAD);
    if (file == -1) return FLT_ERR_FILE_OPEN;
    VectorHandle drawing{};
    int32_t result = vecInitDrawing(&drawing);
    if (result == FLT_SUCCESS) {
        drawing.flags = kLoadingDrawingFlags;
        LayerTable layers{};
        // The drawing is thrown away, so finishLoadedDrawing is not run and the answer is that of
        // the reading alone.
        result = guardedCall([&] { return readPicture(file, &drawing, &layers, watch, bitmapsAlone); });
        vecFreeDrawing(&drawing);
    }
    imgCloseFile(file);
    return result;
}

} // namespace wpg
