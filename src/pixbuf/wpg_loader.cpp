// GdkPixbuf loader module for WPG pictures. The viewer hands the file's
// bytes in pieces; they are gathered (never more than a picture may have)
// and read from memory through the easy interface, which reads them as the
// wpg tool does and under the same budgets. The picture is rendered once, at
// the size the viewer's size callback settles on, within the pixel budget.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <cstdint>
#include <cstring>

#include "wpg/easy.h"
#include "wpg/imaging.h"

namespace {

struct LoadContext {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    GByteArray* bytes;
    gboolean refused; // an increment was refused: nothing is rendered
};

GdkPixbufError pixbufError(int32_t code) {
    switch (code) {
    case FLT_ERR_NO_MEMORY: return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case FLT_ERR_WORK_LIMIT:
    case FLT_ERR_PIXEL_BUDGET:
    case FLT_ERR_OUTPUT_LIMIT:
    case FLT_ERR_PAGE_TOO_LARGE: return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case FLT_ERR_UNSUPPORTED_BITMAP: return GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION;
    default: return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    }
}

// The code's name and the easy interface's words for what failed.
void setResultError(GError** error, int32_t code) {
    WpgProblem problem;
    const bool worded = wpgLastProblem(&problem) == FLT_SUCCESS && problem.code == code && problem.text[0] != '\0';
    // Words that already name the code are not led by it again.
    if (worded && std::strstr(problem.text, wpgResultName(code)) != nullptr)
        g_set_error(error, GDK_PIXBUF_ERROR, pixbufError(code), "WPG picture: %s", problem.text);
    else
        g_set_error(error, GDK_PIXBUF_ERROR, pixbufError(code), "WPG picture: %s: %s", wpgResultName(code),
                    worded ? problem.text : wpgResultMeaning(code));
}

// A viewer may ask for any size of a scalable picture. The pixbuf and the
// rendering surface behind it each hold width x height pixels of four
// bytes; a size beyond an eighth of the kernel's pixel budget (2^25 pixels,
// 128 MiB each, by default) is refused in words, as the tool refuses a
// render over the budget. (Handing back a smaller picture would not help:
// GdkPixbuf scales it up to the size asked.)
bool withinPixelBudget(int width, int height, GError** error) {
    const int64_t room = imgGetPixelBudget() / 8;
    if (int64_t{width} * height <= room) return true;
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "WPG picture: %dx%d pixels are over the %lld a viewer's picture may have; ask for a smaller size",
                width, height, static_cast<long long>(room));
    return false;
}

gboolean renderPicture(LoadContext* context, GError** error) {
    const GByteArray* bytes = context->bytes;
    WpgPictureInfo info;
    int32_t result = wpgPictureInfoMemory(bytes->data, bytes->len, &info);
    if (result != FLT_SUCCESS) {
        setResultError(error, result);
        return FALSE;
    }
    int width = info.width, height = info.height;
    if (context->sizeFunc) context->sizeFunc(&width, &height, context->userData);
    // A size callback that answers no size asks for the format alone.
    if (width <= 0 || height <= 0) return TRUE;
    if (!withinPixelBudget(width, height, error)) return FALSE;

    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "WPG picture: no memory for a %dx%d picture", width, height);
        return FALSE;
    }
    result = wpgRenderRgbaMemory(bytes->data, bytes->len, width, height, gdk_pixbuf_get_pixels(pixbuf),
                                 gdk_pixbuf_get_rowstride(pixbuf));
    if (result != FLT_SUCCESS) {
        g_object_unref(pixbuf);
        setResultError(error, result);
        return FALSE;
    }
    if (context->preparedFunc) context->preparedFunc(pixbuf, nullptr, context->userData);
    if (context->updatedFunc) context->updatedFunc(pixbuf, 0, 0, width, height, context->userData);
    g_object_unref(pixbuf);
    return TRUE;
}

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** /*error*/) {
    auto* context = g_new0(LoadContext, 1);
    context->sizeFunc = sizeFunc;
    context->preparedFunc = preparedFunc;
    context->updatedFunc = updatedFunc;
    context->userData = userData;
    context->bytes = g_byte_array_new();
    return context;
}

gboolean loadIncrement(gpointer data, const guchar* buffer, guint size, GError** error) {
    auto* context = static_cast<LoadContext*>(data);
    // Nothing beyond what a picture may have is gathered: a stream that
    // goes on is refused as soon as it passes the limit.
    if (static_cast<int64_t>(context->bytes->len) + size > WPG_PICTURE_BYTE_LIMIT) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                    "WPG picture: more than %lld bytes, more than one picture may have",
                    static_cast<long long>(WPG_PICTURE_BYTE_LIMIT));
        context->refused = TRUE;
        return FALSE;
    }
    g_byte_array_append(context->bytes, buffer, size);
    return TRUE;
}

gboolean stopLoad(gpointer data, GError** error) {
    auto* context = static_cast<LoadContext*>(data);
    const gboolean done = !context->refused && renderPicture(context, error);
    g_byte_array_unref(context->bytes);
    g_free(context);
    return done;
}

} // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = beginLoad;
    module->load_increment = loadIncrement;
    module->stop_load = stopLoad;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    // Both WPG versions begin with the WordPerfect file id, which WordPerfect
    // documents share; the header's file type at byte 9 (0x16) tells a
    // picture. Bytes 4 to 8 (the data offset and the product type) may be
    // anything.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<gchar*>("\xffWPC-----\x16"), const_cast<gchar*>("    ***** "), 100},
        {nullptr, nullptr, 0},
    };
    // GdkPixbuf picks a loader by the content type it sniffs from the first
    // bytes, so the module claims only the picture's type: packaging's MIME
    // description names a file image/x-wpg by the same id and file type, and a
    // WordPerfect document (application/vnd.wordperfect) never reaches it.
    static const gchar* mimeTypes[] = {"image/x-wpg", "application/x-wpg", nullptr};
    static const gchar* extensions[] = {"wpg", nullptr};
    info->name = const_cast<gchar*>("wpg");
    info->signature = signature;
    info->description = const_cast<gchar*>("WordPerfect Graphics");
    info->mime_types = const_cast<gchar**>(mimeTypes);
    info->extensions = const_cast<gchar**>(extensions);
    info->flags = GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("other");
}

} // extern "C"
