#include "shell/window/gtk_app_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zelvora {
namespace {

// Rounded up: at a scale that does not divide the size (3), the page keeps at least its
// 1024 × 768 layout pixels instead of overflowing by one.
int logical(int device_pixels, int scale) { return (device_pixels + scale - 1) / scale; }

GdkDevice* pointer_device(GtkWidget* widget) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

GtkAppWindow::GtkAppWindow(GtkWindow* window, WebKitWebView* web_view)
    : window_(GTK_WINDOW(g_object_ref(window))), web_view_(WEBKIT_WEB_VIEW(g_object_ref(web_view))) {}

GtkAppWindow::~GtkAppWindow() {
    // A destroyed window has already dropped its handlers.
    if (scale_handler_ != 0 && g_signal_handler_is_connected(window_, scale_handler_)) {
        g_signal_handler_disconnect(window_, scale_handler_);
    }
    g_object_unref(web_view_);
    g_object_unref(window_);
}

Status<> GtkAppWindow::set_content_size(int width, int height) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    if (width <= 0 || height <= 0 || scale <= 0) return fail("invalid window size");
    const int logical_width = logical(width, scale);
    const int logical_height = logical(height, scale);
    // A window that cannot be resized takes the size its content asks for, so the request is
    // set on the web view; the resize covers the window's current allocation.
    gtk_widget_set_size_request(GTK_WIDGET(web_view_), logical_width, logical_height);
    gtk_window_set_default_size(window_, logical_width, logical_height);
    gtk_window_resize(window_, logical_width, logical_height);
    return done;
}

Status<> GtkAppWindow::centre() {
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) {
        monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    }
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return fail("no monitor to centre the window on");

    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(web_view_), &width, &height);
    if (width <= 0 || height <= 0) gtk_window_get_size(window_, &width, &height);
    gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return done;
}

Result<double> GtkAppWindow::scale_factor() {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    if (scale <= 0) return fail(std::string(kInvalidScaleFactorText));
    return static_cast<double>(scale);
}

Status<> GtkAppWindow::set_zoom(double zoom) {
    if (!(zoom > 0.0) || !std::isfinite(zoom)) return fail("invalid zoom factor");
    webkit_web_view_set_zoom_level(web_view_, zoom);
    return done;
}

void GtkAppWindow::on_scale_factor_changed(std::function<void(double)> listener) {
    scale_listeners_.push_back(std::move(listener));
    if (scale_handler_ == 0) {
        scale_handler_ =
            g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&GtkAppWindow::scale_factor_notified), this);
    }
}

void GtkAppWindow::scale_factor_notified(GtkWidget* widget, void*, void* data) {
    auto* self = static_cast<GtkAppWindow*>(data);
    const double scale = gtk_widget_get_scale_factor(widget);
    // A listener may add another; iterate over a copy.
    const auto listeners = self->scale_listeners_;
    for (const auto& listener : listeners) listener(scale);
}

Status<> GtkAppWindow::show() {
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return done;
}

Status<> GtkAppWindow::close() {
    gtk_window_close(window_);
    return done;
}

Status<> GtkAppWindow::minimize() {
    gtk_window_iconify(window_);
    return done;
}

Status<> GtkAppWindow::start_dragging() {
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkDevice* pointer = pointer_device(widget);
    if (gdk_window == nullptr || pointer == nullptr) return fail("the window cannot be dragged now");

    GdkModifierType buttons = static_cast<GdkModifierType>(0);
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &buttons);
    // The press may have ended while the request travelled from the page; a move begun without
    // a held button would follow the pointer until the next click.
    if ((buttons & GDK_BUTTON1_MASK) == 0) return done;

    int root_x = 0;
    int root_y = 0;
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, root_x, root_y, gtk_get_current_event_time());
    return done;
}

}  // namespace zelvora
