#pragma once
// The program's one HTTPS client: HTTP/1.1, HTTPS only, no redirects, built-in public roots,
// a connect time-out, a read time-out (until the head, then between body pieces) and an
// optional whole-request limit per request. Responses are streamed to the caller's handlers
// and never buffered here.

#include "common/result/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace zelvora {

class HttpClient;
struct HttpSettings;

// Makes a client for the settings; see HttpSettings::make_client.
using HttpClientMaker = std::function<Result<std::unique_ptr<HttpClient>>(const HttpSettings& settings)>;

struct HttpSettings {
    std::string user_agent;  // "ZELVORA-Updater/0.2.10" from default_http_settings()
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds read_timeout{35'000};  // until the head, then between body pieces
    std::string extra_ca_pem;                        // tests add their CA here; production leaves it empty
    // Empty in production: http_client() then builds the program's own client. Tests of callers
    // put a fake here, and every caller that takes these settings gets it.
    HttpClientMaker make_client;
};

// The settings every production client uses.
HttpSettings default_http_settings();

struct ResponseHead {
    long status = 0;
    // Absent when the response declares no length (or sends a Transfer-Encoding, which
    // overrides any Content-Length).
    std::optional<std::uint64_t> content_length;
};

struct RequestOptions {
    std::stop_token stop;  // a stop abandons the request at once → "ZELVORA_CANCELLED"
    std::optional<std::chrono::milliseconds> whole_limit;  // from the start to the body's last byte
    // This request's read time-out in place of the client's (tests shorten it on a connection
    // that was opened under the client's own).
    std::optional<std::chrono::milliseconds> read_limit;
};

// Called once with the final response head (interim 1xx heads are skipped), before any body
// chunk, also for a response without a body. An error aborts the request; get() returns it.
using HeadHandler = std::function<Status<>(const ResponseHead&)>;
// Called for every piece of the body as it arrives. An error aborts the request; get()
// returns it.
using ChunkHandler = std::function<Status<>(std::span<const char>)>;

// Abstract so that tests of callers can swap in a fake (through HttpSettings::make_client).
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends one GET request and streams the response through the handlers. Returns the
    // handlers' abort text, "ZELVORA_CANCELLED", a time-out text, or the transport's own text.
    // Not re-entrant: one client carries one request at a time (calls from several threads
    // must be serialised by the caller); connections are kept for the client's next request.
    virtual Status<> get(const std::string& url, const RequestOptions& options, const HeadHandler& on_head,
                         const ChunkHandler& on_chunk) = 0;
};

// Builds a new, independent client with its own connections: the settings' `make_client` when
// set, else the program's own. Fails with the transport's description when it cannot be set up.
Result<std::unique_ptr<HttpClient>> http_client(const HttpSettings& settings = default_http_settings());

// The one text that names a response status (with its reason phrase) and the URL.
std::string http_status_error(long status, std::string_view url);

}  // namespace zelvora
