#include "render_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

namespace wpgtool {

namespace {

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
    const double rounded = std::max(1.0, std::round(value));
    if (rounded > kMaxSide) return false;
    *out = static_cast<int>(rounded);
    return true;
}

} // namespace

const char* formatName(OutputFormat format) {
    switch (format) {
    case OutputFormat::Png: return "png";
    case OutputFormat::Svg: return "svg";
    case OutputFormat::Pdf: return "pdf";
    }
    return "png";
}

std::optional<OutputFormat> parseFormat(const std::string& text) {
    const std::string t = lower(text);
    if (t == "png") return OutputFormat::Png;
    if (t == "svg") return OutputFormat::Svg;
    if (t == "pdf") return OutputFormat::Pdf;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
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
        {"white", 255, 255, 255}, {"black", 0, 0, 0},       {"red", 255, 0, 0},
        {"green", 0, 128, 0},     {"blue", 0, 0, 255},      {"yellow", 255, 255, 0},
        {"gray", 128, 128, 128},  {"grey", 128, 128, 128},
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
    if (t.size() == 7 && t[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hexDigit(t[i + 1])) < 0) return std::nullopt;
        p.r = static_cast<uint8_t>(v[0] * 16 + v[1]);
        p.g = static_cast<uint8_t>(v[2] * 16 + v[3]);
        p.b = static_cast<uint8_t>(v[4] * 16 + v[5]);
        return p;
    }
    if (t.size() == 4 && t[0] == '#') {
        int v[3];
        for (int i = 0; i < 3; ++i)
            if ((v[i] = hexDigit(t[i + 1])) < 0) return std::nullopt;
        p.r = static_cast<uint8_t>(v[0] * 17);
        p.g = static_cast<uint8_t>(v[1] * 17);
        p.b = static_cast<uint8_t>(v[2] * 17);
        return p;
    }
    return std::nullopt;
}

bool parseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseDimension(text.substr(0, x), width) && parseDimension(text.substr(x + 1), height);
}

bool resolveSize(const SizeRequest& request, const VecPoint& extentA, const VecPoint& extentB,
                 int* width, int* height, std::string* message) {
    if (request.width > 0 && request.height > 0) {
        *width = request.width;
        *height = request.height;
        return true;
    }
    double spanX = extentB.x - extentA.x, spanY = extentB.y - extentA.y;
    if (!std::isfinite(spanX) || spanX < 0) spanX = 0;
    if (!std::isfinite(spanY) || spanY < 0) spanY = 0;
    // A line along one axis keeps a side of one pixel; an empty drawing is
    // a square.
    const bool empty = spanX <= 0 && spanY <= 0;
    if (empty) spanX = spanY = 1;

    if (request.dpi > 0) {
        const double scale = request.dpi / kWpgUnitsPerInch;
        if (empty || !side(spanX * scale, width) || !side(spanY * scale, height)) {
            *message = empty ? "the drawing has no extent to measure at --dpi"
                             : "--dpi " + std::to_string(request.dpi) +
                                   " gives a picture larger than 32767 pixels on a side";
            return false;
        }
        return true;
    }
    if (request.width > 0) {
        *width = request.width;
        if (spanX <= 0) { // a vertical line: a square
            *height = request.width;
            return true;
        }
        if (!side(request.width * spanY / spanX, height)) {
            *message = "--width " + std::to_string(request.width) +
                       " gives a height above 32767 pixels for this drawing's aspect ratio";
            return false;
        }
        return true;
    }
    *width = kFittedSide;
    *height = kFittedSide;
    if (spanX > spanY) {
        side(kFittedSide * spanY / spanX, height);
    } else if (spanY > spanX) {
        side(kFittedSide * spanX / spanY, width);
    }
    return true;
}

} // namespace wpgtool
