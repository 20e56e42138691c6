#pragma once
// An HTTPS server for tests on 127.0.0.1 (port 0), with its own throw-away CA. Each path
// answers from a script: status, headers, a body written piece by piece with delays, a
// declared length that may differ from the bytes sent, a stall, an early close. It records
// every request and counts accepted connections. Destroying it (or stop()) releases every
// delayed or stalled response at once, so a test never hangs on it; only a connection that a
// client still holds open can delay it, by up to a minute: destroy clients first.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora::test_support {

using namespace std::chrono_literals;

// How the body's end is marked.
enum class Framing {
    ContentLength,  // Content-Length: declared_length, or the sum of the chunks
    Chunked,        // Transfer-Encoding: chunked, one HTTP chunk per script chunk
    UntilClose,     // neither: the body ends when the connection closes
};

struct ScriptedReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> chunks;  // the body, each written (and flushed) on its own
    Framing framing = Framing::ContentLength;
    // Content-Length to announce instead of the real size. A longer one makes the server
    // close after the last chunk; with a shorter one the chunk that crosses it is still
    // written whole and the rest is dropped.
    std::optional<std::uint64_t> declared_length;
    std::chrono::milliseconds head_delay{0};  // before the head is sent
    std::chrono::milliseconds chunk_gap{0};   // before every chunk after the first
    // After this many chunks, send nothing more and keep the connection open until
    // stall_for has passed or the server stops; then close it.
    std::optional<std::size_t> stall_after_chunks;
    std::chrono::milliseconds stall_for{30s};
    // Close the connection once this many body bytes have been written.
    std::optional<std::uint64_t> close_after_bytes;

    // A complete body in one chunk.
    static ScriptedReply text(int status, std::string body);
    // `total` bytes of a repeating pattern, in chunks of `chunk_size`.
    static ScriptedReply pattern(std::uint64_t total, std::size_t chunk_size);
    // The concatenated chunks: the bytes that a complete transfer delivers.
    std::string body() const;
};

struct RecordedRequest {
    std::string method;
    std::string target;   // as sent: path and query
    std::string path;     // the target without its query
    std::string version;  // "HTTP/1.1"
    std::string user_agent;
    std::string accept_encoding;  // empty when absent
    std::vector<std::pair<std::string, std::string>> headers;
    int remote_port = 0;  // the client's port: tells connections apart
};

using Responder = std::function<ScriptedReply(const RecordedRequest&)>;

struct HttpsServerState;  // shared with the server's threads

class HttpsTestServer {
public:
    // Starts listening at once. Throws std::runtime_error when it cannot.
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // GET of exactly this path (query ignored) answers with the reply, or with what the
    // responder makes of the request (it runs on a server thread). A fixed reply is kept once
    // and shared by every request: a large body is never copied on its way out.
    void route(std::string path, ScriptedReply reply);
    void route(std::string path, Responder responder);
    // Paths without a route; by default an empty 404.
    void fallback(Responder responder);

    const std::string& ca_pem() const;  // for HttpSettings::extra_ca_pem
    int port() const;
    std::string origin() const;                    // "https://127.0.0.1:PORT"
    std::string url(std::string_view path) const;  // origin() + path

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    std::size_t accepted_connections() const;  // TCP connections accepted so far

    // Releases delayed and stalled responses and stops listening. Idempotent.
    void stop();

private:
    std::shared_ptr<HttpsServerState> state_;
};

}  // namespace zelvora::test_support
