// The options of wpg render that choose the picture's size, its paper and
// the output format, parsed from what the user typed.
#ifndef WPG_TOOL_RENDER_OPTIONS_H
#define WPG_TOOL_RENDER_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "wpg/records.h"

namespace wpgtool {

enum class OutputFormat { Png, Svg, Pdf };

// "png", "svg" or "pdf".
const char* formatName(OutputFormat format);
// From a --format value (any case); nullopt for another word.
std::optional<OutputFormat> parseFormat(const std::string& text);
// From a file name's extension (any case); nullopt when it names none of
// the three.
std::optional<OutputFormat> formatOfPath(const std::string& path);

// The paper under the picture. The load driver renders over black, so
// black paper is the host's own bitmap; none leaves the picture
// transparent (PNG, SVG, PDF all keep an alpha channel).
struct Paper {
    bool transparent = false;
    uint8_t r = 255, g = 255, b = 255;
    bool isBlack() const { return !transparent && r == 0 && g == 0 && b == 0; }
};

// Names (white, black, none/transparent, and a few more common ones) and
// #RRGGBB / #RGB; nullopt for anything else.
std::optional<Paper> parsePaper(const std::string& text);

// What the user asked for; at most one of size, width and dpi.
struct SizeRequest {
    int width = 0;  // --size W or --width W
    int height = 0; // --size H
    int dpi = 0;    // --dpi N
};

constexpr int kFittedSide = 1024;
constexpr int kMaxSide = 32767;
// WPG drawings are laid out at 1200 units per inch.
constexpr double kWpgUnitsPerInch = 1200.0;

// "WIDTHxHEIGHT" with values from 1 to kMaxSide.
bool parseSize(const std::string& text, int* width, int* height);

// The rendering's size in pixels from the request and the drawing's
// extent: --size as given; --width with the height from the aspect ratio;
// --dpi from the extent at 1200 units per inch; otherwise the longer side
// fitted to kFittedSide. An empty extent (no objects, or a single point)
// counts as a square. Answers false, with a message, when the result would
// be outside 1..kMaxSide.
bool resolveSize(const SizeRequest& request, const VecPoint& extentA, const VecPoint& extentB,
                 int* width, int* height, std::string* message);

} // namespace wpgtool

#endif
