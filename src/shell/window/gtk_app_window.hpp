#pragma once
// The program's window on GTK 3: a top-level window holding the web view.
//
// GTK 3 scale factors are whole numbers and sizes are in logical pixels, so a content size in
// device pixels becomes size / scale logical pixels.

#include "shell/interfaces/shell_interfaces.hpp"

#include <functional>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace zelvora {

class GtkAppWindow final : public AppWindow {
public:
    // Takes a reference on both; the web view must already be the window's child.
    GtkAppWindow(GtkWindow* window, WebKitWebView* web_view);
    ~GtkAppWindow() override;
    GtkAppWindow(const GtkAppWindow&) = delete;
    GtkAppWindow& operator=(const GtkAppWindow&) = delete;

    Status<> set_content_size(int width, int height) override;
    Status<> centre() override;
    Result<double> scale_factor() override;
    Status<> set_zoom(double zoom) override;
    void on_scale_factor_changed(std::function<void(double)> listener) override;
    Status<> show() override;
    Status<> close() override;
    Status<> minimize() override;

    // Starts moving the window with the pointer, if the primary button is still held down.
    Status<> start_dragging();

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }

private:
    static void scale_factor_notified(GtkWidget* widget, void* pspec, void* self);

    GtkWindow* window_;
    WebKitWebView* web_view_;
    unsigned long scale_handler_ = 0;
    std::vector<std::function<void(double)>> scale_listeners_;
};

}  // namespace zelvora
