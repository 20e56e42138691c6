#include "shell/bridge/web_bridge.hpp"

#include "shell/bridge/bridge_scripts.hpp"

#include <webkit2/webkit2.h>

#include <atomic>

namespace zelvora {

struct WebBridgeCore {
    WebKitWebView* web_view = nullptr;
    ListenerRegistry listeners;

    void deliver(const std::string& event, const std::string& payload) {
        if (!listeners.has_listener(event)) return;
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
        const std::string body =
            "window[" + nlohmann::json(std::string(kBridgeDeliverFunction)).dump() + "](event, payload);";
        webkit_web_view_call_async_javascript_function(
            web_view, body.c_str(), static_cast<gssize>(body.size()), g_variant_builder_end(&arguments),
            std::string(kBridgeWorldName).c_str(), nullptr, nullptr, nullptr, nullptr);
    }
};

namespace {

// Texts handed to GVariant and JavaScriptCore must be UTF-8 without NUL bytes; a text that is
// not is repaired (U+FFFD) rather than dropped, so the page still gets its answer.
std::string page_text(std::string text) {
    std::erase(text, '\0');
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    char* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(repaired);
    g_free(repaired);
    return result;
}

// One call's answer. The WebKit objects are touched on the main thread only: each answer is a
// job of the main queue, which also carries the events, so they keep their order.
class PageReply final : public CommandReply {
public:
    PageReply(MainQueue::Poster poster, WebKitScriptMessageReply* reply, JSCContext* context)
        : poster_(std::move(poster)),
          reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}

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

private:
    // A job dropped because the program is ending leaves the two references behind, rather than
    // releasing WebKit objects on a worker thread.
    void send(std::string envelope) {
        poster_.post([reply = reply_, context = context_, envelope = page_text(std::move(envelope))] {
            JSCValue* value = jsc_value_new_string(context, envelope.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    MainQueue::Poster poster_;
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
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
    if (load_handler_ != 0 && g_signal_handler_is_connected(window_->web_view(), load_handler_)) {
        g_signal_handler_disconnect(window_->web_view(), load_handler_);
    }
    g_object_unref(content_);
}

int WebBridge::message_received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                void* self) {
    static_cast<WebBridge*>(self)->receive(value, reply);
    return TRUE;
}

void WebBridge::load_changed(void*, int event, void* self) {
    // A new document starts without listeners.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebBridge*>(self)->core_->listeners.clear();
}

void WebBridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
    auto answer = std::make_shared<PageReply>(poster_, reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        answer->reject(std::string(kMalformedBridgeMessageText));
        return;
    }
    char* text = jsc_value_to_string(value);
    auto message = parse_bridge_message(text != nullptr ? text : "");
    g_free(text);
    if (!message) {
        answer->reject(message.error());
        return;
    }

    // Only our own page may call: the sending frame (stamped by the isolated script, which the
    // page cannot reach) and the document the view shows must both be of our origin.
    const char* shown = webkit_web_view_get_uri(window_->web_view());
    if (message->origin != settings_.origin || shown == nullptr || !is_own_url(settings_.origin, shown)) {
        answer->reject("refused: the call does not come from the launcher's page");
        return;
    }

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
    if (message.name == kListenOperation)
        core_->listeners.add(args->event, args->id);
    else
        core_->listeners.remove(args->event, args->id);
    reply->resolve("null");
}

}  // namespace zelvora
