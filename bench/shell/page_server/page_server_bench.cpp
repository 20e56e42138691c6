// The page server while the page plays its background video and loads its other files: how
// long the main thread (which also draws the window) is kept from its event loop.
//
//   bench_page_server [--table-video] [--rounds N]
//
// A player thread reads the video in ranges of 1 MiB from start to end, N times (a looping
// video), while a page thread keeps asking for the page's other files. A 1 ms heartbeat on the
// main context records the gaps between its runs; the longest gap is the longest stall. By
// default the video is a made-up one of the size the real page ships (15,721,979 bytes, in
// blocks of 1,310,720 bytes, partly stored, partly compressed) in place of the table's own;
// --table-video keeps the table's. The figure for the video decoded on one thread is what each
// range request cost the main thread when only the last decoded file was kept and the server
// decoded on the main thread. The longest busy stretch counts the main thread's own processor
// time between two beats, which the machine's other work does not add to. The last line is the
// summary.

#include "config/app_config/app_config.hpp"
#include "config/assets/asset_table.hpp"
#include "shell/page_server/asset_page_files.hpp"
#include "shell/page_server/loopback_server.hpp"

#include <brotli/encode.h>
#include <glib.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zelvora;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kVideoPath = "/art/launcher-background.mp4";
constexpr std::size_t kVideoBytes = 15'721'979;
constexpr std::size_t kVideoBlock = 1'310'720;
constexpr std::size_t kRangeBytes = 1u << 20;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Alternating blocks: noise (which brotli stores) and a repetitive pattern (which it compresses).
std::vector<std::uint8_t> made_up_video() {
    std::vector<std::uint8_t> video(kVideoBytes);
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (std::size_t at = 0; at < video.size(); ++at) {
        const bool noisy = (at / kVideoBlock) % 2 == 0;
        if (noisy) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            video[at] = static_cast<std::uint8_t>(x);
        } else {
            video[at] = static_cast<std::uint8_t>((at * 7 + (at >> 9)) % 61);
        }
    }
    return video;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size, out.data())) {
        std::fprintf(stderr, "cannot compress the made-up video\n");
        std::exit(1);
    }
    out.resize(size);
    return out;
}

// The main thread's processor time, which a busy machine's other work does not add to.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Heartbeat {
    Clock::time_point last = Clock::now();
    double last_cpu = thread_cpu_ms();
    std::vector<double> gaps;  // wall clock between beats
    double longest_busy = 0;   // the main thread's processor time between two beats
};

gboolean beat(gpointer data) {
    auto* heartbeat = static_cast<Heartbeat*>(data);
    const auto now = Clock::now();
    const double cpu = thread_cpu_ms();
    heartbeat->gaps.push_back(ms(now - heartbeat->last));
    heartbeat->longest_busy = std::max(heartbeat->longest_busy, cpu - heartbeat->last_cpu);
    heartbeat->last = now;
    heartbeat->last_cpu = cpu;
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    bool table_video = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--table-video") == 0)
            table_video = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }

    std::vector<AssetEntry> entries(ASSET_TABLE.entries.begin(), ASSET_TABLE.entries.end());
    std::vector<std::uint8_t> stored_video;
    if (!table_video) {
        stored_video = compress(made_up_video());
        for (AssetEntry& entry : entries) {
            if (entry.path == kVideoPath) entry.stored = stored_video;
        }
    }
    AssetTable table{entries, ASSET_TABLE.global_script_hashes, ASSET_TABLE.pages};
    const AssetEntry* video_entry = find_asset(table, kVideoPath);
    if (video_entry == nullptr) {
        std::fprintf(stderr, "the table has no %s\n", std::string(kVideoPath).c_str());
        return 1;
    }

    // What one range request cost the main thread before: the whole video decoded again.
    double decode_ms = 1e9;
    std::size_t video_size = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        auto decoded = decode_asset(*video_entry);
        decode_ms = std::min(decode_ms, ms(Clock::now() - start));
        video_size = decoded ? decoded->size() : 0;
    }

    auto files = std::make_unique<AssetPageFiles>(table, std::string(kContentSecurityPolicy));
    const AssetPageFiles* cache_view = files.get();
    auto server = LoopbackServer::start(std::move(files), 0);
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    const std::uint16_t port = (*server)->port();

    Heartbeat heartbeat;
    heartbeat.last_cpu = thread_cpu_ms();
    const guint beat_source = g_timeout_add(1, beat, &heartbeat);

    std::atomic<bool> playing{true};
    std::atomic<int> requests{0};
    std::atomic<int> failures{0};
    std::atomic<int> running{2};
    const auto start = Clock::now();

    std::thread player([&] {
        httplib::Client http("127.0.0.1", port);
        http.set_keep_alive(true);
        http.set_read_timeout(60);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t first = 0; first < video_size; first += kRangeBytes) {
                const std::size_t last = std::min(video_size, first + kRangeBytes) - 1;
                auto reply = http.Get(std::string(kVideoPath),
                                      {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last)}});
                ++requests;
                if (!reply || reply->status != 206 || reply->body.size() != last - first + 1) ++failures;
            }
        }
        playing = false;
        --running;
        g_main_context_wakeup(nullptr);
    });
    std::thread page([&] {
        httplib::Client http("127.0.0.1", port);
        http.set_keep_alive(true);
        http.set_read_timeout(60);
        while (playing) {
            for (const AssetEntry& entry : table.entries) {
                if (entry.path == kVideoPath) continue;
                auto reply = http.Get(std::string(entry.path));
                ++requests;
                if (!reply || reply->status != 200) ++failures;
            }
        }
        --running;
        g_main_context_wakeup(nullptr);
    });

    // The main thread only runs its loop, as it does for the window; the server has a thread
    // of its own.
    while (running > 0) g_main_context_iteration(nullptr, TRUE);
    player.join();
    page.join();
    const double elapsed = ms(Clock::now() - start);
    g_source_remove(beat_source);

    std::vector<double> gaps = heartbeat.gaps;
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0.0 : gaps.back();
    const double p99 = gaps.empty() ? 0.0 : gaps[gaps.size() * 99 / 100];
    const auto over_frame = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 1000.0 / 60; });

    std::printf("video: %zu bytes decoded (%zu stored) in %.1f ms on one thread\n", video_size,
                video_entry->stored.size(), decode_ms);
    std::printf("requests: %d in %.0f ms (%d failed); cache holds %.1f MB in %zu files\n", requests.load(), elapsed,
                failures.load(), cache_view->cache().held_bytes() / 1e6, cache_view->cache().size());
    std::printf("heartbeats: %zu, p99 gap %.2f ms, gaps over one frame (16.7 ms): %ld\n", gaps.size(), p99,
                static_cast<long>(over_frame));
    std::printf(
        "main thread longest stall %.2f ms (longest busy %.2f ms of its own processor time) while playing "
        "the video %d times and loading the other files; the video decoded on one thread: %.1f ms\n",
        longest, heartbeat.longest_busy, rounds, decode_ms);
    return failures == 0 ? 0 : 1;
}
