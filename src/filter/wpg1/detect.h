// Recognition of the two WPG versions and the WPG1 raster-only scan.
#ifndef WPG_FILTER_DETECT_H
#define WPG_FILTER_DETECT_H

#include <cstdint>

#include "wpg/imaging.h"

namespace wpg {

// 1 when the file starts with a WPG1 header; FLT_ERR_FILE_FORMAT when it
// does not; FLT_ERR_FILE_READ when fewer than 16 bytes can be read;
// FLT_ERR_NO_MEMORY when its buffer cannot be had.
int32_t isWpg1File(ImgFile file);

// One WPG1 record length at the file position (0 to 2^31-1), or
// FLT_ERR_FILE_READ when a byte of its encoding cannot be read.
int32_t readWpg1Length(ImgFile file);

// With the file just after a 0x0F type byte that follows End WPG: true when
// a whole Start WPG record follows (length 6 and its six bytes), so another
// picture begins; anything shorter is stray data after the last picture.
// Leaves the file where it was.
bool wholeWpg1StartFollows(ImgFile file);

// True when the WPG1 file holds at least one bitmap record and no drawing
// record. Moves the file position.
bool isWpg1RasterOnly(ImgFile file);

} // namespace wpg

#endif
