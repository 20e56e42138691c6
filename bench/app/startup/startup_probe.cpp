// The launcher with probes for the start-up and idle measurements (bench/app/startup/startup.sh,
// bench/app/idle/idle.sh). It prints the wall-clock time of each start-up step on standard
// output, one "NAME NS [DETAIL]" line each:
//
//   main            main() runs (the executable is loaded)
//   first-answer    the page server's first answer (the page itself)
//   first-command   the page's first command (its script runs and the bridge works)
//   check-call      the page asks for the quick check
//   check-answer    the quick check's answer goes back to the page
//   page-NAME       what the page reports through a small script served beside it:
//                   page-script (its scripts have run), page-first-frame (its first frame),
//                   page-answer-frame (the first frame drawn after the quick check's answer),
//                   page-video (the background video plays; DETAIL its duration),
//                   page-video-run (DETAIL: how far it ran in the next 5 s), page-video-loop
//                   (its time went back to the start; DETAIL the count so far and where it
//                   came from), page-launcher-offer (the launcher-update button offers a
//                   newer launcher; DETAIL its text), page-motion (DETAIL "reduced" or
//                   "full": what the page's reduced-motion query says)
//
// Without --stay it closes its window after the answer frame; with it, it runs until killed.
// Everything else is the program as shipped: the page, its script and style sheet are served
// unchanged, only one script tag is added to the markup.
//
//   bench_startup_probe [--stay] [SITE_ORIGIN CA_FILE [RELEASE_KEY]]
//
// With RELEASE_KEY a launcher release must be signed by that key in place of the built-in one
// (the benchmark's demo site offers one signed with a key of its own).

#include "app/entry/run_app.hpp"
#include "config/app_config/app_config.hpp"
#include "shell/page_server/asset_page_files.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void print_mark(const char* name, long long ns, const std::string& detail = {}) {
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    std::printf("%s %lld%s%s\n", name, ns, detail.empty() ? "" : " ", detail.c_str());
    std::fflush(stdout);
}

constexpr std::string_view kProbeScriptPath = "/startup-probe.js";

// Runs after the page's own module (modules run in document order). Times are the page's wall
// clock, the same clock as the native marks.
constexpr std::string_view kProbeScript = R"JS(
const bridge = globalThis.__ZELVORA__;
const wallClock = () => performance.timeOrigin + performance.now();
const mark = (name, detail = "", at = wallClock()) => bridge.invoke("probe_mark", { name, at, detail });
const afterNextFrame = (then) => requestAnimationFrame(() => requestAnimationFrame(() => then(wallClock())));

mark("script");
afterNextFrame((at) => mark("first-frame", "", at));
mark("motion", matchMedia("(prefers-reduced-motion: reduce)").matches ? "reduced" : "full");

// The quick check runs while its stop button shows; the answer hides it again.
const stop = document.getElementById("stop-files");
let checking = !stop.hidden;
new MutationObserver((_, observer) => {
  if (!stop.hidden) {
    checking = true;
  } else if (checking) {
    observer.disconnect();
    afterNextFrame((at) => mark("answer-frame", document.getElementById("phase").textContent, at));
  }
}).observe(stop, { attributes: true, attributeFilter: ["hidden"] });

const video = document.getElementById("scene-video");
new MutationObserver((_, observer) => {
  if (video.dataset.playing !== "true") return;
  observer.disconnect();
  mark("video", `duration ${video.duration}`);
  // How far the video runs in the next seconds, and how many frames it shows.
  const frames = () => video.getVideoPlaybackQuality?.().totalVideoFrames ?? NaN;
  const from = { time: video.currentTime, frames: frames() };
  setTimeout(() => mark("video-run", `${(video.currentTime - from.time).toFixed(2)} s ${frames() - from.frames} frames in 5 s`), 5000);
}).observe(video, { attributes: true, attributeFilter: ["data-playing"] });

// The video's time goes back to its start each time it has played to its end: a jump from its
// last second to its first.
let loops = 0;
let lastTime = 0;
video.addEventListener("timeupdate", () => {
  if (video.currentTime < 1 && lastTime > 1 && lastTime >= video.duration - 1) {
    loops += 1;
    mark("video-loop", `${loops} from ${lastTime.toFixed(2)} s of ${video.duration}`);
  }
  lastTime = video.currentTime;
});

const launcherUpdate = document.getElementById("launcher-update");
const offerShown = new MutationObserver(() => {
  if (launcherUpdate.dataset.available !== "true") return;
  offerShown.disconnect();
  afterNextFrame((at) => mark("launcher-offer", launcherUpdate.textContent, at));
});
offerShown.observe(launcherUpdate, { attributes: true, attributeFilter: ["data-available"] });
)JS";

// The built-in page with the probe's script tag added to the markup.
class ProbePageFiles final : public zelvora::PageFiles {
public:
    std::optional<zelvora::ServedFile> open(std::string_view url_path) override {
        if (url_path == kProbeScriptPath) {
            return zelvora::ServedFile{
                std::make_shared<const std::vector<std::uint8_t>>(kProbeScript.begin(), kProbeScript.end()),
                "text/javascript", std::nullopt};
        }
        auto file = built_in_.open(url_path);
        if (!file || file->media_type.rfind("text/html", 0) != 0) return file;
        std::string markup(file->bytes->begin(), file->bytes->end());
        const std::size_t end = markup.rfind("</body>");
        if (end == std::string::npos) return file;
        markup.insert(end,
                      "<script type=\"module\" src=\"" + std::string(kProbeScriptPath.substr(1)) + "\"></script>\n");
        file->bytes = std::make_shared<const std::vector<std::uint8_t>>(markup.begin(), markup.end());
        return file;
    }

private:
    zelvora::AssetPageFiles built_in_{zelvora::ASSET_TABLE, std::string(zelvora::kContentSecurityPolicy)};
};

// Notes when the quick check's answer leaves for the page.
class TimedReply final : public zelvora::CommandReply {
public:
    explicit TimedReply(std::shared_ptr<zelvora::CommandReply> inner) : inner_(std::move(inner)) {}
    void resolve(std::string json_value) override {
        print_mark("check-answer", now_ns());
        inner_->resolve(std::move(json_value));
    }
    void reject(std::string error_text) override {
        print_mark("check-answer", now_ns(), "failed: " + error_text);
        inner_->reject(std::move(error_text));
    }

private:
    std::shared_ptr<zelvora::CommandReply> inner_;
};

std::optional<std::string> read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    print_mark("main", now_ns());
    bool stay = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0) {
        stay = true;
        first = 2;
    }
    zelvora::AppRunOptions options;
    if (argc - first == 3) {
        zelvora::ReleaseTrust trust = zelvora::built_in_release_trust();
        trust.signing_key = argv[first + 2];
        options.release_trust = std::move(trust);
    }
    if (argc - first == 2 || argc - first == 3) {
        const auto ca = read_text(argv[first + 1]);
        if (!ca) {
            std::fprintf(stderr, "cannot read %s\n", argv[first + 1]);
            return 2;
        }
        zelvora::SiteSettings site = zelvora::default_site_settings();
        site.origin = argv[first];
        site.http.extra_ca_pem.assign(ca->begin(), ca->end());
        options.site = std::move(site);
    } else if (argc != first) {
        std::fprintf(stderr, "usage: bench_startup_probe [--stay] [SITE_ORIGIN CA_FILE [RELEASE_KEY]]\n");
        return 2;
    }

    options.shell.page_files = std::make_unique<ProbePageFiles>();
    bool answered = false;
    options.shell.request_observer = [&answered](std::string_view path, unsigned) {
        if (answered) return;
        answered = true;
        print_mark("first-answer", now_ns(), std::string(path));
    };
    bool commanded = false;
    options.extra_commands = [&commanded, stay](zelvora::CommandCall& call, zelvora::EventSink&) {
        const long long at = now_ns();
        if (call.name == "probe_mark") {
            const std::string name = "page-" + call.args.value("name", std::string());
            const double page_ms = call.args.value("at", 0.0);
            const auto page_ns = static_cast<long long>(std::llround(page_ms * 1e6));
            print_mark(name.c_str(), page_ns, call.args.value("detail", std::string()));
            call.reply->resolve("null");
            if (name == "page-answer-frame" && !stay && call.window != nullptr) (void)call.window->close();
            return true;
        }
        if (!commanded) {
            commanded = true;
            print_mark("first-command", at, call.name);
        }
        if (call.name == "check_game") {
            print_mark("check-call", at);
            call.reply = std::make_shared<TimedReply>(std::move(call.reply));
        }
        return false;  // the command itself still runs
    };
    return zelvora::run_app_with(std::move(options));
}
