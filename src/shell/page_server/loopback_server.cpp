#include "shell/page_server/loopback_server.hpp"

#include "shell/page_server/loopback_listener.hpp"

#include <libsoup/soup.h>

namespace zelvora {
namespace {

void release_file(gpointer holder) { delete static_cast<FileBytes*>(holder); }

// A request waiting, paused, for its file. The message is held until the answer is written or
// the client has gone.
class PausedRequest {
public:
    PausedRequest(SoupServerMessage* message, OwnedPageRequest request)
        : message_(SOUP_SERVER_MESSAGE(g_object_ref(message))), request_(std::move(request)) {
        disconnected_handler_ = g_signal_connect(message_, "disconnected", G_CALLBACK(&PausedRequest::gone), this);
    }
    ~PausedRequest() {
        g_signal_handler_disconnect(message_, disconnected_handler_);
        g_object_unref(message_);
    }
    PausedRequest(const PausedRequest&) = delete;
    PausedRequest& operator=(const PausedRequest&) = delete;

    SoupServerMessage* message() const { return message_; }
    const OwnedPageRequest& request() const { return request_; }
    bool client_gone() const { return client_gone_; }

private:
    static void gone(SoupServerMessage*, gpointer self) { static_cast<PausedRequest*>(self)->client_gone_ = true; }

    SoupServerMessage* message_;
    OwnedPageRequest request_;
    gulong disconnected_handler_ = 0;
    bool client_gone_ = false;
};

void write_answer(SoupServerMessage* msg, const HttpAnswer& answer) {
    SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
    // The HTTP library keeps connections open between requests only for listeners of its own,
    // and ours is not one: every connection closes after its answer, which the client is told.
    soup_message_headers_replace(out, "Connection", "close");
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_replace(out, name.c_str(), value.c_str());
    }
    if (answer.send_body) {
        if (answer.length > 0 && answer.body) {
            // The answer shares the decoded file; nothing is copied.
            GBytes* bytes = g_bytes_new_with_free_func(answer.body->data() + answer.offset, answer.length, release_file,
                                                       new FileBytes(answer.body));
            soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
            g_bytes_unref(bytes);
        }
    } else {
        soup_message_headers_set_content_length(out, static_cast<goffset>(answer.length));
    }
    soup_server_message_set_status(msg, answer.status, nullptr);
}

// "host:port" of the target as libsoup read it: from an absolute-form target, else from Host.
std::optional<std::string> target_authority(SoupServerMessage* msg) {
    GUri* uri = soup_server_message_get_uri(msg);
    const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
    if (host == nullptr) return std::nullopt;
    const int port = g_uri_get_port(uri);
    return port < 0 ? std::string(host) : std::string(host) + ":" + std::to_string(port);
}

}  // namespace

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::start(std::unique_ptr<PageFiles> files,
                                                              std::uint16_t preferred_port, RequestObserver observer,
                                                              ConnectionLimits limits) {
    std::unique_ptr<LoopbackServer> self(new LoopbackServer());
    self->context_ = g_main_context_new();
    self->loop_ = g_main_loop_new(self->context_, FALSE);
    self->opener_ = std::make_unique<FileOpener>(std::move(files), self->context_);
    self->observer_ = std::move(observer);

    // Everything the server attaches while it is set up goes to the server thread's context.
    g_main_context_push_thread_default(self->context_);
    // raw-paths: the path reaches the asset lookup still encoded, so it is decoded once there.
    self->server_ = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, "server-header", nullptr, nullptr));
    soup_server_add_handler(self->server_, nullptr, reinterpret_cast<SoupServerCallback>(&LoopbackServer::handle),
                            self.get(), nullptr);
    // Requests refused at their head are answered by the listener, and reported the same way.
    auto listener = LoopbackListener::listen(self->server_, self->context_, preferred_port, limits, self->observer_);
    if (!listener && preferred_port != 0) {
        listener = LoopbackListener::listen(self->server_, self->context_, 0, limits, self->observer_);
    }
    g_main_context_pop_thread_default(self->context_);
    if (!listener) return fail("cannot serve the page on 127.0.0.1: " + listener.error());
    self->listener_ = std::move(*listener);
    self->port_ = self->listener_->port();
    self->host_ = "127.0.0.1:" + std::to_string(self->port_);
    self->origin_ = "http://" + self->host_;

    // From here on the server is touched on its own thread only, until that thread has ended.
    self->thread_ = std::thread([context = self->context_, loop = self->loop_] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return self;
}

LoopbackServer::~LoopbackServer() {
    if (thread_.joinable()) {
        g_main_context_invoke(
            context_,
            +[](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
    // Nothing runs the server's context any more: the files still being opened are dropped
    // with their answers.
    opener_.reset();
    // Before the server: its connections, let go below, no longer report to the listener.
    listener_.reset();
    if (server_ != nullptr) {
        g_main_context_push_thread_default(context_);
        soup_server_disconnect(server_);
        g_object_unref(server_);
        g_main_context_pop_thread_default(context_);
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    // Releases what waits in the context, the requests whose files never came included.
    if (context_ != nullptr) g_main_context_unref(context_);
}

void LoopbackServer::handle(SoupServer*, void* message, const char*, void*, void* data) {
    auto* self = static_cast<LoopbackServer*>(data);
    auto* msg = static_cast<SoupServerMessage*>(message);
    SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);

    PageRequest request;
    request.method = soup_server_message_get_method(msg);
    // One Host header only: a list of several would let a request carry ours beside another.
    if (const char* host = soup_message_headers_get_list(in, "Host")) request.host = host;
    const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
    request.url_path = path != nullptr ? path : "";
    // Several Range headers join into one list, which then reads as several ranges.
    const char* range = soup_message_headers_get_list(in, "Range");
    if (range != nullptr) request.range = range;
    request.has_if_range = soup_message_headers_get_one(in, "If-Range") != nullptr;
    const auto authority = target_authority(msg);
    if (authority) request.target_authority = *authority;
    OwnedPageRequest owned = OwnedPageRequest::copy_of(request);
    // Our answer honours or ignores the range itself. Left on the request, libsoup would turn a
    // whole-file answer into a multipart one, a copy of the file per listed range. (`request`
    // points into the headers; `owned` holds its own copy.)
    soup_message_headers_remove(in, "Range");

    if (auto refused = refuse_page_request(owned.view(), self->host_)) {
        write_answer(msg, *refused);
        if (self->observer_) self->observer_(owned.url_path, refused->status);
        return;
    }

    soup_server_message_pause(msg);
    auto paused = std::make_shared<PausedRequest>(msg, std::move(owned));
    std::string url_path = paused->request().url_path;
    self->opener_->open(std::move(url_path), [self, paused](std::optional<ServedFile> file) {
        if (paused->client_gone()) return;
        const HttpAnswer answer = answer_with_file(paused->request().view(), std::move(file));
        write_answer(paused->message(), answer);
        soup_server_message_unpause(paused->message());
        if (self->observer_) self->observer_(paused->request().url_path, answer.status);
    });
}

}  // namespace zelvora
