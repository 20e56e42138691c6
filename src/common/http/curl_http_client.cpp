// One easy handle driven through a private multi handle. The multi handle keeps the
// connection cache, so a connection survives from one request to the next, and its poll can
// be woken from another thread, so a stop ends a wait at once instead of at curl's next tick.

#include "common/http/curl_http_client.hpp"

#include "common/http/ca_bundle.hpp"
#include "common/http/http_timeouts.hpp"
#include "common/http/response_head_reader.hpp"
#include "common/result/sentinels.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zelvora {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

Status<> ensure_curl_initialised() {
    // A function-local static: initialised once, thread-safely, before the first client.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) return fail(std::string(curl_easy_strerror(code)));
    return done;
}

// Checked before anything is resolved or sent, with curl's own URL parser so that the
// check and the request read the URL the same way.
Status<> require_https(const std::string& url) {
    if (url.find('\0') != std::string::npos) return fail("invalid URL: it contains a NUL character");
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return fail(std::string(curl_url_strerror(CURLUE_OUT_OF_MEMORY)));
    if (auto code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK) {
        return fail("invalid URL " + url + ": " + curl_url_strerror(code));
    }
    char* raw_scheme = nullptr;
    if (auto code = curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw_scheme, 0); code != CURLUE_OK) {
        return fail("invalid URL " + url + ": " + curl_url_strerror(code));
    }
    std::unique_ptr<char, CurlFree> scheme(raw_scheme);
    if (std::string_view(scheme.get()) != "https") return fail("refused a request that is not HTTPS: " + url);
    return done;
}

// What the callbacks of one request share.
struct Transfer {
    const RequestOptions& options;
    const HeadHandler& on_head;
    const ChunkHandler& on_chunk;
    ReadTimer read_timer;
    ResponseHeadReader head_reader;
    std::optional<std::string> abort_reason;  // the first reason wins

    void abort_with(std::string text) {
        if (!abort_reason) abort_reason = std::move(text);
    }

    // The stop token and the read time-out; records the reason when the request must end.
    bool should_abort(Clock::time_point now) {
        if (abort_reason) return true;
        if (options.stop.stop_requested()) {
            abort_with(cancelled_error());
        } else if (auto expired = read_timer.expired(now)) {
            abort_with(std::move(*expired));
        }
        return abort_reason.has_value();
    }
};

// Returning anything but the line's length makes curl end the transfer (a write error that
// get() replaces with the recorded reason). No exception may cross into C code.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    try {
        auto head = transfer.head_reader.feed({data, length});
        if (!head) {
            transfer.abort_with(std::move(head).error());
            return 0;
        }
        if (!*head) return length;
        if (transfer.on_head) {
            auto accepted = transfer.on_head(**head);
            if (!accepted) {
                transfer.abort_with(std::move(accepted).error());
                return 0;
            }
        }
        // After the handler: time spent handling is not time spent waiting for the server.
        transfer.read_timer.head_arrived(Clock::now());
        return length;
    } catch (const std::exception& error) {
        transfer.abort_with(error.what());
        return 0;
    }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!transfer.head_reader.complete()) {
        transfer.abort_with("the server sent a body without a response head");
        return 0;
    }
    try {
        if (transfer.on_chunk && length > 0) {
            auto accepted = transfer.on_chunk(std::span<const char>(data, length));
            if (!accepted) {
                transfer.abort_with(std::move(accepted).error());
                return 0;
            }
        }
        transfer.read_timer.piece_arrived(Clock::now());
        return length;
    } catch (const std::exception& error) {
        transfer.abort_with(error.what());
        return 0;
    }
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->should_abort(Clock::now()) ? 1 : 0;
}

std::string describe(CURLcode code) { return curl_easy_strerror(code); }

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(const HttpSettings& settings) : settings_(settings) {}

    Status<> open();

    Status<> get(const std::string& url, const RequestOptions& options, const HeadHandler& on_head,
                 const ChunkHandler& on_chunk) override;

private:
    template <class Value>
    Status<> set(CURLoption option, Value value) {
        if (auto code = curl_easy_setopt(easy_.get(), option, value); code != CURLE_OK) {
            return fail(describe(code));
        }
        return done;
    }
    Status<> configure();
    Status<> attach(const std::string& url, const RequestOptions& options, Transfer& transfer);
    void detach();
    CURLcode perform(Transfer& transfer);
    std::string transport_error(CURLcode code, Clock::duration elapsed, const RequestOptions& options) const;

    HttpSettings settings_;
    std::string ca_pem_;  // passed without a copy, so it must outlive easy_
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

Status<> CurlHttpClient::open() {
    multi_.reset(curl_multi_init());
    easy_.reset(curl_easy_init());
    if (!multi_ || !easy_) return fail(describe(CURLE_FAILED_INIT));
    return configure();
}

Status<> CurlHttpClient::configure() {
    auto roots = builtin_root_certificates();
    if (!settings_.extra_ca_pem.empty()) {
        ca_pem_.reserve(roots.size() + settings_.extra_ca_pem.size() + 1);
        ca_pem_.append(roots);
        ca_pem_ += '\n';
        ca_pem_ += settings_.extra_ca_pem;
        roots = ca_pem_;
    }
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};

    const Status<> steps[] = {
        set(CURLOPT_ERRORBUFFER, error_buffer_),
        set(CURLOPT_NOSIGNAL, 1L),
        set(CURLOPT_PROTOCOLS_STR, "https"),
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https"),
        set(CURLOPT_FOLLOWLOCATION, 0L),
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
        set(CURLOPT_HTTPGET, 1L),
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count())),
        set(CURLOPT_USERAGENT, settings_.user_agent.c_str()),
        // Only the built-in roots (plus a test's CA): never the machine's store.
        set(CURLOPT_SSL_VERIFYPEER, 1L),
        set(CURLOPT_SSL_VERIFYHOST, 2L),
        set(CURLOPT_CAINFO_BLOB, &blob),
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)),
        set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L),
        set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L),
        set(CURLOPT_PROXY_CAINFO_BLOB, &blob),
        set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr)),
        // A proxy's CONNECT answer would otherwise reach the header callback as a head.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
        set(CURLOPT_HEADERFUNCTION, &on_header_line),
        set(CURLOPT_WRITEFUNCTION, &on_body),
        set(CURLOPT_XFERINFOFUNCTION, &on_progress),
        set(CURLOPT_NOPROGRESS, 0L),
    };
    for (const auto& step : steps) {
        if (!step) return step;
    }
    return done;
}

Status<> CurlHttpClient::attach(const std::string& url, const RequestOptions& options, Transfer& transfer) {
    long whole_ms = 0;  // 0: no limit
    if (options.whole_limit) whole_ms = std::max<long>(1, static_cast<long>(options.whole_limit->count()));
    const Status<> steps[] = {
        set(CURLOPT_URL, url.c_str()),
        set(CURLOPT_TIMEOUT_MS, whole_ms),
        set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer)),
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer)),
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer)),
    };
    for (const auto& step : steps) {
        if (!step) return step;
    }
    return done;
}

void CurlHttpClient::detach() {
    curl_easy_setopt(easy_.get(), CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(easy_.get(), CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
}

CURLcode CurlHttpClient::perform(Transfer& transfer) {
    error_buffer_[0] = '\0';
    if (auto code = curl_multi_add_handle(multi_.get(), easy_.get()); code != CURLM_OK) {
        transfer.abort_with(curl_multi_strerror(code));
        return CURLE_FAILED_INIT;
    }
    std::stop_callback wake(transfer.options.stop, [this] { curl_multi_wakeup(multi_.get()); });

    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (auto code = curl_multi_perform(multi_.get(), &running); code != CURLM_OK) {
            transfer.abort_with(curl_multi_strerror(code));
            break;
        }
        bool finished = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished) break;
        // The progress callback checks the same while curl works; this covers the waits.
        if (transfer.should_abort(Clock::now())) break;

        auto until_deadline =
            std::chrono::ceil<std::chrono::milliseconds>(transfer.read_timer.deadline() - Clock::now());
        int wait_ms = static_cast<int>(std::clamp<long long>(until_deadline.count(), 1, INT_MAX));
        if (auto code = curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr); code != CURLM_OK) {
            transfer.abort_with(curl_multi_strerror(code));
            break;
        }
    }
    // Removing a transfer that has not finished abandons it and closes its connection.
    curl_multi_remove_handle(multi_.get(), easy_.get());
    return result;
}

std::string CurlHttpClient::transport_error(CURLcode code, Clock::duration elapsed,
                                            const RequestOptions& options) const {
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // No low-speed limit is set, so curl times out only on the connect time-out or on
        // the caller's whole-request limit (which also caps the connect phase).
        if (options.whole_limit && elapsed >= *options.whole_limit) return whole_limit_text(*options.whole_limit);
        return connect_timeout_text(settings_.connect_timeout);
    }
    std::string text = describe(code);
    std::string_view detail(error_buffer_);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
    if (!detail.empty() && detail != text) {
        text += ": ";
        text += detail;
    }
    return text;
}

Status<> CurlHttpClient::get(const std::string& url, const RequestOptions& options, const HeadHandler& on_head,
                             const ChunkHandler& on_chunk) {
    if (options.stop.stop_requested()) return fail(cancelled_error());
    if (auto allowed = require_https(url); !allowed) return allowed;

    const auto start = Clock::now();
    const ReadTimer read_timer(options.read_limit.value_or(settings_.read_timeout), start);
    Transfer transfer{options, on_head, on_chunk, read_timer, {}, {}};
    auto attached = attach(url, options, transfer);
    CURLcode code = attached ? perform(transfer) : CURLE_OK;
    detach();
    if (!attached) return attached;

    if (transfer.abort_reason) return fail(std::move(*transfer.abort_reason));
    if (code != CURLE_OK) return fail(transport_error(code, Clock::now() - start, options));
    if (!transfer.head_reader.complete()) return fail("the server closed the connection without a response");
    return done;
}

}  // namespace

Result<std::unique_ptr<HttpClient>> make_curl_http_client(const HttpSettings& settings) {
    if (auto initialised = ensure_curl_initialised(); !initialised) return fail(std::move(initialised).error());
    auto client = std::make_unique<CurlHttpClient>(settings);
    if (auto opened = client->open(); !opened) return fail(std::move(opened).error());
    return std::unique_ptr<HttpClient>(std::move(client));
}

}  // namespace zelvora
