// What the load driver hands the two version readers.
#ifndef WPG_FILTER_READERS_H
#define WPG_FILTER_READERS_H

#include <cstdint>

#include "wpg/filter.h"

namespace wpg {

constexpr int kLayerTableSize = 10;

// One layer of the load: its descriptor and the kernel's handle for it.
// Entry 0 is the default layer, "Default Layer".
struct LayerEntry {
    VecLayerDesc desc;
    VecLayerHandle handle;
};

struct LayerTable {
    LayerEntry entries[kLayerTableSize];
};

// Reads the WPG2 header and every record into the drawing. 1 or a result
// code; frees its own buffers, never closes the file or frees the drawing.
int32_t readWpg2Records(ImgFile file, VectorHandle* drawing, LayerTable* layers);

// Reads a WPG1 file into the drawing, using the first layer-table entry.
// 1 (or the 0 of a bitmap row overrun) or a result code; frees its own
// buffers, never closes the file or touches the drawing's flags.
int32_t readWpg1File(ImgFile file, VectorHandle* drawing, LayerEntry* defaultLayer);

// Hands the rendering bitmap to the host's callback one row per call, last
// stored row first.
int32_t deliverRows(ImgBitmap* rendering, void* callbackInfo, ImgBitmap* hostBitmap,
                    FilterRowCallback callback, void* userData);

} // namespace wpg

#endif
