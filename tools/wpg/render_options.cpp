/*
 * Turns the typed words for format, paper and size into values, then works out how many pixels a
 * rendering gets. The parsers print nothing: they answer nullopt or false for bad input and leave
 * the message to the caller. resolveSize takes the parsed request with the drawing's shape, picks
 * one base size, applies the zoom, and sends both sides through a single rounding and range check.
 * Format names come from the kFormats table, so the parser, the extension lookup and the message
 * listing the formats agree.
 */
#include "render_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace wpgtool {

namespace {

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes lower-case digits only; parsePaper lowers its text before calling. -1 marks any other
// character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseDimension(const std::string& text, int* value) {
    // Six characters at most keep v below 1000000, so the sum cannot overflow before the range
    // check. Signs and spaces fail the digit test; leading zeros pass, so "000640" is 640.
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
    // Converting a NaN or an infinity to int is undefined, so both are turned away before the
    // cast.
    if (!std::isfinite(value)) return false;
    // A side that rounds to 0 is raised to 1: 0.3 gives 1 pixel, as does the zero height of a
    // horizontal line.
    const double rounded = std::max(1.0, std::round(value));
    if (rounded > kMaxSide) return false;
    *out = static_cast<int>(rounded);
    return true;
}

} // namespace

const FormatInfo& formatInfo(OutputFormat format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return f;
    // Reached only by a value without a table row; the function returns a reference, so the first
    // row, png, stands in.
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
    // A dot before the last slash belongs to a directory: "out.d/picture" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    return parseFormat(path.substr(dot + 1));
}

std::optional<Paper> parsePaper(const std::string& text) {
    const std::string t = lower(text);
    Paper p;
    struct Named {
        const char* name;
        uint8_t r, g, b;
    };
    static const Named names[] = {
        {"white", 255, 255, 255}, {"black", 0, 0, 0},      {"red", 255, 0, 0},      {"green", 0, 128, 0},
        {"blue", 0, 0, 255},      {"yellow", 255, 255, 0}, {"gray", 128, 128, 128}, {"grey", 128, 128, 128},
    };
    if (t == "none" || t == "transparent") {
        p.transparent = true;
        return p;
    }
    for (const Named& n : names) {
        if (t == n.name) {
            p.r = n.r;
            p.g = n.g;
            p.b = n.b;
            return p;
        }
    }
    // Either 6 or 3 digits follow the '#', so v[6] has room for both forms, and only the entries
    // filled here are read below.
    if ((t.size() == 7 || t.size() == 4) && t[0] == '#') {
        const size_t digits = t.size() - 1;
        int v[6];
        for (size_t i = 0; i < digits; ++i)
            if ((v[i] = hexDigit(t[i + 1])) < 0) return std::nullopt;
        if (digits == 6) {
            p.r = static_cast<uint8_t>(v[0] * 16 + v[1]);
            p.g = static_cast<uint8_t>(v[2] * 16 + v[3]);
            p.b = static_cast<uint8_t>(v[4] * 16 + v[5]);
        } else {
            // Multiplying by 17 doubles a hex digit (16 + 1), so #f80 becomes 255, 136, 0, the
            // same as #ff8800.
            p.r = static_cast<uint8_t>(v[0] * 17);
            p.g = static_cast<uint8_t>(v[1] * 17);
            p.b = static_cast<uint8_t>(v[2] * 17);
        }
        return p;
    }
    return std::nullopt;
}

bool parseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // The split is at the first x, so "640x480x2" fails on its second half. The width may already
    // be stored when the height is refused, so neither value counts unless the answer is true.
    return parseDimension(text.substr(0, x), width) && parseDimension(text.substr(x + 1), height);
}

bool resolveSize(const SizeRequest& request, const PictureShape& shape, RenderSize* size, std::string* message) {
    double spanX = shape.extentB.x - shape.extentA.x, spanY = shape.extentB.y - shape.extentA.y;
    // A reversed or non-finite extent counts as no extent along that axis, which keeps NaN out of
    // the arithmetic below.
    if (!std::isfinite(spanX) || spanX < 0) spanX = 0;
    if (!std::isfinite(spanY) || spanY < 0) spanY = 0;
    // Both spans must be zero: a horizontal or vertical line still has a length to measure.
    const bool empty = spanX <= 0 && spanY <= 0;
    size->inchesX = spanX / kWpgUnitsPerInch;
    size->inchesY = spanY / kWpgUnitsPerInch;
    size->repeat = 1;
    const bool native = shape.nativeWidth > 0 && shape.nativeHeight > 0;
    // The aspect ratio: a raster's own pixels, else the extent; a line
    // along one axis keeps a side of one pixel, an empty drawing is square.
    double aspectX = native ? shape.nativeWidth : spanX, aspectY = native ? shape.nativeHeight : spanY;
    if (empty && !native) aspectX = aspectY = 1;

    const auto tooLarge = [&](const std::string& what) {
        *message = what + " gives a picture larger than 32767 pixels on a side";
        return false;
    };

    double w = 0, h = 0;
    if (request.width > 0 && request.height > 0) {
        // Without a positive aspect on both axes there is no ratio to keep and the divisions below
        // would fail, so the box is taken as it stands.
        if (request.stretch || aspectX <= 0 || aspectY <= 0) {
            w = request.width;
            h = request.height;
        } else {
            // The smaller factor makes both sides fit: 2000 x 1000 in a box of 800 x 800 has
            // factors 0.4 and 0.8, and gives 800 x 400.
            const double scale = std::min(request.width / aspectX, request.height / aspectY);
            w = aspectX * scale;
            h = aspectY * scale;
        }
    } else if (request.width > 0) {
        w = request.width;
        // A vertical line has no width to divide by, so its height is set equal to the width.
        h = aspectX > 0 ? request.width * aspectY / aspectX : request.width;
    } else if (request.height > 0) {
        h = request.height;
        w = aspectY > 0 ? request.height * aspectX / aspectY : request.height;
    } else if (request.dpi > 0) {
        if (empty) {
            *message = "the drawing has no extent to measure at --dpi";
            return false;
        }
        // 2400 units are 2 inches, so 96 dpi gives 192 pixels.
        w = spanX * request.dpi / kWpgUnitsPerInch;
        h = spanY * request.dpi / kWpgUnitsPerInch;
    } else if (native) {
        w = shape.nativeWidth;
        h = shape.nativeHeight;
    } else {
        // Never zero here: an empty drawing had its aspect set to 1 x 1, and any other has at
        // least one positive span. 3000 x 1500 units give 1024 x 512 pixels.
        const double longer = std::max(aspectX, aspectY);
        w = kFittedSide * aspectX / longer;
        h = kFittedSide * aspectY / longer;
    }
    // Applied after whichever branch chose the size, explicit width and height included: a width
    // of 300 with zoom 2 ends at 600.
    if (request.zoom > 0) {
        w *= request.zoom;
        h *= request.zoom;
    }
    if (!side(w, &size->width) || !side(h, &size->height))
        return tooLarge(request.asked() ? "the size asked for" : "the picture's own size");
    // Both sides must be the same whole multiple of the raster. 100 x 50 shown at 300 x 150 gives
    // 3, while 200 x 150 (factors 2 and 3) or any reduction stays at 1. writeDrawing divides the
    // size by this number and relies on there being no remainder.
    if (native && size->width % shape.nativeWidth == 0 && size->height % shape.nativeHeight == 0 &&
        size->width / shape.nativeWidth == size->height / shape.nativeHeight)
        size->repeat = size->width / shape.nativeWidth;
    return true;
}

} // namespace wpgtool
