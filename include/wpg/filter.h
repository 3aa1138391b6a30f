/** @file
 * The filter's three entry points and the host records they take.
 *
 * The host lays the records out; the byte positions of the fields the filter
 * uses are part of the interface and are those of the host's 32-bit layout
 * (checked by tests/layout/layout_check.cpp under -m32). Bytes named `host...`
 * are the host's own: the filter neither reads nor writes them. */
#ifndef WPG_FILTER_H
#define WPG_FILTER_H

#include <stdint.h>

#include "wpg/imaging.h"
#include "wpg/records.h"
#include "wpg/result.h"
#include "wpg/vector.h"

#if defined(__GNUC__)
#define FLT_EXPORT __attribute__((visibility("default")))
#else
#define FLT_EXPORT
#endif

#pragma pack(push, 1)

/** The host's file-information record; written only when fltInfo succeeds. */
typedef struct FileInfo {
    uint8_t host0[4];
    int32_t format; /**< FLT_FORMAT_WPG */
    uint8_t host8[0x400];
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint8_t host414[0x30];
    int32_t hostField444;
    int32_t hostField448;
} FileInfo;

#define FLT_FORMAT_WPG 260

typedef struct FilterInfoData {
    uint8_t host0[8];
    ImgFile file; /**< opened by the host; fltInfo seeks and reads, never closes */
    FileInfo* fileInfo;
    uint8_t host10[0x24];
    int32_t width;
    int32_t height;
} FilterInfoData;

/** Row callback of a load in mode 0. Answers 1 to go on. */
typedef int32_t (*FilterRowCallback)(void* callbackInfo, ImgBitmap* hostBitmap, uint8_t* row, int32_t rowFlags,
                                     int32_t rowNumber, int32_t rowCount, void* userData);

#define FLT_ROW_ALWAYS 0x3
#define FLT_ROW_FIRST 0x4
#define FLT_ROW_LAST 0x8

/** Values at bytes 4 and 8 are handed to the host bitmap's resolution. */
typedef struct FilterResolution {
    int32_t host0;
    int32_t x;
    int32_t y;
} FilterResolution;

typedef struct FilterLoadData {
    const char* fileName;
    ImgBitmap* bitmap; /**< load mode 0: the host's bitmap the rows are for */
    uint8_t host8[4];
    FilterRowCallback callback; /**< load mode 0 */
    void* userData;
    uint8_t host14[0x1C];
    int32_t width;
    int32_t height;
    void* callbackInfo;
    uint8_t host3c[0x1C];
    int32_t paintOption; /**< exactly 1: paint without antialiasing */
    VectorHandle* drawing; /**< load mode 1: the caller's drawing */
    uint8_t host60[0x7FC];
    int32_t loadMode; /**< FLT_LOAD_RENDER or FLT_LOAD_DRAWING */
    uint8_t host860[0xC];
    FilterResolution* resolution;
} FilterLoadData;

#define FLT_LOAD_RENDER 0
#define FLT_LOAD_DRAWING 1

typedef struct FilterSaveData {
    const char* fileName;
    uint8_t host4[0x3C];
    int32_t format; /**< FLT_SAVE_FORMAT_WPG2, or a WPG1 format for WordPerfect 5.x */
    uint8_t host44[0x8];
    VectorHandle* drawing;
} FilterSaveData;

#define FLT_SAVE_FORMAT_WPG2 1
/** WPG version 1 with a colour table of 256 entries and 8-bit bitmaps. */
#define FLT_SAVE_FORMAT_WPG1 2
/** WPG version 1 with 16 colours and 4-bit bitmaps. */
#define FLT_SAVE_FORMAT_WPG1_16 3

#pragma pack(pop)

#ifdef __cplusplus
extern "C" {
#endif

FLT_EXPORT int32_t fltInfo(FilterInfoData* info);
FLT_EXPORT int32_t fltLoad(FilterLoadData* load);
FLT_EXPORT int32_t fltSave(FilterSaveData* save);
/** Why the calling thread's last fltSave refused its drawing, in words
 * (which object, what limit, what to do); "" after a save that refused
 * nothing. Valid until the thread's next fltSave. */
FLT_EXPORT const char* fltLastSaveFailure(void);

#ifdef __cplusplus
}
#endif

#endif
