#include "shell/page_server/loopback_listener.hpp"

#include "shell/page_server/request_head.hpp"

#include <libsoup/soup.h>

#include <sys/socket.h>

namespace zelvora {

namespace {

// Connections accepted in one turn of the server's main loop at most. One that is answered at
// once (a refused head, a request for another host, a line the server cannot read) is gone
// again before the next accept, so the number held never reaches its limit; without this bound
// clients that keep the queue filled would keep the loop here, and the answers being written,
// the files coming back and the deadlines would all wait until they stopped.
constexpr int kAcceptsPerTurn = 16;

void drop_source(GSource*& source) {
    if (source == nullptr) return;
    g_source_destroy(source);
    g_source_unref(source);
    source = nullptr;
}

}  // namespace

// One accepted connection, from its accept until the server lets its stream go.
struct LoopbackListener::Connection {
    LoopbackListener* owner;
    GObject* stream;   // not held: the server holds it, and tells us when it goes
    GSocket* socket;   // held, so that a late deadline can still shut it down
    std::string peer;  // "address:port" of the client
    GSource* deadline = nullptr;

    void disarm() { drop_source(deadline); }
};

namespace {

std::string peer_key(GSocketAddress* address) {
    if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
    std::string key = std::string(host) + ":" + std::to_string(g_inet_socket_address_get_port(inet));
    g_free(host);
    return key;
}

std::string error_text(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

}  // namespace

struct LoopbackListener::Callbacks {
    static gboolean incoming(GSocket*, GIOCondition, gpointer self) {
        static_cast<LoopbackListener*>(self)->accept_waiting();
        return G_SOURCE_CONTINUE;  // a paused listener has already destroyed this source
    }
    static gboolean retry(gpointer self) {
        auto* listener = static_cast<LoopbackListener*>(self);
        drop_source(listener->retry_);
        listener->resume_accepting();
        return G_SOURCE_REMOVE;
    }
    static gboolean deadline(gpointer data) {
        auto* connection = static_cast<Connection*>(data);
        // The server sees the end of the stream and lets the connection go.
        g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
        connection->disarm();
        return G_SOURCE_REMOVE;
    }
    static void stream_gone(gpointer data, GObject*) {
        auto* connection = static_cast<Connection*>(data);
        connection->owner->forget(connection);
    }
    static void request_started(SoupServer*, SoupServerMessage* message, gpointer self) {
        auto* listener = static_cast<LoopbackListener*>(self);
        if (Connection* connection = listener->connection_of(message)) listener->arm_deadline(*connection);
        g_signal_connect(message, "got-headers", G_CALLBACK(&Callbacks::got_headers), self);
    }
    // Emitted once the head is in, before the server starts on the body.
    static void got_headers(SoupServerMessage* message, gpointer self) {
        static_cast<LoopbackListener*>(self)->judge_head(message);
    }
    static void request_read(SoupServer*, SoupServerMessage* message, gpointer self) {
        if (Connection* connection = static_cast<LoopbackListener*>(self)->connection_of(message)) {
            connection->disarm();
        }
    }
};

LoopbackListener::LoopbackListener(SoupServer* server, GMainContext* context, const ConnectionLimits& limits,
                                   RequestObserver on_refused)
    : server_(server), context_(context), limits_(limits), on_refused_(std::move(on_refused)) {}

Result<std::unique_ptr<LoopbackListener>> LoopbackListener::listen(SoupServer* server, GMainContext* context,
                                                                   std::uint16_t port, const ConnectionLimits& limits,
                                                                   RequestObserver on_refused) {
    std::unique_ptr<LoopbackListener> self(new LoopbackListener(server, context, limits, std::move(on_refused)));
    GError* error = nullptr;
    self->socket_ = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
    if (self->socket_ == nullptr) return fail(error_text(error));
    // A burst of requests waits in the queue instead of being turned away by the system.
    g_socket_set_listen_backlog(self->socket_, SOMAXCONN);
    g_socket_set_blocking(self->socket_, FALSE);

    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    g_object_unref(loopback);
    const bool bound = g_socket_bind(self->socket_, address, TRUE, &error) != FALSE;
    g_object_unref(address);
    if (!bound || !g_socket_listen(self->socket_, &error)) return fail(error_text(error));

    GSocketAddress* local = g_socket_get_local_address(self->socket_, &error);
    if (local == nullptr) return fail(error_text(error));
    self->port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
    g_object_unref(local);

    self->started_handler_ =
        g_signal_connect(server, "request-started", G_CALLBACK(&Callbacks::request_started), self.get());
    self->read_handler_ = g_signal_connect(server, "request-read", G_CALLBACK(&Callbacks::request_read), self.get());
    self->resume_accepting();
    return self;
}

LoopbackListener::~LoopbackListener() {
    if (started_handler_ != 0) g_signal_handler_disconnect(server_, started_handler_);
    if (read_handler_ != 0) g_signal_handler_disconnect(server_, read_handler_);
    drop_source(watch_);
    drop_source(retry_);
    for (auto& [stream, connection] : connections_) {
        g_object_weak_unref(stream, &Callbacks::stream_gone, connection.get());
        connection->disarm();
        g_object_unref(connection->socket);
    }
    if (socket_ != nullptr) {
        g_socket_close(socket_, nullptr);
        g_object_unref(socket_);
    }
}

void LoopbackListener::accept_waiting() {
    for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        if (connections_.size() >= limits_.max_connections) {
            // Full: the rest wait in the queue until a connection closes.
            pause_accepting(false);
            return;
        }
        GError* error = nullptr;
        GSocket* client = g_socket_accept(socket_, nullptr, &error);
        if (client == nullptr) {
            const bool none_waiting = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
            g_clear_error(&error);
            if (!none_waiting) pause_accepting(true);
            return;
        }
        hand_over(client);
        g_object_unref(client);
    }
    // More may be waiting: the watch stays ready, and the loop comes back here once the other
    // sources have had their turn.
}

void LoopbackListener::hand_over(GSocket* client) {
    GSocketAddress* local = g_socket_get_local_address(client, nullptr);
    GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
    if (local == nullptr || remote == nullptr) {  // the client has already gone
        if (local != nullptr) g_object_unref(local);
        if (remote != nullptr) g_object_unref(remote);
        g_socket_close(client, nullptr);
        return;
    }
    GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
    auto connection = std::make_unique<Connection>(
        Connection{this, G_OBJECT(stream), G_SOCKET(g_object_ref(client)), peer_key(remote)});
    Connection* record = connection.get();
    g_object_weak_ref(G_OBJECT(stream), &Callbacks::stream_gone, record);
    by_peer_[record->peer] = record;
    connections_.emplace(G_OBJECT(stream), std::move(connection));
    arm_deadline(*record);

    GError* error = nullptr;
    if (!soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, &error)) {
        g_clear_error(&error);
        g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
    }
    g_object_unref(local);
    g_object_unref(remote);
    g_object_unref(stream);  // from here the server holds it; `stream_gone` tells when it lets go
}

void LoopbackListener::resume_accepting() {
    drop_source(retry_);
    if (watch_ != nullptr) return;
    watch_ = g_socket_create_source(socket_, G_IO_IN, nullptr);
    g_source_set_callback(watch_, G_SOURCE_FUNC(&Callbacks::incoming), this, nullptr);
    g_source_attach(watch_, context_);
}

void LoopbackListener::pause_accepting(bool retry_later) {
    drop_source(watch_);
    if (!retry_later || retry_ != nullptr) return;
    retry_ = g_timeout_source_new(static_cast<guint>(limits_.accept_retry.count()));
    g_source_set_callback(retry_, &Callbacks::retry, this, nullptr);
    g_source_attach(retry_, context_);
}

void LoopbackListener::arm_deadline(Connection& connection) {
    connection.disarm();
    connection.deadline = g_timeout_source_new(static_cast<guint>(limits_.request_time_limit.count()));
    g_source_set_callback(connection.deadline, &Callbacks::deadline, &connection, nullptr);
    g_source_attach(connection.deadline, context_);
}

LoopbackListener::Connection* LoopbackListener::connection_of(SoupServerMessage* message) {
    auto found = by_peer_.find(peer_key(soup_server_message_get_remote_address(message)));
    return found == by_peer_.end() ? nullptr : found->second;
}

void LoopbackListener::judge_head(SoupServerMessage* message) {
    SoupMessageHeaders* in = soup_server_message_get_request_headers(message);
    RequestHead head;
    const char* method = soup_server_message_get_method(message);
    head.method = method != nullptr ? method : "";
    if (const char* length = soup_message_headers_get_list(in, "Content-Length")) head.content_length = length;
    head.has_transfer_encoding = soup_message_headers_get_list(in, "Transfer-Encoding") != nullptr;
    const HeadVerdict verdict = judge_request_head(head);
    if (verdict == HeadVerdict::Accepted) return;

    Connection* connection = connection_of(message);
    if (connection == nullptr) return;  // not one of ours: nothing to close it by
    const unsigned status = head_refusal_status(verdict);
    // Told before the answer goes out, as for the requests the server answers.
    if (on_refused_) {
        GUri* uri = soup_server_message_get_uri(message);
        const char* path = uri != nullptr ? g_uri_get_path(uri) : nullptr;
        on_refused_(path != nullptr ? path : "", status);
    }
    // The answer is a few hundred bytes on a connection that has sent nothing back yet: it fits
    // the socket's buffer, and is dropped rather than waited for if it does not.
    const std::string answer = head_refusal(verdict, head.method);
    (void)g_socket_send_with_blocking(connection->socket, answer.data(), answer.size(), FALSE, nullptr, nullptr);
    // A closed socket fails the server's next read, so it drops the request without reading
    // its body, and then lets the connection go. A head with an empty body needs no read: the
    // status set here keeps the request from the page's handler.
    connection->disarm();
    g_socket_close(connection->socket, nullptr);
    soup_server_message_set_status(message, status, nullptr);
}

void LoopbackListener::forget(Connection* connection) {
    auto peer = by_peer_.find(connection->peer);
    if (peer != by_peer_.end() && peer->second == connection) by_peer_.erase(peer);
    connection->disarm();
    g_object_unref(connection->socket);
    connections_.erase(connection->stream);  // `connection` is gone from here on
    resume_accepting();
}

}  // namespace zelvora
