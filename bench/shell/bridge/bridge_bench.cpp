// The page's bridge delivering many events and answers to a real page in a real web view: how
// much resident memory the process that holds the bridge keeps afterwards.
//
//   scripts/bench bridge     (bench_bridge runs this probe on a virtual display of its own)
//
// The page listens to one event, then drives the rounds itself: it asks for a batch of events
// and checks, once the call is answered, that every event of the batch came first (events and
// answers share one queue); then it makes its calls a few at a time, each answered with a text.
// Every event payload and every answer is a text of 1 KiB, each a different one. A batch starts
// only when the page has confirmed the one before, so the web view gets its time from the
// page's own calls, never from a pause; the batches are small, as the launcher's own traffic
// is, so that what is measured is what stays rather than one burst's passing high-water mark.
//
// The resident size (VmRSS) is read once the page is loaded and has sent a short first round
// (1,000 events, 100 answers), so the first use of each path (the allocators' pools, the
// script context in which WebKit hands this process the page's messages) is not counted; and
// again when the page confirms that it received everything. The last line reads
// "bridge: E events, A answers, RSS growth N KiB".

#include "config/app_config/app_config.hpp"
#include "shell/bridge/web_bridge.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "shell/window/gtk_app_window.hpp"
#include "shell/window/main_queue.hpp"
#include "shell/window/window_settings.hpp"
#include "support/peak_memory.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zelvora;
using Clock = std::chrono::steady_clock;

constexpr int kEvents = 100000;
constexpr int kAnswers = 10000;
constexpr int kFirstRoundEvents = 1000;
constexpr int kFirstRoundAnswers = 100;
constexpr int kEventsPerBatch = 100;
constexpr int kCallsAtOnce = 10;
constexpr std::size_t kTextBytes = 1024;
constexpr const char* kEventName = "bench-text";
// Only a page that stopped answering takes this long; it ends the run as a failure.
constexpr unsigned kGiveUpSeconds = 900;

// The page's script; its names in capitals are filled in below. A failure is reported through
// the bridge too, so the probe ends with its text rather than waiting.
constexpr std::string_view kPageScript = R"JS(
const bridge = window[OBJECT_NAME];
let events = 0, wrongEvents = 0, answers = 0, wrongAnswers = 0;
const round = async (eventCount, answerCount) => {
  for (let sent = 0; sent < eventCount; sent += EVENTS_PER_BATCH) {
    const before = events;
    await bridge.invoke("bench_events", { count: EVENTS_PER_BATCH });
    if (events !== before + EVENTS_PER_BATCH) throw "the events of a batch did not all come before its answer";
  }
  for (let asked = 0; asked < answerCount; asked += CALLS_AT_ONCE) {
    const calls = [];
    for (let i = 0; i < CALLS_AT_ONCE; i++) calls.push(bridge.invoke("bench_answer"));
    for (const text of await Promise.all(calls)) {
      answers++;
      if (typeof text !== "string" || text.length !== TEXT_BYTES) wrongAnswers++;
    }
  }
};
(async () => {
  await bridge.listen(EVENT_NAME, ({ payload }) => {
    events++;
    if (typeof payload !== "string" || payload.length !== TEXT_BYTES) wrongEvents++;
  });
  await round(FIRST_ROUND_EVENTS, FIRST_ROUND_ANSWERS);
  events = answers = 0;
  await bridge.invoke("bench_loaded");
  await round(EVENTS, ANSWERS);
  await bridge.invoke("bench_done", { events, answers, wrongEvents, wrongAnswers });
})().catch((error) => bridge.invoke("bench_failed", { error: String(error) }));
)JS";

std::string replaced(std::string text, std::string_view name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

std::string page_html() {
    std::string script(kPageScript);
    script = replaced(script, "OBJECT_NAME", nlohmann::json(std::string(kBridgeObjectName)).dump());
    script = replaced(script, "EVENT_NAME", nlohmann::json(kEventName).dump());
    script = replaced(script, "TEXT_BYTES", std::to_string(kTextBytes));
    script = replaced(script, "FIRST_ROUND_EVENTS", std::to_string(kFirstRoundEvents));
    script = replaced(script, "FIRST_ROUND_ANSWERS", std::to_string(kFirstRoundAnswers));
    script = replaced(script, "EVENTS_PER_BATCH", std::to_string(kEventsPerBatch));
    script = replaced(script, "CALLS_AT_ONCE", std::to_string(kCallsAtOnce));
    script = replaced(script, "EVENTS", std::to_string(kEvents));
    script = replaced(script, "ANSWERS", std::to_string(kAnswers));
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>bridge bench</title></head><body><script>" +
           script + "</script></body></html>";
}

class BenchPage final : public PageFiles {
public:
    std::optional<ServedFile> open(std::string_view url_path) override {
        if (url_path != "/index.html") return std::nullopt;
        const std::string page = page_html();
        return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(page.begin(), page.end()), "text/html",
                          std::nullopt};
    }
};

// A JSON text holding a string of exactly kTextBytes ASCII characters, different for each
// number.
std::string text_json(std::uint64_t number) {
    std::string text = "text " + std::to_string(number) + " ";
    text.resize(kTextBytes, 'x');
    return nlohmann::json(text).dump();
}

struct Run {
    GMainLoop* loop = nullptr;
    std::shared_ptr<EventSink> events;
    std::uint64_t next_text = 0;
    std::optional<std::uint64_t> loaded_rss;
    std::optional<std::uint64_t> done_rss;
    Clock::time_point loaded_at{};
    double seconds = 0;
    nlohmann::json confirmed;  // what the page counted
    std::string failure;

    void fail(std::string text) {
        if (failure.empty()) failure = std::move(text);
        g_main_loop_quit(loop);
    }

    // The page's calls, on the main thread.
    void command(CommandCall call) {
        if (call.name == "bench_loaded") {
            loaded_rss = bench::resident_memory_bytes();
            loaded_at = Clock::now();
            call.reply->resolve("null");
        } else if (call.name == "bench_events") {
            const int count = call.args.value("count", 0);
            for (int i = 0; i < count; ++i) events->emit(kEventName, text_json(next_text++));
            call.reply->resolve("null");
        } else if (call.name == "bench_answer") {
            call.reply->resolve(text_json(next_text++));
        } else if (call.name == "bench_done") {
            done_rss = bench::resident_memory_bytes();
            seconds = std::chrono::duration<double>(Clock::now() - loaded_at).count();
            confirmed = std::move(call.args);
            call.reply->resolve("null");
            g_main_loop_quit(loop);
        } else if (call.name == "bench_failed") {
            fail("the page failed: " + call.args.value("error", std::string("?")));
            call.reply->resolve("null");
        } else {
            call.reply->reject(command_not_found_text(call.name));
        }
    }
};

int run() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "bridge: no display (scripts/bench bridge starts a virtual one)\n");
        return 1;
    }
    auto server = LoopbackServer::start(std::make_unique<BenchPage>(), 0);
    if (!server) {
        std::fprintf(stderr, "bridge: no page server: %s\n", server.error().c_str());
        return 1;
    }
    Run run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    MainQueue queue;
    // Nothing of the page is kept on disk.
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
    const WindowSettings window_settings = main_window_settings();
    configure_web_view(view, window_settings);
    GtkWindow* window = new_configured_window(window_settings);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(GTK_WIDGET(window));
    {
        GtkAppWindow app_window(window, view);
        WebBridge::Settings settings;
        settings.origin = (*server)->origin();
        settings.window_label = window_settings.label;
        settings.object_name = std::string(kBridgeObjectName);
        settings.permissions = page_permissions();
        auto bridge = WebBridge::attach(
            content, app_window, settings, [&run](CommandCall call) { run.command(std::move(call)); }, queue);
        if (!bridge) {
            std::fprintf(stderr, "bridge: cannot attach the bridge: %s\n", bridge.error().c_str());
            return 1;
        }
        run.events = (*bridge)->events();
        g_signal_connect(view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                             static_cast<Run*>(data)->fail("the web process ended");
                         }),
                         &run);
        g_timeout_add_seconds(
            kGiveUpSeconds,
            +[](gpointer data) -> gboolean {
                static_cast<Run*>(data)->fail("the page confirmed nothing for too long");
                return G_SOURCE_REMOVE;
            },
            &run);
        webkit_web_view_load_uri(view, ((*server)->origin() + "/index.html").c_str());
        g_main_loop_run(run.loop);
        bridge->reset();
    }
    gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(content);
    g_object_unref(web_context);
    g_main_loop_unref(run.loop);

    if (!run.failure.empty()) {
        std::fprintf(stderr, "bridge: %s\n", run.failure.c_str());
        return 1;
    }
    const int events = run.confirmed.value("events", 0);
    const int answers = run.confirmed.value("answers", 0);
    const int wrong = run.confirmed.value("wrongEvents", 0) + run.confirmed.value("wrongAnswers", 0);
    if (events != kEvents || answers != kAnswers || wrong != 0 || !run.loaded_rss || !run.done_rss) {
        std::fprintf(stderr, "bridge: the page confirmed %s\n", run.confirmed.dump().c_str());
        return 1;
    }
    const auto kib = [](std::uint64_t bytes) { return static_cast<long long>(bytes / 1024); };
    std::printf("resident %lld KiB once the page was loaded, %lld KiB once it had everything; %.1f s\n",
                kib(*run.loaded_rss), kib(*run.done_rss), run.seconds);
    std::printf("bridge: %d events, %d answers, RSS growth %lld KiB\n", events, answers,
                kib(*run.done_rss) - kib(*run.loaded_rss));
    return 0;
}

}  // namespace

int main() { return run(); }
