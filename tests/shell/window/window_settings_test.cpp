// The configured window settings on a real GTK window and web view. Needs a display: CTest
// runs it under Xvfb.

#include "shell/window/window_settings.hpp"

#include "config/app_config/app_config.hpp"
#include "shell/bridge/web_bridge.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "shell/window/gtk_app_window.hpp"
#include "shell/window/main_queue.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zelvora {
namespace {

// Fixture for the tests that need GTK: gtk_init_check runs once for the whole suite, and without a
// display the assertion fails in setup and no test of this fixture runs.
class WindowSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

// Iterates the main context until `done` holds; false after 60 s.
bool run_until(const std::function<bool()>& done) {
    // The 60 s deadline is measured from the call. Each pass runs at most one non-blocking
    // main-context iteration and then sleeps 1 ms, so `done` is checked again after every
    // dispatched callback and the loop never blocks waiting for an event.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// The window's _MOTIF_WM_HINTS as written on the X server: flags, functions, decorations.
struct MotifHints {
    unsigned long flags = 0, functions = 0, decorations = 0;
};

// Reads the property from the widget's GdkWindow, which exists only once the widget is realized;
// the tests therefore call gtk_widget_realize first. It gives nullopt when the property is absent
// or cannot be read.
std::optional<MotifHints> motif_hints(GtkWindow* window) {
    GdkAtom type = nullptr;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    // The same atom serves as both the property name and its expected type.
    GdkAtom hints = gdk_atom_intern_static_string("_MOTIF_WM_HINTS");
    // The length counts bytes, in whole 32-bit units: five of them.
    if (!gdk_property_get(gtk_widget_get_window(GTK_WIDGET(window)), hints, hints, 0, 20, FALSE, &type, &format,
                          &length, &data)) {
        return std::nullopt;
    }
    std::optional<MotifHints> read;
    // Format 32 comes as an array of longs, whatever their size.
    if (format == 32 && length >= static_cast<gint>(3 * sizeof(long))) {
        const auto* values = reinterpret_cast<const long*>(data);
        read = MotifHints{static_cast<unsigned long>(values[0]), static_cast<unsigned long>(values[1]),
                          static_cast<unsigned long>(values[2])};
    }
    // The buffer is freed whether or not it was parsed.
    g_free(data);
    return read;
}

// Each case starts from default WindowSettings, applies one change and compares window_functions
// against a GDK_FUNC bitmask. GDK_FUNC_MOVE is in every expected row, including "nothing", where
// it is the only bit.
TEST(WindowFunctions, FollowTheSettingsAndAlwaysAllowMoving) {
    struct Case {
        const char* name;
        std::function<void(WindowSettings&)> change;
        unsigned functions;
    };
    const Case cases[] = {
        {"shell defaults", [](WindowSettings&) {}, GDK_FUNC_ALL},
        {"the program's window", [](WindowSettings& w) { w = main_window_settings(); },
         GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE},
        {"not maximizable", [](WindowSettings& w) { w.maximizable = false; },
         GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE},
        {"not minimizable", [](WindowSettings& w) { w.minimizable = false; },
         GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_MAXIMIZE | GDK_FUNC_CLOSE},
        {"not closable", [](WindowSettings& w) { w.closable = false; },
         GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_MINIMIZE | GDK_FUNC_MAXIMIZE},
        {"nothing", [](WindowSettings& w) { w.resizable = w.minimizable = w.maximizable = w.closable = false; },
         GDK_FUNC_MOVE},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from this iteration.
        SCOPED_TRACE(c.name);
        WindowSettings settings;
        c.change(settings);
        EXPECT_EQ(window_functions(settings), c.functions);
    }
}

// The window is only realized, never shown, so the X properties exist while gtk_widget_get_visible
// stays false.
TEST_F(WindowSettingsTest, TheProgramsWindowHasNoFrameAndCannotBeResizedOrMaximized) {
    const WindowSettings settings = main_window_settings();
    GtkWindow* window = new_configured_window(settings);
    gtk_widget_realize(GTK_WIDGET(window));

    const auto hints = motif_hints(window);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->flags, 3u);  // functions and decorations given
    EXPECT_EQ(hints->functions, static_cast<unsigned long>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
    EXPECT_EQ(hints->decorations, 0u);

    EXPECT_STREQ(gtk_window_get_title(window), "ZELVORA \u00b7 Corvel x1");
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_TRUE(gtk_window_get_deletable(window));
    EXPECT_TRUE(gtk_window_get_accept_focus(window));
    EXPECT_TRUE(gtk_window_get_focus_on_map(window));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(window));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
    // A non-transparent window keeps the screen's system visual rather than an RGBA one.
    EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)),
              gdk_screen_get_system_visual(gtk_widget_get_screen(GTK_WIDGET(window))));
    gtk_widget_destroy(GTK_WIDGET(window));
}

TEST_F(WindowSettingsTest, GtkOwnHintsDoNotOverrideTheConfiguredOnes) {
    // GTK asks for "every function but close" for a window that cannot be closed; resizing and
    // maximizing stay off as configured.
    WindowSettings settings = main_window_settings();
    settings.closable = false;
    GtkWindow* window = new_configured_window(settings);
    gtk_widget_realize(GTK_WIDGET(window));
    const auto hints = motif_hints(window);
    ASSERT_TRUE(hints);
    // Starting from the program's window, MOVE | MINIMIZE | CLOSE, clearing closable removes only
    // CLOSE. Resize and maximize stay absent even though GTK's own hint for an undeletable window
    // would grant them.
    EXPECT_EQ(hints->functions, static_cast<unsigned long>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE));
    EXPECT_FALSE(gtk_window_get_deletable(window));
    gtk_widget_destroy(GTK_WIDGET(window));
}

TEST_F(WindowSettingsTest, TransparentWindowAndWebViewLetWhatIsBehindShowThrough) {
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        WindowSettings settings = main_window_settings();
        settings.transparent = transparent;
        GtkWindow* window = new_configured_window(settings);
        // The floating reference of the new web view is taken by gtk_container_add, so destroying
        // the window also destroys the view.
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        configure_web_view(view, settings);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
        GdkRGBA background{};
        webkit_web_view_get_background_color(view, &background);
        // A screen may have no RGBA visual. Then even a transparent window falls back to the
        // system visual, and only the web view's alpha is checked.
        if (transparent && rgba != nullptr) {
            EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), rgba);
            EXPECT_TRUE(gtk_widget_get_app_paintable(GTK_WIDGET(window)));
        } else {
            EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), gdk_screen_get_system_visual(screen));
        }
        // The web view's alpha depends only on the setting: 0 when transparent, 1 when opaque,
        // whatever visual the window got.
        EXPECT_EQ(background.alpha, transparent ? 0.0 : 1.0);
        gtk_widget_destroy(GTK_WIDGET(window));
    }
}

// A colour as CSS writes it, 8 bits a channel: "rgb(11,17,27)", "rgba(0,0,0,0)".
std::string css_text(const GdkRGBA& color) {
    // gdk_rgba_to_string writes "rgb(...)" for an opaque colour and "rgba(...)" otherwise, so
    // alpha is part of the comparison. The returned string is owned here and freed once copied.
    gchar* text = gdk_rgba_to_string(&color);
    std::string css(text);
    g_free(text);
    return css;
}

// Each case starts from the program's settings. The window's background is read from its style
// context, and the web view's from WebKit, before any page loads.
TEST_F(WindowSettingsTest, TheBackgroundColourFillsTheWindowAndTheWebViewUntilThePagePaints) {
    struct Case {
        const char* name;
        std::function<void(WindowSettings&)> change;
        std::optional<std::string> window;  // the window's own background; none: the theme's
        std::string web_view;
    };
    const std::string page = "rgb(11,17,27)";  // #0b111b
    const Case cases[] = {
        {"the program's window: the page's colour", [](WindowSettings&) {}, page, page},
        {"no colour: the theme's and the web view's own", [](WindowSettings& w) { w.background_color.reset(); },
         std::nullopt, "rgb(255,255,255)"},
        {"transparent wins over a colour", [](WindowSettings& w) { w.transparent = true; }, std::nullopt,
         "rgba(0,0,0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSettings settings = main_window_settings();
        c.change(settings);
        GtkWindow* window = new_configured_window(settings);
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        configure_web_view(view, settings);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

        GdkRGBA* drawn = nullptr;
        GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
        // gtk_style_context_get hands back a newly allocated GdkRGBA; it is freed after the
        // comparison.
        gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &drawn, nullptr);
        ASSERT_NE(drawn, nullptr);
        if (c.window) {
            EXPECT_EQ(css_text(*drawn), *c.window);
        } else {
            EXPECT_NE(css_text(*drawn), page) << "the theme's colour is left alone";
        }
        gdk_rgba_free(drawn);

        GdkRGBA background{};
        webkit_web_view_get_background_color(view, &background);
        EXPECT_EQ(css_text(background), c.web_view);
        gtk_widget_destroy(GTK_WIDGET(window));
    }
}

// Drop support is checked through the view's drag-destination target list, which is present only
// when dropping is enabled.
TEST_F(WindowSettingsTest, DroppingFilesOnTheWebViewFollowsItsSetting) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "drop enabled" : "drop disabled");
        WindowSettings settings = main_window_settings();
        settings.drag_drop_enabled = enabled;
        // The view is never put in a container, so its floating reference is sunk here and the
        // unref below destroys it.
        auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        configure_web_view(view, settings);
        EXPECT_EQ(gtk_drag_dest_get_target_list(GTK_WIDGET(view)) != nullptr, enabled);
        g_object_unref(view);
    }
}

// The page of this origin with the bridge attached as the shell attaches it.
class PageFile final : public PageFiles {
public:
    // Only "/index.html" is served; every other path gives nullopt.
    std::optional<ServedFile> open(std::string_view url_path) override {
        if (url_path != "/index.html") return std::nullopt;
        const std::string_view page = "<!doctype html><title>bridge</title>";
        return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(page.begin(), page.end()), "text/html",
                          std::nullopt};
    }
};

// Loads a page from a loopback server into a web view with an ephemeral context and its own user
// content manager, attaches the bridge to that manager, and reports what `typeof window.<bridge
// name>` evaluates to. Setup failures come back as descriptive strings, so the test's comparison
// shows the reason.
std::string type_of_bridge_object(bool global_bridge) {
    auto server = LoopbackServer::start(std::make_unique<PageFile>(), 0);
    if (!server) return "no server: " + server.error();
    MainQueue queue;
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
    GtkWindow* window = new_configured_window(main_window_settings());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    std::string type;
    {
        // The app window and the bridge live in this scope, so both are gone before the GTK window
        // is destroyed below.
        GtkAppWindow app_window(window, view);
        WebBridge::Settings settings;
        settings.origin = (*server)->origin();
        settings.window_label = "main";
        settings.object_name = std::string(kBridgeObjectName);
        settings.global_object = global_bridge;
        settings.permissions = page_permissions();
        auto bridge = WebBridge::attach(content, app_window, settings, {}, queue);
        if (!bridge) return "no bridge: " + bridge.error();

        bool loaded = false;
        // The unary plus turns the captureless lambda into a plain function pointer for
        // G_CALLBACK. The flag is set only on WEBKIT_LOAD_FINISHED, not on the earlier load
        // events.
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                         }),
                         &loaded);
        webkit_web_view_load_uri(view, ((*server)->origin() + "/index.html").c_str());
        // A load that never finishes sets `type`. The check at the end then skips waiting for the
        // evaluation.
        if (!run_until([&] { return loaded; })) type = "page never loaded";

        struct Evaluation {
            bool done = false;
            std::string type;
        } evaluation;
        // The expression gives "object" when the bridge put its object on `window`, and
        // "undefined" when it did not.
        const std::string script = "typeof window." + std::string(kBridgeObjectName);
        webkit_web_view_evaluate_javascript(
            view, script.c_str(), -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Evaluation*>(data);
                GError* error = nullptr;
                // The finish call returns either a JSCValue, whose string form becomes the answer,
                // or null with a GError, whose message is recorded instead.
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                if (value != nullptr) {
                    char* text = jsc_value_to_string(value);
                    out->type = text;
                    g_free(text);
                    g_object_unref(value);
                } else {
                    out->type = std::string("error: ") + (error != nullptr ? error->message : "?");
                    g_clear_error(&error);
                }
                out->done = true;
            },
            &evaluation);
        if (type.empty()) type = run_until([&] { return evaluation.done; }) ? evaluation.type : "no answer";
        // Releases the bridge while the view and the content manager it was attached to still
        // exist.
        bridge->reset();
    }
    gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(content);
    g_object_unref(web_context);
    return type;
}

// Global object on gives "object"; off gives "undefined", though the bridge itself is still
// attached in both cases.
TEST_F(WindowSettingsTest, TheGlobalBridgeObjectExistsOnlyWhenConfigured) {
    EXPECT_EQ(type_of_bridge_object(true), "object");
    EXPECT_EQ(type_of_bridge_object(false), "undefined");
}

}  // namespace
}  // namespace zelvora
