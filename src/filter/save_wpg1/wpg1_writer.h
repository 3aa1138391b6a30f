// The WPG1 writer: a drawing saved as a version 1 file for WordPerfect 5.x.
// The picture is scaled into 16-bit coordinates and written with one colour
// table of at most 256 entries, which vector colours and bitmaps share.
#ifndef WPG_FILTER_SAVE_WPG1_WPG1_WRITER_H
#define WPG_FILTER_SAVE_WPG1_WPG1_WRITER_H

#include <cstdint>

#include "wpg/imaging.h"
#include "wpg/vector.h"

namespace wpg {

// Writes the drawing to `file` (open for writing, at its start) with a colour
// table of `colours` entries (16 or 256). FLT_SUCCESS or a result code.
int32_t writeWpg1File(ImgFile file, VectorHandle* drawing, int32_t colours);

// fltSave's WPG1 formats: the file at `target` written beside it and put in
// its place once complete.
int32_t saveWpg1Drawing(const char* target, VectorHandle* drawing, int32_t colours);

// ---- The colour table -------------------------------------------------------

struct Wpg1ColourTable {
    int32_t count = 0; // entries in use, at most 256
    uint32_t rgb[256] = {}; // 0xRRGGBB
    // Whether the bitmaps' colours were cut down to fit (median cut).
    bool cut = false;
};

// The table for a picture: its distinct colours when they are few enough
// (vector colours first, then the bitmaps' in the order their rows go out,
// top first), otherwise the vector colours kept and the rest taken by a
// median cut of the bitmaps' pixels. `vectorColours` are 0x00BBGGRR as the drawing holds
// them; bitmaps are read through imgGetPixel.
struct Wpg1ColourSources {
    const uint32_t* vectorColours;
    int32_t vectorCount;
    const ImgBitmap* const* bitmaps;
    int32_t bitmapCount;
};
int32_t buildWpg1ColourTable(const Wpg1ColourSources& sources, int32_t most, Wpg1ColourTable* table);

// The entry nearest 0xRRGGBB (squared distance), the first of equals.
uint8_t nearestWpg1Colour(const Wpg1ColourTable& table, uint32_t rgb);

// nearestWpg1Colour for every pixel of a bitmap, fast: a colour of the table
// is found by hashing, any other through a cache of 6 bits a channel (its
// entry is the one nearest the cell's centre, at most 2 levels a channel
// from the colour itself).
class Wpg1ColourLookup {
public:
    explicit Wpg1ColourLookup(const Wpg1ColourTable& table);
    ~Wpg1ColourLookup();
    Wpg1ColourLookup(const Wpg1ColourLookup&) = delete;
    Wpg1ColourLookup& operator=(const Wpg1ColourLookup&) = delete;
    // False when the cache could not be had.
    bool ready() const { return cache_ != nullptr; }
    uint8_t nearest(uint32_t rgb);

private:
    static constexpr int32_t kSlots = 512;
    const Wpg1ColourTable& table_;
    uint32_t keys_[kSlots];
    int16_t values_[kSlots]; // -1 for an empty slot
    uint16_t* cache_ = nullptr; // entry + 1, 0 not yet found
};

} // namespace wpg

#endif
