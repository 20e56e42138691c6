// check_game against a published client: the refusals that leave the cached result alone, every
// way a check fails or is stopped (leaving nothing cached), and what a finished check stores.

#include "app/commands/game_commands_fixture.hpp"
#include "app/state/operation_guard.hpp"
#include "engine/game_folder/game_folder.hpp"

#include <chrono>
#include <stdexcept>

namespace zelvora::testing {
namespace {

class CheckGameTest : public GameCommandsTest {
protected:
    CheckGameTest() {
        publish(client());
        install(client());
    }
    // A cached result that the refusals must leave alone.
    void cache_earlier_result() {
        state.store_check_result(check());
        state.selected_source().store(1);
    }
};

TEST_F(CheckGameTest, AFinishedCheckIsCachedWithTheSourceIndexReset) {
    state.selected_source().store(1);
    auto ready = answer(check_game(false));
    EXPECT_EQ(ready["phase"], "ready");
    EXPECT_EQ(ready["source"], 0);
    EXPECT_EQ(ready["total_files"], 4);
    EXPECT_EQ(state.selected_source().load(), 0u);
    ASSERT_TRUE(state.check_result());
    EXPECT_TRUE(state.check_result()->needed_items.empty());
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_FALSE(state.has_cancellation());
    // The page saw the check running before the answer.
    ASSERT_FALSE(events.progress().empty());
    EXPECT_EQ(events.progress().front()["phase"], "checking");

    write_file(at("maps/a.unr"), "damaged");
    auto available = answer(check_game(false));
    EXPECT_EQ(available["phase"], "available");
    EXPECT_EQ(available["needed_files"], 1);
    EXPECT_EQ(available["total_bytes"], 70'000);
    ASSERT_TRUE(state.check_result());
    EXPECT_EQ(state.check_result()->needed_items.size(), 1u);
}

TEST_F(CheckGameTest, AQuickCheckOfAFolderWithoutTheLaunchFileAnswersNullAndCachesNothing) {
    cache_earlier_result();
    fs::remove(at("system/l2.exe"));
    EXPECT_EQ(answer(check_game(true)), nullptr);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(state.selected_source().load(), 1u);  // reset only together with a stored result
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(CheckGameTest, RefusalsLeaveTheCachedResultAsItWas) {
    cache_earlier_result();
    {
        auto running = begin_operation(state);
        ASSERT_TRUE(running.ok());
        EXPECT_EQ(error(check_game(true)), kBusyText);
        EXPECT_FALSE(running->stop_requested());  // the running operation's token is untouched
    }
    ASSERT_TRUE(state.check_result());

    // A started game: the full check is refused, the quick one runs.
    auto launched = launch_game();
    ASSERT_TRUE(launched.ok()) << launched.error();
    EXPECT_EQ(error(check_game(false)), kCloseGameText);
    EXPECT_TRUE(state.check_result());
    EXPECT_EQ(state.selected_source().load(), 1u);
    EXPECT_EQ(answer(check_game(true))["phase"], "ready");

    // Once the game has ended, the full check runs again.
    starter.end_game(0);
    EXPECT_EQ(answer(check_game(false))["phase"], "ready");
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(CheckGameTest, EveryFailureLeavesNothingCached) {
    struct Case {
        std::string_view name;
        std::function<void()> arrange;
        std::string error;
    };
    std::optional<Result<LockFile, std::string>> other_window;
    const Case cases[] = {
        {"catalogue not published", [&] { server.route(kCataloguePath, ScriptedReply::text(404, "")); },
         std::string(catalogue_message::kNotPublished)},
        {"catalogue of an unknown structure", [&] { server.route(kCataloguePath, ScriptedReply::text(200, "[]")); },
         ""},
        {"update lock held by another window", [&] { other_window.emplace(acquire_update_lock(folder())); },
         std::string(kUpdateLockHeldText)},
        {"the check throws",
         [&] {
             context->check_files = [](auto&&...) -> Result<std::optional<CheckResult>> {
                 throw std::runtime_error("out of memory");
             };
         },
         "the check failed unexpectedly: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        publish(client());
        other_window.reset();
        context->check_files = check_game_files;
        cache_earlier_result();
        c.arrange();
        const std::string text = error(check_game(false));
        if (!c.error.empty()) {
            EXPECT_EQ(text, c.error);
        }
        EXPECT_FALSE(state.check_result());
        EXPECT_EQ(state.selected_source().load(), 1u);
        EXPECT_FALSE(state.busy_flag().load());
        EXPECT_FALSE(state.has_cancellation());
    }
}

TEST_F(CheckGameTest, AStopDuringTheCatalogueFetchAnswersAtOnce) {
    // A request that is waited for, not abandoned, ends only at the 35 s read time-out (the
    // server holds its answer for a minute): "at once" leaves a busy machine seconds.
    constexpr auto kAtOnce = 5s;
    cache_earlier_result();
    ScriptedReply silent = ScriptedReply::text(200, "{}");
    silent.head_delay = 60s;  // released when the server stops
    server.route(kCataloguePath, silent);

    const std::size_t earlier_requests = server.request_count();
    auto running = std::async(std::launch::async, [&] { return check_game(false); });
    ASSERT_TRUE(eventually([&] { return server.request_count() > earlier_requests; }));
    EXPECT_EQ(answer(stop_files_command(state)), true);
    ASSERT_EQ(running.wait_for(kAtOnce), std::future_status::ready) << "the request was waited for";
    EXPECT_EQ(error(running.get()), kCancelledText);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(error(update_game()), kCheckFirstText);
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(CheckGameTest, AStopDuringTheCheckAnswersCancelled) {
    cache_earlier_result();
    events.set_hook([&](const nlohmann::json& progress) {
        if (progress["phase"] == "checking") (void)stop_files_command(state);
    });
    EXPECT_EQ(error(check_game(false)), kCancelledText);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(state.selected_source().load(), 1u);
}

TEST_F(CheckGameTest, AStopAfterTheChecksLastTestStillAnswersCancelled) {
    cache_earlier_result();
    bool check_finished = false;
    context->check_files = [&](ProgressSink& progress, bool latest, fs::path folder, Manifest manifest,
                               std::stop_token stop, const CheckEnvironment& environment) {
        auto result = check_game_files(progress, latest, std::move(folder), std::move(manifest), stop, environment);
        check_finished = result.ok() && result->has_value();
        (void)stop_files_command(state);  // lands after the check has returned its result
        return result;
    };
    EXPECT_EQ(error(check_game(false)), kCancelledText);
    EXPECT_TRUE(check_finished);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(state.selected_source().load(), 1u);
}

}  // namespace
}  // namespace zelvora::testing
