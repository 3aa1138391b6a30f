// Faces and glyph outlines for text objects: fontconfig finds the face file,
// FreeType reads it, and both faces and outlines are kept for later texts.
#ifndef WPG_KERNEL_VECTOR_FONT_CACHE_H
#define WPG_KERNEL_VECTOR_FONT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wpg::vec {

// What a text asks for: a family name (UTF-8, may be empty), the generic
// family of a Windows lfPitchAndFamily byte, weight and slant.
struct FontRequest {
    std::string family;
    uint8_t pitchAndFamily = 0;
    bool bold = false;
    bool italic = false;
};

// One glyph's outline in the face's font units (y up, origin on the baseline
// at the pen position). Figures start with kind 6, go on with 2 and groups of
// three 4s, and end with 3 or 5; quadratic arcs are already cubic.
struct GlyphOutline {
    std::vector<double> xy; // x0, y0, x1, y1, ...
    std::vector<uint8_t> kinds;
    int32_t advance = 0;
};

struct FaceMetrics {
    int32_t unitsPerEm = 0;
    int32_t ascender = 0; // above the baseline, positive
    int32_t descender = 0; // below the baseline, negative
    int32_t averageWidth = 0; // OS/2 xAvgCharWidth, else the advance of 'x'
    const char* file = ""; // the face file: a cairo font face for text kept as glyphs opens it
    int32_t index = 0;
    const char* family = ""; // the face's own family name, for outputs that name the face
};

// A glyph placed on the line: its outline (owned by the cache, never freed
// while the cache lives) at pen position penX, in font units.
struct GlyphPlacement {
    const GlyphOutline* glyph;
    double penX;
    uint32_t index; // the glyph's index in the face
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The cache every text conversion uses unless told otherwise.
    static FontCache& shared();

    // Lays out the code points on one line in the face the request resolves
    // to: `placements` gets one entry per drawn glyph (spaces advance but are
    // kept too: their outlines are empty), `advance` the width of the line in
    // font units. Answers false when no face can be had at all (no fonts on
    // the machine). Safe to call from several threads.
    bool layout(const FontRequest& request, const char32_t* codePoints, size_t count,
                std::vector<GlyphPlacement>& placements, FaceMetrics& metrics, double& advance);

    // Counts, for tests.
    size_t faceCount() const;
    size_t glyphCount() const;

private:
    struct Face;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace wpg::vec

#endif
