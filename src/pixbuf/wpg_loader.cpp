// GdkPixbuf loader module for WPG pictures. The viewer hands the file's
// bytes in pieces; the filter reads files by name, so the bytes are kept in
// an anonymous memory file and passed as /proc/self/fd/N. The picture is
// rendered once, at the size the viewer's size callback settles on.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <glib/gstdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "wpg/easy.h"

namespace {

struct LoadContext {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    GByteArray* bytes;
};

GdkPixbufError pixbufError(int32_t code) {
    switch (code) {
    case FLT_ERR_NO_MEMORY: return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case FLT_ERR_UNSUPPORTED_BITMAP: return GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION;
    default: return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    }
}

void setResultError(GError** error, int32_t code) {
    g_set_error(error, GDK_PIXBUF_ERROR, pixbufError(code), "WPG picture: %s: %s", wpgResultName(code),
                wpgResultMeaning(code));
}

bool writeAll(int fd, const guint8* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The bytes as a file the filter can open by name: a memory file where the
// kernel has them, else a temporary file removed once it is open.
int bytesAsFile(const GByteArray* bytes, GError** error) {
    int fd = memfd_create("wpg-pixbuf", MFD_CLOEXEC);
    if (fd < 0) {
        gchar* name = nullptr;
        fd = g_file_open_tmp("wpg-pixbuf-XXXXXX", &name, error);
        if (fd < 0) return -1;
        g_unlink(name);
        g_free(name);
    }
    if (!writeAll(fd, bytes->data, bytes->len)) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "WPG picture: cannot buffer the file: %s",
                    g_strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

gboolean renderPicture(LoadContext* context, const char* path, GError** error) {
    WpgPictureInfo info;
    int32_t result = wpgPictureInfo(path, &info);
    if (result != FLT_SUCCESS) {
        setResultError(error, result);
        return FALSE;
    }
    int width = info.width, height = info.height;
    if (context->sizeFunc) context->sizeFunc(&width, &height, context->userData);
    // A size callback that answers no size asks for the format alone.
    if (width <= 0 || height <= 0) return TRUE;

    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf) {
        setResultError(error, FLT_ERR_NO_MEMORY);
        return FALSE;
    }
    result = wpgRenderRgba(path, width, height, gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_rowstride(pixbuf));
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

gboolean loadIncrement(gpointer data, const guchar* buffer, guint size, GError** /*error*/) {
    auto* context = static_cast<LoadContext*>(data);
    g_byte_array_append(context->bytes, buffer, size);
    return TRUE;
}

gboolean stopLoad(gpointer data, GError** error) {
    auto* context = static_cast<LoadContext*>(data);
    gboolean done = FALSE;
    const int fd = bytesAsFile(context->bytes, error);
    if (fd >= 0) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        done = renderPicture(context, path.c_str(), error);
        close(fd);
    }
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
