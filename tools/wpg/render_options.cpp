/*
 * Turns the words a user types for paper, size and format into values, and works out a render's
 * pixel size from them and the picture's shape. Text is lower-cased before format names, colour
 * names and hex digits are compared, so those helpers only know lower case. The parsers report bad
 * input through nullopt or false and keep no state between calls. resolveSize comes last, once a
 * drawing's shape is known: it picks a size in floating point, applies the zoom, and only then
 * rounds and checks against kMaxSide.
 */
#include "render_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "css_colours.h"

namespace wpgtool {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 give where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseDimension(const std::string& text, int* value) {
    // Six digits at most keep the sum far from overflowing a long before the range check; signs
    // and spaces are refused, leading zeros accepted.
    if (text.empty() || text.size() > 6) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > kMaxSide) return false;
    *value = static_cast<int>(v);
    return true;
}

// Rounded and checked against the limits.
bool side(double value, int* out) {
    if (!std::isfinite(value)) return false;
    // A side below half a pixel becomes 1, not 0, so 0.2 gives 1; the limit is tested after
    // rounding and before the cast to int.
    const double rounded = std::max(1.0, std::round(value));
    if (rounded > kMaxSide) return false;
    *out = static_cast<int>(rounded);
    return true;
}

} // namespace

const FormatInfo& formatInfo(OutputFormat format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return f;
    return kFormats[0];
}

std::string knownFormats() {
    std::string text;
    const size_t n = sizeof kFormats / sizeof kFormats[0];
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) text += i + 1 == n ? " or " : ", ";
        text += kFormats[i].name;
    }
    return text;
}

std::optional<OutputFormat> parseFormat(const std::string& text) {
    const std::string t = lower(text);
    for (const FormatInfo& f : kFormats)
        if (t == f.name) return f.format;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "out.png/picture" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    return parseFormat(path.substr(dot + 1));
}

namespace {

// One rgb() component: 0-255, or a percentage of 255; an alpha from 0 to 1
// or a percentage.
bool cssComponent(std::string text, bool alpha, uint8_t* out) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const bool percent = !text.empty() && text.back() == '%';
    if (percent) text.pop_back();
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The number must use up the whole component, so "12px" is refused.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    // Everything is brought to 0-255 first: 50% and an alpha of 0.5 both become 127.5, stored as
    // 128, while an alpha of 2 becomes 510 and is refused below.
    const double scaled = percent ? v / 100.0 * 255.0 : alpha ? v * 255.0 : v;
    if (scaled < 0 || scaled > 255.0 + 1e-9) return false;
    *out = static_cast<uint8_t>(std::lround(scaled));
    return true;
}

} // namespace

std::optional<Paper> parsePaper(const std::string& text) {
    const std::string t = lower(text);
    Paper p;
    if (t == "none" || t == "transparent") {
        // The colour and alpha keep their defaults here, a being 255, so callers must test
        // transparent rather than a.
        p.transparent = true;
        return p;
    }
    // The binary search needs kCssColours sorted by lower-case name; an entry out of order may not
    // be found.
    const auto named = std::lower_bound(std::begin(kCssColours), std::end(kCssColours), t,
                                        [](const CssColour& c, const std::string& name) { return c.name < name; });
    if (named != std::end(kCssColours) && named->name == t) {
        p.r = static_cast<uint8_t>(named->rgb >> 16);
        p.g = static_cast<uint8_t>(named->rgb >> 8);
        p.b = static_cast<uint8_t>(named->rgb);
        return p;
    }
    if (t.size() > 1 && t[0] == '#') {
        const size_t digits = t.size() - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return std::nullopt;
        int v[8];
        for (size_t i = 0; i < digits; ++i)
            if ((v[i] = hexDigit(t[i + 1])) < 0) return std::nullopt;
        const bool shortForm = digits <= 4;
        auto channel = [&](int i) {
            // A short digit is doubled by the factor 17: in #f80, f gives 255 and 8 gives 136, the
            // same as #ff8800.
            return static_cast<uint8_t>(shortForm ? v[i] * 17 : v[2 * i] * 16 + v[2 * i + 1]);
        };
        p.r = channel(0);
        p.g = channel(1);
        p.b = channel(2);
        if (digits == 4 || digits == 8) p.a = channel(3);
    } else if ((t.rfind("rgb(", 0) == 0 || t.rfind("rgba(", 0) == 0) && t.back() == ')') {
        const size_t open = t.find('(');
        std::string inside = t.substr(open + 1, t.size() - open - 2);
        // Commas or the newer spaces with a slash before the alpha.
        for (char& c : inside)
            if (c == ',' || c == '/') c = ' ';
        std::vector<std::string> parts;
        size_t at = 0;
        while (at < inside.size()) {
            const size_t from = inside.find_first_not_of(' ', at);
            if (from == std::string::npos) break;
            // The last part has no space after it; clamping npos to the length ends the loop.
            const size_t to = std::min(inside.find(' ', from), inside.size());
            parts.push_back(inside.substr(from, to - from));
            at = to;
        }
        if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
        if (!cssComponent(parts[0], false, &p.r) || !cssComponent(parts[1], false, &p.g) ||
            !cssComponent(parts[2], false, &p.b))
            return std::nullopt;
        if (parts.size() == 4 && !cssComponent(parts[3], true, &p.a)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A zero alpha in any notation sets the same flag as "none".
    if (p.a == 0) p.transparent = true;
    return p;
}

bool parseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // Splitting at the first x leaves a second one in the height, which is then refused. The width
    // may already be written when the height fails.
    return parseDimension(text.substr(0, x), width) && parseDimension(text.substr(x + 1), height);
}

int32_t resolveSize(const SizeRequest& request, const PictureShape& shape, RenderSize* size, std::string* message) {
    double spanX = shape.frameB.x - shape.frameA.x, spanY = shape.frameB.y - shape.frameA.y;
    // A reversed or non-finite frame counts as having no extent, so no NaN reaches the divisions
    // below.
    if (!std::isfinite(spanX) || spanX < 0) spanX = 0;
    if (!std::isfinite(spanY) || spanY < 0) spanY = 0;
    const bool empty = spanX <= 0 && spanY <= 0;
    size->inchesX = spanX / shape.unitsPerInch;
    size->inchesY = spanY / shape.unitsPerInch;
    size->repeat = 1;
    const bool native = shape.nativeWidth > 0 && shape.nativeHeight > 0;
    // The aspect ratio: a raster's own pixels, else the extent; a line
    // along one axis keeps a side of one pixel, an empty drawing is square.
    double aspectX = native ? shape.nativeWidth : spanX, aspectY = native ? shape.nativeHeight : spanY;
    if (empty && !native) aspectX = aspectY = 1;

    const auto tooLarge = [&](const std::string& what) {
        *message = what + " gives a picture larger than " + std::to_string(kMaxSide) + " pixels on a side";
        return FLT_ERR_PAGE_TOO_LARGE;
    };

    double w = 0, h = 0;
    // Pixel sides win over the dpi, and the dpi over the native size.
    if (request.width > 0 && request.height > 0) {
        if (request.stretch || aspectX <= 0 || aspectY <= 0) {
            w = request.width;
            h = request.height;
        } else {
            // The tighter side decides: a 2000x1000 shape in an 800x600 box scales by 0.4, not
            // 0.6, to 800x400.
            const double scale = std::min(request.width / aspectX, request.height / aspectY);
            w = aspectX * scale;
            h = aspectY * scale;
        }
    } else if (request.width > 0) {
        w = request.width;
        // A vertical line has no width to divide by, so the result is square.
        h = aspectX > 0 ? request.width * aspectY / aspectX : request.width;
    } else if (request.height > 0) {
        h = request.height;
        w = aspectY > 0 ? request.height * aspectX / aspectY : request.height;
    } else if (request.dpi > 0) {
        if (empty) {
            *message = "the drawing has no extent to measure at --dpi";
            return FLT_ERR_INVALID_PARAMETER;
        }
        // A span of 2400 at 1200 units per inch and 150 dpi gives 300 pixels.
        w = spanX * request.dpi / shape.unitsPerInch;
        h = spanY * request.dpi / shape.unitsPerInch;
    } else if (native) {
        w = shape.nativeWidth;
        h = shape.nativeHeight;
    } else {
        // Never zero: an empty drawing was made 1 by 1 above, and any other has at least one
        // positive side.
        const double longer = std::max(aspectX, aspectY);
        w = kFittedSide * aspectX / longer;
        h = kFittedSide * aspectY / longer;
    }
    if (request.zoom > 0) {
        w *= request.zoom;
        h *= request.zoom;
    }
    if (!side(w, &size->width) || !side(h, &size->height))
        return tooLarge(request.asked() ? "the size asked for" : "the picture's own size");
    // Both sides must be the same whole multiple: 100x50 shown at 300x150 repeats 3 times, while
    // 300x100 or any reduction keeps 1. renderAsHost divides the size by repeat, so a remainder
    // would lose pixels.
    if (native && size->width % shape.nativeWidth == 0 && size->height % shape.nativeHeight == 0 &&
        size->width / shape.nativeWidth == size->height / shape.nativeHeight)
        size->repeat = size->width / shape.nativeWidth;
    return FLT_SUCCESS;
}

} // namespace wpgtool
