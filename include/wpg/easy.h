/** @file
 * A small C interface over the filter for programs that want a picture, not
 * the host records: what a file is, a rendering into RGBA pixels, a
 * conversion to WPG2. Language bindings (the Python package) and the
 * GdkPixbuf loader use it.
 *
 * Every function answers a signed 32-bit result code (FLT_SUCCESS or a
 * negative FLT_ERR_* of wpg/result.h) and may be called from several threads
 * at once on different files. Nothing is kept between calls but the calling
 * thread's last problem (wpgLastProblem).
 *
 * A picture comes from a path or from bytes in memory (the *Memory
 * functions), and is read as the wpg tool reads it: WPG1 and WPG2, WPG1
 * files of bitmaps alone included, no file or buffer beyond
 * WPG_PICTURE_BYTE_LIMIT bytes, and a render held to the kernel's pixel
 * budget (imgGetPixelBudget: the output and every bitmap the load decodes)
 * and painting work limit, so a hostile picture or a huge size is refused
 * with FLT_ERR_PIXEL_BUDGET or FLT_ERR_WORK_LIMIT instead of taking the
 * machine's memory (FLT_ERR_NO_MEMORY is left for memory that really
 * cannot be had).
 *
 * A conversion writes its output by the rules the tool follows, checked
 * before any work: never onto its input (by name, symbolic or hard link);
 * pipes, devices, sockets, folders and read-only files refused without
 * being opened; an existing WPG picture replaced only with
 * WPG_CONVERT_OVERWRITE; the name must end in .wpg; the output is written
 * beside the target and renamed over it only when complete, a new name is
 * claimed in one step (of two writers racing for it one fails), and a
 * replaced file keeps its owner, group and mode. */
#ifndef WPG_EASY_H
#define WPG_EASY_H

#include <stddef.h>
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
     * the longer side of the frame, the other side by its aspect ratio. */
    int32_t width;
    int32_t height;
    /** The frame renders fit by default (WPG_FRAME_DECLARED), in WPG units,
     * y up: the page the file declares (WPG1 Start WPG's page, WPG2 Start
     * WPG's viewport) when it is sane, else the extent. */
    double frameLeft;
    double frameBottom;
    double frameRight;
    double frameTop;
    int32_t frameDeclared; /**< 1: the frame is the declared page; 0: it is the extent */
    int32_t reserved; /**< 0 */
    /** WPG units of one inch: what the file's Start WPG declares for WPG2
     * (1200 when it declares none), 1200 for WPG1. */
    double unitsPerInch;
    /** The frame's size on paper, in inches (0 for an empty picture). */
    double widthInches;
    double heightInches;
} WpgPictureInfo;

/** Which box a rendering fits: the page the picture declares (clipped to
 * it; the extent when it declares none that is sane) or the drawn extent,
 * pens' reach included. */
#define WPG_FRAME_DECLARED 0
#define WPG_FRAME_DRAWING 1

/** The most bytes a picture may have, as a file or in memory (256 MiB). */
#define WPG_PICTURE_BYTE_LIMIT (INT64_C(1) << 28)

/** Fills `info` for the WPG file at `path`. FLT_ERR_FILE_OPEN when it cannot
 * be opened, FLT_ERR_FILE_FORMAT when it is not a WPG picture the filter
 * reads, or the first failure of the load. */
WPG_EASY_API int32_t wpgPictureInfo(const char* path, WpgPictureInfo* info);

/** wpgPictureInfo for the `size` bytes at `bytes` (a whole WPG file held in
 * memory; not copied, only read during the call). FLT_ERR_NO_MEMORY beyond
 * WPG_PICTURE_BYTE_LIMIT bytes. */
WPG_EASY_API int32_t wpgPictureInfoMemory(const void* bytes, size_t size, WpgPictureInfo* info);

/** The rendering size that fits the picture of `info` into a box of
 * boxWidth x boxHeight pixels keeping its aspect ratio (that of its frame;
 * of its extent when the frame fields are all 0; copy the extent into them
 * for a WPG_FRAME_DRAWING rendering); a side given as 0 follows from the
 * other one. Both 0 give info's width and height when it has them
 * (wpgPictureInfo fills them), else 1024 pixels on the longer side. Each
 * side is at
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

/** wpgRenderRgba for the `size` bytes of a WPG file at `bytes`. */
WPG_EASY_API int32_t wpgRenderRgbaMemory(const void* bytes, size_t size, int32_t width, int32_t height, uint8_t* pixels,
                                         int32_t stride);

/** wpgRenderRgba of the picture at `path` or, when `path` is null, of the
 * `size` bytes at `bytes`, fitting the box `frame` names (WPG_FRAME_DECLARED,
 * as wpgRenderRgba does, or WPG_FRAME_DRAWING). FLT_ERR_INVALID_PARAMETER for
 * another value. */
WPG_EASY_API int32_t wpgRenderRgbaFramed(const char* path, const void* bytes, size_t size, int32_t frame, int32_t width,
                                         int32_t height, uint8_t* pixels, int32_t stride);

/** wpgConvertFile's flag: an existing WPG picture at the target may be
 * replaced. Without it such a target is refused (WPG_PROBLEM_TARGET_IS_PICTURE). */
#define WPG_CONVERT_OVERWRITE 1u
/** Writes WPG version 1 (WordPerfect 5.x) with a colour table of 256 entries
 * instead of WPG2. */
#define WPG_CONVERT_WPG1 2u
/** Writes WPG version 1 with 16 colours (4-bit bitmaps). */
#define WPG_CONVERT_WPG1_16_COLOURS 4u

/** Loads `source` (WPG1 or WPG2, or a PNG, JPEG or SVG picture, which becomes
 * one raster at its real size over white) and saves it as the WPG2 file
 * `target` (WPG1 with WPG_CONVERT_WPG1 or WPG_CONVERT_WPG1_16_COLOURS), by
 * the output rules above; `flags` combines those and WPG_CONVERT_OVERWRITE.
 * A refusal
 * answers FLT_ERR_FILE_CREATE (FLT_ERR_INVALID_PARAMETER for a name without
 * .wpg) before the source is read; wpgLastProblem says which rule. */
WPG_EASY_API int32_t wpgConvertFile(const char* source, const char* target, uint32_t flags);

/** wpgConvertFile(source, target, 0): an existing WPG picture is never
 * replaced. */
WPG_EASY_API int32_t wpgConvert(const char* source, const char* target);

/** wpgConvertFile for the `size` bytes of a WPG file at `bytes`. */
WPG_EASY_API int32_t wpgConvertMemory(const void* bytes, size_t size, const char* target, uint32_t flags);

/** Converts the picture at `source` (a path) or, when `source` is null, the
 * `size` bytes at `bytes`, to WPG2 bytes in memory: `*output` gets a block
 * of `*outputSize` bytes that the caller frees with wpgFreeBuffer. On
 * failure `*output` is null. */
WPG_EASY_API int32_t wpgConvertToBuffer(const char* source, const void* bytes, size_t size, uint8_t** output,
                                        size_t* outputSize);

/** wpgConvertToBuffer with the format flags of wpgConvertFile
 * (WPG_CONVERT_WPG1, WPG_CONVERT_WPG1_16_COLOURS; WPG_CONVERT_OVERWRITE has
 * no meaning here). */
WPG_EASY_API int32_t wpgConvertToBufferWithFlags(const char* source, const void* bytes, size_t size, uint32_t flags,
                                                 uint8_t** output, size_t* outputSize);

/** What one conversion may write by default: 64 MiB. */
#define WPG_OUTPUT_BYTE_LIMIT (INT64_C(64) << 20)

/** Sets the most bytes a conversion on the calling thread may write, from
 * its next call (WPG_OUTPUT_BYTE_LIMIT until set; 0: no limit), and answers
 * the limit it replaces; a negative value changes nothing. A file that would
 * take more, or a picture whose bitmaps hold more pixels than such a file
 * carries (three bytes each), is refused before its pixels are decoded or
 * its target is touched: FLT_ERR_OUTPUT_LIMIT, or FLT_ERR_PIXEL_BUDGET for
 * the bitmaps, in words (wpgLastProblem) that name the limit. */
WPG_EASY_API int64_t wpgSetOutputByteLimit(int64_t bytes);

/** Frees a block of wpgConvertToBuffer; null is ignored. */
WPG_EASY_API void wpgFreeBuffer(uint8_t* block);

/** What went wrong in the calling thread's last call that failed
 * (WpgProblem.kind). A binding maps them to its own errors. */
#define WPG_PROBLEM_NONE 0 /**< the last call succeeded */
#define WPG_PROBLEM_TARGET_IS_INPUT 1 /**< the output is the input (its name, or a link to it) */
#define WPG_PROBLEM_TARGET_IS_PICTURE 2 /**< the output is an existing WPG picture and overwriting was not asked */
#define WPG_PROBLEM_TARGET_TAKEN 3 /**< another file took the new output's name meanwhile */
#define WPG_PROBLEM_TARGET_IS_DIRECTORY 4
#define WPG_PROBLEM_TARGET_IS_SPECIAL 5 /**< a named pipe, device or socket */
#define WPG_PROBLEM_TARGET_READ_ONLY 6 /**< the file or its folder may not be written */
#define WPG_PROBLEM_TARGET_UNWRITABLE 7 /**< writing failed otherwise (systemError says why) */
#define WPG_PROBLEM_WRONG_EXTENSION 8 /**< the output's name does not end in the format's extension */
#define WPG_PROBLEM_INPUT_MISSING 9
#define WPG_PROBLEM_INPUT_IS_DIRECTORY 10
#define WPG_PROBLEM_INPUT_IS_SPECIAL 11 /**< a device */
#define WPG_PROBLEM_INPUT_UNREADABLE 12 /**< permission or a read error (systemError) */
#define WPG_PROBLEM_INPUT_TOO_LARGE 13 /**< beyond WPG_PICTURE_BYTE_LIMIT */
#define WPG_PROBLEM_NOT_A_PICTURE 14 /**< not a WPG picture, or a malformed one */
#define WPG_PROBLEM_OVER_BUDGET 15 /**< over the pixel budget, the painting work limit or an output byte limit */
#define WPG_PROBLEM_FAILED 16 /**< any other failure: the result code says which */

/** The calling thread's last problem. */
typedef struct WpgProblem {
    int32_t kind; /**< WPG_PROBLEM_... */
    int32_t code; /**< the result code the call answered */
    int32_t systemError; /**< the errno behind it, 0 when none */
    char text[512]; /**< a sentence naming the file, cut to fit, always ended by a zero byte */
} WpgProblem;

/** Copies the calling thread's last problem into `problem` (kind
 * WPG_PROBLEM_NONE after a call that succeeded). 1, or
 * FLT_ERR_INVALID_PARAMETER for a null pointer. */
WPG_EASY_API int32_t wpgLastProblem(WpgProblem* problem);

/** What a picture inside a document, template or slide show is. */
typedef struct WpgContainedPicture {
    int32_t index; /**< its number in the container, from 1 */
    int32_t role; /**< 0 a document's picture, 1 a slide show's background, 2 a layout, 3 a slide, 4 an OLE stream */
    int32_t version; /**< the WPG major version of its header, 1 or 2 (0: not a WPG header) */
    uint32_t size; /**< its bytes */
    char name[256]; /**< UTF-8: its original file name, a layout's name or a stream's ("" when none) */
    char caption[512]; /**< UTF-8: the caption of the box that shows it, or "" */
    char where[96]; /**< where it sits: "packet 23", "section 2 item 1", a stream's path */
} WpgContainedPicture;

/** The pictures of one container, from wpgOpenContainer; freed by
 * wpgCloseContainer. May be read from several threads at once. */
typedef struct WpgContainer WpgContainer;

/** Opens the WordPerfect 6+ document or template, Presentations slide show or
 * master, or OLE compound file at `path` and lists the pictures it holds
 * (reading at most WPG_PICTURE_BYTE_LIMIT bytes). FLT_ERR_FILE_OPEN,
 * FLT_ERR_FILE_READ, FLT_ERR_NO_MEMORY, or FLT_ERR_FILE_FORMAT for a file that
 * is no container (a loose WPG picture included) or one that lies about its
 * layout; wpgLastProblem then says which in words. */
WPG_EASY_API int32_t wpgOpenContainer(const char* path, WpgContainer** container);
/** wpgOpenContainer for `size` bytes in memory (copied where they are kept). */
WPG_EASY_API int32_t wpgOpenContainerMemory(const void* bytes, size_t size, WpgContainer** container);
/** What the container is, in words ("a WordPerfect 6 or later document (format 2.1)"). */
WPG_EASY_API const char* wpgContainerDescription(const WpgContainer* container);
/** The number of pictures, 0 or more. */
WPG_EASY_API int32_t wpgContainerCount(const WpgContainer* container);
/** Fills `picture` for picture `index` (from 1) and points `bytes` (when not
 * null) at its exact bytes, valid until wpgCloseContainer; hand them to
 * wpgRenderRgbaMemory or wpgPictureInfoMemory. FLT_ERR_INVALID_PARAMETER for
 * an index out of range. */
WPG_EASY_API int32_t wpgContainerPicture(const WpgContainer* container, int32_t index, WpgContainedPicture* picture,
                                         const uint8_t** bytes);
WPG_EASY_API void wpgCloseContainer(WpgContainer* container);

/** The result code's name ("FLT_ERR_FILE_FORMAT") and what it means in a
 * sentence a person reads; static strings, never null. */
WPG_EASY_API const char* wpgResultName(int32_t code);
WPG_EASY_API const char* wpgResultMeaning(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
