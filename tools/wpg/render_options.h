// The options of wpg render that choose the picture's size, its paper and
// the output format, parsed from what the user typed.
#ifndef WPG_TOOL_RENDER_OPTIONS_H
#define WPG_TOOL_RENDER_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "wpg/records.h"
#include "wpg/vector.h"

namespace wpgtool {

enum class OutputFormat { Png, Svg, Pdf, Ps, Eps };

// Each output format once: its name (also its extension), whether it
// keeps the drawing as vectors, and whether its bytes are text a terminal
// shows (a binary one is not written to a terminal).
struct FormatInfo {
    OutputFormat format;
    const char* name;
    bool vector;
    bool text;
};
inline constexpr FormatInfo kFormats[] = {
    {OutputFormat::Png, "png", false, false}, {OutputFormat::Svg, "svg", true, true},
    {OutputFormat::Pdf, "pdf", true, false},  {OutputFormat::Ps, "ps", true, true},
    {OutputFormat::Eps, "eps", true, true},
};

const FormatInfo& formatInfo(OutputFormat format);
inline const char* formatName(OutputFormat format) { return formatInfo(format).name; }
// "png, svg, pdf, ps or eps", for messages.
std::string knownFormats();
// From a --format value (any case); nullopt for another word.
std::optional<OutputFormat> parseFormat(const std::string& text);
// From a file name's extension (any case); nullopt when it names none.
std::optional<OutputFormat> formatOfPath(const std::string& path);

// The paper under the picture. The load driver renders over black, so
// black paper is exactly what a host receives; none leaves the picture
// transparent (PNG, SVG, PDF all keep an alpha channel).
struct Paper {
    bool transparent = false;
    uint8_t r = 255, g = 255, b = 255;
    uint8_t a = 255; // below 255: the paper lets what is under the output show through
    bool isBlack() const { return !transparent && a == 255 && r == 0 && g == 0 && b == 0; }
};

// A CSS colour: the named colours, none/transparent, #RGB, #RGBA, #RRGGBB,
// #RRGGBBAA and rgb()/rgba() (numbers, percentages, an alpha from 0 to 1);
// nullopt for anything else.
std::optional<Paper> parsePaper(const std::string& text);

// What the user asked for. width and height both given: fit inside that
// box keeping the aspect ratio, or exactly that with stretch.
struct SizeRequest {
    int width = 0;
    int height = 0;
    bool stretch = false;
    double zoom = 0; // 0: not given
    double dpi = 0; // 0: not given
    bool asked() const { return width > 0 || height > 0 || zoom > 0 || dpi > 0; }
};

constexpr int kFittedSide = 1024;
constexpr int kMaxSide = IMG_MAX_PAINT_SIDE;
// Pixels of a size option are taken at 96 per inch on a PDF or PS page,
// as browsers and rsvg-convert take them.
constexpr double kCssPixelsPerInch = 96.0;

// "WIDTHxHEIGHT" with values from 1 to kMaxSide.
bool parseSize(const std::string& text, int* width, int* height);

// What sizing needs to know of a picture.
struct PictureShape {
    // The box renders fit (vecGetRenderFrame): the page the picture
    // declares, or its extent.
    VecPoint frameA{}, frameB{};
    // The drawing's units per inch (vecGetUnitsPerInch): what turns the
    // frame into inches.
    double unitsPerInch = VEC_DEFAULT_UNITS_PER_INCH;
    // A picture that is one upright raster and nothing else: its pixels.
    int nativeWidth = 0, nativeHeight = 0;
    // Holds a raster: photographs and scans compress better (and faster)
    // with PNG's Sub row filter than with none.
    bool hasRaster = false;
};

struct RenderSize {
    int width = 0, height = 0; // pixels
    double inchesX = 0, inchesY = 0; // the picture's physical size; 0 without an extent
    // A raster-only picture enlarged by a whole factor: painted at its
    // native size and each pixel repeated this many times (1: painted at
    // the size).
    int repeat = 1;
};

// The rendering's size: a raster-only picture at its native size, any other
// fitted to kFittedSide on its longer side; --dpi from the frame in the
// drawing's units per inch; --zoom multiplies; -w/-h replace it (fit or stretch). An
// empty extent counts as a square. FLT_SUCCESS, or with a message
// FLT_ERR_PAGE_TOO_LARGE when the result would be longer than kMaxSide and
// FLT_ERR_INVALID_PARAMETER when --dpi has no extent to measure.
int32_t resolveSize(const SizeRequest& request, const PictureShape& shape, RenderSize* size, std::string* message);

} // namespace wpgtool

#endif
