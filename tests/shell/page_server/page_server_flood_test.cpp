// The page server against clients that take its connections and never finish a request: any
// local process can reach the page's port, and the window depends on the server for its video
// ranges and for its reload after a web-process crash.

#include "shell/page_server/loopback_client.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "support/eventually.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::connect_to;
using testing::eventually;
using testing::send_text;
using testing::status_code_of;

class OnePageFiles final : public PageFiles {
public:
    std::optional<ServedFile> open(std::string_view url_path) override {
        if (url_path != "/index.html") return std::nullopt;
        const std::string_view text = "<!doctype html><title>t</title>";
        return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()), "text/html",
                          std::nullopt};
    }
};

// Connecting and every read give up after this, so a server that no longer accepts fails the test
// instead of hanging it.
constexpr std::chrono::seconds kClientLimit = 20s;

std::string request_for(std::uint16_t port, bool keep_alive) {
    return "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           (keep_alive ? "" : "Connection: close\r\n") + "\r\n";
}

// Reads one whole answer to a request for the one page; gives its status code, or 0.
int read_answer(const UniqueFd& client) {
    std::string reply;
    char buffer[4096];
    while (true) {
        const std::size_t head_end = reply.find("\r\n\r\n");
        if (head_end != std::string::npos && reply.size() >= head_end + 4 + 31) break;  // the page is 31 bytes
        const ssize_t got = ::recv(client.get(), buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    return status_code_of(reply);
}

// `count` connections that each send half a request and wait; fewer when one fails.
std::vector<UniqueFd> half_requests(std::uint16_t port, int count) {
    std::vector<UniqueFd> clients;
    for (int i = 0; i < count; ++i) {
        UniqueFd client = connect_to(port, kClientLimit);
        if (!client.valid() || !send_text(client, "GET /index.html HTTP/1.1\r\nHost: 127.0")) break;
        clients.push_back(std::move(client));
    }
    return clients;
}

// One request on a connection of its own: the status code of the answer, or 0.
int status_of_new_request(std::uint16_t port) {
    UniqueFd client = connect_to(port, kClientLimit);
    if (!client.valid() || !send_text(client, request_for(port, false))) return 0;
    return read_answer(client);
}

// True once the server has closed the connection (end of stream or reset).
bool closed_by_server(const UniqueFd& client) {
    char byte;
    while (true) {
        const ssize_t got = ::recv(client.get(), &byte, 1, 0);
        if (got == 0) return true;
        if (got < 0) return errno == ECONNRESET;
        // An answer before the close is fine; read on to the end.
    }
}

// Lowers the soft limit on open descriptors for the life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        applied_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Bytes in use on the heap, all threads' arenas together.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

// Under `ulimit -n 64`: clients hold connections with half a request, the rest of the
// descriptor table is taken, and one more client connects, which the server cannot accept.
// Once the clients and the rest let go, the next request is answered.
TEST(PageServerFlood, AcceptsAgainOnceConnectionsCloseAfterRunningOutOfDescriptors) {
    ConnectionLimits limits;
    limits.accept_retry = 60s;  // so it is the closing connections that bring the server back
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0, {}, limits);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();

    DescriptorLimit limit(64);
    ASSERT_TRUE(limit.applied());
    ASSERT_LT(open_descriptors(), 40u) << "too many descriptors open before the test";

    const std::size_t before = open_descriptors();
    std::vector<UniqueFd> clients = half_requests(port, 6);
    ASSERT_EQ(clients.size(), 6u);
    // The server holds all six: a descriptor each on both sides.
    ASSERT_TRUE(eventually([&] { return open_descriptors() == before + 12; })) << open_descriptors();

    std::vector<UniqueFd> fillers;
    while (true) {
        UniqueFd filler(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!filler.valid()) break;
        fillers.push_back(std::move(filler));
    }
    ASSERT_EQ(errno, EMFILE);
    ASSERT_FALSE(fillers.empty());
    fillers.pop_back();
    UniqueFd waiting = connect_to(port, kClientLimit);  // in the listen queue: the server has no descriptor for it
    ASSERT_TRUE(waiting.valid());
    std::this_thread::sleep_for(300ms);  // the server tries, and fails, to accept it

    waiting.reset();
    fillers.clear();
    clients.clear();
    EXPECT_EQ(status_of_new_request(port), 200);
}

// Requests that never arrive whole, each on a connection of its own, all at once.
TEST(PageServerFlood, ClosesAConnectionWhoseRequestDoesNotArriveWholeInTime) {
    ConnectionLimits limits;
    limits.request_time_limit = 1s;  // short here; each case waits up to 20 s for the close
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0, {}, limits);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

    struct Case {
        const char* name;
        std::string sent;
        bool answered_first = false;  // a whole request first, then nothing
    };
    const Case cases[] = {
        {"nothing sent", ""},
        {"half the request line", "GET /index.h"},
        {"headers without their end", "GET /index.html HTTP/1.1\r\n" + host},
        {"a body that stops short", "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 100\r\n\r\n0123456789"},
        {"idle after an answer", request_for(port, true), true},
    };
    std::vector<UniqueFd> clients;
    for (const Case& c : cases) {
        UniqueFd client = connect_to(port, kClientLimit);
        ASSERT_TRUE(client.valid()) << c.name;
        if (!c.sent.empty()) {
            ASSERT_TRUE(send_text(client, c.sent)) << c.name;
        }
        clients.push_back(std::move(client));
    }
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(closed_by_server(clients[i]));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 15s);
    // The server goes on answering.
    EXPECT_EQ(status_of_new_request(port), 200);
}

// No more than the limit of connections is held at once; the rest wait in the listen queue
// and are served as held ones close.
TEST(PageServerFlood, HoldsNoMoreConnectionsThanItsLimit) {
    ConnectionLimits limits;
    limits.max_connections = 4;
    limits.request_time_limit = 60s;  // nothing here times out
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0, {}, limits);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    const std::size_t before = open_descriptors();

    std::vector<UniqueFd> clients = half_requests(port, 10);
    ASSERT_EQ(clients.size(), 10u);
    auto held_by_server = [&] { return open_descriptors() - before - clients.size(); };
    EXPECT_TRUE(eventually([&] { return held_by_server() == 4; })) << held_by_server();
    std::this_thread::sleep_for(200ms);  // a server without the limit would take more meanwhile
    EXPECT_EQ(held_by_server(), 4u);

    clients.clear();
    EXPECT_EQ(status_of_new_request(port), 200);
}

// A client that trickles its request a byte at a time does not keep its connection past the limit.
TEST(PageServerFlood, ARequestTrickledAByteAtATimeIsClosedAtTheLimit) {
    ConnectionLimits limits;
    limits.request_time_limit = 1s;
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0, {}, limits);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    UniqueFd client = connect_to(port, kClientLimit);
    ASSERT_TRUE(client.valid());
    const std::string header = "GET /index.html HTTP/1.1\r\nX-Long: " + std::string(400, 'a');
    const auto begin = std::chrono::steady_clock::now();
    bool refused = false;
    for (std::size_t at = 0; at < header.size() && !refused; ++at) {
        refused = !send_text(client, header.substr(at, 1));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(refused || closed_by_server(client));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
}

// Senders, each on a thread of its own, that repeat what they send while the flood runs: until
// it is stopped or dropped, or its time is up.
class Flood {
public:
    // Runs on each sender's thread with the sender's index; returns once the flood has ended.
    using Sender = std::function<void(std::size_t index, const Flood& flood)>;

    Flood(std::size_t senders, std::chrono::steady_clock::duration lasting, const Sender& send)
        : end_(std::chrono::steady_clock::now() + lasting) {
        for (std::size_t i = 0; i < senders; ++i) threads_.emplace_back([this, i, send] { send(i, *this); });
    }
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    bool running() const { return !stopped_ && std::chrono::steady_clock::now() < end_; }

    void stop() {
        stopped_ = true;
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

private:
    const std::chrono::steady_clock::time_point end_;
    std::atomic<bool> stopped_{false};
    std::vector<std::thread> threads_;
};

// How the page's own requests fared while a flood ran.
struct PageRequestsMeanwhile {
    int asked = 0;
    int answered = 0;  // with 200
    std::chrono::steady_clock::duration slowest{};
    std::size_t heap_peak = 0;
};

// Asks for the page on a connection of its own every 100 ms for `span`, as the window's own
// requests come while a flood runs.
PageRequestsMeanwhile ask_for_the_page_during(std::uint16_t port, std::chrono::steady_clock::duration span) {
    PageRequestsMeanwhile seen;
    seen.heap_peak = heap_in_use();
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        const auto asked = std::chrono::steady_clock::now();
        const int status = status_of_new_request(port);
        seen.slowest = std::max(seen.slowest, std::chrono::steady_clock::now() - asked);
        ++seen.asked;
        if (status == 200) ++seen.answered;
        seen.heap_peak = std::max(seen.heap_peak, heap_in_use());
        std::this_thread::sleep_for(100ms);
    }
    return seen;
}

long long milliseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// The page's requests during a flood: each answered, and within the limit.
void expect_every_page_request_answered_in_time(const PageRequestsMeanwhile& seen) {
    EXPECT_GT(seen.asked, 0);
    EXPECT_EQ(seen.answered, seen.asked);
    EXPECT_LT(seen.slowest, 2s) << "slowest page request: " << milliseconds(seen.slowest) << " ms";
}

// Senders that announce an endless body and write it as fast as they can, each starting again
// whenever its connection is closed: any web page in a browser can send such a request to the
// page's port. No body is read, so the flood costs the server no memory, and the page's own
// requests are answered meanwhile.
TEST(PageServerFlood, ABodyFloodCostsNoMemoryAndKeepsNoRequestWaiting) {
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    ASSERT_EQ(status_of_new_request(port), 200);  // whatever the first answer sets up once

    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string endless = "Content-Length: 100000000000\r\n\r\n";
    const std::vector<std::string> heads = {
        "POST / HTTP/1.1\r\n" + host + endless,
        "GET /index.html HTTP/1.1\r\n" + host + endless,
        "POST /index.html HTTP/1.1\r\n" + host + endless,
        "GET / HTTP/1.1\r\n" + host + endless,
    };
    const std::vector<char> zeros(std::size_t{1} << 20);
    const std::size_t heap = heap_in_use();
    std::atomic<long> heads_sent{0};
    Flood flood(heads.size(), 60s, [&](std::size_t index, const Flood& flood) {
        while (flood.running()) {
            // Short write limits, so the sender notices the end of the flood.
            UniqueFd client = connect_to(port, 1s);
            if (!client.valid() || !send_text(client, heads[index])) continue;
            ++heads_sent;
            while (flood.running() && ::send(client.get(), zeros.data(), zeros.size(), MSG_NOSIGNAL) > 0) {}
        }
    });
    ASSERT_TRUE(eventually([&] { return heads_sent >= 8; }));

    PageRequestsMeanwhile seen = ask_for_the_page_during(port, 3s);
    flood.stop();
    seen.heap_peak = std::max(seen.heap_peak, heap_in_use());

    expect_every_page_request_answered_in_time(seen);
    constexpr std::size_t kRoom = 64 * 1024 * 1024;
    EXPECT_LT(seen.heap_peak, heap + kRoom) << seen.heap_peak - heap << " bytes more on the heap at the peak";
    EXPECT_EQ(status_of_new_request(port), 200);
}

// Reads what comes back until the server closes the connection.
std::string read_to_close(const UniqueFd& client) {
    std::string reply;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0) reply.append(buffer, got);
    return reply;
}

// Many senders that each connect, send a head the server answers at once, read to the close and
// start again, as fast as they can: every connection is gone as soon as it is accepted, so the
// number held never reaches its limit while the queue of waiting ones never runs dry. The
// server still gives the page's own requests their turn, and every sender gets its answer.
TEST(PageServerFlood, AStreamOfHeadsAnsweredAtOnceKeepsNoRequestWaiting) {
    struct Case {
        const char* name;
        std::string head;  // with "{host}" for the server's own host
        int status;
    };
    const Case cases[] = {
        {"a GET that announces a body", "GET / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 5\r\n\r\n", 413},
        {"a GET for another host", "GET / HTTP/1.1\r\nHost: elsewhere.example\r\n\r\n", 403},
        {"a line of garbage", "no request at all\r\n\r\n", 400},
        {"a POST with a body", "POST / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 5\r\n\r\nhello", 405},
    };
    // Enough senders that the server, which does more per connection than each of them, always
    // finds another one waiting; the flood lasts well past the limit on a page request's wait,
    // so a server that serves nothing else meanwhile is far over that limit.
    constexpr std::size_t kSenders = 32;
    constexpr auto kSpan = 6s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0);
        ASSERT_TRUE(started) << started.error();
        const std::uint16_t port = (*started)->port();
        ASSERT_EQ(status_of_new_request(port), 200);  // whatever the first answer sets up once
        std::string head = c.head;
        if (const std::size_t at = head.find("{host}"); at != std::string::npos) {
            head.replace(at, 6, "127.0.0.1:" + std::to_string(port));
        }
        const std::size_t descriptors = open_descriptors();
        const std::size_t heap = heap_in_use();

        std::atomic<long> answered_as_expected{0};
        std::atomic<long> answered_otherwise{0};
        Flood flood(kSenders, kSpan, [&](std::size_t, const Flood& flood) {
            while (flood.running()) {
                UniqueFd client = connect_to(port, kClientLimit);
                if (!client.valid() || !send_text(client, head)) {
                    ++answered_otherwise;
                    continue;
                }
                ++(status_code_of(read_to_close(client)) == c.status ? answered_as_expected : answered_otherwise);
            }
        });
        ASSERT_TRUE(eventually([&] { return answered_as_expected >= static_cast<long>(kSenders); }));

        PageRequestsMeanwhile seen = ask_for_the_page_during(port, kSpan);
        flood.stop();
        seen.heap_peak = std::max(seen.heap_peak, heap_in_use());

        expect_every_page_request_answered_in_time(seen);
        EXPECT_EQ(answered_otherwise, 0) << answered_as_expected << " answered as expected";
        constexpr std::size_t kRoom = 16 * 1024 * 1024;
        EXPECT_LT(seen.heap_peak, heap + kRoom) << seen.heap_peak - heap << " bytes more on the heap at the peak";
        EXPECT_TRUE(eventually([&] { return open_descriptors() <= descriptors; }))
            << open_descriptors() << " descriptors (" << descriptors << " before)";
        EXPECT_EQ(status_of_new_request(port), 200);
    }
}

// Each refused head gets its answer and its connection closed, whatever follows it.
TEST(PageServerFlood, AHeadWithAnotherMethodOrABodyIsAnsweredAndClosed) {
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    struct Case {
        const char* name;
        std::string head;
        int status;
    };
    const Case cases[] = {
        {"a POST without a body", "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"an OPTIONS", "OPTIONS * HTTP/1.1\r\n" + host + "\r\n", 405},
        {"a GET with a length", "GET /index.html HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\n", 413},
        {"a GET with a chunked body", "GET /index.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
         413},
        {"a HEAD with a length", "HEAD /index.html HTTP/1.1\r\n" + host + "Content-Length: 7\r\n\r\n", 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UniqueFd client = connect_to(port, kClientLimit);
        ASSERT_TRUE(client.valid());
        ASSERT_TRUE(send_text(client, c.head));
        std::string reply;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0) reply.append(buffer, got);
        EXPECT_EQ(got, 0) << "the server closes the connection after its answer";
        EXPECT_EQ(status_code_of(reply), c.status) << reply;
    }
    // A GET with an empty body is still a plain GET.
    UniqueFd client = connect_to(port, kClientLimit);
    ASSERT_TRUE(send_text(client, "GET /index.html HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"));
    EXPECT_EQ(read_answer(client), 200);
}

// Rounds of connections that send half a request and hang up leave nothing behind: their
// descriptors and the heap they took come back once they are closed.
TEST(PageServerFlood, ClosedConnectionsGiveBackTheirDescriptorsAndMemory) {
    auto started = LoopbackServer::start(std::make_unique<OnePageFiles>(), 0);
    ASSERT_TRUE(started) << started.error();
    const std::uint16_t port = (*started)->port();
    ASSERT_EQ(status_of_new_request(port), 200);  // whatever the first answer sets up once
    const std::size_t descriptors = open_descriptors();
    const std::size_t heap = heap_in_use();
    constexpr std::size_t kRoom = 1024 * 1024;  // one round holds several times this

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<UniqueFd> clients = half_requests(port, 300);
        ASSERT_EQ(clients.size(), 300u);
        clients.clear();
        EXPECT_TRUE(eventually([&] { return open_descriptors() <= descriptors && heap_in_use() < heap + kRoom; }))
            << open_descriptors() << " descriptors (" << descriptors << " before), " << heap_in_use()
            << " bytes on the heap (" << heap << " before)";
    }
    EXPECT_EQ(status_of_new_request(port), 200);
}

}  // namespace
}  // namespace zelvora
