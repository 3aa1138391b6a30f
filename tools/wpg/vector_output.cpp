#include "vector_output.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>

#include "wpg/cairo_paint.h"

namespace wpgtool {

namespace {

// cairo reports a file it cannot open as a write error on the surface.
int32_t surfaceFailure(cairo_status_t status, const std::string& path, std::string* problem) {
    *problem = path + ": " + cairo_status_to_string(status);
    return status == CAIRO_STATUS_WRITE_ERROR ? FLT_ERR_FILE_CREATE : FLT_ERR_FILE_WRITE;
}

int32_t paintOnSurface(cairo_surface_t* surface, VectorHandle* drawing, const OutputFile& output,
                       std::string* problem) {
    cairo_t* cr = cairo_create(surface);
    int32_t result = paintDrawing(cr, drawing, output.width, output.height, output.paper);
    cairo_destroy(cr);
    if (result != FLT_SUCCESS) return result;
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) return surfaceFailure(status, output.path, problem);
    return FLT_SUCCESS;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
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
    static const char* const prefixes[] = {"surface", "image", "pattern", "clip", "mask", "glyph", "source"};
    std::string out;
    out.reserve(svg.size());
    std::map<std::string, int> next;
    std::map<std::string, std::string> renamed;
    size_t i = 0;
    while (i < svg.size()) {
        bool replaced = false;
        const bool boundary = i == 0 || !std::isalnum(static_cast<unsigned char>(svg[i - 1]));
        if (boundary && std::isalpha(static_cast<unsigned char>(svg[i]))) {
            for (const char* prefix : prefixes) {
                const size_t n = std::strlen(prefix);
                if (svg.compare(i, n, prefix) != 0) continue;
                size_t end = i + n;
                while (end < svg.size() && std::isdigit(static_cast<unsigned char>(svg[end]))) ++end;
                if (end == i + n || (end < svg.size() && std::isalpha(static_cast<unsigned char>(svg[end])))) break;
                const std::string token = svg.substr(i, end - i);
                auto it = renamed.find(token);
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

int32_t writeSvg(VectorHandle* drawing, const OutputFile& output, std::string* problem) {
    std::string svg;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(appendToString, &svg, output.width, output.height);
    int32_t result = FLT_SUCCESS;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        result = FLT_ERR_NO_MEMORY;
    } else {
        result = paintOnSurface(surface, drawing, output, problem);
    }
    cairo_surface_destroy(surface);
    if (result != FLT_SUCCESS) return result;
    const std::string text = renumberSvgIds(svg);
    std::FILE* file = std::fopen(output.path.c_str(), "wb");
    if (!file) {
        *problem = output.path + ": " + std::strerror(errno);
        return FLT_ERR_FILE_CREATE;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *problem = output.path + ": " + std::strerror(errno);
        std::remove(output.path.c_str());
        return FLT_ERR_FILE_WRITE;
    }
    return FLT_SUCCESS;
}

} // namespace

int32_t paintDrawing(cairo_t* cr, VectorHandle* drawing, int width, int height, const Paper& paper) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return FLT_ERR_NO_MEMORY;
    if (!paper.transparent) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, paper.r / 255.0, paper.g / 255.0, paper.b / 255.0);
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
    result = vecPaint(context, drawing, 0);
    const int32_t deleted = imgDeletePaintContext(context);
    if (result == FLT_SUCCESS) result = deleted;
    if (result == FLT_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = FLT_ERR_NO_MEMORY;
    return result;
}

int32_t writeDrawing(VectorHandle* drawing, const OutputFile& output, std::string* problem) {
    cairo_surface_t* surface = nullptr;
    switch (output.format) {
    case OutputFormat::Svg: return writeSvg(drawing, output, problem);
    case OutputFormat::Pdf:
        surface = cairo_pdf_surface_create(output.path.c_str(), output.width, output.height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "wpg");
            if (!output.pdfDate.empty())
                cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, output.pdfDate.c_str());
        }
        break;
    case OutputFormat::Png:
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, output.width, output.height);
        break;
    }
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        if (output.format == OutputFormat::Png) return FLT_ERR_NO_MEMORY;
        return surfaceFailure(status, output.path, problem);
    }
    int32_t result = FLT_SUCCESS;
    if (output.format == OutputFormat::Png) {
        cairo_t* cr = cairo_create(surface);
        result = paintDrawing(cr, drawing, output.width, output.height, output.paper);
        cairo_destroy(cr);
        if (result == FLT_SUCCESS) {
            cairo_surface_flush(surface);
            status = cairo_surface_write_to_png(surface, output.path.c_str());
            if (status != CAIRO_STATUS_SUCCESS) result = surfaceFailure(status, output.path, problem);
        }
    } else {
        result = paintOnSurface(surface, drawing, output, problem);
    }
    cairo_surface_destroy(surface);
    if (result != FLT_SUCCESS && output.format != OutputFormat::Png) std::remove(output.path.c_str());
    return result;
}

std::string fileDate(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    std::tm tm{};
    const time_t t = st.st_mtime;
    if (!gmtime_r(&t, &tm)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace wpgtool
