#include "demo_site/object_hold.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace zelvora::demo {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr auto kKeepAliveInterval = std::chrono::seconds(5);
constexpr auto kGatePoll = std::chrono::milliseconds(20);
// A gate file names a few digests at most; a larger one is read only this far.
constexpr std::streamsize kGateReadLimit = 64 * 1024;

void say(const char* what, const std::string& digest) {
    std::printf("demo site: %s objects/%s\n", what, digest.c_str());
    std::fflush(stdout);
}

}  // namespace

ObjectHold::ObjectHold(std::filesystem::path gate, const std::atomic<bool>& stopping)
    : gate_(std::move(gate)), stopping_(stopping) {}

bool ObjectHold::holds(const std::string& digest) const {
    std::ifstream in(gate_, std::ios::binary);
    if (!in) return false;
    std::string listed(static_cast<std::size_t>(kGateReadLimit), '\0');
    in.read(listed.data(), kGateReadLimit);
    listed.resize(static_cast<std::size_t>(in.gcount()));
    std::istringstream words(listed);
    bool any = false;
    for (std::string word; words >> word;) {
        if (word == digest) return true;
        any = true;
    }
    return !any;
}

void ObjectHold::serve(const std::string& digest, const std::string& content, httplib::Response& res) const {
    if (gate_.empty() || content.empty()) {
        res.set_content(content, "application/octet-stream");
        return;
    }
    // cpp-httplib calls the provider until the body is out; false ends the answer and closes the
    // connection, as does a write that fails (the client has gone).
    res.set_content_provider(
        content.size(), "application/octet-stream",
        [this, &content, digest, held = false](std::size_t offset, std::size_t length,
                                               httplib::DataSink& sink) mutable {
            if (stopping_) return false;
            const std::size_t half = content.size() / 2;
            std::size_t end = offset + std::min(length, kPieceBytes);
            if (offset < half) {
                end = std::min(end, half);
            } else if (holds(digest)) {
                if (!held) say("holding", digest);
                held = true;
                const auto keep_alive_at = std::chrono::steady_clock::now() + kKeepAliveInterval;
                while (!stopping_ && holds(digest) && std::chrono::steady_clock::now() < keep_alive_at) {
                    std::this_thread::sleep_for(kGatePoll);
                }
                if (stopping_) return false;
                // Still held: one byte keeps the connection alive, the last one stays back.
                if (holds(digest)) end = std::min(offset + 1, content.size() - 1);
            }
            end = std::min(end, content.size());
            if (end <= offset) return true;
            if (sink.write(content.data() + offset, end - offset)) return true;
            if (held) say("dropped", digest);
            return false;
        });
}

}  // namespace zelvora::demo
