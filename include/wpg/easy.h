/** @file
 * A small C interface over the filter for programs that want a picture, not
 * the host records: what a file is, a rendering into RGBA pixels, a
 * conversion to WPG2. Language bindings (the Python package) and the
 * GdkPixbuf loader use it.
 *
 * Every function answers a signed 32-bit result code (FLT_SUCCESS or a
 * negative FLT_ERR_* of wpg/result.h) and may be called from several threads
 * at once on different files. Nothing is kept between calls. */
#ifndef WPG_EASY_H
#define WPG_EASY_H

#include <stdint.h>

#include "wpg/result.h"

#if defined(__GNUC__)
#define WPG_EASY_API __attribute__((visibility("default")))
#else
#define WPG_EASY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What a WPG file holds, as a load into a drawing finds it. */
typedef struct WpgPictureInfo {
    int32_t version; /**< WPG major version of the header: 1 or 2 */
    int32_t layers; /**< layers of the loaded drawing */
    int64_t objects; /**< objects of every layer */
    double extentLeft; /**< bounding box of the drawing in WPG units, y up */
    double extentBottom;
    double extentRight;
    double extentTop;
    /** Default rendering size: a picture that is one upright bitmap and
     * nothing else at the bitmap's own pixel size; any other 1024 pixels on
     * the longer side of the extent, the other side by its aspect ratio. */
    int32_t width;
    int32_t height;
} WpgPictureInfo;

/** Fills `info` for the WPG file at `path`. FLT_ERR_FILE_OPEN when it cannot
 * be opened, FLT_ERR_FILE_FORMAT when it is not a WPG picture the filter
 * reads, or the first failure of the load. */
WPG_EASY_API int32_t wpgPictureInfo(const char* path, WpgPictureInfo* info);

/** The rendering size that fits the picture of `info` into a box of
 * boxWidth x boxHeight pixels keeping its aspect ratio; a side given as 0
 * follows from the other one. Both 0 give info's width and height when it
 * has them (wpgPictureInfo fills them), else 1024 pixels on the longer side of
 * the extent. Each side is at
 * least 1 pixel. FLT_ERR_INVALID_PARAMETER for a negative side or a result
 * beyond 32767 pixels. */
WPG_EASY_API int32_t wpgFitSize(const WpgPictureInfo* info, int32_t boxWidth, int32_t boxHeight, int32_t* width,
                                int32_t* height);

/** Renders the picture at `path` into `pixels`: `height` rows of `stride`
 * bytes, each `width` pixels of four bytes red, green, blue, alpha (not
 * premultiplied). The picture is fitted into width x height, aspect ratio
 * kept and centred; what it does not cover is transparent (0, 0, 0, 0).
 * FLT_ERR_INVALID_PARAMETER when a size or the stride does not fit. */
WPG_EASY_API int32_t wpgRenderRgba(const char* path, int32_t width, int32_t height, uint8_t* pixels, int32_t stride);

/** Loads `source` (WPG1 or WPG2) and saves it as the WPG2 file `target`. The
 * target is replaced only once it is complete. */
WPG_EASY_API int32_t wpgConvert(const char* source, const char* target);

/** The result code's name ("FLT_ERR_FILE_FORMAT") and what it means in a
 * sentence a person reads; static strings, never null. */
WPG_EASY_API const char* wpgResultName(int32_t code);
WPG_EASY_API const char* wpgResultMeaning(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
