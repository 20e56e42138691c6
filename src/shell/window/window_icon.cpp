/*
 * Decodes the configured PNG bytes into a pixbuf with a PNG loader, giving null on empty input or
 * any decode failure.
 */
#include "shell/window/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace zelvora {

GdkPixbuf* icon_pixbuf(const IconImage& image) {
    if (image.png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, image.png.data(), image.png.size(), nullptr);
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns its pixbuf; this reference keeps it alive after the loader is released
        // below.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace zelvora
