#include "shell/bridge/web_bridge.hpp"

#include "shell/bridge/bridge_scripts.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zelvora {
namespace {

// Runs window[function](texts...) in the bridge's isolated world. The texts are written into
// the script as literals: WebKitGTK keeps the values passed beside a script (as the arguments of
// webkit_web_view_call_async_javascript_function) in this process for good, about their size
// with every call, while a script's own source is freed once it has run.
void call_bridge_function(WebKitWebView* view, std::string_view function,
                          std::initializer_list<std::string_view> texts) {
    const std::string script = bridge_function_call(function, texts);
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        std::string(kBridgeWorldName).c_str(), nullptr, nullptr, nullptr, nullptr);
}

// An event for the page, as queued.
struct PageEvent {
    std::string event;
    std::string payload;
};

}  // namespace

// What queued answers and events reach while the bridge lives; main thread only.
struct WebBridgeCore {
    WebKitWebView* web_view = nullptr;
    ListenerRegistry listeners;
    // Counts the pages the view has had: a new document, or the same one loaded again after its
    // web process ended, is a new page. A call is answered only in the page that made it.
    std::uint64_t page = 0;
    // The calls not answered yet, by the page that made them.
    std::map<std::uint64_t, std::size_t> unanswered;

    // The page is gone: nothing of it is answered or sent events from here on.
    void page_ended() {
        ++page;
        listeners.clear();
    }

    void call_made() { ++unanswered[page]; }

    // While a call of an earlier page still runs, the events are its operation's (a check or an
    // update refuses to run beside another): the page is told so, and may follow it.
    bool earlier_page_calls_run() const { return !unanswered.empty() && unanswered.begin()->first < page; }

    void deliver(const std::string& event, const std::string& payload, bool of_earlier_page) {
        if (!listeners.has_listener(event)) return;
        call_bridge_function(web_view, kBridgeDeliverFunction, {event, payload, of_earlier_page ? "1" : ""});
    }

    void deliver(const std::string& event, const std::string& payload) {
        deliver(event, payload, earlier_page_calls_run());
    }

    void answer(std::uint64_t call_page, std::uint64_t call, const std::string& envelope,
                const std::optional<PageEvent>& next_page_event) {
        if (auto it = unanswered.find(call_page); it != unanswered.end() && --it->second == 0) unanswered.erase(it);
        if (call_page == page) {
            call_bridge_function(web_view, kBridgeAnswerFunction, {std::to_string(call), envelope});
        } else if (next_page_event) {
            deliver(next_page_event->event, next_page_event->payload, true);
        }
    }
};

namespace {

// The page gets UTF-8 texts without NUL characters: bytes that are not UTF-8 are repaired
// (U+FFFD) rather than the text dropped, so the page still gets its answer.
std::string page_text(std::string text) {
    std::erase(text, '\0');
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    char* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(repaired);
    g_free(repaired);
    return result;
}

// One call's answer. The web view is touched on the main thread only: each answer is a job of
// the main queue, which also carries the events, so they keep their order.
class PageReply final : public CommandReply {
public:
    PageReply(MainQueue::Poster poster, std::weak_ptr<WebBridgeCore> core, std::uint64_t page, std::uint64_t call)
        : poster_(std::move(poster)), core_(std::move(core)), page_(page), call_(call) {}

    ~PageReply() override {
        // A call the handler dropped unanswered still settles, so the page never waits forever.
        if (!answered_.exchange(true)) send(error_envelope("the command gave no answer"));
    }

    void resolve(std::string json_value) override {
        if (!answered_.exchange(true)) send(answer_envelope(json_value));
    }
    void reject(std::string error_text) override {
        if (!answered_.exchange(true)) send(error_envelope(error_text));
    }
    void set_event_for_next_page(std::string event, std::string json_payload) override {
        const std::lock_guard lock(mutex_);
        next_page_event_ = PageEvent{page_text(std::move(event)), page_text(std::move(json_payload))};
    }

private:
    void send(std::string envelope) {
        std::optional<PageEvent> next_page_event;
        {
            const std::lock_guard lock(mutex_);
            next_page_event = std::move(next_page_event_);
        }
        poster_.post([core = core_, page = page_, call = call_, envelope = page_text(std::move(envelope)),
                      next_page_event = std::move(next_page_event)] {
            if (auto alive = core.lock()) alive->answer(page, call, envelope, next_page_event);
        });
    }

    MainQueue::Poster poster_;
    std::weak_ptr<WebBridgeCore> core_;
    std::uint64_t page_;
    std::uint64_t call_;
    std::atomic<bool> answered_{false};
    std::mutex mutex_;
    std::optional<PageEvent> next_page_event_;
};

class PageEvents final : public EventSink {
public:
    PageEvents(MainQueue::Poster poster, std::weak_ptr<WebBridgeCore> core)
        : poster_(std::move(poster)), core_(std::move(core)) {}

    void emit(std::string_view event, std::string json_payload) override {
        poster_.post(
            [core = core_, event = page_text(std::string(event)), payload = page_text(std::move(json_payload))] {
                if (auto alive = core.lock()) alive->deliver(event, payload);
            });
    }

private:
    MainQueue::Poster poster_;
    std::weak_ptr<WebBridgeCore> core_;
};

// `host_pattern` is "scheme://host/*": the patterns of user scripts have no port, so the port
// is checked natively on every call.
void add_user_script(WebKitUserContentManager* content, const std::string& source, const char* world,
                     const std::string& host_pattern) {
    const std::string& pattern = host_pattern;
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

std::string url_pattern_without_port(const std::string& origin) {
    const std::size_t scheme_end = origin.find("://");
    const std::size_t port = origin.rfind(':');
    const std::string host_part = port != std::string::npos && scheme_end != std::string::npos && port > scheme_end + 2
                                      ? origin.substr(0, port)
                                      : origin;
    return host_part + "/*";
}

}  // namespace

bool is_own_url(std::string_view origin, std::string_view url) {
    if (url.substr(0, origin.size()) != origin) return false;
    return url.size() == origin.size() || url[origin.size()] == '/';
}

Result<std::unique_ptr<WebBridge>> WebBridge::attach(WebKitUserContentManager* content, GtkAppWindow& window,
                                                     Settings settings, CommandHandler commands, MainQueue& queue) {
    std::unique_ptr<WebBridge> self(new WebBridge());
    self->content_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
    self->window_ = &window;
    self->settings_ = std::move(settings);
    self->commands_ = std::move(commands);
    self->poster_ = queue.poster();
    self->core_ = std::make_shared<WebBridgeCore>();
    self->core_->web_view = window.web_view();
    self->events_ = std::make_shared<PageEvents>(self->poster_, self->core_);

    const std::string world(kBridgeWorldName);
    const std::string handler(kBridgeHandlerName);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                                world.c_str())) {
        return fail("cannot register the page's message handler");
    }
    const std::string signal = "script-message-with-reply-received::" + handler;
    self->message_handler_ =
        g_signal_connect(content, signal.c_str(), G_CALLBACK(&WebBridge::message_received), self.get());
    self->load_handler_ =
        g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(&WebBridge::load_changed), self.get());
    self->ended_handler_ = g_signal_connect(window.web_view(), "web-process-terminated",
                                            G_CALLBACK(&WebBridge::web_process_ended), self.get());

    const std::string pattern = url_pattern_without_port(self->settings_.origin);
    add_user_script(content, isolated_bridge_script(), world.c_str(), pattern);
    if (self->settings_.global_object) {
        add_user_script(content, page_bridge_script(self->settings_.object_name), nullptr, pattern);
    }
    return self;
}

WebBridge::~WebBridge() {
    if (content_ == nullptr) return;
    // A destroyed web view has already dropped its handlers.
    if (message_handler_ != 0 && g_signal_handler_is_connected(content_, message_handler_)) {
        g_signal_handler_disconnect(content_, message_handler_);
    }
    for (const unsigned long handler : {load_handler_, ended_handler_}) {
        if (handler != 0 && g_signal_handler_is_connected(window_->web_view(), handler)) {
            g_signal_handler_disconnect(window_->web_view(), handler);
        }
    }
    g_object_unref(content_);
}

int WebBridge::message_received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                void* self) {
    static_cast<WebBridge*>(self)->receive(value, reply);
    return TRUE;
}

void WebBridge::load_changed(void*, int event, void* self) {
    // A new document is a new page, without listeners.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebBridge*>(self)->core_->page_ended();
}

void WebBridge::web_process_ended(void*, int, void* self) {
    // The page died with its process; whatever is loaded next is another page.
    static_cast<WebBridge*>(self)->core_->page_ended();
}

void WebBridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
    // A message that is refused here is refused in its own reply, with a text and no script
    // value of ours; every other call is answered through the isolated script's answer function,
    // and WebKit acknowledges its message itself.
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, std::string(kMalformedBridgeMessageText).c_str());
        return;
    }
    char* text = jsc_value_to_string(value);
    auto message = parse_bridge_message(text != nullptr ? text : "");
    g_free(text);
    if (!message) {
        webkit_script_message_reply_return_error_message(reply, page_text(message.error()).c_str());
        return;
    }

    // Only our own page may call: the sending frame (stamped by the isolated script, which the
    // page cannot reach) and the document the view shows must both be of our origin.
    const char* shown = webkit_web_view_get_uri(window_->web_view());
    if (message->origin != settings_.origin || shown == nullptr || !is_own_url(settings_.origin, shown)) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "refused: the call does not come from the launcher's page");
        return;
    }
    auto answer = std::make_shared<PageReply>(poster_, core_, core_->page, message->id);
    core_->call_made();

    if (message->kind == BridgeMessage::Kind::ShellOperation) {
        run_shell_operation(*message, answer);
        return;
    }
    if (!commands_) {
        answer->reject(command_not_found_text(message->name));
        return;
    }
    CommandCall call;
    call.name = std::move(message->name);
    call.args = std::move(message->args);
    call.reply = std::move(answer);
    call.window = window_;
    commands_(std::move(call));
}

void WebBridge::run_shell_operation(const BridgeMessage& message, const std::shared_ptr<CommandReply>& reply) {
    if (!shell_operation_granted(settings_.permissions, message.name, settings_.window_label)) {
        reply->reject("the page may not call the shell operation " + message.name);
        return;
    }
    if (message.name == kStartDraggingOperation) {
        auto started = window_->start_dragging();
        if (started)
            reply->resolve("null");
        else
            reply->reject(started.error());
        return;
    }
    auto args = parse_listener_args(message.args);
    if (!args) {
        reply->reject(args.error());
        return;
    }
    if (message.name == kListenOperation) {
        core_->listeners.add(args->event, args->id);
        // The running operation's latest record goes to the page before the listen call settles,
        // through the queue that carries its events: read when its turn comes, it is the record
        // of every event queued before it or a later one, and the events after it are later still.
        if (settings_.current_event) {
            poster_.post([core = std::weak_ptr(core_), current = settings_.current_event, event = args->event,
                          page = core_->page] {
                auto alive = core.lock();
                if (!alive || alive->page != page) return;
                if (auto payload = current(event)) alive->deliver(event, page_text(std::move(*payload)));
            });
        }
    } else {
        core_->listeners.remove(args->event, args->id);
    }
    reply->resolve("null");
}

}  // namespace zelvora
