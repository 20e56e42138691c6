// The bridge in a real web view with a real page: texts that could end a script literal reach
// the page as the same value, and an earlier page's events and answer reach the page after it
// marked as such. Needs a display: CTest runs it under Xvfb.

#include "config/app_config/app_config.hpp"
#include "shell/bridge/web_bridge.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "shell/window/gtk_app_window.hpp"
#include "shell/window/main_queue.hpp"
#include "shell/window/window_settings.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

// Each page reports what it received through the command "report"; a failure of its script
// is reported too, so the test ends with the text rather than waiting for its limit.
std::string page(std::string_view script) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>bridge</title></head><body><script>"
           "const bridge = window[\"" +
           std::string(kBridgeObjectName) + "\"];\n(async () => {\n" + std::string(script) +
           "\n})().catch((error) => bridge.invoke(\"report\", { failure: String(error) }));</script></body></html>";
}

// The texts arrive as an event's payload, as an answer and as a refusal's text.
constexpr std::string_view kTextsPage = R"JS(
  let event = null;
  await bridge.listen("texts", ({ payload }) => { event = payload; });
  const answer = await bridge.invoke("texts");
  const refusal = await bridge.invoke("refuse").then(() => null, (reason) => reason);
  await bridge.invoke("report", { event, answer, refusal });
)JS";

// A call that the next page outlives.
constexpr std::string_view kFirstPage = R"JS(
  await bridge.invoke("hold");
)JS";

constexpr std::string_view kSecondPage = R"JS(
  const seen = [];
  let heldEnded;
  const ended = new Promise((resolve) => { heldEnded = resolve; });
  const record = (event, payload, earlierPage) => seen.push({ event, payload, earlier: earlierPage === true });
  await bridge.listen("progress", ({ event, payload, earlierPage }) => record(event, payload, earlierPage));
  await bridge.listen("held-ended", ({ event, payload, earlierPage }) => {
    record(event, payload, earlierPage);
    heldEnded();
  });
  await bridge.invoke("second_ready");
  await ended;
  await bridge.invoke("second_after");
  await bridge.invoke("report", { seen });
)JS";

// What a new listener is handed at once, before its registration settles.
constexpr std::string_view kListeningPage = R"JS(
  const seen = [];
  await bridge.listen("progress", ({ event, payload, earlierPage }) => seen.push({ event, payload, earlier: earlierPage === true }));
  await bridge.listen("other", ({ event, payload, earlierPage }) => seen.push({ event, payload, earlier: earlierPage === true }));
  await bridge.invoke("report", { seen });
)JS";

class TestPages final : public PageFiles {
public:
    std::optional<ServedFile> open(std::string_view url_path) override {
        static const std::map<std::string, std::string, std::less<>> pages = {
            {"/texts.html", page(kTextsPage)},
            {"/first.html", page(kFirstPage)},
            {"/second.html", page(kSecondPage)},
            {"/listening.html", page(kListeningPage)},
        };
        const auto found = pages.find(url_path);
        if (found == pages.end()) return std::nullopt;
        const std::string& html = found->second;
        return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(html.begin(), html.end()), "text/html",
                          std::nullopt};
    }
};

// A window with a web view and the bridge attached as the shell attaches it; the page's calls
// go to `commands` by name.
class BridgePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void SetUp() override {
        auto started = LoopbackServer::start(std::make_unique<TestPages>(), 0);
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        web_context_ = webkit_web_context_new_ephemeral();
        content_ = webkit_user_content_manager_new();
        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content_, nullptr));
        window_ = new_configured_window(main_window_settings());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(GTK_WIDGET(window_));
        app_window_ = std::make_unique<GtkAppWindow>(window_, view_);

        WebBridge::Settings settings;
        settings.origin = server_->origin();
        settings.window_label = "main";
        settings.object_name = std::string(kBridgeObjectName);
        settings.permissions = page_permissions();
        settings.current_event = [this](std::string_view event) -> std::optional<std::string> {
            const auto found = current_events.find(std::string(event));
            if (found == current_events.end()) return std::nullopt;
            return found->second;
        };
        commands["report"] = [this](CommandCall& call) {
            report = std::move(call.args);
            call.reply->resolve("null");
        };
        auto attached = WebBridge::attach(
            content_, *app_window_, settings,
            [this](CommandCall call) {
                const auto command = commands.find(call.name);
                if (command == commands.end()) return call.reply->reject(command_not_found_text(call.name));
                command->second(call);
            },
            queue_);
        ASSERT_TRUE(attached) << attached.error();
        bridge_ = std::move(*attached);
    }

    void TearDown() override {
        bridge_.reset();
        app_window_.reset();
        if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
        if (content_ != nullptr) g_object_unref(content_);
        if (web_context_ != nullptr) g_object_unref(web_context_);
    }

    void load(std::string_view path) {
        webkit_web_view_load_uri(view_, (server_->origin() + std::string(path)).c_str());
    }

    // Runs the main loop until `done` holds, each turn waiting for the next thing to happen
    // (the page's calls among them); false once a limit that only a machine in trouble reaches
    // has passed.
    static bool run_until(const std::function<bool()>& done) {
        bool too_late = false;
        const guint limit = g_timeout_add_seconds(
            120,
            +[](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &too_late);
        while (!done() && !too_late) g_main_context_iteration(nullptr, TRUE);
        if (!too_late) g_source_remove(limit);
        return done();
    }

    // Loads `path` and waits for its report.
    Json report_of(std::string_view path) {
        report.reset();
        load(path);
        if (!run_until([&] { return report.has_value(); })) return Json{{"failure", "the page reported nothing"}};
        return *report;
    }

    std::map<std::string, std::function<void(CommandCall&)>> commands;
    std::map<std::string, std::string> current_events;
    std::optional<Json> report;
    std::shared_ptr<EventSink> events() const { return bridge_->events(); }

private:
    std::unique_ptr<LoopbackServer> server_;
    MainQueue queue_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
    std::unique_ptr<GtkAppWindow> app_window_;
    std::unique_ptr<WebBridge> bridge_;
};

TEST_F(BridgePageTest, TextsThatCouldEndAScriptReachThePageAsTheSameValue) {
    // One of each: a JSON text written by hand, with raw line breaks and tabs between its values,
    // raw U+2028 and U+2029, a raw NUL byte and a byte that is not UTF-8 (both repaired on the
    // way: the NUL dropped, the byte turned into U+FFFD), and a long text.
    const std::string long_text = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "<\"\\\xe2\x80\xa8'/";
        return text;
    }();
    const std::string json_texts =
        "[\n"
        "  \"say \\\"hi\\\", 'bye' and `${x}`\",\r\n"
        "\t\"back\\\\slash, \\\\\\\" and \\\\u0041\",\n"
        "  \"</script><script>throw 1</script><!--\",\n"
        "  \"line\xe2\x80\xa8separator\xe2\x80\xa9paragraph\",\n"
        "  \"raw nul\0byte\",\n"
        "  \"escaped \\u0000 nul\",\n"
        "  \"bad\xff"
        "byte\",\n"
        "  \"\\n\\r\\t\\u0001\\u001f\\u007f\",\n"
        "  \"Джерело недоступне\",\n  "s +
        Json(long_text).dump() + "\n]";
    const Json expected = Json::array({
        "say \"hi\", 'bye' and `${x}`",
        "back\\slash, \\\" and \\u0041",
        "</script><script>throw 1</script><!--",
        "line\xe2\x80\xa8separator\xe2\x80\xa9paragraph",
        "raw nulbyte",
        "escaped \0 nul"s,
        "bad\xef\xbf\xbd"
        "byte",
        "\n\r\t\x01\x1f\x7f",
        "Джерело недоступне",
        long_text,
    });
    // A refusal's text is put into its envelope as JSON, which keeps a NUL as an escape.
    const std::string refusal = "\"quoted\" </script> back\\slash \xe2\x80\xa8\xe2\x80\xa9 nul\0 bad\xff end"s;
    const std::string expected_refusal =
        "\"quoted\" </script> back\\slash \xe2\x80\xa8\xe2\x80\xa9 nul\0 bad\xef\xbf\xbd end"s;

    commands["texts"] = [&](CommandCall& call) {
        events()->emit("texts", json_texts);
        call.reply->resolve(json_texts);
    };
    commands["refuse"] = [&](CommandCall& call) { call.reply->reject(refusal); };

    const Json received = report_of("/texts.html");
    ASSERT_FALSE(received.contains("failure")) << received.dump();
    ASSERT_EQ(received.at("event").size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received.at("event").at(i), expected.at(i));
        EXPECT_EQ(received.at("answer").at(i), expected.at(i));
    }
    EXPECT_EQ(received.at("refusal"), expected_refusal);
}

TEST_F(BridgePageTest, AnEarlierPagesOperationReachesTheNextPageMarked) {
    std::shared_ptr<CommandReply> held;
    commands["hold"] = [&](CommandCall& call) {
        call.reply->set_event_for_next_page("held-ended", "\"the held call ended\"");
        held = call.reply;
    };
    load("/first.html");
    ASSERT_TRUE(run_until([&] { return held != nullptr; }));

    // While the first page's call runs, its events are marked; its answer comes as the marked
    // event it set; from then on events are the page's own.
    commands["second_ready"] = [&](CommandCall& call) {
        events()->emit("progress", "1");
        call.reply->resolve("null");
        held->resolve("\"late\"");
    };
    commands["second_after"] = [&](CommandCall& call) {
        events()->emit("progress", "2");
        call.reply->resolve("null");
    };
    const Json received = report_of("/second.html");
    ASSERT_FALSE(received.contains("failure")) << received.dump();
    EXPECT_EQ(received.at("seen"), Json::parse(R"([
        {"event": "progress", "payload": 1, "earlier": true},
        {"event": "held-ended", "payload": "the held call ended", "earlier": true},
        {"event": "progress", "payload": 2, "earlier": false}
    ])"));
}

TEST_F(BridgePageTest, ANewListenerIsHandedTheCurrentEventBeforeItsRegistrationSettles) {
    current_events["progress"] = R"({"phase":"downloading","done_bytes":7})";

    // Nothing of an earlier page runs: the event is the page's own.
    Json received = report_of("/listening.html");
    ASSERT_FALSE(received.contains("failure")) << received.dump();
    EXPECT_EQ(received.at("seen"), Json::parse(R"([
        {"event": "progress", "payload": {"phase": "downloading", "done_bytes": 7}, "earlier": false}
    ])"));

    // An earlier page's call runs (its operation): the event is marked as that page's.
    std::shared_ptr<CommandReply> held;
    commands["hold"] = [&](CommandCall& call) { held = call.reply; };
    load("/first.html");
    ASSERT_TRUE(run_until([&] { return held != nullptr; }));
    received = report_of("/listening.html");
    ASSERT_FALSE(received.contains("failure")) << received.dump();
    EXPECT_EQ(received.at("seen"), Json::parse(R"([
        {"event": "progress", "payload": {"phase": "downloading", "done_bytes": 7}, "earlier": true}
    ])"));

    // Once it has ended there is nothing to hand.
    held->resolve("null");
    held.reset();
    current_events.clear();
    received = report_of("/listening.html");
    ASSERT_FALSE(received.contains("failure")) << received.dump();
    EXPECT_EQ(received.at("seen"), Json::array());
}

}  // namespace
}  // namespace zelvora
