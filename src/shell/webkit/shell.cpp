#include "shell/webkit/shell.hpp"

#include "shell/page_server/asset_page_files.hpp"
#include "shell/webkit/page_recovery.hpp"
#include "shell/window/gtk_folder_picker.hpp"
#include "shell/window/user_folders.hpp"
#include "shell/window/window_icon.hpp"
#include "shell/window/window_settings.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace zelvora {

class ResponsivenessWatch;

struct Shell::ShellWindow {
    std::string label;
    std::string page_url;
    std::unique_ptr<GtkAppWindow> window;
    std::unique_ptr<WebBridge> bridge;
    std::unique_ptr<PageRecovery> recovery;
    std::unique_ptr<ResponsivenessWatch> responsiveness;
};

// Tells a window's recovery when its web process stops or starts responding, and while it does
// not, ticks it once a second so it can ask the player. WebKitGTK finds a hang itself (a web
// process that leaves an input event or a ping unanswered for a few seconds).
class ResponsivenessWatch {
public:
    ResponsivenessWatch(WebKitWebView* view, PageRecovery& recovery) : view_(view), recovery_(recovery) {
        handler_ = g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(&changed), this);
    }
    ~ResponsivenessWatch() {
        stop_ticking();
        if (g_signal_handler_is_connected(view_, handler_)) g_signal_handler_disconnect(view_, handler_);
    }
    ResponsivenessWatch(const ResponsivenessWatch&) = delete;
    ResponsivenessWatch& operator=(const ResponsivenessWatch&) = delete;

private:
    static void changed(WebKitWebView* view, GParamSpec*, gpointer data) {
        auto* self = static_cast<ResponsivenessWatch*>(data);
        self->recovery_.responsiveness_changed(webkit_web_view_get_is_web_process_responsive(view) != FALSE);
        if (self->recovery_.unresponsive())
            self->start_ticking();
        else
            self->stop_ticking();
    }
    static gboolean tick(gpointer data) {
        auto* self = static_cast<ResponsivenessWatch*>(data);
        self->recovery_.tick();
        if (self->recovery_.unresponsive()) return G_SOURCE_CONTINUE;
        self->timer_ = 0;
        return G_SOURCE_REMOVE;
    }
    void start_ticking() {
        if (timer_ == 0) timer_ = g_timeout_add_seconds(1, &tick, this);
    }
    void stop_ticking() {
        if (timer_ != 0) g_source_remove(timer_);
        timer_ = 0;
    }

    WebKitWebView* view_;
    PageRecovery& recovery_;
    unsigned long handler_ = 0;
    guint timer_ = 0;
};

namespace {

class FanOutEvents final : public EventSink {
public:
    explicit FanOutEvents(std::vector<std::shared_ptr<EventSink>> sinks) : sinks_(std::move(sinks)) {}
    void emit(std::string_view event, std::string json_payload) override {
        for (std::size_t i = 0; i + 1 < sinks_.size(); ++i) sinks_[i]->emit(event, json_payload);
        if (!sinks_.empty()) sinks_.back()->emit(event, std::move(json_payload));
    }

private:
    std::vector<std::shared_ptr<EventSink>> sinks_;
};

struct PolicyContext {
    std::string origin;
};

// Only our own origin may be shown: links, scripts, dropped files (which would open as
// file: URLs) and redirects elsewhere are refused, and so is every new window.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    const auto* policy = static_cast<const PolicyContext*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri != nullptr && is_own_url(policy->origin, uri))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            // What the view cannot show would become a download.
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        default: webkit_policy_decision_ignore(decision); return TRUE;
    }
}

void free_policy(gpointer data, GClosure*) { delete static_cast<PolicyContext*>(data); }

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean refuse_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

void web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer recovery) {
    // Ended by the launcher itself (a hung process, or the window going): nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    static_cast<PageRecovery*>(recovery)->web_process_ended();
}

// A web process ends by itself when its view goes, once it reads that from its connection; a
// stopped or hung one never does and would outlive the launcher. So the window's web process is
// ended (SIGKILL) before the window takes its view down, however the window goes.
void end_web_process_of_view(GtkWidget*, gpointer view) {
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
}

// A dead or hung web process leaves a frameless window that the player cannot even close: the
// window's page is loaded again, or the player is asked (see PageRecovery).
std::unique_ptr<PageRecovery> recovery_for(GtkAppWindow& window, std::unique_ptr<ReloadQuestion> question,
                                           PageRecovery::Clock clock, PageRecovery::Clock hang_clock) {
    PageRecovery::Actions actions;
    actions.reload = [view = window.web_view()] { webkit_web_view_reload(view); };
    // What the page's close button does (window_action "close"): the last window closed ends the
    // event loop with exit code 0.
    actions.close = [&window] { (void)window.close(); };
    actions.end_web_process = [view = window.web_view()] { webkit_web_view_terminate_web_process(view); };
    auto recovery = std::make_unique<PageRecovery>(std::move(question), std::move(actions), std::move(clock),
                                                   std::move(hang_clock));
    g_signal_connect(window.web_view(), "web-process-terminated", G_CALLBACK(web_process_ended), recovery.get());
    return recovery;
}

WebKitSettings* page_settings() {
    // One setting and its value a line.
    // clang-format off
    return webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "allow-file-access-from-file-urls", FALSE,
        "allow-universal-access-from-file-urls", FALSE,
        "allow-modal-dialogs", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        "enable-write-console-messages-to-stdout", FALSE,
        "media-playback-requires-user-gesture", FALSE,
        nullptr);
    // clang-format on
}

// Kept under the data folder so the page's storage (its language choice) survives. A data folder
// that cannot be resolved fails the setup hook, before any window shows.
WebKitWebContext* new_web_context(bool incognito, const Result<std::filesystem::path>& data_folder) {
    WebKitWebsiteDataManager* data = nullptr;
    if (incognito || !data_folder) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        const auto storage = *data_folder / "webview";
        data = webkit_website_data_manager_new("base-data-directory", (storage / "data").c_str(),
                                               "base-cache-directory", (storage / "cache").c_str(), nullptr);
    }
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(web_context, "download-started", G_CALLBACK(cancel_download), nullptr);
    return web_context;
}

// A web view that shows only our origin and refuses new views, permissions and its context menu.
WebKitWebView* new_page_view(void* web_context, WebKitUserContentManager* content, const std::string& origin) {
    WebKitSettings* web_settings = page_settings();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              content, "settings", web_settings, nullptr));
    g_object_unref(web_settings);

    g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide_policy), new PolicyContext{origin}, free_policy,
                          GConnectFlags(0));
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(refuse_permission), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(no_context_menu), nullptr);
    return view;
}

// The configured window holding the view, with the program's icon when there is one.
GtkWindow* new_window_around(WebKitWebView* view, const WindowSettings& settings,
                             const std::optional<IconImage>& window_icon) {
    GtkWindow* window = new_configured_window(settings);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    if (window_icon) {
        if (GdkPixbuf* icon = icon_pixbuf(*window_icon)) {
            gtk_window_set_icon(window, icon);
            g_object_unref(icon);
        }
    }
    return window;
}

WebBridge::Settings bridge_settings(const std::string& origin, const WindowSettings& settings,
                                    const AppContext& context, CurrentEvent current_event) {
    WebBridge::Settings bridge;
    bridge.origin = origin;
    bridge.window_label = settings.label;
    bridge.object_name = std::string(kBridgeObjectName);
    bridge.global_object = context.config.global_bridge;
    bridge.permissions = context.permissions;
    bridge.current_event = std::move(current_event);
    return bridge;
}

// The web process starts on the page while the window is set up; nothing it sends is handled
// before the event loop runs, and that is after the setup hook.
void start_page(WebKitWebView* view, GtkWindow* window, const std::string& page_url, bool visible) {
    webkit_web_view_load_uri(view, page_url.c_str());
    // Realized now, while hidden, so the setup hook can read its scale factor and place it.
    gtk_widget_realize(GTK_WIDGET(window));
    if (visible) gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace

Result<std::unique_ptr<Shell>> Shell::build(const AppContext& context, ShellHooks hooks, ShellOptions options) {
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");

    std::unique_ptr<Shell> shell(new Shell());
    shell->hooks_ = std::move(hooks);
    shell->identifier_ = context.config.identifier;
    shell->queue_ = std::make_unique<MainQueue>();
    shell->folder_picker_ = std::make_shared<GtkFolderPicker>(shell->queue_->poster());
    shell->exit_target_->quit = [raw = shell.get()](int code) { raw->request_exit_now(code); };
    shell->clock_ = std::move(options.clock);
    shell->hang_clock_ = std::move(options.hang_clock);
    shell->reload_question_ = std::move(options.reload_question);

    std::unique_ptr<PageFiles> files = std::move(options.page_files);
    if (!files) files = std::make_unique<AssetPageFiles>(context.assets, context.config.csp);
    auto server = LoopbackServer::start(std::move(files), options.preferred_port, std::move(options.request_observer));
    if (!server) return fail(server.error());
    shell->server_ = std::move(*server);

    for (const WindowSettings& settings : context.config.windows) {
        if (!settings.create) continue;
        auto added = shell->add_window(settings, context);
        if (!added) return fail(added.error());
    }

    std::vector<std::shared_ptr<EventSink>> sinks;
    for (const auto& window : shell->windows_) sinks.push_back(window->bridge->events());
    shell->events_ = std::make_shared<FanOutEvents>(std::move(sinks));
    return shell;
}

Status<> Shell::add_window(const WindowSettings& settings, const AppContext& context) {
    // One web context for every window: they share the page's storage.
    if (web_context_ == nullptr) web_context_ = new_web_context(settings.incognito, data_folder());

    auto entry = std::make_unique<ShellWindow>();
    entry->label = settings.label;
    entry->page_url = server_->origin() + "/" + settings.page;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitWebView* view = new_page_view(web_context_, content, server_->origin());
    configure_web_view(view, settings);
    GtkWindow* window = new_window_around(view, settings, context.window_icon);
    entry->window = std::make_unique<GtkAppWindow>(window, view);
    entry->recovery = recovery_for(*entry->window, reload_question_(*entry->window), clock_, hang_clock_);
    entry->responsiveness = std::make_unique<ResponsivenessWatch>(view, *entry->recovery);
    // Before the window's own handlers take its children down.
    g_signal_connect(window, "destroy", G_CALLBACK(end_web_process_of_view), view);
    ShellWindow& added = keep_window(std::move(entry));

    auto attached = WebBridge::attach(content, *added.window, bridge_settings(server_->origin(), settings, context, hooks_.current_event),
                                      hooks_.commands, *queue_);
    g_object_unref(content);
    if (!attached) return fail(attached.error());
    added.bridge = std::move(*attached);
    start_page(view, window, added.page_url, settings.visible);
    return done;
}

// Owned by the shell from here on, so a later failure still destroys the window.
Shell::ShellWindow& Shell::keep_window(std::unique_ptr<ShellWindow> entry) {
    g_signal_connect(entry->window->gtk_window(), "destroy", G_CALLBACK(&Shell::window_destroyed), this);
    ++open_windows_;
    return *windows_.emplace_back(std::move(entry));
}

Shell::~Shell() {
    exit_target_->quit = nullptr;  // requests still queued or posted later reach nothing
    for (auto& entry : windows_) {
        if (entry->window && entry->recovery) {
            g_signal_handlers_disconnect_by_data(entry->window->web_view(), entry->recovery.get());
        }
        entry->responsiveness.reset();
        entry->recovery.reset();  // and with it an open question
        entry->bridge.reset();
        if (entry->window) gtk_widget_destroy(GTK_WIDGET(entry->window->gtk_window()));
    }
    windows_.clear();
    queue_.reset();
    server_.reset();
    if (web_context_ != nullptr) g_object_unref(web_context_);
}

void Shell::window_destroyed(void*, void* data) {
    auto* shell = static_cast<Shell*>(data);
    if (--shell->open_windows_ == 0 && shell->running_) gtk_main_quit();
}

int Shell::run() {
    if (hooks_.setup) {
        auto ready = hooks_.setup();
        if (!ready) {
            std::fprintf(stderr, "error while setting up the launcher: %s\n", ready.error().c_str());
            return 1;
        }
    }
    if (open_windows_ == 0) return exit_code_;
    running_ = true;
    gtk_main();
    running_ = false;
    return exit_code_;
}

void Shell::request_exit(int code) {
    queue_->post([this, code] { request_exit_now(code); });
}

void Shell::request_exit_now(int code) {
    exit_code_ = code;
    if (running_) gtk_main_quit();
}

Result<std::filesystem::path> Shell::config_folder() const { return user_config_folder(identifier_); }

Result<std::filesystem::path> Shell::data_folder() const { return user_data_folder(identifier_); }

AppWindow* Shell::window(std::string_view label) {
    for (const auto& entry : windows_) {
        if (entry->label == label) return entry->window.get();
    }
    return nullptr;
}

}  // namespace zelvora
