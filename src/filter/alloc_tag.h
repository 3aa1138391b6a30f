// Allocation through the imaging kernel, tagged with the allocating place.
#ifndef WPG_FILTER_ALLOC_TAG_H
#define WPG_FILTER_ALLOC_TAG_H

#include "wpg/imaging.h"

#define FLT_ALLOC(count, elementSize) imgAlloc((count), (elementSize), __LINE__, __FILE_NAME__)
#define FLT_FREE(block) imgFree((block), __LINE__, __FILE_NAME__)

#endif
