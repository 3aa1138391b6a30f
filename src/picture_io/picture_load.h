// Reading a picture into a drawing as our own surfaces do (the tool, the
// easy interface, the image-viewer loader): as a host does, through fltInfo
// and fltLoad in load mode 1, and a WPG1 file of bitmaps alone, which the
// entry points leave to a host's raster filter, read by the filter's own
// reader, since these surfaces have no other.
#ifndef WPG_PICTURE_IO_PICTURE_LOAD_H
#define WPG_PICTURE_IO_PICTURE_LOAD_H

#include <cstdint>
#include <string>

#include "wpg/filter.h"

namespace wpg::io {

struct PictureRead {
    int32_t version = 0; // WPG major version of the header, 1 or 2
    bool bitmapOnlyWpg1 = false;
};

// Identifies the picture the filter opens by `name` and reads it into
// `drawing` (set up by vecInitDrawing). 1, or the first failure's code:
// FLT_ERR_FILE_OPEN, FLT_ERR_FILE_FORMAT for a file that is no WPG picture,
// or the load's. What was read before a failure stays in the drawing.
int32_t loadPicture(const std::string& name, VectorHandle* drawing, PictureRead* read);

// loadPicture for a listing (wpg info, wpgPictureInfo): the drawing keeps its
// rasters' sizes and placement but no pixels (vecKeepRasterSizesOnly), so
// huge bitmaps are never decoded; it cannot be painted or saved.
int32_t describePicture(const std::string& name, VectorHandle* drawing, PictureRead* read);

// fltInfo's answer for the file the filter opens by `name`, a WPG1 file of
// bitmaps alone counted as a picture; `read` (may be null) gets its version.
int32_t identifyPicture(const std::string& name, PictureRead* read);

// The major version byte of the file's header (1 or 2 for a picture
// fltInfo accepts, which it does not report); 0 when it cannot be read.
int32_t headerMajorVersion(ImgFile file);

// identifyPicture of a file already open; it stays open, at no particular
// offset.
int32_t identifyOpenPicture(ImgFile file, PictureRead* read);

// The second half of loadPicture: the picture identifyPicture found as
// `found` read from `name` into `drawing`.
int32_t readIdentifiedPicture(const std::string& name, const PictureRead& found, VectorHandle* drawing);

// True when `path` is a regular file whose header is a WPG picture's (the
// WordPerfect id and the picture file type, either version, bitmaps alone
// included). Only a regular file is ever opened, and without waiting, so a
// named pipe is never read.
bool isExistingPicture(const std::string& path);

} // namespace wpg::io

#endif
