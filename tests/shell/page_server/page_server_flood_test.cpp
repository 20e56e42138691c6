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
    const std::string heads[] = {
        "POST / HTTP/1.1\r\n" + host + endless,
        "GET /index.html HTTP/1.1\r\n" + host + endless,
        "POST /index.html HTTP/1.1\r\n" + host + endless,
        "GET / HTTP/1.1\r\n" + host + endless,
    };
    const std::vector<char> zeros(std::size_t{1} << 20);
    const std::size_t heap = heap_in_use();
    std::atomic<bool> stop{false};
    std::atomic<long> heads_sent{0};
    std::vector<std::thread> senders;
    for (const std::string& head : heads) {
        senders.emplace_back([&, head] {
            while (!stop) {
                // Short write limits, so the sender notices the end of the flood.
                UniqueFd client = connect_to(port, 1s);
                if (!client.valid() || !send_text(client, head)) continue;
                ++heads_sent;
                while (!stop && ::send(client.get(), zeros.data(), zeros.size(), MSG_NOSIGNAL) > 0) {}
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return heads_sent >= 8; }));

    std::size_t peak = heap_in_use();
    int answered_during = 0;
    std::chrono::steady_clock::duration slowest{};
    const auto flood_end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < flood_end) {
        const auto asked = std::chrono::steady_clock::now();
        const int status = status_of_new_request(port);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
        EXPECT_EQ(status, 200);
        if (status == 200) ++answered_during;
        peak = std::max(peak, heap_in_use());
        std::this_thread::sleep_for(100ms);
    }
    stop = true;
    for (std::thread& sender : senders) sender.join();
    peak = std::max(peak, heap_in_use());

    EXPECT_GT(answered_during, 0);
    EXPECT_LT(slowest, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
    constexpr std::size_t kRoom = 64 * 1024 * 1024;
    EXPECT_LT(peak, heap + kRoom) << peak - heap << " bytes more on the heap at the peak";
    EXPECT_EQ(status_of_new_request(port), 200);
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
