/** @file
 * ImagingKernel: files, tagged memory, bitmaps and painting contexts.
 *
 * Every operation runs on the caller's thread and may be called from several
 * threads at once on different files and bitmaps. */
#ifndef WPG_IMAGING_H
#define WPG_IMAGING_H

#include <stdint.h>

#include "wpg/records.h"
#include "wpg/result.h"

#if defined(__GNUC__)
#define WPG_KERNEL_API __attribute__((visibility("default")))
#else
#define WPG_KERNEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Files ------------------------------------------------------------ */

/** A file handle; -1 is no file. */
typedef int32_t ImgFile;

/** Open flags (the C runtime's values): combine one access mode with the
 * others. IMG_O_BINARY (untranslated bytes) has no effect on POSIX. */
#define IMG_O_RDONLY 0x0000
#define IMG_O_WRONLY 0x0001
#define IMG_O_RDWR 0x0002
#define IMG_O_APPEND 0x0008
#define IMG_O_CREAT 0x0100
#define IMG_O_TRUNC 0x0200
#define IMG_O_EXCL 0x0400
#define IMG_O_BINARY 0x8000

/** Permission of a created file. */
#define IMG_S_IREAD 0x0100
#define IMG_S_IWRITE 0x0080

#define IMG_SEEK_SET 0
#define IMG_SEEK_CUR 1
#define IMG_SEEK_END 2

/** `name` is a UTF-8 path. Answers the handle or -1. */
WPG_KERNEL_API ImgFile imgOpenFile(const char* name, int32_t openFlags, int32_t permission);
/** 1, or FLT_ERR_FILE_WRITE when buffered data could not be written. */
WPG_KERNEL_API int32_t imgCloseFile(ImgFile file);
/** Bytes read, fewer at the end of the file, -1 on an error. */
WPG_KERNEL_API int32_t imgReadFile(ImgFile file, void* buffer, int32_t count);
/** Bytes taken; fewer than count (or -1) when the file cannot take them.
 * Writes may be buffered: a failure to write buffered data is answered by
 * the next write, seek, imgFlushFile or imgCloseFile. */
WPG_KERNEL_API int32_t imgWriteFile(ImgFile file, const void* buffer, int32_t count);
/** Holds the files this thread writes to at most `bytes` bytes each (0: no
 * limit) and answers the limit it replaces. A write that would take a file
 * past it writes nothing and answers -1, as a full disk would, and the file
 * takes no more writes; imgWriteLimitReached then answers 1 until the limit
 * is set again, so that a caller can tell the limit from a full disk. */
WPG_KERNEL_API int64_t imgSetWriteLimit(int64_t bytes);
WPG_KERNEL_API int32_t imgWriteLimitReached(void);
/** The errno of the last write, flush or imgCommitReplace on this thread
 * that failed (ENOSPC for a full disk), 0 when none failed since
 * imgSetWriteLimit was last called: a writer answers only FLT_ERR_FILE_WRITE,
 * and its caller tells a full disk from other faults with this. */
WPG_KERNEL_API int32_t imgLastWriteError(void);
/** New position, or -1. A position past the end of the file is allowed. */
WPG_KERNEL_API int32_t imgSeekFile(ImgFile file, int32_t offset, int32_t origin);
/** Flushes the file's data to its storage: 1, or FLT_ERR_FILE_WRITE. */
WPG_KERNEL_API int32_t imgFlushFile(ImgFile file);
/** Replaces `to` by `from` in one step: 1, or FLT_ERR_FILE_WRITE. */
WPG_KERNEL_API int32_t imgRenameFile(const char* from, const char* to);
/** 1, or FLT_ERR_FILE_WRITE. */
WPG_KERNEL_API int32_t imgRemoveFile(const char* name);

/* ---- Memory read as a file -------------------------------------------- */

/** Bytes a name of lent memory takes, its terminating zero included. */
#define IMG_MEMORY_NAME_BYTES 64

/** Lends `size` bytes at `bytes` to the kernel as a read-only file:
 * imgOpenFile opens them (read-only) by the name written into `name`
 * (IMG_MEMORY_NAME_BYTES bytes), and so does every reader given that name
 * (fltInfo's host, fltLoad), until imgEndMemoryLoan. The bytes are not copied:
 * they stay the caller's and must not change or go away until the loan ends
 * and every handle opened by its name is closed. 1, FLT_ERR_INVALID_PARAMETER
 * for a negative size or one beyond INT32_MAX bytes (what a handle can seek
 * in), or FLT_ERR_NO_MEMORY. */
WPG_KERNEL_API int32_t imgLendMemoryFile(const void* bytes, int64_t size, char* name);
/** Ends a loan: its name opens nothing from now on. 1, or
 * FLT_ERR_INVALID_PARAMETER for a name that is not lent. */
WPG_KERNEL_API int32_t imgEndMemoryLoan(const char* name);

/* ---- Replacing a file ------------------------------------------------ */

/** Why a replacement could not start or finish (ImgReplaceProblem.kind). */
#define IMG_REPLACE_OK 0
#define IMG_REPLACE_DIRECTORY 1 /**< the target is a directory */
#define IMG_REPLACE_FIFO 2 /**< a named pipe */
#define IMG_REPLACE_DEVICE 3 /**< a character or block device */
#define IMG_REPLACE_SOCKET 4 /**< a socket */
#define IMG_REPLACE_NOT_WRITABLE 5 /**< the file or its directory may not be written */
#define IMG_REPLACE_SYSTEM 6 /**< a system call failed: systemError is its errno */
#define IMG_REPLACE_EXISTS 7 /**< the name is taken, where only a new file may be made */

typedef struct ImgReplaceProblem {
    int32_t kind; /**< IMG_REPLACE_... */
    int32_t systemError; /**< errno of the failed call (also set for NOT_WRITABLE) */
} ImgReplaceProblem;

/** Starts writing a new version of `target` without touching it: only a
 * regular file (or a name not yet taken) is accepted, a symbolic link is
 * followed to the file it names (the link stays a link), and the file and
 * its directory must be writable (an existing file also needs its owner's
 * write bit, so a read-only file is refused even for root). Nothing but
 * `stat` and `access` reaches the target. The answer is a handle, open for
 * reading and writing, on a new temporary file beside the target (a short
 * name, created exclusively); -1 on refusal, with `problem` (may be null)
 * saying why. */
WPG_KERNEL_API ImgFile imgBeginReplace(const char* target, ImgReplaceProblem* problem);
/** The checks of imgBeginReplace alone, creating nothing: 1, or
 * FLT_ERR_FILE_CREATE with `problem` saying why. For a host that wants to
 * refuse a target before it does any work. */
WPG_KERNEL_API int32_t imgCheckReplace(const char* target, ImgReplaceProblem* problem);
/** Writes out the temporary (and, when it replaces a file, syncs it to the
 * disk first, so a crash cannot leave the name on an empty file), gives it
 * the old file's owner, group and mode (where the process may: the owner
 * only for root), closes it and renames it over the target. A target that
 * did not exist when the replacement began is created only if it still does
 * not (IMG_REPLACE_EXISTS otherwise), so of two writers racing for a new name
 * one fails rather than both succeeding. The
 * handle is closed on every path; on failure the temporary is removed and
 * the target is as it was. 1, or FLT_ERR_FILE_WRITE with `problem`. */
WPG_KERNEL_API int32_t imgCommitReplace(ImgFile file, ImgReplaceProblem* problem);
/** From now on, on this thread, imgBeginReplace and imgCheckReplace refuse a
 * target that exists (IMG_REPLACE_EXISTS) when `on` is 1, for a caller that
 * decided to write only a new file; 0 turns it off. Answers the previous
 * setting. */
WPG_KERNEL_API int32_t imgRequireNewTarget(int32_t on);
/** Closes the handle and removes the temporary; the target is untouched. */
WPG_KERNEL_API int32_t imgAbandonReplace(ImgFile file);
/** Removes every temporary of an unfinished replacement. Async-signal-safe:
 * for SIGINT and SIGTERM handlers, which then end the process. */
WPG_KERNEL_API void imgRemovePendingTemporaries(void);

/* ---- Tagged memory -------------------------------------------------- */

/** A block of count * elementSize bytes, or null when that product overflows,
 * a value is negative, or memory runs out. A count of 0 gives a valid block.
 * `line` and `tag` name the allocating place; they carry no meaning. */
WPG_KERNEL_API void* imgAlloc(int32_t count, int32_t elementSize, int32_t line, const char* tag);
/** Frees an imgAlloc block; null is ignored. */
WPG_KERNEL_API void imgFree(void* block, int32_t line, const char* tag);
WPG_KERNEL_API void imgFillMemory(void* block, int32_t value, int32_t count);

/* Test hooks and limits. The counters cover every thread. */
/** From now on, the n-th allocation (1 = the next) fails; 0 turns it off. */
WPG_KERNEL_API void imgDebugFailAllocation(int64_t n);
/** Allocations made since the start of the process (successful or failed). */
WPG_KERNEL_API int64_t imgDebugAllocationCount(void);
/** Blocks allocated and not yet freed. */
WPG_KERNEL_API int64_t imgDebugLiveBlocks(void);
/** From now on, the n-th imgWriteFile (1 = the next) takes only part of its
 * bytes, as on a full disk; 0 turns it off. */
WPG_KERNEL_API void imgDebugFailWrite(int64_t n);

/** Largest bitmap, in pixels, that imgInitBitmap and imgCreateBitmap accept;
 * larger ones are refused with FLT_ERR_PIXEL_BUDGET. Default 2^28. */
WPG_KERNEL_API void imgSetPixelBudget(int64_t pixels);
WPG_KERNEL_API int64_t imgGetPixelBudget(void);

/** The pixels one load may create in all: every bitmap given pixel storage
 * (decoded rasters, copies of them, the rendering bitmap) and every image
 * painting converts or paints into counts against it, and never comes back
 * until the load ends. */
typedef struct ImgPixelAccount {
    int64_t limit; /**< pixels in all; fltLoad starts its own at imgGetPixelBudget() */
    int64_t used;
} ImgPixelAccount;
/** Makes `account` the one this thread charges (null: none, each bitmap is
 * then held to the pixel budget alone); answers the one it replaces. Each
 * thread has its own, so loads on different threads never share one. fltLoad
 * charges the caller's account when the thread has one. */
WPG_KERNEL_API ImgPixelAccount* imgUsePixelAccount(ImgPixelAccount* account);
WPG_KERNEL_API ImgPixelAccount* imgCurrentPixelAccount(void);
/** Charges `pixels` to this thread's account: 1, or FLT_ERR_PIXEL_BUDGET (nothing
 * charged) when they would take it past its limit. Without an account, 1 for
 * any count within the pixel budget. */
WPG_KERNEL_API int32_t imgChargePixels(int64_t pixels);
/** Pixels this thread's account has left (the pixel budget without one). */
WPG_KERNEL_API int64_t imgPixelsLeft(void);

/* ---- Bitmaps ----------------------------------------------------------- */

/** Fills the record (size, width, height, bits per pixel, bytes per row,
 * rowOrder top-down) without pixel storage. 1, FLT_ERR_INVALID_PARAMETER for
 * a size or depth it does not know, FLT_ERR_NO_MEMORY over the pixel budget. */
WPG_KERNEL_API int32_t imgInitBitmap(ImgBitmap* bitmap, int32_t recordSize, int32_t width, int32_t height,
                                     int32_t bitsPerPixel);
/** Allocates zero-filled pixel storage (and a palette for indexed depths). */
WPG_KERNEL_API int32_t imgAllocBitmapData(ImgBitmap* bitmap, int32_t clear);
/** imgInitBitmap then, when allocate is 1, imgAllocBitmapData. The hosts call
 * it as (bitmap, sizeof(ImgBitmap), 1, w, h, bpp, 1, 0, 1, 0, 0). On failure
 * the record holds no storage. */
WPG_KERNEL_API int32_t imgCreateBitmap(ImgBitmap* bitmap, int32_t recordSize, int32_t planes, int32_t width,
                                       int32_t height, int32_t bitsPerPixel, int32_t allocate, int32_t fillValue,
                                       int32_t rowOrder, int32_t resolutionX, int32_t resolutionY);
/** Frees pixel storage and palette; the record stays initialised. */
WPG_KERNEL_API int32_t imgFreeBitmap(ImgBitmap* bitmap);
/** 24-bit colour 0x00BBGGRR for 24-bit bitmaps, a palette index otherwise. */
WPG_KERNEL_API int32_t imgFillBitmap(ImgBitmap* bitmap, uint32_t color);
/** Copies `count` 4-byte entries (blue, green, red, 0); at most 256. */
WPG_KERNEL_API int32_t imgSetBitmapPalette(ImgBitmap* bitmap, const uint8_t* table, int32_t count);
WPG_KERNEL_API int32_t imgAccessBitmap(ImgBitmap* bitmap);
WPG_KERNEL_API int32_t imgReleaseBitmap(ImgBitmap* bitmap);
/** Copies stored row `row` out (at most byteCount bytes, at most a row).
 * Answers 1, or FLT_ERR_INVALID_PARAMETER for a row outside the bitmap or a
 * bitmap without storage. Rows are numbered as stored (see rowOrder). */
WPG_KERNEL_API int32_t imgGetBitmapRows(ImgBitmap* bitmap, void* buffer, int32_t row, int32_t byteCount);
WPG_KERNEL_API int32_t imgPutBitmapRows(ImgBitmap* bitmap, const void* buffer, int32_t row, int32_t byteCount);
/** The colour 0x00BBGGRR of pixel (x, y) in stored-row numbering; indexed
 * pixels go through the palette. For tests and tools. */
WPG_KERNEL_API uint32_t imgGetPixel(const ImgBitmap* bitmap, int32_t x, int32_t y);

/* ---- Painting contexts ------------------------------------------------- */

/** A surface the vector kernel paints on. */
typedef struct ImgPaintContext ImgPaintContext;

/** The longest side, in pixels, of an image the kernel paints into (cairo's
 * image surfaces hold no more); a longer output is refused with
 * FLT_ERR_PAGE_TOO_LARGE. */
#define IMG_MAX_PAINT_SIDE 32767

/** A context that paints into a 24-bit bitmap with storage, at most
 * IMG_MAX_PAINT_SIDE pixels a side; null on failure. The painted pixels
 * reach the bitmap after vecPaint and when the context is deleted. */
WPG_KERNEL_API ImgPaintContext* imgCreatePaintContext(ImgBitmap* bitmap);
WPG_KERNEL_API int32_t imgDeletePaintContext(ImgPaintContext* context);

#ifdef __cplusplus
}
#endif

#endif
