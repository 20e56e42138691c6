#pragma once
// The page server's listening socket and its own accept loop, in place of the HTTP library's:
// that one stops watching its socket for good after the first failed accept (a process out of
// descriptors), listens with a short queue, and never times out a request that does not arrive.
//
// Here a failed accept pauses accepting until one of our connections closes (or a short retry
// pause passes), no more than a bounded number of connections are held at once, a turn of the
// thread's main loop accepts a bounded number before the loop's other work has its turn, and a
// connection whose request has not arrived whole in time is shut down. Accepted connections
// are handed to the HTTP server, which reads and answers them; a request whose head names
// another method or announces a body is answered here and its connection closed before the
// server reads any of the body.

#include "common/result/result.hpp"
#include "shell/page_server/connection_limits.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;
typedef struct _GSocket GSocket;
typedef struct _GObject GObject;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace zelvora {

// Called on the server's thread after each answer: the request path and the status sent.
using RequestObserver = std::function<void(std::string_view url_path, unsigned status)>;

class LoopbackListener {
public:
    // Listens on 127.0.0.1:`port` (0: a free port the system picks) and hands what it accepts to
    // `server`. Everything runs on the thread that runs `context`, which must not run yet.
    // `on_refused` is told of each request refused at its head.
    static Result<std::unique_ptr<LoopbackListener>> listen(SoupServer* server, GMainContext* context,
                                                            std::uint16_t port, const ConnectionLimits& limits,
                                                            RequestObserver on_refused = {});
    // Call once nothing runs the context any more. Connections the server still holds stay
    // with it.
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    struct Connection;
    struct Callbacks;  // the GLib and libsoup callbacks, with their own types
    friend struct Callbacks;

    LoopbackListener(SoupServer* server, GMainContext* context, const ConnectionLimits& limits,
                     RequestObserver on_refused);

    void accept_waiting();
    void hand_over(GSocket* client);
    void resume_accepting();
    void pause_accepting(bool retry_later);
    void arm_deadline(Connection& connection);
    Connection* connection_of(SoupServerMessage* message);
    void judge_head(SoupServerMessage* message);
    void forget(Connection* connection);

    SoupServer* server_;
    GMainContext* context_;
    ConnectionLimits limits_;
    RequestObserver on_refused_;
    GSocket* socket_ = nullptr;
    std::uint16_t port_ = 0;
    GSource* watch_ = nullptr;  // set while accepting
    GSource* retry_ = nullptr;  // set while paused after a failed accept
    unsigned long started_handler_ = 0;
    unsigned long read_handler_ = 0;
    // By the connection's stream, and by the peer's address and port, which is how a request
    // names its connection.
    std::unordered_map<GObject*, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, Connection*> by_peer_;
};

}  // namespace zelvora
