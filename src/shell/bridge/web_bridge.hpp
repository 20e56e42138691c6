#pragma once
// The native end of the page's bridge: receives the page's calls through a script message
// handler in an isolated world, checks where they come from, runs the shell operations that
// the page is granted, hands program commands to the command handler, and sends answers and
// events back through the main-thread queue, in the order they were produced. A page that ended
// (a new document, or its web process gone) gets nothing more: its calls' answers are dropped,
// or turned into the event their command set for the page that came next.

#include "config/app_config/app_config.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/interfaces/shell_interfaces.hpp"
#include "shell/window/gtk_app_window.hpp"
#include "shell/window/main_queue.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;

namespace zelvora {

using CommandHandler = std::function<void(CommandCall)>;
// The payload that a page's new listener of an event receives at once, or none: the latest
// record of an operation that runs, so a page loaded meanwhile shows it without waiting for its
// next event. Called on the main thread.
using CurrentEvent = std::function<std::optional<std::string>(std::string_view event)>;

struct WebBridgeCore;  // what queued events reach while the bridge lives

// Whether `url` lies inside `origin` ("http://127.0.0.1:PORT"): the origin itself or a path
// below it.
bool is_own_url(std::string_view origin, std::string_view url);

class WebBridge {
public:
    struct Settings {
        std::string origin;        // the page server's origin
        std::string window_label;  // the window whose page this bridge serves
        std::string object_name;   // the page's global bridge object
        // Without the global object the page has no way to reach the native side at all.
        bool global_object = true;
        PagePermissions permissions;
        CurrentEvent current_event;
    };

    // Registers the message handler and adds both user scripts to `content`, limited to the
    // top frame of `settings.origin`.
    static Result<std::unique_ptr<WebBridge>> attach(WebKitUserContentManager* content, GtkAppWindow& window,
                                                     Settings settings, CommandHandler commands, MainQueue& queue);
    ~WebBridge();
    WebBridge(const WebBridge&) = delete;
    WebBridge& operator=(const WebBridge&) = delete;

    // Safe from any thread and after the bridge is gone (events are then dropped).
    std::shared_ptr<EventSink> events() const { return events_; }

private:
    WebBridge() = default;
    static int message_received(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                                void* self);
    static void load_changed(void* web_view, int event, void* self);
    static void web_process_ended(void* web_view, int reason, void* self);
    void receive(JSCValue* value, WebKitScriptMessageReply* reply);
    void run_shell_operation(const BridgeMessage& message, const std::shared_ptr<CommandReply>& reply);

    WebKitUserContentManager* content_ = nullptr;
    GtkAppWindow* window_ = nullptr;
    Settings settings_;
    CommandHandler commands_;
    MainQueue::Poster poster_;
    std::shared_ptr<WebBridgeCore> core_;
    std::shared_ptr<EventSink> events_;
    unsigned long message_handler_ = 0;
    unsigned long load_handler_ = 0;
    unsigned long ended_handler_ = 0;
};

}  // namespace zelvora
