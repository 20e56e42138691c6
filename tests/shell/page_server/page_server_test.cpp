// The page server: the answer for each request, and the real server on a loopback socket.

#include "shell/page_server/loopback_client.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "shell/page_server/page_request.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zelvora {
namespace {

// Files by exact path, with the policy on the one HTML page.
class FakeFiles final : public PageFiles {
public:
    FakeFiles() {
        add("/index.html", "<!doctype html><title>t</title>", "text/html", "default-src 'self'");
        add("/updater.js", "console.log(1);", "text/javascript");
        std::string video(1000, '\0');
        for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i % 251);
        add("/art/video.mp4", video, "video/mp4");
        add("/empty.bin", "", "application/octet-stream");
    }
    std::optional<ServedFile> open(std::string_view url_path) override {
        ++opened;
        auto it = files_.find(std::string(url_path));
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    std::atomic<int> opened{0};

private:
    void add(std::string path, std::string_view content, std::string type,
             std::optional<std::string> policy = std::nullopt) {
        files_[path] = ServedFile{std::make_shared<const std::vector<std::uint8_t>>(content.begin(), content.end()),
                                  std::move(type), std::move(policy)};
    }
    std::map<std::string, ServedFile> files_;
};

constexpr std::string_view kHost = "127.0.0.1:4321";

// Connecting and every read of a raw client give up after this, so a server that stops answering
// fails the test instead of hanging it.
constexpr std::chrono::seconds kClientLimit{10};

std::optional<std::string> header(const HttpAnswer& answer, std::string_view name) {
    for (const auto& [key, value] : answer.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string sent_body(const HttpAnswer& answer) {
    if (!answer.send_body || !answer.body) return {};
    return std::string(answer.body->begin() + static_cast<std::ptrdiff_t>(answer.offset),
                       answer.body->begin() + static_cast<std::ptrdiff_t>(answer.offset + answer.length));
}

HttpAnswer ask(FakeFiles& files, std::string_view method, std::string_view path,
               std::optional<std::string_view> host = kHost, std::optional<std::string_view> range = std::nullopt,
               bool if_range = false, std::optional<std::string_view> authority = std::nullopt) {
    return answer_page_request(PageRequest{method, host, path, range, if_range, authority}, kHost, files);
}

TEST(PageRequest, AnswersOnlyItsOwnHostAndNeverLooksAFileUpForAnother) {
    FakeFiles files;
    for (std::optional<std::string_view> host :
         {std::optional<std::string_view>(), std::optional<std::string_view>("localhost:4321"),
          std::optional<std::string_view>("127.0.0.1:4322"), std::optional<std::string_view>("127.0.0.1"),
          std::optional<std::string_view>("attacker.example:4321"),
          std::optional<std::string_view>("127.0.0.1:4321.attacker.example")}) {
        SCOPED_TRACE(std::string(host.value_or("(none)")));
        const HttpAnswer answer = ask(files, "GET", "/index.html", host);
        EXPECT_EQ(answer.status, 403u);
        EXPECT_FALSE(header(answer, "Content-Security-Policy"));
    }
    EXPECT_EQ(files.opened, 0);
}

// An absolute request target names the site it asks for and counts instead of Host: one for
// another site is refused even when it carries our Host header.
TEST(PageRequest, RefusesAnAbsoluteTargetForAnotherSiteLikeAWrongHost) {
    FakeFiles files;
    for (std::string_view authority :
         {"attacker.example", "attacker.example:4321", "127.0.0.1:4322", "127.0.0.1", "localhost:4321", ""}) {
        SCOPED_TRACE(std::string(authority));
        for (std::string_view method : {"GET", "HEAD"}) {
            const HttpAnswer answer = ask(files, method, "/index.html", kHost, std::nullopt, false, authority);
            EXPECT_EQ(answer.status, 403u);
            EXPECT_FALSE(header(answer, "Content-Security-Policy"));
        }
    }
    EXPECT_EQ(files.opened, 0);
    EXPECT_EQ(ask(files, "GET", "/index.html", kHost, std::nullopt, false, kHost).status, 200u);
}

TEST(PageRequest, RefusesEveryMethodButGetAndHead) {
    FakeFiles files;
    for (std::string_view method : {"POST", "PUT", "DELETE", "OPTIONS", "get", "TRACE"}) {
        SCOPED_TRACE(std::string(method));
        const HttpAnswer answer = ask(files, method, "/index.html");
        EXPECT_EQ(answer.status, 405u);
        EXPECT_EQ(header(answer, "Allow"), "GET, HEAD");
    }
    EXPECT_EQ(files.opened, 0);
}

TEST(PageRequest, ServesTheFileWithItsTypeAndThePolicyOnHtmlOnly) {
    FakeFiles files;
    const HttpAnswer page = ask(files, "GET", "/index.html");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(header(page, "Content-Type"), "text/html");
    EXPECT_EQ(header(page, "Content-Security-Policy"), "default-src 'self'");
    EXPECT_EQ(header(page, "Cache-Control"), "no-store");
    EXPECT_EQ(sent_body(page), "<!doctype html><title>t</title>");

    const HttpAnswer script = ask(files, "GET", "/updater.js");
    EXPECT_EQ(script.status, 200u);
    EXPECT_EQ(header(script, "Content-Type"), "text/javascript");
    EXPECT_FALSE(header(script, "Content-Security-Policy"));

    const HttpAnswer missing = ask(files, "GET", "/Updater.js");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_FALSE(header(missing, "Content-Security-Policy"));
}

TEST(PageRequest, HeadGivesTheHeadersAndLengthWithoutTheBody) {
    FakeFiles files;
    const HttpAnswer head = ask(files, "HEAD", "/art/video.mp4", kHost, "bytes=0-9");
    EXPECT_EQ(head.status, 200u);  // Range applies to GET only
    EXPECT_EQ(head.length, 1000u);
    EXPECT_FALSE(head.send_body);
    EXPECT_EQ(header(head, "Content-Type"), "video/mp4");
    EXPECT_EQ(header(head, "Accept-Ranges"), "bytes");
    EXPECT_EQ(ask(files, "HEAD", "/index.html").length, 31u);
    EXPECT_EQ(ask(files, "HEAD", "/index.html").send_body, false);
    EXPECT_EQ(ask(files, "HEAD", "/nothing").status, 404u);
}

TEST(PageRequest, AnswersRangesOfTheVideo) {
    FakeFiles files;
    const HttpAnswer part = ask(files, "GET", "/art/video.mp4", kHost, "bytes=500-509");
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(header(part, "Content-Range"), "bytes 500-509/1000");
    EXPECT_EQ(part.length, 10u);
    const std::string bytes = sent_body(part);
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 500 % 251);

    const HttpAnswer tail = ask(files, "GET", "/art/video.mp4", kHost, "bytes=-1");
    EXPECT_EQ(header(tail, "Content-Range"), "bytes 999-999/1000");

    const HttpAnswer beyond = ask(files, "GET", "/art/video.mp4", kHost, "bytes=1000-");
    EXPECT_EQ(beyond.status, 416u);
    EXPECT_EQ(header(beyond, "Content-Range"), "bytes */1000");
    EXPECT_EQ(beyond.length, 0u);

    const HttpAnswer empty = ask(files, "GET", "/empty.bin", kHost, "bytes=0-");
    EXPECT_EQ(empty.status, 416u);
    EXPECT_EQ(header(empty, "Content-Range"), "bytes */0");

    // If-Range names a validator the server never sent: the whole file.
    const HttpAnswer guarded = ask(files, "GET", "/art/video.mp4", kHost, "bytes=0-9", true);
    EXPECT_EQ(guarded.status, 200u);
    EXPECT_EQ(guarded.length, 1000u);
}

// The real server on a loopback socket, with the main context iterated while a client thread
// asks. Checks what only the wire shows: the body of a HEAD answer, the headers we set.

// Runs `work` on a thread while this thread runs the main context.
void while_serving(const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        work();
        finished = true;
        g_main_context_wakeup(nullptr);
    });
    while (!finished) g_main_context_iteration(nullptr, TRUE);
    thread.join();
}

// Sends `request` as it stands and gives the status code of the answer, or 0.
int raw_status(std::uint16_t port, const std::string& request) {
    const UniqueFd client = testing::connect_to(port, kClientLimit);
    std::string reply;
    if (client.valid() && testing::send_text(client, request)) {
        char buffer[4096];
        while (reply.find("\r\n") == std::string::npos) {
            const ssize_t got = recv(client.get(), buffer, sizeof buffer, 0);
            if (got <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return testing::status_code_of(reply);
}

class LoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = std::make_unique<FakeFiles>();
        auto started = LoopbackServer::start(std::move(files), 0, [this](std::string_view path, unsigned status) {
            std::lock_guard lock(observed_mutex);
            observed.emplace_back(std::string(path), status);
        });
        ASSERT_TRUE(started) << started.error();
        server = std::move(*started);
    }

    // Runs `client` on a thread while this thread serves.
    void with_client(const std::function<void(httplib::Client&)>& client) {
        while_serving([&] {
            httplib::Client http("127.0.0.1", server->port());
            // Generous: every request here succeeds, also on a busy machine.
            http.set_connection_timeout(30);
            http.set_read_timeout(30);
            client(http);
        });
    }

    std::unique_ptr<LoopbackServer> server;
    std::mutex observed_mutex;  // the observer runs on the server's thread
    std::vector<std::pair<std::string, unsigned>> observed;
};

TEST_F(LoopbackServerTest, ServesOnLoopbackWithTheOwnOriginOnly) {
    EXPECT_NE(server->port(), 0);
    EXPECT_EQ(server->origin(), "http://127.0.0.1:" + std::to_string(server->port()));
    auto keep = [](httplib::Result result) -> std::optional<httplib::Response> {
        if (!result) return std::nullopt;
        return *result;
    };
    std::optional<httplib::Response> page, foreign, head, part, post;
    with_client([&](httplib::Client& http) {
        page = keep(http.Get("/index.html"));
        foreign = keep(http.Get("/index.html", {{"Host", "rebound.example:" + std::to_string(server->port())}}));
        head = keep(http.Head("/art/video.mp4"));
        part = keep(http.Get("/art/video.mp4", {{"Range", "bytes=10-13"}}));
        post = keep(http.Post("/index.html", "", "text/plain"));
    });
    ASSERT_TRUE(page && foreign && head && part && post);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "default-src 'self'");
    EXPECT_EQ(page->body, "<!doctype html><title>t</title>");

    EXPECT_EQ(foreign->status, 403);
    EXPECT_FALSE(foreign->has_header("Content-Security-Policy"));

    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "1000");
    EXPECT_EQ(head->get_header_value("Content-Type"), "video/mp4");
    EXPECT_TRUE(head->body.empty());

    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 10-13/1000");
    EXPECT_EQ(part->get_header_value("Content-Length"), "4");
    EXPECT_EQ(part->body, std::string({'\x0a', '\x0b', '\x0c', '\x0d'}));

    EXPECT_EQ(post->status, 405);
    std::lock_guard lock(observed_mutex);
    EXPECT_EQ(observed.size(), 5u);
}

// Requests that our answer serves whole must reach the wire whole: the HTTP library must not
// turn them into ranges of its own (one copy of the file per listed range).
TEST_F(LoopbackServerTest, WholeFileAnswersStayWholeOnTheWire) {
    std::string many = "bytes=0-";
    for (int i = 0; i < 200; ++i) many += ",0-";
    std::optional<httplib::Response> several, guarded;
    with_client([&](httplib::Client& http) {
        if (auto r = http.Get("/art/video.mp4", {{"Range", many}})) several = *r;
        if (auto r = http.Get("/art/video.mp4", {{"Range", "bytes=0-9"}, {"If-Range", "\"v1\""}})) guarded = *r;
    });
    ASSERT_TRUE(several && guarded);
    for (const httplib::Response* response : {&*several, &*guarded}) {
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body.size(), 1000u);
        EXPECT_EQ(response->get_header_value("Content-Type"), "video/mp4");
    }
}

TEST_F(LoopbackServerTest, RefusesAnAbsoluteTargetForAnotherSiteOnTheWire) {
    const std::string own = "127.0.0.1:" + std::to_string(server->port());
    const auto request = [&](const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: " + own + "\r\nConnection: close\r\n\r\n";
    };
    int foreign = 0, other_port = 0, ours = 0, plain = 0;
    while_serving([&] {
        foreign = raw_status(server->port(), request("http://attacker.example/index.html"));
        other_port = raw_status(server->port(), request("http://127.0.0.1:1/index.html"));
        ours = raw_status(server->port(), request("http://" + own + "/index.html"));
        plain = raw_status(server->port(), request("/index.html"));
    });
    EXPECT_EQ(foreign, 403);
    EXPECT_EQ(other_port, 403);
    EXPECT_EQ(ours, 200);
    EXPECT_EQ(plain, 200);
}

// Files whose opening waits until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::thread::id opened_on;

    void wait_entered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class GatedFiles final : public PageFiles {
public:
    explicit GatedFiles(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::optional<ServedFile> open(std::string_view) override {
        std::unique_lock lock(gate_->mutex);
        gate_->opened_on = std::this_thread::get_id();
        gate_->entered = true;
        gate_->changed.notify_all();
        gate_->changed.wait(lock, [&] { return gate_->released; });
        const std::string_view text = "slow";
        return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()), "text/plain",
                          std::nullopt};
    }

    // The server's drop waits for the open under way, and calls this first, once it serves no
    // more: the gate opens at the point where a late file must find nothing to answer.
    void stop_opening() override { gate_->release(); }

private:
    std::shared_ptr<Gate> gate_;
};

// Decoding a large file takes time; the main thread, which also draws the window, must not
// wait for it. While one file is still being opened, the server goes on answering.
TEST(LoopbackServerFiles, OpensFilesOffTheMainThreadWhileItGoesOnAnswering) {
    auto gate = std::make_shared<Gate>();
    std::mutex observed_mutex;
    std::vector<std::pair<std::string, unsigned>> observed;
    auto started =
        LoopbackServer::start(std::make_unique<GatedFiles>(gate), 0, [&](std::string_view path, unsigned status) {
            std::lock_guard lock(observed_mutex);
            observed.emplace_back(std::string(path), status);
        });
    ASSERT_TRUE(started) << started.error();
    auto& server = *started;
    const std::string own = "127.0.0.1:" + std::to_string(server->port());

    std::optional<httplib::Response> slow;
    int refused_meanwhile = 0;
    while_serving([&] {
        std::thread slow_client([&] {
            httplib::Client http("127.0.0.1", server->port());
            http.set_read_timeout(30);
            if (auto r = http.Get("/slow")) slow = *r;
        });
        gate->wait_entered();
        refused_meanwhile = raw_status(server->port(),
                                       "GET /slow HTTP/1.1\r\nHost: elsewhere.example\r\n"
                                       "Connection: close\r\n\r\n");
        gate->release();
        slow_client.join();
    });
    EXPECT_EQ(refused_meanwhile, 403);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    EXPECT_EQ(slow->body, "slow");
    EXPECT_NE(gate->opened_on, std::this_thread::get_id());
    std::lock_guard lock(observed_mutex);
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[0], (std::pair<std::string, unsigned>{"/slow", 403}));
    EXPECT_EQ(observed[1], (std::pair<std::string, unsigned>{"/slow", 200}));
}

// A client that hangs up while its file is being opened costs nothing more: the answer is
// dropped and the server goes on serving.
TEST(LoopbackServerFiles, ClientThatHangsUpWhileItsFileIsOpenedIsDropped) {
    auto gate = std::make_shared<Gate>();
    auto started = LoopbackServer::start(std::make_unique<GatedFiles>(gate), 0);
    ASSERT_TRUE(started) << started.error();
    auto& server = *started;
    const std::string own = "127.0.0.1:" + std::to_string(server->port());

    int later = 0;
    while_serving([&] {
        UniqueFd client = testing::connect_to(server->port(), kClientLimit);
        ASSERT_TRUE(client.valid());
        ASSERT_TRUE(testing::send_text(client, "GET /slow HTTP/1.1\r\nHost: " + own + "\r\n\r\n"));
        gate->wait_entered();
        client.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate->release();
        later = raw_status(server->port(), "GET /slow HTTP/1.1\r\nHost: " + own + "\r\nConnection: close\r\n\r\n");
    });
    EXPECT_EQ(later, 200);
}

// A server that goes while a file is being opened answers nothing more and touches nothing of
// itself afterwards: the file comes back once the server has stopped serving.
TEST(LoopbackServerFiles, ServerDroppedWhileAFileIsOpenedLeavesQuietly) {
    auto gate = std::make_shared<Gate>();
    std::atomic<int> answers{0};
    auto started =
        LoopbackServer::start(std::make_unique<GatedFiles>(gate), 0, [&](std::string_view, unsigned) { ++answers; });
    ASSERT_TRUE(started) << started.error();
    std::unique_ptr<LoopbackServer> server = std::move(*started);
    const std::uint16_t port = server->port();

    std::atomic<int> status{-1};
    std::thread client([&] {
        status = raw_status(
            port, "GET /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n");
    });
    gate->wait_entered();
    server.reset();  // lets the file go through `stop_opening`, once it no longer serves
    while (g_main_context_iteration(nullptr, FALSE)) {}
    client.join();
    EXPECT_EQ(status, 0);  // the connection closed without an answer
    EXPECT_EQ(answers, 0);
}

// Writing megabytes of video into a socket takes the main thread's time as much as decoding
// does: the server answers on its own thread, with the main context left alone.
TEST_F(LoopbackServerTest, AnswersWithoutTheMainThread) {
    httplib::Client http("127.0.0.1", server->port());
    http.set_read_timeout(30);
    auto page = http.Get("/index.html");
    auto part = http.Get("/art/video.mp4", {{"Range", "bytes=0-99"}});
    ASSERT_TRUE(page && part);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body.size(), 100u);
}

TEST_F(LoopbackServerTest, FallsBackToAnyPortWhenThePreferredOneIsTaken) {
    auto second = LoopbackServer::start(std::make_unique<FakeFiles>(), server->port());
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE((*second)->port(), server->port());
    EXPECT_NE((*second)->port(), 0);
}

}  // namespace
}  // namespace zelvora
