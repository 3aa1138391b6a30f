#include "vector_output.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "png_writer.h"
#include "wpg/cairo_paint.h"

namespace wpgtool {

namespace {

// The SVG as cairo writes it, held to the output's byte limit.
struct SvgBuffer {
    std::string* text;
    int64_t limit; // 0: none
    bool over = false;
};

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    auto* buffer = static_cast<SvgBuffer*>(closure);
    if (buffer->limit > 0 && static_cast<int64_t>(buffer->text->size()) + length > buffer->limit) {
        buffer->over = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    try {
        buffer->text->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

// cairo numbers the ids of SVG elements (surface7, image12, ...) from
// counters shared by the whole process, so the same picture would come out
// differently depending on what the process drew before it. Renumbering each
// prefix by first appearance makes the file depend on the picture alone.
std::string renumberSvgIds(const std::string& svg) {
    // None of these words begins another, so once one matches, the rest need not be tried.
    static const char* const prefixes[] = {"surface", "image", "pattern", "clip", "mask", "glyph", "source"};
    std::string out;
    out.reserve(svg.size());
    // `next` counts the ids given out for each prefix; `renamed` remembers each old id, so a
    // definition and its references get the same new one.
    std::map<std::string, int> next;
    std::map<std::string, std::string> renamed;
    size_t i = 0;
    while (i < svg.size()) {
        bool replaced = false;
        // A letter or digit just before means the middle of a longer word. In "url(#clip3)" the
        // '#' lets the id start at "clip3".
        const bool boundary = i == 0 || !std::isalnum(static_cast<unsigned char>(svg[i - 1]));
        if (boundary && std::isalpha(static_cast<unsigned char>(svg[i]))) {
            for (const char* prefix : prefixes) {
                const size_t n = std::strlen(prefix);
                if (svg.compare(i, n, prefix) != 0) continue;
                size_t end = i + n;
                while (end < svg.size() && std::isdigit(static_cast<unsigned char>(svg[end]))) ++end;
                // A prefix without a number, or with a letter after it, is an ordinary word such
                // as the element names "image" and "clipPath", and is copied unchanged.
                if (end == i + n || (end < svg.size() && std::isalpha(static_cast<unsigned char>(svg[end])))) break;
                const std::string token = svg.substr(i, end - i);
                auto it = renamed.find(token);
                // The first sight of an id takes its prefix's next number, from 1: surface12,
                // surface9, surface12 become surface1, surface2, surface1.
                if (it == renamed.end())
                    it = renamed.emplace(token, std::string(prefix) + std::to_string(++next[prefix])).first;
                out += it->second;
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += svg[i++];
    }
    return out;
}

// Collects the <text> element of every text the painter shows as glyphs.
struct SvgTextSink {
    std::vector<std::string>* elements;
    bool failed = false;
};

// A number for an SVG attribute: three decimals at most, no trailing zeros.
std::string svgNumber(double v) {
    if (!std::isfinite(v)) v = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

void appendEscaped(std::string& out, const char* text, bool inName) {
    for (const char* c = text; *c != 0; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'':
        case ',':
            if (!inName) out += *c; // a family name is quoted in a list of names
            break;
        default: out += *c; break;
        }
    }
}

// The face list of a text: what it asked for first (a reader that has that
// face draws with it), then the face this machine drew it with, then its
// generic family.
std::string fontFamilyList(const ImgShownText& t) {
    std::string list;
    auto add = [&list](const char* name) {
        if (name == nullptr || *name == 0) return;
        std::string quoted = "'";
        appendEscaped(quoted, name, true);
        quoted += "'";
        if (list.find(quoted) != std::string::npos) return;
        if (!list.empty()) list += ", ";
        list += quoted;
    };
    add(t.requestedFamily);
    add(t.family);
    if (t.genericFamily != nullptr && *t.genericFamily != 0) {
        if (!list.empty()) list += ", ";
        list += t.genericFamily;
    }
    return list;
}

void collectSvgText(void* user, const ImgShownText* t) {
    auto* sink = static_cast<SvgTextSink*>(user);
    try {
        const double* m = t->matrix;
        const bool upright = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1;
        const double shiftX = upright ? m[4] : 0, shiftY = upright ? m[5] : 0;
        std::string e = "<text xml:space=\"preserve\"";
        if (!upright) {
            e += " transform=\"matrix(";
            for (int i = 0; i < 6; ++i) e += (i ? " " : "") + svgNumber(m[i]);
            e += ")\"";
        }
        // Every character's place is given, so the words land where the
        // picture puts them whatever shaping the reader does; the alignment
        // is in those places.
        e += " x=\"";
        for (int32_t i = 0; i < t->count; ++i) e += (i ? " " : "") + svgNumber(t->x[i] + shiftX);
        e += "\" y=\"" + svgNumber(t->y + shiftY) + "\" font-family=\"" + fontFamilyList(*t) + "\" font-size=\"" +
            svgNumber(t->fontSize) + "\"";
        if (t->bold) e += " font-weight=\"bold\"";
        if (t->italic) e += " font-style=\"italic\"";
        char fill[16];
        std::snprintf(fill, sizeof fill, "#%02x%02x%02x", t->color & 0xFF, (t->color >> 8) & 0xFF,
                      (t->color >> 16) & 0xFF);
        e += " fill=\"";
        e += fill;
        e += "\">";
        appendEscaped(e, t->utf8, false);
        e += "</text>";
        sink->elements->push_back(std::move(e));
    } catch (...) {
        sink->failed = true;
    }
}

// cairo writes a text shown as glyphs as a group of <use> elements of glyph
// symbols; each group, in painting order, gives way to the text's <text>
// element and the symbols go. False when the groups are not one per text.
bool textInPlaceOfGlyphs(const std::string& svg, const std::vector<std::string>& texts, std::string* out) {
    static const std::string groupStart = "<g style=\"fill:";
    static const std::string firstUse = "\n  <use xlink:href=\"#glyph";
    static const std::string symbolStart = "<symbol overflow=\"visible\" id=\"glyph";
    out->clear();
    out->reserve(svg.size());
    size_t used = 0, i = 0;
    while (i < svg.size()) {
        const size_t symbol = svg.find(symbolStart, i);
        const size_t group = svg.find(groupStart, i);
        const size_t next = std::min(symbol, group);
        if (next == std::string::npos) {
            out->append(svg, i, std::string::npos);
            break;
        }
        out->append(svg, i, next - i);
        if (next == symbol) {
            const size_t end = svg.find("</symbol>", next);
            if (end == std::string::npos) return false;
            i = end + 9;
            if (i < svg.size() && svg[i] == '\n') ++i;
            continue;
        }
        const size_t tagEnd = svg.find('>', next);
        if (tagEnd == std::string::npos) return false;
        if (svg.compare(tagEnd + 1, firstUse.size(), firstUse) != 0) {
            out->append(svg, next, tagEnd + 1 - next);
            i = tagEnd + 1;
            continue;
        }
        const size_t end = svg.find("</g>", tagEnd);
        if (end == std::string::npos || used >= texts.size()) return false;
        *out += texts[used++];
        i = end + 4;
    }
    if (used != texts.size()) return false;
    // The glyph symbols' group in the definitions is left empty.
    const std::string emptyDefs = "<defs>\n<g>\n</g>\n</defs>\n";
    const size_t defs = out->find(emptyDefs);
    if (defs != std::string::npos) out->erase(defs, emptyDefs.size());
    return true;
}

// An SVG root's width or height from a page side in points: inches when
// the page has the picture's real size, pixels at 96 per inch when a size
// in pixels was asked for.
std::string svgLength(const RenderSettings& settings, double points) {
    if (settings.sizeAsked || settings.size.inchesX <= 0 || settings.size.inchesY <= 0)
        return svgNumber(points * kCssPixelsPerInch / 72.0) + "px";
    return svgNumber(points / 72.0) + "in";
}

// The root element's width and height replaced (its viewBox stays).
std::string withRootSize(const std::string& svg, const std::string& width, const std::string& height) {
    const size_t root = svg.find("<svg ");
    if (root == std::string::npos) return svg;
    const size_t rootEnd = svg.find('>', root);
    std::string out = svg;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{" width=\"", width}, {" height=\"", height}}) {
        const size_t at = out.find(name, root);
        if (at == std::string::npos || at > rootEnd) continue;
        const size_t from = at + name.size();
        const size_t to = out.find('"', from);
        if (to == std::string::npos) continue;
        out.replace(from, to - from, value);
    }
    return out;
}

int32_t cairoFailure(cairo_status_t status, const OutputFile& out, std::string* problem) {
    *problem = !out.error().empty() ? out.error() : cairo_status_to_string(status);
    if (out.overLimit()) return FLT_ERR_OUTPUT_LIMIT;
    if (!out.error().empty()) return FLT_ERR_FILE_WRITE;
    switch (status) {
    case CAIRO_STATUS_NO_MEMORY: return FLT_ERR_NO_MEMORY;
    // cairo refusing what it was asked to draw is no fault of the disk.
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_INVALID_MATRIX:
    case CAIRO_STATUS_INVALID_STRIDE: return FLT_ERR_PAGE_TOO_LARGE;
    default: return FLT_ERR_FILE_WRITE;
    }
}

// Paints, finishes the surface and checks it: cairo writes a vector file's
// last bytes only at the finish, so a failure there is a failed output.
int32_t paintAndFinish(cairo_surface_t* surface, VectorHandle* drawing, const RenderSettings& settings, double scaleX,
                       double scaleY, const OutputFile& out, std::string* problem, const TextShown* text) {
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scaleX, scaleY);
    int32_t result = paintDrawing(cr, drawing, settings.size.width, settings.size.height, settings.paper, text);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    if (result == FLT_SUCCESS && status != CAIRO_STATUS_SUCCESS) result = cairoFailure(status, out, problem);
    return result;
}

// The SVG of the drawing as cairo writes it, with texts shown as glyphs
// when `texts` is given (each then also described in it, in painting order).
int32_t paintSvg(VectorHandle* drawing, const RenderSettings& settings, const OutputFile& out, std::string* problem,
                 std::vector<std::string>* texts, std::string* svg) {
    SvgBuffer buffer{svg, out.byteLimit()};
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(appendToString, &buffer, settings.size.width, settings.size.height);
    // Pixels with a viewBox of the same numbers; the root's size in real
    // units is set afterwards.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    int32_t result = FLT_SUCCESS;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        result = FLT_ERR_NO_MEMORY;
    } else {
        SvgTextSink sink{texts};
        const TextShown shown{collectSvgText, &sink};
        result = paintAndFinish(surface, drawing, settings, 1, 1, out, problem, texts ? &shown : nullptr);
        if (buffer.over) {
            result = FLT_ERR_OUTPUT_LIMIT;
            *problem = OutputFile::overLimitText(out.byteLimit());
        }
        if (result == FLT_SUCCESS && sink.failed) result = FLT_ERR_NO_MEMORY;
    }
    cairo_surface_destroy(surface);
    return result;
}

int32_t writeSvg(VectorHandle* drawing, const RenderSettings& settings, OutputFile& out, std::string* problem) {
    std::string svg;
    std::vector<std::string> texts;
    int32_t result = paintSvg(drawing, settings, out, problem, settings.textAsPaths ? nullptr : &texts, &svg);
    if (result != FLT_SUCCESS) return result;
    if (!settings.textAsPaths) {
        std::string withText;
        if (textInPlaceOfGlyphs(svg, texts, &withText)) {
            svg.swap(withText);
        } else {
            // cairo drew some text another way than as glyphs of its face:
            // the whole picture is drawn again with every text as outlines.
            svg.clear();
            result = paintSvg(drawing, settings, out, problem, nullptr, &svg);
            if (result != FLT_SUCCESS) return result;
        }
    }
    double pageW = 0, pageH = 0;
    pageSize(settings, &pageW, &pageH);
    const std::string text = withRootSize(renumberSvgIds(svg), svgLength(settings, pageW), svgLength(settings, pageH));
    if (!out.write(text.data(), text.size())) {
        *problem = out.error();
        return FLT_ERR_FILE_WRITE;
    }
    return FLT_SUCCESS;
}

// An EPS goes through this on its way to the file: cairo bounds it by what
// it draws, which drops the page's margins; the picture's page, and so its
// size on paper, is the box instead. The comments end with the page setup,
// and the rest passes as it comes.
struct EpsPageBox {
    OutputFile* out;
    std::string box; // "0 0 W H"
    std::string line; // the comment line being gathered
    bool done = false;
};

// Comment lines are short; a longer one is no comment of the header.
constexpr size_t kLongestEpsComment = 1024;

cairo_status_t writeEpsWithPageBox(void* closure, const unsigned char* data, unsigned int length) {
    auto* eps = static_cast<EpsPageBox*>(closure);
    unsigned int at = 0;
    try {
        while (!eps->done && at < length) {
            const char c = static_cast<char>(data[at++]);
            eps->line += c;
            if (c != '\n' && eps->line.size() < kLongestEpsComment) continue;
            for (const char* key : {"%%BoundingBox:", "%%PageBoundingBox:"})
                if (eps->line.rfind(key, 0) == 0) eps->line = std::string(key) + " " + eps->box + "\n";
            eps->done = eps->line.rfind("%%EndPageSetup", 0) == 0 || c != '\n';
            if (!eps->out->write(eps->line.data(), eps->line.size())) return CAIRO_STATUS_WRITE_ERROR;
            eps->line.clear();
        }
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    if (at == length) return CAIRO_STATUS_SUCCESS;
    return OutputFile::cairoWrite(eps->out, data + at, length - at);
}

int32_t writePaged(VectorHandle* drawing, const RenderSettings& settings, OutputFile& out, std::string* problem) {
    double pageW = 0, pageH = 0;
    pageSize(settings, &pageW, &pageH);
    cairo_surface_t* surface = nullptr;
    EpsPageBox eps{&out,
                   "0 0 " + std::to_string(static_cast<long long>(std::ceil(pageW))) + " " +
                       std::to_string(static_cast<long long>(std::ceil(pageH))),
                   {}};
    if (settings.format == OutputFormat::Pdf) {
        surface = cairo_pdf_surface_create_for_stream(OutputFile::cairoWrite, &out, pageW, pageH);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "wpg");
            if (!settings.pdfDate.empty())
                cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, settings.pdfDate.c_str());
        }
    } else if (settings.format == OutputFormat::Eps) {
        surface = cairo_ps_surface_create_for_stream(writeEpsWithPageBox, &eps, pageW, pageH);
        cairo_ps_surface_set_eps(surface, 1);
    } else {
        surface = cairo_ps_surface_create_for_stream(OutputFile::cairoWrite, &out, pageW, pageH);
    }
    int32_t result = FLT_SUCCESS;
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        result = cairoFailure(status, out, problem);
    } else {
        const TextShown shown{nullptr, nullptr};
        result = paintAndFinish(surface, drawing, settings, pageW / settings.size.width, pageH / settings.size.height,
                                out, problem, settings.textAsPaths ? nullptr : &shown);
    }
    cairo_surface_destroy(surface);
    return result;
}

// Each pixel of `image` repeated `k` times along both axes.
cairo_surface_t* repeated(cairo_surface_t* image, int k) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_t* big = cairo_image_surface_create(cairo_image_surface_get_format(image), w * k, h * k);
    // The failed surface itself is returned, so writeImage has one status check for both of its
    // sources.
    if (cairo_surface_status(big) != CAIRO_STATUS_SUCCESS) return big;
    // Pending drawing must reach memory before the pixels are read directly;
    // cairo_surface_mark_dirty below is the counterpart after writing them.
    cairo_surface_flush(image);
    const unsigned char* in = cairo_image_surface_get_data(image);
    unsigned char* outPixels = cairo_image_surface_get_data(big);
    const int inStride = cairo_image_surface_get_stride(image), outStride = cairo_image_surface_get_stride(big);
    for (int y = 0; y < h * k; ++y) {
        // Strides are in bytes and may include padding, so the row is located in bytes and then
        // read as 32-bit pixels. With k = 3, rows 0 to 2 copy source row 0 and row 3 starts source
        // row 1. Formats of another pixel width would not work here.
        const auto* from = reinterpret_cast<const uint32_t*>(in + static_cast<ptrdiff_t>(y / k) * inStride);
        auto* to = reinterpret_cast<uint32_t*>(outPixels + static_cast<ptrdiff_t>(y) * outStride);
        for (int x = 0; x < w * k; ++x) to[x] = from[x / k];
    }
    cairo_surface_mark_dirty(big);
    return big;
}

} // namespace

int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, int width, int height, const Paper& paper,
                     const TextShown* text, const RowsTaken* rows) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FLT_ERR_NO_MEMORY;
    if (!paper.transparent) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, paper.r / 255.0, paper.g / 255.0, paper.b / 255.0, paper.a / 255.0);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    int32_t result = vecResetView(drawing, 0);
    if (result != FLT_SUCCESS) return result;
    drawing->viewport = VecRect{0, 0, width, height};
    result = vecSetPan(drawing, VecIntPoint{0, 0});
    if (result != FLT_SUCCESS) return result;

    ImgPaintContext* context = imgCreateCairoPaintContext(cr, width, height);
    if (!context) return FLT_ERR_NO_MEMORY;
    if (text != nullptr) result = imgSetTextMode(context, IMG_TEXT_GLYPHS, text->sink, text->user);
    if (result == FLT_SUCCESS)
        result =
            rows != nullptr ? vecPaintRows(context, drawing, 0, rows->take, rows->user) : vecPaint(context, drawing, 0);
    const int32_t deleted = imgDeletePaintContext(context);
    if (result == FLT_SUCCESS) result = deleted;
    if (result == FLT_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = FLT_ERR_NO_MEMORY;
    return result;
}

void pageSize(const RenderSettings& settings, double* width, double* height) {
    // Pixels at 96 per inch become points at 72 per inch: 800 pixels give 600 points. A drawing
    // flat along one axis also takes this way, since its physical size would make a page with a
    // side of zero. Otherwise 2 inches give 144 points.
    if (settings.sizeAsked || settings.size.inchesX <= 0 || settings.size.inchesY <= 0) {
        *width = settings.size.width * 72.0 / kCssPixelsPerInch;
        *height = settings.size.height * 72.0 / kCssPixelsPerInch;
        return;
    }
    *width = settings.size.inchesX * 72.0;
    *height = settings.size.inchesY * 72.0;
}

void rasterDpi(const RenderSettings& settings, double* x, double* y) {
    *x = settings.size.inchesX > 0 ? settings.size.width / settings.size.inchesX : 0;
    *y = settings.size.inchesY > 0 ? settings.size.height / settings.size.inchesY : 0;
    // A resolution known for one axis only is dropped, so callers get two positive values or two
    // zeros. 1024 pixels over 2 inches give 512.
    if (*x <= 0 || *y <= 0) *x = *y = 0;
}

int32_t writeImage(cairo_surface_t* image, const RenderSettings& settings, int repeat, OutputFile& out,
                   std::string* problem) {
    cairo_surface_t* source = repeat > 1 ? repeated(image, repeat) : cairo_surface_reference(image);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        return FLT_ERR_NO_MEMORY;
    }
    cairo_surface_flush(source);
    PngImage png;
    png.pixels = cairo_image_surface_get_data(source);
    png.width = cairo_image_surface_get_width(source);
    png.height = cairo_image_surface_get_height(source);
    png.stride = cairo_image_surface_get_stride(source);
    png.alpha = settings.paper.transparent || settings.paper.a < 255;
    rasterDpi(settings, &png.dpiX, &png.dpiY);
    std::string error;
    const bool written = writePng(
        png, [&out](const uint8_t* data, size_t length) { return out.write(data, length); }, &error,
        PngSettings{1, settings.pngFilter});
    cairo_surface_destroy(source);
    if (!written) {
        *problem = !out.error().empty() ? out.error() : error;
        return FLT_ERR_FILE_WRITE;
    }
    return FLT_SUCCESS;
}

namespace {

// A PNG encoded beside the painting: each run of finished bands is encoded
// by the painting thread that finished it, while the others paint on.
struct PngBesidePainting {
    PngStream* png;
    const uint8_t* pixels;
    int stride;

    static int32_t take(void* user, int32_t firstRow, int32_t rowCount) {
        auto* self = static_cast<PngBesidePainting*>(user);
        const uint8_t* first = self->pixels + static_cast<ptrdiff_t>(firstRow) * self->stride;
        return self->png->addRows(first, self->stride, rowCount) ? FLT_SUCCESS : FLT_ERR_FILE_WRITE;
    }
};

} // namespace

int32_t writeDrawing(VectorHandle* drawing, const RenderSettings& settings, OutputFile& out, std::string* problem) {
    switch (settings.format) {
    case OutputFormat::Svg: return writeSvg(drawing, settings, out, problem);
    case OutputFormat::Pdf:
    case OutputFormat::Ps:
    case OutputFormat::Eps: return writePaged(drawing, settings, out, problem);
    case OutputFormat::Png: break;
    }
    const int repeat = settings.size.repeat;
    const int w = settings.size.width / repeat, h = settings.size.height / repeat;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return FLT_ERR_NO_MEMORY;
    }
    cairo_t* cr = cairo_create(surface);
    int32_t result = FLT_SUCCESS;
    if (repeat > 1 || out.isStandardOutput()) {
        // An enlarged raster-only picture has its pixels repeated once
        // painted; standard output gets no bytes before the painting has
        // succeeded.
        result = paintDrawing(cr, drawing, w, h, settings.paper);
        if (result == FLT_SUCCESS) result = writeImage(surface, settings, repeat, out, problem);
    } else {
        PngImage header;
        header.width = w;
        header.height = h;
        header.alpha = settings.paper.transparent || settings.paper.a < 255;
        rasterDpi(settings, &header.dpiX, &header.dpiY);
        PngStream png(
            header, [&out](const uint8_t* data, size_t length) { return out.write(data, length); },
            PngSettings{1, settings.pngFilter});
        cairo_surface_flush(surface);
        // The surface is thrown away once encoded: its rows, once painted,
        // hold their own image data.
        png.gatherInRows(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
        PngBesidePainting encoder{&png, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface)};
        const RowsTaken rows{&PngBesidePainting::take, &encoder};
        result = png.begin() ? paintDrawing(cr, drawing, w, h, settings.paper, nullptr, &rows) : FLT_ERR_FILE_WRITE;
        if (result == FLT_SUCCESS && !png.finish()) result = FLT_ERR_FILE_WRITE;
        if (result == FLT_ERR_FILE_WRITE) *problem = !out.error().empty() ? out.error() : png.error();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return result;
}

std::string fileDate(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    const time_t t = st.st_mtime;
    // gmtime_r fills the caller's own tm, so jobs on several threads do not share a buffer, and
    // UTC keeps the text independent of the machine's time zone.
    if (!gmtime_r(&t, &tm)) return {};
    // The text needs 20 characters and its terminator for a four-digit year.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace wpgtool
