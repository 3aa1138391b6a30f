/* Opens a picture through GdkPixbuf, as an image viewer does, at a size the
 * viewer asks for, and prints its size and the pixels asked about:
 *   pixbuf_probe FILE WIDTH HEIGHT [X,Y]...
 * prints "WIDTHxHEIGHT" and then "X,Y R G B A" per point; a failure prints
 * the message, the error's domain and code. Or which loader GdkPixbuf hands
 * the file to ("none" when no loader takes it):
 *   pixbuf_probe --loader FILE */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--loader") == 0) {
        GdkPixbufFormat* format = gdk_pixbuf_get_file_info(argv[2], NULL, NULL);
        /* The format's name is a copy for the caller to free. */
        gchar* name = format ? gdk_pixbuf_format_get_name(format) : NULL;
        printf("%s\n", name ? name : "none");
        g_free(name);
        return 0;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: %s FILE WIDTH HEIGHT [X,Y]...\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(argv[1], atoi(argv[2]), atoi(argv[3]), &error);
    if (!pixbuf) {
        fprintf(stderr, "%s: %s (%s %d)\n", argv[1], error ? error->message : "no picture",
                error ? g_quark_to_string(error->domain) : "", error ? error->code : 0);
        return 1;
    }
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    printf("%dx%d\n", width, height);
    for (int i = 4; i < argc; ++i) {
        int x = 0, y = 0;
        if (sscanf(argv[i], "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= width || y >= height) {
            fprintf(stderr, "bad point %s\n", argv[i]);
            return 2;
        }
        const guchar* p = pixels + y * stride + x * channels;
        printf("%d,%d %d %d %d %d\n", x, y, p[0], p[1], p[2], channels == 4 ? p[3] : 255);
    }
    g_object_unref(pixbuf);
    return 0;
}
