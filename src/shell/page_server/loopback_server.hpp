#pragma once
// The page's origin: an HTTP server on 127.0.0.1 that answers from the built-in files. The web
// view's media player plays video only over http, not from a custom URI scheme.
//
// The server runs on a thread of its own with its own main context, and opens files on another:
// neither decoding nor writing megabytes of video into a socket ever holds up the main thread,
// which draws the window.

#include "common/result/result.hpp"
#include "shell/page_server/connection_limits.hpp"
#include "shell/page_server/file_opener.hpp"
#include "shell/page_server/loopback_listener.hpp"
#include "shell/page_server/page_request.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

typedef struct _SoupServer SoupServer;
typedef struct _GMainLoop GMainLoop;

namespace zelvora {

// Tried first so the page keeps one origin, and with it its stored language choice, from run
// to run; when another program holds it, the system picks a free port.
inline constexpr std::uint16_t kPreferredPagePort = 41763;

class LoopbackServer {
public:
    // Listens and starts serving; `preferred_port` 0 means any free port.
    static Result<std::unique_ptr<LoopbackServer>> start(std::unique_ptr<PageFiles> files, std::uint16_t preferred_port,
                                                         RequestObserver observer = {}, ConnectionLimits limits = {});
    // Stops serving; connections still open are closed.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& host() const { return host_; }      // "127.0.0.1:PORT"
    const std::string& origin() const { return origin_; }  // "http://127.0.0.1:PORT"

private:
    LoopbackServer() = default;
    static void handle(SoupServer* server, void* message, const char* path, void* query, void* self);

    GMainContext* context_ = nullptr;  // the server thread's; null before start
    GMainLoop* loop_ = nullptr;
    SoupServer* server_ = nullptr;
    std::unique_ptr<LoopbackListener> listener_;
    // Files are opened on a thread of their own; the request waits, paused, for its file.
    std::unique_ptr<FileOpener> opener_;
    std::thread thread_;
    RequestObserver observer_;
    std::uint16_t port_ = 0;
    std::string host_;
    std::string origin_;
};

}  // namespace zelvora
