#pragma once
// The configured window settings on GTK 3 and WebKitGTK: each one that has a control here is
// applied when the window and its web view are made.
//
// Without a counterpart on Linux: content protection (X11 and GTK 3 have no way to keep a
// window out of screen captures), the https page origin (the page is served over plain http
// on loopback; the media player plays video from http only) and page zoom by keyboard or wheel
// when it is switched on (WebKitGTK has no zoom shortcuts of its own, so with it off there is
// nothing to hold back).

#include "config/app_config/app_config.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace zelvora {

// The window-manager functions (GdkWMFunction bits) that the settings leave to the user, or
// GDK_FUNC_ALL when they leave every one: resizing, minimizing, maximizing and closing each
// follow their setting; moving is always allowed (the page's drag region needs it).
unsigned window_functions(const WindowSettings& settings);

// A new top-level window as the settings describe it, not yet shown: title, initial size and
// position, frame, window-manager functions, shadow, transparency or background colour, focus,
// stacking, taskbar, workspaces, maximized and full-screen state.
GtkWindow* new_configured_window(const WindowSettings& settings);

// What the settings ask of the window's web view: a transparent background for a transparent
// window, else the configured background colour, and no drop target when dropping files is off.
void configure_web_view(WebKitWebView* view, const WindowSettings& settings);

}  // namespace zelvora
