/** @file
 * Result codes shared by the filter's entry points and both kernels.
 *
 * Every operation answers a signed 32-bit value: 1 for success, a negative
 * code for a failure. Failures travel up unchanged to the entry point. */
#ifndef WPG_RESULT_H
#define WPG_RESULT_H

#include <stdint.h>

#define FLT_SUCCESS 1
#define FLT_ERR_NO_MEMORY (-1)
#define FLT_ERR_FILE_READ (-7)
#define FLT_ERR_FILE_FORMAT (-9)
#define FLT_ERR_FILE_OPEN (-10)
#define FLT_ERR_INVALID_PARAMETER (-13)
#define FLT_ERR_FILE_CREATE (-14)
#define FLT_ERR_FILE_WRITE (-15)
#define FLT_ERR_UNSUPPORTED_BITMAP (-16)
/** fltSave: the drawing holds something a WPG2 file cannot carry; the words
 * of the refusal come from fltLastSaveFailure. */
#define FLT_ERR_NOT_WRITABLE (-17)
/** Painting: the picture needs more painting work than the work limit allows
 * (vecSetPaintWorkLimit); nothing is painted. */
#define FLT_ERR_WORK_LIMIT (-18)
/** A picture, a bitmap or the image painting makes of one needs more pixels
 * than the load's pixel budget has left (imgSetPixelBudget); nothing of it is
 * allocated. */
#define FLT_ERR_PIXEL_BUDGET (-19)
/** An output would be larger than the byte limit its caller set; what was
 * written of it is discarded. */
#define FLT_ERR_OUTPUT_LIMIT (-20)
/** The output format (cairo's PDF, PostScript or SVG surface) refuses a page
 * or a path that large; nothing is delivered. */
#define FLT_ERR_PAGE_TOO_LARGE (-21)

#ifdef __cplusplus
extern "C++" {
namespace wpg {

struct ResultDescription {
    int32_t code;
    const char* name;
    const char* meaning;
};

/** Name and meaning of a result code, for messages a person reads. Header-only
 * so that hosts get it without the filter exporting anything beyond its three
 * entry points. */
inline ResultDescription describeResult(int32_t code) {
    switch (code) {
    case FLT_SUCCESS: return {code, "FLT_SUCCESS", "success"};
    case FLT_ERR_NO_MEMORY: return {code, "FLT_ERR_NO_MEMORY", "a block or a bitmap cannot be had"};
    case FLT_ERR_FILE_READ: return {code, "FLT_ERR_FILE_READ", "the file ends before the data it announces"};
    case FLT_ERR_FILE_FORMAT:
        return {code, "FLT_ERR_FILE_FORMAT", "not a WPG file this filter reads, or a malformed record"};
    case FLT_ERR_FILE_OPEN: return {code, "FLT_ERR_FILE_OPEN", "the file cannot be opened"};
    case FLT_ERR_INVALID_PARAMETER:
        return {code, "FLT_ERR_INVALID_PARAMETER", "a required drawing or value is missing or out of range"};
    case FLT_ERR_FILE_CREATE: return {code, "FLT_ERR_FILE_CREATE", "the output file cannot be created"};
    case FLT_ERR_FILE_WRITE: return {code, "FLT_ERR_FILE_WRITE", "the output file cannot be written in full"};
    case FLT_ERR_UNSUPPORTED_BITMAP:
        return {code, "FLT_ERR_UNSUPPORTED_BITMAP", "a bitmap in a colour format or compression not read"};
    case FLT_ERR_NOT_WRITABLE:
        return {code, "FLT_ERR_NOT_WRITABLE", "the drawing holds an object that a WPG2 file cannot carry"};
    case FLT_ERR_WORK_LIMIT: return {code, "FLT_ERR_WORK_LIMIT", "the picture needs more painting work than allowed"};
    case FLT_ERR_PIXEL_BUDGET:
        return {code, "FLT_ERR_PIXEL_BUDGET", "the picture or a bitmap in it needs more pixels than the pixel budget"};
    case FLT_ERR_OUTPUT_LIMIT:
        return {code, "FLT_ERR_OUTPUT_LIMIT", "the output would be larger than the byte limit allows"};
    case FLT_ERR_PAGE_TOO_LARGE:
        return {code, "FLT_ERR_PAGE_TOO_LARGE", "the output format cannot hold a page or a path that large"};
    case 0: return {code, "0", "a bitmap's coded rows run past its end (corrupt bitmap)"};
    default: return {code, "unknown", "an unknown result code"};
    }
}

} // namespace wpg
}
#endif

#endif
