// The launcher's three commands through the dispatcher: statistics and the version check take
// no busy flag; the self-update takes it, refuses while a game runs and cannot be stopped.

#include "app/commands/dispatcher.hpp"
#include "app/state/operation_guard.hpp"
#include "launcher/support/release_signer.hpp"
#include "platform/files/file_test_support.hpp"
#include "support/https_test_server.hpp"
#include "support/test_server_site.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test_support::HttpsTestServer;
using test_support::kTestSignatureContext;
using test_support::ReleaseSigner;
using test_support::ScriptedReply;

// Route of the release description that both check_launcher and update_launcher fetch from the
// test server.
constexpr const char* kDescriptionPath = "/downloads/zelvora-updater-release.json";
constexpr const char* kStatsPath = "/api/corvel/launcher-stats";
// A fixed digest put into every signed description here; the tests vary only the version and the
// signing key.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Keeps whichever of resolve or reject the dispatcher called, leaving the other empty; the tests
// read it as soon as call returns, so the command must have finished by then.
class RecordingReply final : public CommandReply {
public:
    void resolve(std::string json_value) override { value = std::move(json_value); }
    void reject(std::string error_text) override { error = std::move(error_text); }
    std::optional<std::string> value;
    std::optional<std::string> error;
};

// Drops every event.
class NoEvents final : public EventSink {
public:
    void emit(std::string_view, std::string) override {}
};

// Reports done for any address without opening anything.
class NoBrowser final : public BrowserOpener {
public:
    Status<> open(std::string_view) override { return done; }
};

// Never exits, so it counts as a running game for as long as it stays in the state's list.
class RunningGame final : public GameProcess {
public:
    bool has_exited() override { return false; }
};

class LauncherCommands : public ::testing::Test {
protected:
    LauncherCommands() {
        context->state = state_owner;
        context->events = std::make_shared<NoEvents>();
        context->browser = std::make_shared<NoBrowser>();
        context->tasks = std::make_shared<InlineTaskRunner>();
        context->site = test_support::test_server_site(server);
        // The trusted key, signature context and current version; because the current version is
        // "0.2.10", a description for "0.2.10" is not newer.
        context->launcher.trust = {signer.public_key(), std::string(kTestSignatureContext), "0.2.10"};
        // The executable path fails and an exit request fails the test, because no test here gets
        // as far as replacing the launcher.
        context->launcher.executable_path = []() -> Result<fs::path> { return fail("not used"); };
        context->launcher.request_exit = [](int) { ADD_FAILURE() << "no exit expected"; };
    }

    // Calls the named command with no arguments and returns the reply that recorded its outcome.
    std::shared_ptr<RecordingReply> call(const std::string& name) {
        auto reply = std::make_shared<RecordingReply>();
        dispatch_command(context, CommandCall{name, nullptr, reply, nullptr});
        return reply;
    }

    ReleaseSigner signer;
    HttpsTestServer server;
    // Declared before state_owner so the folder already exists when the state's paths are built
    // from it.
    testing::ScratchFolder scratch;
    std::shared_ptr<LauncherState> state_owner =
        std::make_shared<LauncherState>(scratch / "game-folder.json", scratch / "game");
    LauncherState& state = *state_owner;
    std::shared_ptr<CommandContext> context = std::make_shared<CommandContext>();
};

TEST_F(LauncherCommands, StatisticsAnswerTheObjectEvenWhileBusy) {
    server.route(kStatsPath, ScriptedReply::text(200, R"({"accounts":5,"week":1,"unknown":true,"extra":[]})"));
    auto guard = begin_operation(state);  // an update of the game files runs
    ASSERT_TRUE(guard);
    auto reply = call("launcher_stats");
    // The answer has fixed keys in a fixed order, with null for the missing ones; the received
    // "unknown" is kept, while "extra" is dropped.
    EXPECT_EQ(reply->value, R"({"players":null,"accounts":5,"characters":null,"week":1,"unknown":true})");

    // An array where an object is expected fails with the decoding text.
    server.route(kStatsPath, ScriptedReply::text(200, "[1,2,3,4]"));
    EXPECT_EQ(call("launcher_stats")->error, "error decoding response body");
}

TEST_F(LauncherCommands, CheckLauncherAnswersTheNewerVersionOrNull) {
    auto guard = begin_operation(state);
    ASSERT_TRUE(guard);

    // A missing description means no newer release, so the answer is null rather than an error.
    server.route(kDescriptionPath, ScriptedReply::text(404, ""));
    EXPECT_EQ(call("check_launcher")->value, "null");

    server.route(kDescriptionPath, ScriptedReply::text(200, signer.description("0.2.10", 10, kDigest)));
    EXPECT_EQ(call("check_launcher")->value, "null");

    server.route(kDescriptionPath, ScriptedReply::text(200, signer.description("0.2.11", 10, kDigest)));
    EXPECT_EQ(call("check_launcher")->value, "\"0.2.11\"");

    // A description signed with a key other than the trusted one is rejected with the signature
    // text.
    ReleaseSigner stranger;
    server.route(kDescriptionPath, ScriptedReply::text(200, stranger.description("0.2.11", 10, kDigest)));
    EXPECT_EQ(call("check_launcher")->error, "Підпис оновлення лаунчера недійсний.");
}

TEST_F(LauncherCommands, UpdateLauncherIsRefusedWhileAnotherOperationRuns) {
    auto guard = begin_operation(state);
    ASSERT_TRUE(guard);
    // Refused before any request, and the flag stays with the guard that holds it.
    EXPECT_EQ(call("update_launcher")->error, "Зачекайте завершення поточної операції.");
    EXPECT_TRUE(state.busy_flag().load());  // still the running operation's
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(LauncherCommands, UpdateLauncherIsRefusedWhileAGameRunsBeforeAnyRequest) {
    // A game that never exits is enough to refuse before the flag is taken or any request is made.
    state.with_game_processes([](GameProcessList& list) { list.push_back(std::make_unique<RunningGame>()); });
    EXPECT_EQ(call("update_launcher")->error, "ZELVORA_CLOSE_GAME");
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(LauncherCommands, UpdateLauncherTakesTheFlagWithoutAStopToken) {
    bool stop_answer = true;
    bool busy_during = false;
    // The description fetch is where the update is when the page presses stop.
    server.route(kDescriptionPath, [&](const test_support::RecordedRequest&) {
        busy_during = state.busy_flag().load();
        stop_answer = state.cancel_operation();
        return ScriptedReply::text(404, "");
    });
    // For the update, a missing description is an error, unlike check_launcher's null answer.
    EXPECT_EQ(call("update_launcher")->error, "Новішої версії лаунчера немає.");
    EXPECT_TRUE(busy_during);
    EXPECT_FALSE(stop_answer);  // stop_files has nothing to stop
    EXPECT_FALSE(state.busy_flag().load());
}

}  // namespace
}  // namespace zelvora
