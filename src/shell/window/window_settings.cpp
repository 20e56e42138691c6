#include "shell/window/window_settings.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace zelvora {
namespace {

// GTK sets the window-manager hints while it realizes the window (it asks for no close
// function when the window is not deletable); ours are set after it, so they are the ones that
// stay.
void set_functions_on_realize(GtkWidget* widget, gpointer functions) {
    if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) {
        gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GPOINTER_TO_UINT(functions)));
    }
}

// Style for this one window only, over the theme's.
void add_window_style(GtkWindow* window, const std::string& css_text) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, css_text.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

std::string css_color(const RgbColor& color) {
    return "rgb(" + std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue) +
           ")";
}

GdkRGBA gdk_color(const RgbColor& color) {
    return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
}

// A window shows what lies behind it only with a visual that has alpha, which needs a
// compositing screen; without one it stays opaque.
void make_transparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    GdkVisual* visual = screen != nullptr ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (visual == nullptr) return;
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

}  // namespace

unsigned window_functions(const WindowSettings& settings) {
    if (settings.resizable && settings.minimizable && settings.maximizable && settings.closable) {
        return GDK_FUNC_ALL;
    }
    unsigned functions = GDK_FUNC_MOVE;
    if (settings.resizable) functions |= GDK_FUNC_RESIZE;
    if (settings.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (settings.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (settings.closable) functions |= GDK_FUNC_CLOSE;
    return functions;
}

GtkWindow* new_configured_window(const WindowSettings& settings) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_default_size(window, settings.width, settings.height);
    if (settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // Not resizable also means fixed size hints, so the window manager cannot maximize it.
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_deletable(window, settings.closable);
    g_signal_connect_after(window, "realize", G_CALLBACK(set_functions_on_realize),
                           GUINT_TO_POINTER(window_functions(settings)));
    // GTK 3 draws the shadow of a window with client-side decorations on its "decoration" node.
    if (!settings.shadow) add_window_style(window, "decoration { box-shadow: none; margin: 0; }");
    if (settings.transparent) {
        make_transparent(window);
    } else if (settings.background_color) {
        // Shown wherever the web view has not drawn yet.
        add_window_style(window, "window { background-color: " + css_color(*settings.background_color) + "; }");
    }
    gtk_window_set_accept_focus(window, settings.focus);
    gtk_window_set_focus_on_map(window, settings.focus);
    gtk_window_set_keep_above(window, settings.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
    if (settings.visible_on_all_workspaces) gtk_window_stick(window);
    if (settings.maximized) gtk_window_maximize(window);
    if (settings.fullscreen) gtk_window_fullscreen(window);
    return window;
}

void configure_web_view(WebKitWebView* view, const WindowSettings& settings) {
    if (settings.transparent) {
        const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
        webkit_web_view_set_background_color(view, &clear);
    } else if (settings.background_color) {
        // Painted before the page's first frame and under a page without a background.
        const GdkRGBA background = gdk_color(*settings.background_color);
        webkit_web_view_set_background_color(view, &background);
    }
    if (!settings.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
}

}  // namespace zelvora
