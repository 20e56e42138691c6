// The launcher as shipped, showing a page that plays the built-in background video in a loop
// and shows the page's pictures, for a number of seconds; a 1 ms heartbeat on the main
// context records the longest gap, which is what the user sees as a stall (the web view's own
// drawing included). Needs a display; run it with a scratch home folder:
//
//   HOME=$(mktemp -d) scripts/with-display build-bench/bench_webview_stall [SECONDS]
//
// The last line gives the longest stall once the page is loaded and playing.

#include "app/entry/run_app.hpp"
#include "config/app_config/app_config.hpp"
#include "config/assets/asset_table.hpp"
#include "shell/page_server/asset_page_files.hpp"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// No script: the policy needs no hash, and the page is only markup that loads the files.
constexpr std::string_view kProbePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>probe</title></head>"
    "<body style=\"margin:0;background:#000\">"
    "<video autoplay muted loop playsinline style=\"width:1024px;height:576px\" "
    "src=\"art/launcher-background.mp4\"></video>"
    "<img src=\"art/cinema-siege.webp\" width=\"200\"><img src=\"art/logo.png\" width=\"200\">"
    "<img src=\"art/crest.png\" width=\"64\"><img src=\"art/castle.jpg\" width=\"64\">"
    "<img src=\"art/market.webp\" width=\"64\"><img src=\"art/hero-left.jpg\" width=\"64\">"
    "<img src=\"art/hero-right.jpg\" width=\"64\"><img src=\"art/treasure.jpg\" width=\"64\">"
    "<img src=\"art/siege.webp\" width=\"64\"></body></html>";

class ProbePageFiles final : public zelvora::PageFiles {
public:
    std::optional<zelvora::ServedFile> open(std::string_view url_path) override {
        if (url_path == "/" || url_path == "/index.html") {
            return zelvora::ServedFile{
                std::make_shared<const std::vector<std::uint8_t>>(kProbePage.begin(), kProbePage.end()), "text/html",
                std::string(zelvora::kContentSecurityPolicy)};
        }
        return built_in_.open(url_path);
    }

private:
    zelvora::AssetPageFiles built_in_{zelvora::ASSET_TABLE, std::string(zelvora::kContentSecurityPolicy)};
};

struct Heartbeat {
    Clock::time_point first{};
    Clock::time_point last = Clock::now();
    std::vector<std::pair<double, double>> gaps;  // seconds since the first beat, gap in ms
    int seconds = 10;
};

// The first seconds start the web process and load the page; the rest is the page playing.
constexpr double kSettleSeconds = 3.0;

}  // namespace

int main(int argc, char** argv) {
    static Heartbeat heartbeat;
    if (argc > 1) heartbeat.seconds = std::max(1, std::atoi(argv[1]));

    // Counted from the first beat, once the loop runs; the first seconds (web process start,
    // first load) are part of what the user sees.
    g_timeout_add(
        1,
        +[](gpointer) -> gboolean {
            const auto now = Clock::now();
            if (heartbeat.first == Clock::time_point{}) heartbeat.first = now;
            heartbeat.gaps.emplace_back(std::chrono::duration<double>(now - heartbeat.first).count(),
                                        std::chrono::duration<double, std::milli>(now - heartbeat.last).count());
            heartbeat.last = now;
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    g_timeout_add_seconds(
        static_cast<guint>(heartbeat.seconds),
        +[](gpointer) -> gboolean {
            double longest = 0, longest_playing = 0;
            long over = 0, over_playing = 0;
            for (std::size_t i = 1; i < heartbeat.gaps.size(); ++i) {
                const auto [at, gap] = heartbeat.gaps[i];
                const bool playing = at - gap / 1000 >= kSettleSeconds;
                longest = std::max(longest, gap);
                over += gap > 1000.0 / 60;
                if (playing) {
                    longest_playing = std::max(longest_playing, gap);
                    over_playing += gap > 1000.0 / 60;
                }
            }
            std::printf("start-up and first load: longest gap %.2f ms; %zu beats, %ld over one frame in all\n", longest,
                        heartbeat.gaps.size(), over);
            std::printf(
                "main thread longest stall %.2f ms while the page plays (after the first %.0f s of %d s; %ld "
                "gaps over one frame)\n",
                longest_playing, kSettleSeconds, heartbeat.seconds, over_playing);
            std::fflush(stdout);
            std::_Exit(0);
        },
        nullptr);

    zelvora::AppRunOptions options;
    options.shell.page_files = std::make_unique<ProbePageFiles>();
    return zelvora::run_app_with(std::move(options));
}
