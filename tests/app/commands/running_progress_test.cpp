// The running check's or update's latest record, which a page loaded meanwhile receives at once:
// while the operation runs it is the record last sent, and it is gone once the operation ended,
// whichever way it ended.

#include "app/commands/game_commands_fixture.hpp"
#include "app/commands/progress_events.hpp"
#include "app/state/operation_guard.hpp"

#include <functional>
#include <string_view>

namespace zelvora::testing {
namespace {

class RunningProgressTest : public GameCommandsTest {
protected:
    RunningProgressTest() {
        publish(client());
        install(client());
        write_file(at("maps/a.unr"), "damaged");
    }

    // Runs `operation` and compares, at each record it sends, what a new page would get.
    void expect_followed_then_cleared(const std::function<CommandOutcome()>& operation, bool succeeds) {
        std::size_t seen = 0;
        std::size_t matched = 0;
        events.set_hook([&](const nlohmann::json& sent) {
            ++seen;
            const auto handed = running_operation_event(state, kPatchProgressEvent);
            if (handed && nlohmann::json::parse(*handed) == sent) ++matched;
            EXPECT_FALSE(running_operation_event(state, "another-event"));
        });
        const CommandOutcome outcome = operation();
        events.set_hook(nullptr);
        EXPECT_EQ(outcome.ok(), succeeds) << (outcome.ok() ? outcome.value() : outcome.error());
        EXPECT_GT(seen, 0u);
        EXPECT_EQ(matched, seen) << "each record sent is the one a new page gets until the next";
        EXPECT_FALSE(state.running_progress()) << "nothing runs: a new page starts as usual";
        EXPECT_FALSE(running_operation_event(state, kPatchProgressEvent));
    }
};

TEST_F(RunningProgressTest, IsTheLastRecordSentAndGoesWithTheOperationOnEveryPath) {
    struct Case {
        std::string_view name;
        std::function<void()> before;  // sets the case up
        std::function<CommandOutcome()> operation;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"a check that finishes", nullptr, [this] { return check_game(false); }, true},
        {"an update that finishes", [this] { (void)check_game(false); }, [this] { return update_game(); }, true},
        {"an update that fails: every source sends other bytes than the file's",
         [this] {
             (void)check_game(false);
             const ClientFile damaged{"maps/a.unr", pattern_bytes(70'000, 1)};
             ScriptedReply wrong;
             wrong.chunks = pieces_of(pattern_bytes(70'000, 9), 10'000);
             serve(0, damaged, wrong);
             serve(1, damaged, wrong);
         },
         [this] { return update_game(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(at("maps/a.unr"), "damaged");
        publish(client());
        if (c.before) c.before();
        expect_followed_then_cleared(c.operation, c.succeeds);
    }

    // Stopped at its first record: the record was kept, and it is gone with the stop.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update that is stopped" : "a check that is stopped");
        write_file(at("maps/a.unr"), "damaged");
        publish(client());
        if (update) (void)check_game(false);
        std::optional<std::string> kept;
        events.set_hook([&](const nlohmann::json&) {
            if (!kept) kept = running_operation_event(state, kPatchProgressEvent);
            (void)stop_files_command(state);
        });
        EXPECT_EQ(error(update ? update_game() : check_game(false)), kCancelledText);
        events.set_hook(nullptr);
        EXPECT_TRUE(kept);
        EXPECT_FALSE(state.running_progress());
    }
}

TEST(RunningProgressGuardTest, TheOperationsGuardClearsTheRecordAndNothingElseDoes) {
    LauncherState state("/tmp/unused/game-folder.json", "/tmp/unused/game");
    PatchState record;
    record.phase = PatchPhase::downloading;
    record.done_bytes = 512;
    {
        auto operation = begin_operation(state);
        ASSERT_TRUE(operation);
        state.keep_running_progress(record);
        // A refused second operation leaves the running one's record alone.
        EXPECT_FALSE(begin_operation(state));
        EXPECT_FALSE(take_busy_flag(state));
        EXPECT_EQ(state.running_progress(), record);
        EXPECT_EQ(running_operation_event(state, kPatchProgressEvent), serialize_patch_state(record));
    }
    EXPECT_FALSE(state.running_progress());
}

}  // namespace
}  // namespace zelvora::testing
