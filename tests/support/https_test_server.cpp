// Built on cpp-httplib's SSLServer (Debian ships it as a compiled library with OpenSSL
// support; its pkg-config flags carry CPPHTTPLIB_OPENSSL_SUPPORT). The server's own waits
// are bounded short, and every scripted wait watches the stop flag, so shutting down is quick.

#include "support/https_test_server.hpp"

#include "support/test_pki.hpp"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zelvora::test_support {

ScriptedReply ScriptedReply::text(int status, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    if (!body.empty()) reply.chunks.push_back(std::move(body));
    return reply;
}

ScriptedReply ScriptedReply::pattern(std::uint64_t total, std::size_t chunk_size) {
    ScriptedReply reply;
    std::uint64_t offset = 0;
    while (offset < total) {
        auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, total - offset));
        std::string chunk(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Position-dependent bytes, so a lost, repeated or reordered piece shows.
            std::uint64_t at = offset + i;
            chunk[i] = static_cast<char>((at * 131 + (at >> 8) * 7 + (at >> 16)) & 0xff);
        }
        reply.chunks.push_back(std::move(chunk));
        offset += size;
    }
    return reply;
}

std::string ScriptedReply::body() const {
    std::string all;
    for (const auto& chunk : chunks) all += chunk;
    return all;
}

namespace {

// Counts accepted connections: cpp-httplib hands each accepted socket to the task queue.
class CountingTaskQueue : public httplib::TaskQueue {
public:
    CountingTaskQueue(std::atomic<std::size_t>& accepted, std::size_t threads) : accepted_(accepted), pool_(threads) {}
    void enqueue(std::function<void()> task) override {
        ++accepted_;
        pool_.enqueue(std::move(task));
    }
    void shutdown() override { pool_.shutdown(); }

private:
    std::atomic<std::size_t>& accepted_;
    httplib::ThreadPool pool_;
};

struct OpenSslFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

bool use_pem_identity(SSL_CTX& context, const TestPki& pki) {
    std::unique_ptr<BIO, OpenSslFree> cert_bio(
        BIO_new_mem_buf(pki.leaf_cert_pem.data(), static_cast<int>(pki.leaf_cert_pem.size())));
    std::unique_ptr<BIO, OpenSslFree> key_bio(
        BIO_new_mem_buf(pki.leaf_key_pem.data(), static_cast<int>(pki.leaf_key_pem.size())));
    if (!cert_bio || !key_bio) return false;
    std::unique_ptr<X509, OpenSslFree> cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_PKEY, OpenSslFree> key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    return cert && key && SSL_CTX_use_certificate(&context, cert.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&context, key.get()) == 1 && SSL_CTX_check_private_key(&context) == 1;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

RecordedRequest record_of(const httplib::Request& request) {
    RecordedRequest record;
    record.method = request.method;
    record.target = request.target.empty() ? request.path : request.target;
    record.path = record.target.substr(0, record.target.find('?'));
    record.version = request.version;
    record.user_agent = request.get_header_value("User-Agent");
    record.accept_encoding = request.get_header_value("Accept-Encoding");
    for (const auto& [name, value] : request.headers) {
        // cpp-httplib adds the peer's address as a pseudo header; it was not sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        record.headers.emplace_back(name, value);
    }
    record.remote_port = request.remote_port;
    return record;
}

}  // namespace

using SharedReply = std::shared_ptr<const ScriptedReply>;
using ReplyMaker = std::function<SharedReply(const RecordedRequest&)>;

ReplyMaker maker_of(Responder responder) {
    return [responder = std::move(responder)](const RecordedRequest& request) {
        return std::make_shared<const ScriptedReply>(responder(request));
    };
}

struct HttpsServerState {
    TestPki pki;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;
    std::atomic<std::size_t> accepted{0};

    mutable std::mutex mutex;
    std::condition_variable stop_signal;
    bool stopping = false;
    bool stopped = false;
    // Replies are shared, never copied: a scripted body may be tens of megabytes.
    std::map<std::string, ReplyMaker, std::less<>> routes;
    ReplyMaker fallback;
    std::vector<RecordedRequest> requests;

    // Waits for `duration` unless the server stops first; false when it stops.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        return !stop_signal.wait_for(lock, duration, [&] { return stopping; });
    }
};

namespace {

// Writes the scripted body a chunk per call; false closes the connection.
class BodyWriter {
public:
    BodyWriter(std::shared_ptr<HttpsServerState> state, std::shared_ptr<const ScriptedReply> reply, SSL* ssl)
        : state_(std::move(state)), reply_(std::move(reply)), ssl_(ssl) {}

    // `length_framed`: the server keeps asking until the declared length is reached.
    bool step(httplib::DataSink& sink, bool length_framed) {
        const auto& chunks = reply_->chunks;
        if (reply_->stall_after_chunks && next_ == *reply_->stall_after_chunks) {
            state_->pause(reply_->stall_for);
            return false;
        }
        if (next_ == chunks.size()) {
            if (length_framed) return false;  // declared more than there is: end short
            if (reply_->framing == Framing::UntilClose) {
                // The end of the body is the end of the connection: close it cleanly (TLS
                // close_notify), since cpp-httplib would otherwise wait for another request.
                SSL_shutdown(ssl_);
                return false;
            }
            sink.done();
            return true;
        }
        if (next_ > 0 && reply_->chunk_gap.count() > 0 && !state_->pause(reply_->chunk_gap)) return false;
        const std::string& chunk = chunks[next_++];
        std::size_t size = chunk.size();
        bool close_after = false;
        if (reply_->close_after_bytes && sent_ + size >= *reply_->close_after_bytes) {
            size = static_cast<std::size_t>(*reply_->close_after_bytes - sent_);
            close_after = true;
        }
        // An empty write would end a chunked body early.
        if (size > 0 && !sink.write(chunk.data(), size)) return false;
        sent_ += size;
        return !close_after;
    }

private:
    std::shared_ptr<HttpsServerState> state_;
    std::shared_ptr<const ScriptedReply> reply_;
    SSL* ssl_;  // the connection's, alive while cpp-httplib writes the body on this thread
    std::size_t next_ = 0;
    std::uint64_t sent_ = 0;
};

void answer(const std::shared_ptr<HttpsServerState>& state, const httplib::Request& request,
            httplib::Response& response) {
    RecordedRequest record = record_of(request);
    ReplyMaker maker;
    {
        std::lock_guard lock(state->mutex);
        state->requests.push_back(record);
        auto route = state->routes.find(record.path);
        maker = route != state->routes.end() ? route->second : state->fallback;
    }
    // The maker runs outside the lock: a responder may take its time.
    SharedReply reply = maker ? maker(record) : std::make_shared<const ScriptedReply>(ScriptedReply::text(404, ""));

    if (reply->head_delay.count() > 0 && !state->pause(reply->head_delay)) {
        response.status = 503;
        response.set_header("Connection", "close");
        return;
    }
    response.status = reply->status;
    std::string content_type = "application/octet-stream";
    for (const auto& [name, value] : reply->headers) {
        if (equals_ignoring_case(name, "Content-Type")) {
            content_type = value;
        } else {
            response.set_header(name, value);
        }
    }

    std::uint64_t total = 0;
    for (const auto& chunk : reply->chunks) total += chunk.size();
    auto writer = std::make_shared<BodyWriter>(state, reply, const_cast<SSL*>(request.ssl));
    switch (reply->framing) {
        case Framing::ContentLength: {
            auto declared = reply->declared_length.value_or(total);
            if (declared == 0) {
                response.set_content(std::string(), content_type);
                break;
            }
            response.set_content_provider(
                static_cast<std::size_t>(declared), content_type,
                [writer](std::size_t, std::size_t, httplib::DataSink& sink) { return writer->step(sink, true); });
            break;
        }
        case Framing::Chunked:
            response.set_chunked_content_provider(
                content_type, [writer](std::size_t, httplib::DataSink& sink) { return writer->step(sink, false); });
            break;
        case Framing::UntilClose:
            response.set_header("Connection", "close");
            response.set_content_provider(
                content_type, [writer](std::size_t, httplib::DataSink& sink) { return writer->step(sink, false); });
            break;
    }
}

}  // namespace

HttpsTestServer::HttpsTestServer() : state_(std::make_shared<HttpsServerState>()) {
    state_->pki = make_test_pki();
    const TestPki& pki = state_->pki;
    state_->server =
        std::make_unique<httplib::SSLServer>([&pki](SSL_CTX& context) { return use_pem_identity(context, pki); });
    auto& server = *state_->server;
    if (!server.is_valid()) throw std::runtime_error("test server: the TLS context could not be set up");

    auto* accepted = &state_->accepted;
    server.new_task_queue = [accepted] { return new CountingTaskQueue(*accepted, 8); };
    // Every wait on the client is long: on a busy machine a client can be silent for seconds
    // without the test meaning it. The read time-out also bounds the TLS handshake, and a
    // server that gives up there closes while the client, its own part of the handshake done,
    // is about to send the request: the client then fails with "Failed sending data to the
    // peer" (its socket already reset: "getpeername() failed with errno 107"). An idle
    // connection closed between two requests makes the client connect again, which tests that
    // count connections see. Tests destroy their clients before the server, so these waits
    // never hold up a shutdown; many requests per connection so that reuse is the client's
    // choice.
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(60);
    server.set_read_timeout(60, 0);
    server.set_write_timeout(60, 0);
    server.set_tcp_nodelay(true);
    std::weak_ptr<HttpsServerState> weak = state_;
    server.Get(".*", [weak](const httplib::Request& request, httplib::Response& response) {
        if (auto state = weak.lock()) answer(state, request, response);
    });

    state_->port = server.bind_to_any_port("127.0.0.1");
    if (state_->port <= 0) throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    state_->listener = std::thread([&server] { server.listen_after_bind(); });
    auto give_up = std::chrono::steady_clock::now() + 5s;
    while (!server.is_running()) {
        if (std::chrono::steady_clock::now() > give_up) {
            stop();
            throw std::runtime_error("test server: the listener did not start");
        }
        std::this_thread::sleep_for(1ms);
    }
}

HttpsTestServer::~HttpsTestServer() { stop(); }

void HttpsTestServer::stop() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopped) return;
        state_->stopped = true;
        state_->stopping = true;
    }
    state_->stop_signal.notify_all();
    state_->server->stop();
    if (state_->listener.joinable()) state_->listener.join();
}

void HttpsTestServer::route(std::string path, ScriptedReply reply) {
    auto shared = std::make_shared<const ScriptedReply>(std::move(reply));
    ReplyMaker maker = [shared](const RecordedRequest&) { return shared; };
    std::lock_guard lock(state_->mutex);
    state_->routes[std::move(path)] = std::move(maker);
}

void HttpsTestServer::route(std::string path, Responder responder) {
    ReplyMaker maker = maker_of(std::move(responder));
    std::lock_guard lock(state_->mutex);
    state_->routes[std::move(path)] = std::move(maker);
}

void HttpsTestServer::fallback(Responder responder) {
    ReplyMaker maker = maker_of(std::move(responder));
    std::lock_guard lock(state_->mutex);
    state_->fallback = std::move(maker);
}

const std::string& HttpsTestServer::ca_pem() const { return state_->pki.ca_pem; }

int HttpsTestServer::port() const { return state_->port; }

std::string HttpsTestServer::origin() const { return "https://127.0.0.1:" + std::to_string(state_->port); }

std::string HttpsTestServer::url(std::string_view path) const { return origin() + std::string(path); }

std::vector<RecordedRequest> HttpsTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t HttpsTestServer::request_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

std::size_t HttpsTestServer::accepted_connections() const { return state_->accepted.load(); }

}  // namespace zelvora::test_support
