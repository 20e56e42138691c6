// update_game against a published client: the run on a copy of the cached result, which stays
// readable for choose_source while it runs, the updated result stored on success and nothing
// cached after a failure or a stop.

#include "app/commands/game_commands_fixture.hpp"
#include "app/state/operation_guard.hpp"
#include "engine/update_run/install_items.hpp"

namespace zelvora::testing {
namespace {

class UpdateGameTest : public GameCommandsTest {
protected:
    UpdateGameTest() {
        publish(client());
        install(client());
        write_file(at("maps/a.unr"), "damaged");
        fs::remove(at("maps/b.unr"));
    }
};

TEST_F(UpdateGameTest, ASuccessfulUpdateCachesTheUpdatedResult) {
    EXPECT_EQ(answer(check_game(false))["needed_files"], 2);
    state.selected_source().store(1);  // the user's choice stays; the update never resets it
    auto ready = answer(update_game());
    EXPECT_EQ(ready, nlohmann::json::parse(R"({"phase":"ready","version":")" + std::string(kClientVersion) +
                                           R"(","total_files":4,"files_to_check":4,"checked_files":4,)"
                                           R"("needed_files":0,"installed":true,"total_bytes":0,"done_bytes":0,)"
                                           R"("done_files":0,"bytes_per_second":0,"remaining_seconds":null,)"
                                           R"("sources":["ZELVORA","Mirror 1"],"source":0,"slow":false})"));
    EXPECT_EQ(read_file(at("maps/a.unr")), pattern_bytes(70'000, 1));
    ASSERT_TRUE(state.check_result());
    const CheckResult cached = *state.check_result();
    EXPECT_TRUE(cached.needed_items.empty());
    EXPECT_TRUE(cached.cleanup_items.empty());
    EXPECT_FALSE(cached.settings_migration);
    EXPECT_TRUE(cached.launch_present);
    EXPECT_EQ(cached.files_to_check, 4u);
    EXPECT_EQ(state.selected_source().load(), 1u);
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_FALSE(state.has_cancellation());

    // The page saw the downloads, in order, before the answer.
    const auto progress = events.progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back()["phase"], "downloading");
    for (std::size_t i = 1; i < progress.size(); ++i) {
        if (progress[i]["phase"] == "downloading" && progress[i - 1]["phase"] == "downloading") {
            EXPECT_GE(progress[i]["done_bytes"], progress[i - 1]["done_bytes"]);
        }
    }

    // Nothing is left to update, so the launch passes without a new check.
    EXPECT_EQ(answer(launch_game()), nullptr);
    starter.end_game(0);
    // A second update downloads nothing.
    const std::size_t objects = object_requests().size();
    EXPECT_EQ(answer(update_game())["phase"], "ready");
    EXPECT_EQ(object_requests().size(), objects);
}

TEST_F(UpdateGameTest, RefusalsAndFailures) {
    EXPECT_EQ(error(update_game()), kCheckFirstText);

    answer(check_game(false));
    {
        auto running = begin_operation(state);
        ASSERT_TRUE(running.ok());
        EXPECT_EQ(error(update_game()), kBusyText);
    }
    EXPECT_TRUE(state.check_result());

    // A started game: refused, the cached result kept; once it has ended, no new check is needed.
    ASSERT_TRUE(launch_game().ok() == false);  // work left: the launch itself is refused
    state.clear_check_result();
    ASSERT_TRUE(launch_game().ok());  // no cached result: started without hashing
    answer(check_game(true));
    EXPECT_EQ(error(update_game()), kCloseGameText);
    EXPECT_TRUE(state.check_result());
    starter.end_game(0);

    // The published client changes under the run: its text, and nothing cached.
    publish_newer_version_from(1);
    EXPECT_EQ(error(update_game()), kNewVersionText);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(error(choose_source_command(state, 0)), kSourceUnavailableText);
    EXPECT_EQ(error(update_game()), kCheckFirstText);
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(UpdateGameTest, ASourceChosenDuringTheRunIsUsedAndAStopLeavesNothingCached) {
    // Source 0 delivers slowly, so the run is still downloading when the page acts.
    const ClientFile slow{"maps/b.unr", pattern_bytes(90'000, 2)};
    ScriptedReply trickle;
    trickle.chunks = pieces_of(slow.content, 10'000);
    trickle.chunk_gap = 200ms;
    serve(0, slow, trickle);
    answer(check_game(false));

    std::atomic<bool> chosen{false};
    std::optional<CommandOutcome> choice;
    events.set_hook([&](const nlohmann::json& progress) {
        if (progress["phase"] == "downloading" && !chosen.exchange(true)) {
            choice = choose_source_command(state, 1);
        }
    });
    EXPECT_EQ(answer(update_game())["phase"], "ready");
    ASSERT_TRUE(choice);
    EXPECT_EQ(answer(*choice), nullptr);
    EXPECT_EQ(error(choose_source_command(state, 2)), kSourceUnavailableText);
    EXPECT_EQ(object_requests().back(), object_path(1, slow));

    // A stop in the middle of a download.
    fs::remove(at("maps/b.unr"));
    state.selected_source().store(0);
    answer(check_game(false));
    events.set_hook([&](const nlohmann::json& progress) {
        if (progress["phase"] == "downloading") (void)stop_files_command(state);
    });
    EXPECT_EQ(error(update_game()), kCancelledText);
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(error(choose_source_command(state, 0)), kSourceUnavailableText);
    EXPECT_EQ(error(update_game()), kCheckFirstText);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(state.busy_flag().load());
}

}  // namespace
}  // namespace zelvora::testing
