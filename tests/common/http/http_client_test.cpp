/*
 * Drives HttpClient against a local HTTPS test server that replays a ScriptedReply for each route
 * and records the requests and connections it sees. `get` takes a URL, options, a head handler and
 * a chunk handler, and a failing handler ends the request with its own text. `fetch` wraps it with
 * handlers that record into a Received. The tests cover body framing, the headers sent, status
 * handling, redirects, HTTPS-only URLs, the whole, read and connect time-outs, cancellation by
 * stop token, truncated bodies, connection reuse, certificate trust and very large bodies.
 */
#include "common/http/http_client.hpp"

#include "common/http/http_timeouts.hpp"
#include "common/result/sentinels.hpp"
#include "support/https_test_server.hpp"
#include "support/test_pki.hpp"
#include "support/test_server_http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::Framing;
using test_support::HttpsTestServer;
using test_support::ScriptedReply;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// What one request delivered to its handlers.
struct Received {
    // One entry per head-handler call, so the size shows how many heads arrived.
    std::vector<ResponseHead> heads;
    std::string body;
    std::size_t chunks = 0;
    // Shows whether pieces were handed on as they came or gathered first.
    std::size_t largest_chunk = 0;
    // Set if any chunk arrives while no head has been seen.
    bool chunk_before_head = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    // A success path never leans on a short limit: only the time-out tests shorten one, for the
    // request under test alone.
    HttpSettings settings() const { return test_support::test_server_http(server); }

    // On failure, the error is recorded as a non-fatal failure and nullptr comes back.
    static std::unique_ptr<HttpClient> make_client(const HttpSettings& with) {
        auto client = http_client(with);
        EXPECT_TRUE(client.ok()) << client.error();
        return client.ok() ? std::move(client).value() : nullptr;
    }

    // Both handlers return done, so the whole body is read and the result is `get`'s own status.
    static Status<> fetch(HttpClient& client, const std::string& url, Received& received,
                          const RequestOptions& options = {}) {
        return client.get(
            url, options,
            [&](const ResponseHead& head) -> Status<> {
                received.heads.push_back(head);
                return done;
            },
            [&](std::span<const char> chunk) -> Status<> {
                if (received.heads.empty()) received.chunk_before_head = true;
                received.body.append(chunk.data(), chunk.size());
                received.largest_chunk = std::max(received.largest_chunk, chunk.size());
                ++received.chunks;
                return done;
            });
    }

    HttpsTestServer server;  // declared first: outlives the clients that each test makes
};

// Builds pieces*100 bytes in 100-byte pieces with `gap` between them. For example, 80 pieces with
// 150 ms gaps take about 12 s.
ScriptedReply trickle(std::size_t pieces, std::chrono::milliseconds gap) {
    auto reply = ScriptedReply::pattern(pieces * 100, 100);
    reply.chunk_gap = gap;
    return reply;
}

// The defaults are the program's user agent, a 10 s connect limit, a 35 s read limit and no extra
// CA.
TEST(HttpSettingsDefaults, PresentTheProgramAndItsLimits) {
    auto settings = default_http_settings();
    EXPECT_EQ(settings.user_agent, "ZELVORA-Updater/0.2.10");
    EXPECT_EQ(settings.connect_timeout, 10s);
    EXPECT_EQ(settings.read_timeout, 35s);
    EXPECT_TRUE(settings.extra_ca_pem.empty());
}

// The same 300,000-byte body is sent in 16,384-byte pieces under each framing. Only Content-Length
// framing reports a length in the head; chunked and until-close report none.
TEST_F(HttpClientTest, StreamsBodiesIntactInEveryFraming) {
    const auto reply = ScriptedReply::pattern(300'000, 16'384);
    struct Case {
        const char* name;
        Framing framing;
        std::optional<std::uint64_t> length;
    };
    const Case cases[] = {
        {"content-length", Framing::ContentLength, 300'000},
        {"chunked", Framing::Chunked, std::nullopt},
        {"until-close", Framing::UntilClose, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy per case, so that only the framing differs.
        auto scripted = reply;
        scripted.framing = c.framing;
        server.route(std::string("/") + c.name, scripted);
        auto client = make_client(settings());
        Received received;
        auto result = fetch(*client, server.url(std::string("/") + c.name), received);
        ASSERT_TRUE(result.ok()) << result.error();
        ASSERT_EQ(received.heads.size(), 1u);
        EXPECT_EQ(received.heads[0].status, 200);
        EXPECT_EQ(received.heads[0].content_length, c.length);
        EXPECT_FALSE(received.chunk_before_head);
        // Compared as a bool, so a mismatch prints only "body differs" rather than both
        // 300,000-byte bodies.
        EXPECT_TRUE(received.body == reply.body()) << "body differs";
    }
}

// The server must see exactly one GET over HTTP/1.1 with the program's user agent. It must carry
// no Accept-Encoding, Cookie or Proxy-Connection header.
TEST_F(HttpClientTest, SendsOnlyWhatTheProgramAllows) {
    server.route("/manifest.json", ScriptedReply::text(200, "{}"));
    auto client = make_client(settings());
    Received received;
    ASSERT_TRUE(fetch(*client, server.url("/manifest.json"), received).ok());

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/manifest.json");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].user_agent, "ZELVORA-Updater/0.2.10");
    EXPECT_EQ(requests[0].accept_encoding, "");
    for (const auto& [name, value] : requests[0].headers) {
        EXPECT_NE(name, "Accept-Encoding");
        EXPECT_NE(name, "Cookie");
        EXPECT_NE(name, "Proxy-Connection");
    }
}

// The head handler refuses any status of 400 or more with http_status_error. `get` must return
// that text unchanged, call the head handler once and never call the chunk handler.
TEST_F(HttpClientTest, ErrorStatusesReachTheHeadHandlerAndItsTextComesBack) {
    for (int status : {404, 403, 500}) {
        SCOPED_TRACE(status);
        const std::string path = "/status/" + std::to_string(status);
        server.route(path, ScriptedReply::text(status, "error page"));
        auto client = make_client(settings());
        std::vector<long> statuses;
        std::size_t chunks = 0;
        auto result = client->get(
            server.url(path), {},
            [&](const ResponseHead& head) -> Status<> {
                statuses.push_back(head.status);
                if (head.status >= 400) return fail(http_status_error(head.status, server.url(path)));
                return done;
            },
            [&](std::span<const char>) -> Status<> {
                ++chunks;
                return done;
            });
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), http_status_error(status, server.url(path)));
        EXPECT_EQ(statuses, std::vector<long>{status});
        EXPECT_EQ(chunks, 0u) << "the body of a refused head must not be read";
    }
}

// An empty 200 and a 204 each deliver one head, and no chunk call is made for an empty body.
TEST_F(HttpClientTest, ResponsesWithoutBodyStillDeliverTheirHead) {
    server.route("/empty", ScriptedReply::text(200, ""));
    server.route("/no-content", ScriptedReply::text(204, ""));
    auto client = make_client(settings());
    for (const char* path : {"/empty", "/no-content"}) {
        SCOPED_TRACE(path);
        Received received;
        auto result = fetch(*client, server.url(path), received);
        ASSERT_TRUE(result.ok()) << result.error();
        ASSERT_EQ(received.heads.size(), 1u);
        EXPECT_EQ(received.chunks, 0u);
    }
}

// The 301 head and its "moved" body reach the handlers. The server sees one request only, so the
// Location is never followed.
TEST_F(HttpClientTest, RedirectsAreHandedOverNotFollowed) {
    auto moved = ScriptedReply::text(301, "moved");
    moved.headers = {{"Location", server.url("/elsewhere")}};
    server.route("/moved", moved);
    server.route("/elsewhere", ScriptedReply::text(200, "should not be fetched"));

    auto client = make_client(settings());
    Received received;
    ASSERT_TRUE(fetch(*client, server.url("/moved"), received).ok());
    ASSERT_EQ(received.heads.size(), 1u);
    EXPECT_EQ(received.heads[0].status, 301);
    EXPECT_EQ(received.body, "moved");
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/moved");
}

// http, ftp, scheme-less and empty URLs are all refused. Each error contains the URL, and no head
// is delivered.
TEST_F(HttpClientTest, RefusesAnythingButHttpsBeforeConnecting) {
    auto client = make_client(settings());
    const std::string port = std::to_string(server.port());
    const std::string urls[] = {
        "http://127.0.0.1:" + port + "/manifest.json",
        "ftp://127.0.0.1:" + port + "/manifest.json",
        "127.0.0.1:" + port + "/manifest.json",
        "",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        bool head_called = false;
        auto result = client->get(url, {},
                                  [&](const ResponseHead&) -> Status<> {
                                      head_called = true;
                                      return done;
                                  },
                                  {});
        ASSERT_FALSE(result.ok());
        EXPECT_THAT(result.error(), HasSubstr(url));
        EXPECT_FALSE(head_called);
    }
    // Handlers that are never called may be empty. The exact refusal text is pinned here.
    EXPECT_EQ(client->get("http://127.0.0.1:" + port + "/x", {}, {}, {}).error(),
              "refused a request that is not HTTPS: http://127.0.0.1:" + port + "/x");
    // No connection is accepted, so the refusal happens before connecting.
    EXPECT_EQ(server.accepted_connections(), 0u);
    EXPECT_EQ(server.request_count(), 0u);
}

// Time-out tests on a busy machine: a silence that must end a request lasts many times its
// limit, a gap that must not end one is a small part of it, and the upper bound on the time
// taken only shows that the limit, not the provoked silence, ended the request.
constexpr auto kTimeoutSlack = 5s;

// A body of about 12 s under a 2 s whole-request limit must fail with the whole-limit text in 2 s
// to 7 s. Part of the body has arrived, but not all of it.
TEST_F(HttpClientTest, WholeRequestLimitEndsASlowSteadyBody) {
    const auto long_trickle = trickle(80, 150ms);  // about 12 s in all
    server.route("/slow", long_trickle);
    server.route("/warm-up", ScriptedReply::text(200, "ok"));
    auto client = make_client(settings());
    // Connect first, so that the body has begun well before the limit.
    Received warm_up;
    // The same client is used next, so the slow request reuses this connection and its body starts
    // well within the limit.
    ASSERT_TRUE(fetch(*client, server.url("/warm-up"), warm_up).ok());

    RequestOptions limited;
    limited.whole_limit = 2s;
    Received cut;
    const auto start = Clock::now();
    auto result = fetch(*client, server.url("/slow"), cut, limited);
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "operation timed out: the request did not complete within 2 s");
    EXPECT_GE(elapsed, 2s);
    EXPECT_LT(elapsed, 2s + kTimeoutSlack);
    EXPECT_FALSE(cut.body.empty()) << "the body had started";
    EXPECT_LT(cut.body.size(), long_trickle.body().size());
}

// The read limit is 3000 ms, which the errors render as "3 s". The stall goes silent after two of
// its three 1000-byte pieces. No head arrives for 30 s. The steady trickle has 40 pieces 100 ms
// apart, about 4 s in all, longer than the limit but never silent for long, so it must complete.
TEST_F(HttpClientTest, ReadTimeoutCountsSilenceNotTotalTime) {
    constexpr auto kLimit = 3000ms;
    struct Case {
        const char* path;
        ScriptedReply reply;
        std::optional<std::string> error;  // nothing: completes
    };
    auto stall = ScriptedReply::pattern(3000, 1000);
    stall.stall_after_chunks = 2;  // silent for 30 s
    auto no_head = ScriptedReply::text(200, "late");
    no_head.head_delay = 30s;
    // Longer in all than the limit, with every silence a thirtieth of it.
    auto late_but_steady = trickle(40, 100ms);
    late_but_steady.head_delay = 100ms;
    const Case cases[] = {
        {"/stall", stall, "operation timed out: no data received for 3 s"},
        {"/no-head", no_head, "operation timed out: no response received within 3 s"},
        {"/late-but-steady", late_but_steady, std::nullopt},
    };
    server.route("/warm-up", ScriptedReply::text(200, "ok"));
    RequestOptions limited;
    limited.read_limit = kLimit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.route(c.path, c.reply);
        // A fresh client per case, so no earlier stall affects the next one.
        auto client = make_client(settings());
        // Connect first, under the client's own wide limit however long the handshake takes, so
        // that only the scripted silences count against the short one.
        Received warm_up;
        ASSERT_TRUE(fetch(*client, server.url("/warm-up"), warm_up).ok());
        Received received;
        const auto start = Clock::now();
        auto result = fetch(*client, server.url(c.path), received, limited);
        const auto elapsed = Clock::now() - start;
        // Cases with no expected error must complete with the full body, and must still take
        // longer than the limit.
        if (!c.error) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(received.body, c.reply.body());
            EXPECT_GT(elapsed, kLimit) << "the whole body must take longer than the limit";
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), *c.error);
        EXPECT_GE(elapsed, kLimit);
        EXPECT_LT(elapsed, kLimit + kTimeoutSlack) << "the time-out must end the request, not the silence";
    }
}

// A listener on an ephemeral port that never accepts, under a 500 ms connect limit. The error
// names the limit in milliseconds. Finishing within the slack shows that the connect limit, not
// another limit, ended the request.
TEST_F(HttpClientTest, ConnectTimeoutCoversAServerThatNeverAnswersTheHandshake) {
    // A listening socket that is never accepted from: the kernel completes the TCP handshake,
    // nobody answers the TLS one.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // Port 0 lets the kernel choose a free port, which getsockname reads back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname needs the buffer size on input.
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    auto with = settings();
    with.connect_timeout = 500ms;
    auto client = make_client(with);
    const auto start = Clock::now();
    auto result = client->get("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", {}, {}, {});
    const auto elapsed = Clock::now() - start;
    ::close(listener);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "connection timed out: no connection to the server within 500 ms");
    EXPECT_GE(elapsed, 500ms);
    EXPECT_LT(elapsed, 500ms + kTimeoutSlack) << "not the read time-out";
}

// The server stalls after its first 1000-byte piece. A second thread waits for that piece, pauses
// 50 ms, then requests stop. `get` must return cancelled_error within the slack of that request.
TEST_F(HttpClientTest, StopAbandonsTheRequestAtOnce) {
    auto stalled = ScriptedReply::pattern(2000, 1000);
    stalled.stall_after_chunks = 1;
    server.route("/stalled", stalled);
    auto client = make_client(settings());

    std::stop_source stop;
    RequestOptions options;
    options.stop = stop.get_token();
    std::promise<void> first_chunk;
    // exchange makes set_value run once only, since a second call on the promise would throw.
    std::atomic<bool> signalled = false;
    // Written by the stopper thread and read only after join, which orders the two.
    Clock::time_point stop_requested_at;
    std::thread stopper([&] {
        first_chunk.get_future().wait();
        std::this_thread::sleep_for(50ms);  // let the client settle into its wait
        stop_requested_at = Clock::now();
        stop.request_stop();
    });
    auto result = client->get(
        server.url("/stalled"), options, [](const ResponseHead&) -> Status<> { return done; },
        [&](std::span<const char>) -> Status<> {
            if (!signalled.exchange(true)) first_chunk.set_value();
            return done;
        });
    const auto returned_at = Clock::now();
    // Joined before the stopper's timestamp is read.
    stopper.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), cancelled_error());
    // Far below the 30 s stall and the read time-out: the stop, not a limit, ended it.
    EXPECT_LT(returned_at - stop_requested_at, kTimeoutSlack);
}

// With stop already requested, `get` returns "ZELVORA_CANCELLED" without the server ever accepting
// a connection. The handlers can be empty because they are never reached.
TEST_F(HttpClientTest, StopBeforeTheStartSendsNothing) {
    server.route("/x", ScriptedReply::text(200, "x"));
    auto client = make_client(settings());
    std::stop_source stop;
    stop.request_stop();
    RequestOptions options;
    options.stop = stop.get_token();
    auto result = client->get(server.url("/x"), options, {}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "ZELVORA_CANCELLED");
    EXPECT_EQ(server.accepted_connections(), 0u);
}

// The body comes in 20 pieces of 10,000 bytes, and the chunk handler fails on the first one. The
// non-ASCII reason must come back byte for byte, and no second chunk may be delivered.
TEST_F(HttpClientTest, HandlerAbortReasonComesBackVerbatim) {
    server.route("/object", ScriptedReply::pattern(200'000, 10'000));
    auto client = make_client(settings());
    const std::string reason = "Невірний розмір: system/l2.exe";
    std::size_t chunks = 0;
    auto result = client->get(
        server.url("/object"), {}, [](const ResponseHead&) -> Status<> { return done; },
        [&](std::span<const char>) -> Status<> {
            ++chunks;
            return fail(reason);
        });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), reason);
    EXPECT_EQ(chunks, 1u) << "no chunk may follow an abort";
}

// Three short bodies: closed at 2500 of 5000 declared bytes, 3000 bytes sent under a declared
// 4000, and a chunked body cut at 2500. Each must fail with a non-empty error that is not "Failure
// writing output".
TEST_F(HttpClientTest, TruncatedBodiesFailWithTheTransportText) {
    auto short_declared = ScriptedReply::pattern(5000, 1000);
    short_declared.close_after_bytes = 2500;
    auto longer_declared = ScriptedReply::pattern(3000, 1000);
    longer_declared.declared_length = 4000;
    auto cut_chunked = ScriptedReply::pattern(5000, 1000);
    cut_chunked.framing = Framing::Chunked;
    cut_chunked.close_after_bytes = 2500;
    const std::pair<const char*, ScriptedReply> cases[] = {
        {"/closed-early", short_declared}, {"/declared-longer", longer_declared}, {"/chunked-cut", cut_chunked}};
    for (const auto& [path, reply] : cases) {
        SCOPED_TRACE(path);
        server.route(path, reply);
        auto client = make_client(settings());
        Received received;
        auto result = fetch(*client, server.url(path), received);
        ASSERT_FALSE(result.ok()) << "a short body must not look complete";
        EXPECT_THAT(result.error(), ::testing::Not(HasSubstr("Failure writing output")));
        EXPECT_FALSE(result.error().empty());
    }
}

// Two requests on one client use one accepted connection from the same remote port. A second
// client opens its own, making two.
TEST_F(HttpClientTest, KeepsItsConnectionAcrossRequests) {
    server.route("/a", ScriptedReply::text(200, "first"));
    server.route("/b", ScriptedReply::text(200, "second"));
    auto client = make_client(settings());
    Received a;
    Received b;
    ASSERT_TRUE(fetch(*client, server.url("/a"), a).ok());
    ASSERT_TRUE(fetch(*client, server.url("/b"), b).ok());
    EXPECT_EQ(b.body, "second");
    EXPECT_EQ(server.accepted_connections(), 1u);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);

    // Another client shares nothing with the first.
    auto other = make_client(settings());
    Received c;
    ASSERT_TRUE(fetch(*other, server.url("/a"), c).ok());
    EXPECT_EQ(server.accepted_connections(), 2u);
}

// Default settings and the test settings with extra_ca_pem replaced by an unrelated test CA must
// both refuse the server with an "SSL certificate problem" error. No head is delivered, and the
// server sees no request.
TEST_F(HttpClientTest, RefusesAServerItDoesNotTrust) {
    server.route("/x", ScriptedReply::text(200, "x"));
    auto with_other_ca = settings();
    with_other_ca.extra_ca_pem = test_support::make_test_pki().ca_pem;
    for (const auto& with : {default_http_settings(), with_other_ca}) {
        auto client = make_client(with);
        bool head_called = false;
        auto result = client->get(server.url("/x"), {},
                                  [&](const ResponseHead&) -> Status<> {
                                      head_called = true;
                                      return done;
                                  },
                                  {});
        ASSERT_FALSE(result.ok());
        EXPECT_THAT(result.error(), HasSubstr("SSL certificate problem"));
        EXPECT_FALSE(head_called);
    }
    EXPECT_EQ(server.request_count(), 0u);
}

// Sends 64 MiB plus one byte in 1 MiB pieces. A wrapping base-31 hash over the unsigned bytes is
// compared with the same hash over the scripted pieces. No delivered piece may exceed 1 MiB, so at
// least 65 calls are needed, which the last check confirms.
TEST_F(HttpClientTest, StreamsABodyLargerThanTheCatalogueCap) {
    constexpr std::uint64_t size = 64ull * 1024 * 1024 + 1;
    const auto reply = ScriptedReply::pattern(size, 1 << 20);
    server.route("/big", reply);
    auto client = make_client(settings());

    std::uint64_t received = 0;
    std::uint64_t checksum = 0;
    std::size_t largest = 0;
    std::size_t chunks = 0;
    auto result = client->get(
        server.url("/big"), {}, [](const ResponseHead&) -> Status<> { return done; },
        [&](std::span<const char> chunk) -> Status<> {
            for (char byte : chunk) checksum = checksum * 31 + static_cast<unsigned char>(byte);
            received += chunk.size();
            largest = std::max(largest, chunk.size());
            ++chunks;
            return done;
        });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(received, size);
    std::uint64_t expected = 0;
    for (const auto& chunk : reply.chunks) {
        for (char byte : chunk) expected = expected * 31 + static_cast<unsigned char>(byte);
    }
    EXPECT_EQ(checksum, expected);
    EXPECT_LE(largest, 1u << 20) << "pieces are handed on as they arrive, not gathered";
    EXPECT_GT(chunks, 64u);
}

}  // namespace
}  // namespace zelvora
