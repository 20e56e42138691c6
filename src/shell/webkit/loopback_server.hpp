#pragma once
// The page's origin: an HTTP server on 127.0.0.1 that answers from the built-in files. The web
// view's media player plays video only over http, not from a custom URI scheme.

#include "platform/files/result.hpp"
#include "shell/webkit/file_opener.hpp"
#include "shell/webkit/page_request.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

typedef struct _SoupServer SoupServer;

namespace zelvora {

// Tried first so the page keeps one origin, and with it its stored language choice, from run
// to run; when another program holds it, the system picks a free port.
inline constexpr std::uint16_t kPreferredPagePort = 41763;

// Called on the main thread after each answer: the request path and the status sent.
using RequestObserver = std::function<void(std::string_view url_path, unsigned status)>;

class LoopbackServer {
public:
    // Listens on the main thread's default context; `preferred_port` 0 means any free port.
    static Result<std::unique_ptr<LoopbackServer>> start(std::unique_ptr<PageFiles> files,
                                                         std::uint16_t preferred_port,
                                                         RequestObserver observer = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& host() const { return host_; }      // "127.0.0.1:PORT"
    const std::string& origin() const { return origin_; }  // "http://127.0.0.1:PORT"

private:
    LoopbackServer() = default;
    static void handle(SoupServer* server, void* message, const char* path, void* query, void* self);

    SoupServer* server_ = nullptr;
    // Files are opened off the main thread; the request waits, paused, for its file.
    std::unique_ptr<FileOpener> opener_;
    RequestObserver observer_;
    std::uint16_t port_ = 0;
    std::string host_;
    std::string origin_;
};

}  // namespace zelvora
