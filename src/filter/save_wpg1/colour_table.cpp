// One colour table for a WPG1 file: exact when the picture has few enough
// colours, otherwise a median cut of the bitmaps' pixels beside the vector
// colours, which keep their own entries.
#include <algorithm>
#include <cstring>

#include "filter/alloc_tag.h"
#include "filter/save_wpg1/wpg1_writer.h"
#include "wpg/result.h"

namespace wpg {

namespace {

// Pixels are counted in a histogram of 5 bits a channel.
constexpr int32_t kCellBits = 5;
// Five bits for each of three channels give 32768 cells, numbered red high, green middle, blue
// low.
constexpr int32_t kCells = 1 << (3 * kCellBits);

// Swaps the low and high colour bytes, so that 0x0000FF becomes 0xFF0000, and drops the top byte.
// The table and both lookups work on the swapped form, so kernel colours must pass through here
// before they are compared with entries.
constexpr uint32_t rgbOfKernel(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

// Keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, hence cell 31744 + 512 + 0
// = 32256. The loops over boxes rebuild the same index, so the shifts must agree with theirs.
int32_t cellOf(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<int32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The mask stands in for a remainder, so `slots` must be a power of two. The product wraps at 32
// bits by design.
constexpr uint32_t slotOf(uint32_t rgb, int32_t slots) {
    return (rgb * 2654435761u) >> 7 & static_cast<uint32_t>(slots - 1);
}

// The distinct colours met so far, hashed so that a bitmap's pixels are
// each looked at once.
struct DistinctColours {
    // Four times the 256 entries a table may hold, so a free slot is always left to end the
    // probing in add().
    static constexpr int32_t kSlots = 1024;
    // Left unset at the start; a key is read only where `used` says it was written.
    uint32_t keys[kSlots];
    bool used[kSlots] = {};
    // False when the colour is new and the table already holds `most`.
    bool add(Wpg1ColourTable* table, uint32_t rgb, int32_t most) {
        uint32_t at = slotOf(rgb, kSlots);
        while (used[at]) {
            // Checked before the limit, so a full table still accepts colours it already holds and
            // an exact table may be filled to the last entry.
            if (keys[at] == rgb) return true;
            at = (at + 1) & (kSlots - 1);
        }
        if (table->count >= most) return false;
        used[at] = true;
        keys[at] = rgb;
        table->rgb[table->count++] = rgb;
        return true;
    }
};

// A block of the colour cube for the median cut; its bounds are trusted only after shrink() has
// tightened them.
struct Box {
    int32_t lo[3], hi[3]; // cell coordinates, inclusive
    int64_t weight;
};

// Draws the bounds in to the occupied cells and recounts the pixels. Afterwards each outer plane
// of a non-empty box holds pixels, which is why split() never produces an empty half from one. A
// box without pixels keeps its bounds and gets weight 0.
void shrink(Box& box, const uint32_t* counts) {
    int32_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    int64_t weight = 0;
    for (int32_t r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int32_t g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int32_t b = box.lo[2]; b <= box.hi[2]; ++b) {
                const uint32_t n = counts[(r << 10) | (g << 5) | b];
                if (!n) continue;
                weight += n;
                const int32_t at[3] = {r, g, b};
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], at[c]);
                    hi[c] = std::max(hi[c], at[c]);
                }
            }
    box.weight = weight;
    if (weight)
        for (int c = 0; c < 3; ++c) {
            box.lo[c] = lo[c];
            box.hi[c] = hi[c];
        }
}

// Splits the box at the weighted median of its longest side; false when it
// is one cell.
bool split(Box& box, Box* other, const uint32_t* counts) {
    int32_t side = 0;
    // On equal lengths the earlier channel wins, red before green before blue.
    for (int c = 1; c < 3; ++c)
        if (box.hi[c] - box.lo[c] > box.hi[side] - box.lo[side]) side = c;
    if (box.hi[side] == box.lo[side]) return false;
    int64_t along[32] = {};
    for (int32_t r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int32_t g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int32_t b = box.lo[2]; b <= box.hi[2]; ++b) {
                const int32_t at[3] = {r, g, b};
                along[at[side]] += counts[(r << 10) | (g << 5) | b];
            }
    int64_t seen = 0;
    int32_t cut = box.lo[side];
    // Stops short of the upper bound, so at least one plane is left for the other half. With 10,
    // 20 and 30 pixels on planes 4, 5 and 6, the running sum reaches half of 60 at plane 5: the
    // halves are 4 to 5 and 6 alone.
    for (int32_t v = box.lo[side]; v < box.hi[side]; ++v) {
        seen += along[v];
        cut = v;
        if (seen * 2 >= box.weight) break;
    }
    *other = box;
    box.hi[side] = cut;
    other->lo[side] = cut + 1;
    shrink(box, counts);
    shrink(*other, counts);
    return true;
}

// Averages the true channel sums rather than cell centres, so a box holding a single colour gives
// back that colour.
uint32_t meanOf(const Box& box, const uint32_t* counts, const uint64_t (*sums)[3]) {
    uint64_t total[3] = {0, 0, 0};
    uint64_t weight = 0;
    for (int32_t r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int32_t g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int32_t b = box.lo[2]; b <= box.hi[2]; ++b) {
                const int32_t cell = (r << 10) | (g << 5) | b;
                weight += counts[cell];
                for (int c = 0; c < 3; ++c) total[c] += sums[cell][c];
            }
    if (!weight) return 0;
    uint32_t rgb = 0;
    // Half the weight is added to round to nearest: a sum of 301 over 2 pixels gives 151.
    for (int c = 0; c < 3; ++c) rgb = (rgb << 8) | static_cast<uint32_t>((total[c] + weight / 2) / weight);
    return rgb;
}

// The working histogram: a count and channel sums per cell, from imgAlloc.
struct Histogram {
    uint32_t* counts = nullptr;
    uint64_t (*sums)[3] = nullptr;
    ~Histogram() {
        FLT_FREE(counts);
        FLT_FREE(sums);
    }
};

} // namespace

// Plain squared distance over the three channels. The strict comparison leaves ties with the
// lowest index, and an empty table answers 0.
uint8_t nearestWpg1Colour(const Wpg1ColourTable& table, uint32_t rgb) {
    const int32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < table.count; ++i) {
        const int32_t dr = r - static_cast<int32_t>((table.rgb[i] >> 16) & 0xFF);
        const int32_t dg = g - static_cast<int32_t>((table.rgb[i] >> 8) & 0xFF);
        const int32_t db = b - static_cast<int32_t>(table.rgb[i] & 0xFF);
        const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

Wpg1ColourLookup::Wpg1ColourLookup(const Wpg1ColourTable& table) : table_(table) {
    for (int32_t i = 0; i < kSlots; ++i) values_[i] = -1;
    for (int32_t i = 0; i < table.count; ++i) {
        uint32_t at = slotOf(table.rgb[i], kSlots);
        while (values_[at] >= 0 && keys_[at] != table.rgb[i]) at = (at + 1) & (kSlots - 1);
        // The first of equal entries keeps the slot; a box's mean can coincide with a vector
        // colour's entry.
        if (values_[at] < 0) {
            keys_[at] = table.rgb[i];
            values_[at] = static_cast<int16_t>(i);
        }
    }
    // One entry for each cell of six bits a channel. Zero means not yet worked out, so indices are
    // stored plus one; 256 does not fit a byte, hence 16 bits.
    cache_ = static_cast<uint16_t*>(FLT_ALLOC(1 << 18, static_cast<int32_t>(sizeof(uint16_t))));
    if (cache_) std::memset(cache_, 0, sizeof(uint16_t) << 18);
}

Wpg1ColourLookup::~Wpg1ColourLookup() { FLT_FREE(cache_); }

uint8_t Wpg1ColourLookup::nearest(uint32_t rgb) {
    // Colours that are in the table get their own entry; only the others fall through to the
    // coarser cache.
    for (uint32_t at = slotOf(rgb, kSlots); values_[at] >= 0; at = (at + 1) & (kSlots - 1))
        if (keys_[at] == rgb) return static_cast<uint8_t>(values_[at]);
    const uint32_t r = (rgb >> 18) & 63, g = (rgb >> 10) & 63, b = (rgb >> 2) & 63;
    const uint32_t cell = (r << 12) | (g << 6) | b;
    if (!cache_[cell]) {
        // The cell's centre is matched, not the colour asked for, so the answer does not depend on
        // which colour of the cell came first. 0x123456 falls in cell 4, 13, 21, whose centre is
        // 0x123656.
        const uint32_t centre = ((r << 2 | 2) << 16) | ((g << 2 | 2) << 8) | (b << 2 | 2);
        cache_[cell] = static_cast<uint16_t>(nearestWpg1Colour(table_, centre) + 1);
    }
    return static_cast<uint8_t>(cache_[cell] - 1);
}

int32_t buildWpg1ColourTable(const Wpg1ColourSources& sources, int32_t most, Wpg1ColourTable* table) {
    *table = Wpg1ColourTable{};
    // The upper bound keeps indices within a byte and the box count within the array below.
    most = std::clamp(most, 2, 256);
    // Exact, when every colour finds an entry.
    bool exact = true;
    DistinctColours distinct;
    for (int32_t i = 0; i < sources.vectorCount && exact; ++i)
        exact = distinct.add(table, rgbOfKernel(sources.vectorColours[i]), most);
    for (int32_t k = 0; k < sources.bitmapCount && exact; ++k) {
        const ImgBitmap* bitmap = sources.bitmaps[k];
        for (int32_t y = 0; y < bitmap->height && exact; ++y) {
            // Rows are visited from the top whichever way they are stored, so the order of the
            // exact table's entries follows the picture.
            const int32_t stored = bitmap->rowOrder == IMG_ROWS_TOP_DOWN ? y : bitmap->height - 1 - y;
            for (int32_t x = 0; x < bitmap->width && exact; ++x)
                exact = distinct.add(table, rgbOfKernel(imgGetPixel(bitmap, x, stored) & 0xFFFFFF), most);
        }
    }
    if (exact) {
        // A picture without any colour still gets one entry, black.
        if (table->count == 0) table->rgb[table->count++] = 0;
        return FLT_SUCCESS;
    }

    // The vector colours keep entries of their own, up to a quarter of the
    // table; the bitmaps share the rest by a median cut.
    *table = Wpg1ColourTable{};
    // A fresh set is needed: the first one remembers colours that the reset table no longer holds
    // and would report them as present without adding them.
    DistinctColours vectorColours;
    // With 256 entries, at most 64 go to vector colours; repeats take no room, and what is unused
    // passes to the bitmaps.
    for (int32_t i = 0; i < sources.vectorCount && table->count < most / 4; ++i)
        vectorColours.add(table, rgbOfKernel(sources.vectorColours[i]), most / 4);
    table->cut = true;
    Histogram histogram;
    histogram.counts = static_cast<uint32_t*>(FLT_ALLOC(kCells, static_cast<int32_t>(sizeof(uint32_t))));
    histogram.sums = static_cast<uint64_t(*)[3]>(FLT_ALLOC(kCells, static_cast<int32_t>(3 * sizeof(uint64_t))));
    if (!histogram.counts || !histogram.sums) return FLT_ERR_NO_MEMORY;
    std::memset(histogram.counts, 0, sizeof(uint32_t) * kCells);
    std::memset(histogram.sums, 0, 3 * sizeof(uint64_t) * kCells);
    for (int32_t k = 0; k < sources.bitmapCount; ++k) {
        const ImgBitmap* bitmap = sources.bitmaps[k];
        // Row order is ignored here, since counts and sums come out the same in any order.
        for (int32_t y = 0; y < bitmap->height; ++y)
            for (int32_t x = 0; x < bitmap->width; ++x) {
                const uint32_t rgb = rgbOfKernel(imgGetPixel(bitmap, x, y) & 0xFFFFFF);
                const int32_t cell = cellOf(rgb);
                if (histogram.counts[cell] < UINT32_MAX) ++histogram.counts[cell];
                histogram.sums[cell][0] += (rgb >> 16) & 0xFF;
                histogram.sums[cell][1] += (rgb >> 8) & 0xFF;
                histogram.sums[cell][2] += rgb & 0xFF;
            }
    }
    Box boxes[256];
    int32_t boxCount = 1;
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    // Sets the first box's weight, which split() needs to find the median.
    shrink(boxes[0], histogram.counts);
    const int32_t room = most - table->count;
    while (boxCount < room) {
        // The heaviest box that can still be cut.
        int32_t pick = -1;
        for (int32_t i = 0; i < boxCount; ++i) {
            const bool cuttable =
                boxes[i].hi[0] > boxes[i].lo[0] || boxes[i].hi[1] > boxes[i].lo[1] || boxes[i].hi[2] > boxes[i].lo[2];
            // One-cell boxes are passed over however heavy they are, as they cannot be divided
            // further.
            if (cuttable && (pick < 0 || boxes[i].weight > boxes[pick].weight)) pick = i;
        }
        if (pick < 0 || !split(boxes[pick], &boxes[boxCount], histogram.counts)) break;
        ++boxCount;
    }
    for (int32_t i = 0; i < boxCount && table->count < most; ++i)
        if (boxes[i].weight) table->rgb[table->count++] = meanOf(boxes[i], histogram.counts, histogram.sums);
    if (table->count == 0) table->rgb[table->count++] = 0;
    return FLT_SUCCESS;
}

} // namespace wpg
