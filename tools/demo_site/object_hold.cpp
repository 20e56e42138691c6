#include "demo_site/object_hold.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace zelvora::demo {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr auto kKeepAliveInterval = std::chrono::seconds(5);
constexpr auto kGatePoll = std::chrono::milliseconds(20);

}  // namespace

ObjectHold::ObjectHold(std::filesystem::path gate, const std::atomic<bool>& stopping)
    : gate_(std::move(gate)), stopping_(stopping) {}

void ObjectHold::serve(const std::string& digest, const std::string& content, httplib::Response& res) const {
    if (gate_.empty()) {
        res.set_content(content, "application/octet-stream");
        return;
    }
    auto gate_shut = [this] {
        std::error_code error;
        return !stopping_ && std::filesystem::exists(gate_, error);
    };
    res.set_content_provider(
        content.size(), "application/octet-stream",
        [&content, digest, gate_shut, announced = false](std::size_t offset, std::size_t length,
                                                         httplib::DataSink& sink) mutable {
            const std::size_t half = content.size() / 2;
            std::size_t end = offset + std::min(length, kPieceBytes);
            if (offset < half) {
                end = std::min(end, half);
            } else if (gate_shut()) {
                if (!announced) {
                    std::printf("demo site: holding objects/%s\n", digest.c_str());
                    std::fflush(stdout);
                    announced = true;
                }
                const auto keep_alive_at = std::chrono::steady_clock::now() + kKeepAliveInterval;
                while (gate_shut() && std::chrono::steady_clock::now() < keep_alive_at) {
                    std::this_thread::sleep_for(kGatePoll);
                }
                // Still shut: one byte keeps the connection alive, the last one stays back.
                if (gate_shut()) end = offset + 1 < content.size() ? offset + 1 : offset;
            }
            end = std::min(end, content.size());
            // A write to a launcher that has gone fails, which ends the answer.
            return end == offset || sink.write(content.data() + offset, end - offset);
        });
}

}  // namespace zelvora::demo
