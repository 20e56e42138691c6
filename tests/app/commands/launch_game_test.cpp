// launch_game: the launch file's test against a cached result, the no-cache path, the limit of
// three running games, and real game processes (an executable script named l2.exe).

#include "app/commands/game_commands_fixture.hpp"
#include "app/state/operation_guard.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/io_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::testing {
namespace {

class LaunchGameTest : public GameCommandsTest {
protected:
    LaunchGameTest() {
        publish(client());
        install(client());
    }
};

TEST_F(LaunchGameTest, StartsTheClientInItsSystemFolderWithoutArguments) {
    answer(check_game(false));
    EXPECT_EQ(answer(launch_game()), nullptr);
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].program, folder() / "system/l2.exe");
    EXPECT_EQ(starter.starts[0].working_folder, folder() / "system");
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_EQ(live_game_count(state), 1u);
}

// A client copied in by hand is written without execute; the launch gives the owner's bit, and
// only to the launch file.
TEST_F(LaunchGameTest, TheLaunchFileGetsTheOwnersExecuteBitBeforeTheStart) {
    fs::permissions(at("system/l2.exe"), fs::perms(0644));
    fs::permissions(at("system/L2.ini"), fs::perms(0644));
    answer(check_game(false));
    EXPECT_EQ(answer(launch_game()), nullptr);
    EXPECT_EQ(mode_of(at("system/l2.exe")), 0744u);
    EXPECT_EQ(mode_of(at("system/L2.ini")), 0644u);

    // Without a cached result too.
    state.clear_check_result();
    fs::permissions(at("system/l2.exe"), fs::perms(0640));
    EXPECT_EQ(answer(launch_game()), nullptr);
    EXPECT_EQ(mode_of(at("system/l2.exe")), 0740u);
    EXPECT_EQ(starter.start_count(), 2u);
}

TEST_F(LaunchGameTest, ACachedResultMustMatchTheFolder) {
    struct Case {
        std::string_view name;
        std::function<void(CheckResult&)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"a file is needed", [&](CheckResult& r) { r.needed_items.push_back({}); }, std::string(kUpdateFirstText)},
        {"a file must be removed",
         [&](CheckResult& r) {
             r.cleanup_items.push_back({"old.dat", std::nullopt});
         },
         std::string(kUpdateFirstText)},
        {"settings to migrate", [&](CheckResult& r) { r.settings_migration = true; }, std::string(kUpdateFirstText)},
        {"no catalogue entry for the launch path", [&](CheckResult& r) { r.manifest.launch = "system/L2.exe"; },
         std::string(kLaunchEntryMissingText)},
        {"launch file deleted", [&](CheckResult&) { fs::remove(at("system/l2.exe")); }, std::string(kCheckAgainText)},
        {"same size, other content", [&](CheckResult&) { write_file(at("system/l2.exe"), "MZ launcher bodY"); },
         std::string(kCheckAgainText)},
        {"other size", [&](CheckResult&) { write_file(at("system/l2.exe"), "MZ"); }, std::string(kCheckAgainText)},
        {"a pipe in its place, which cannot be read as a file",
         [&](CheckResult&) {
             fs::remove(at("system/l2.exe"));
             ASSERT_EQ(::mkfifo(at("system/l2.exe").c_str(), 0644), 0);
         },
         kNotRegularFileText},
        {"a link in the way",
         [&](CheckResult&) {
             fs::rename(at("system"), scratch / "elsewhere");
             fs::create_directory_symlink(scratch / "elsewhere", at("system"));
         },
         path_blocked_text("system/l2.exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        fs::remove_all(folder());
        fs::remove_all(scratch / "elsewhere");
        install(client());
        CheckResult result = check();
        c.arrange(result);
        state.store_check_result(result);
        EXPECT_EQ(error(launch_game()), c.error);
        EXPECT_EQ(state.check_result(), result);  // no failure changes the cached result
        EXPECT_FALSE(state.busy_flag().load());
    }
    EXPECT_TRUE(starter.starts.empty());
}

TEST_F(LaunchGameTest, WithoutACachedResultTheFileNeedOnlyExist) {
    write_file(at("system/l2.exe"), "not the catalogue's");
    EXPECT_EQ(answer(launch_game()), nullptr);  // not hashed
    starter.end_game(0);

    for (auto arrange : std::vector<std::function<void()>>{[&] { fs::remove(at("system/l2.exe")); },
                                                           [&] { fs::remove_all(folder()); }}) {
        fs::remove_all(at("system/l2.exe"));
        arrange();
        EXPECT_EQ(error(launch_game()), kClientNotFoundText);
    }
    // A folder in the file's place is refused by the path resolution itself.
    fs::create_directories(at("system/l2.exe"));
    EXPECT_EQ(error(launch_game()), path_blocked_text("system/l2.exe"));
    // A link in the file's place or the folder's: refused, and what it points to keeps its mode.
    write_file(scratch / "outside/l2.exe", "x");
    fs::permissions(scratch / "outside/l2.exe", fs::perms(0644));
    fs::remove_all(at("system"));
    fs::create_directories(at("system"));
    fs::create_symlink(scratch / "outside/l2.exe", at("system/l2.exe"));
    EXPECT_EQ(error(launch_game()), path_blocked_text("system/l2.exe"));
    fs::remove_all(at("system"));
    fs::create_directory_symlink(scratch / "outside", at("system"));
    EXPECT_EQ(error(launch_game()), path_blocked_text("system/l2.exe"));
    EXPECT_EQ(mode_of(scratch / "outside/l2.exe"), 0644u);
    EXPECT_EQ(starter.starts.size(), 1u);
}

TEST_F(LaunchGameTest, RefusedWhileBusyAndNotStoppable) {
    auto running = begin_operation(state);
    ASSERT_TRUE(running.ok());
    EXPECT_EQ(error(launch_game()), kBusyText);
    EXPECT_FALSE(running->stop_requested());
}

TEST_F(LaunchGameTest, AFailedStartGivesTheSystemsTextAndKeepsNothing) {
    starter.failure = "Exec format error (os error 8)";
    EXPECT_EQ(error(launch_game()), "Exec format error (os error 8)");
    EXPECT_EQ(live_game_count(state), 0u);
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(LaunchGameTest, AtMostThreeGamesAndExitedOnesAreForgotten) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(answer(launch_game()), nullptr);
    EXPECT_EQ(error(launch_game()), kTooManyGamesText);
    EXPECT_EQ(starter.start_count(), 3u);
    starter.end_game(1);
    EXPECT_EQ(answer(launch_game()), nullptr);
    EXPECT_EQ(starter.start_count(), 4u);
    // The ended entry is gone and the others keep their order.
    state.with_game_processes([](GameProcessList& list) { EXPECT_EQ(list.size(), 3u); });
    EXPECT_EQ(error(launch_game()), kTooManyGamesText);
}

// The real process starter with a stand-in game: each run marks itself in "running/" (beside its
// working folder "system") and runs until the test removes its mark.
class RealGameTest : public GameCommandsTest {
protected:
    RealGameTest() {
        publish({launch_file(std::string(kStandIn)), {"maps/a.unr", pattern_bytes(1'000, 3)}});
        fs::create_directories(folder() / "running");
        context->processes = std::make_shared<PosixProcessStarter>();
    }
    ~RealGameTest() override {
        std::error_code ignored;
        for (const auto& mark : fs::directory_iterator(folder() / "running", ignored)) fs::remove(mark.path(), ignored);
    }
    CommandOutcome launch_real_game() { return launch_game_command(state, *context->processes); }
    std::vector<fs::path> marks() const {
        std::vector<fs::path> found;
        for (const auto& mark : fs::directory_iterator(folder() / "running")) found.push_back(mark.path());
        return found;
    }

    static constexpr std::string_view kStandIn =
        "#!/bin/sh\n"
        "mark=\"../running/$$\"\n"
        ": > \"$mark\"\n"
        "while [ -e \"$mark\" ]; do sleep 0.05; done\n";
};

TEST_F(RealGameTest, ThreeStartedGamesThenAFourthIsRefusedUntilOneExits) {
    EXPECT_EQ(answer(check_game(false))["phase"], "available");
    EXPECT_EQ(answer(update_game())["phase"], "ready");

    for (int i = 0; i < 3; ++i) EXPECT_EQ(answer(launch_real_game()), nullptr);
    ASSERT_TRUE(eventually([&] { return marks().size() == 3; }));
    EXPECT_EQ(error(launch_real_game()), kTooManyGamesText);
    EXPECT_EQ(error(check_game(false)), kCloseGameText);
    EXPECT_EQ(error(update_game()), kCloseGameText);
    EXPECT_EQ(error(choose_folder()), kCloseGameText);

    fs::remove(marks().front());
    ASSERT_TRUE(eventually([&] { return live_game_count(state) == 2; }));
    EXPECT_EQ(answer(launch_real_game()), nullptr);
    ASSERT_TRUE(eventually([&] { return marks().size() == 3; }));

    for (const fs::path& mark : marks()) fs::remove(mark);
    ASSERT_TRUE(eventually([&] { return live_game_count(state) == 0; }));
    EXPECT_EQ(answer(check_game(false))["phase"], "ready");
}

// A client of another user that lacks execute is not theirs to change: the start fails with the
// system's text, as it would without the help. Only root can give a file away to try it.
TEST_F(RealGameTest, AnotherUsersClientIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the client to another user";
    install({launch_file(std::string(kStandIn))});
    fs::permissions(at("system/l2.exe"), fs::perms(0644));
    ASSERT_EQ(::chown(at("system/l2.exe").c_str(), 65534, 65534), 0);
    EXPECT_EQ(error(launch_real_game()), "Permission denied (os error 13)");
    EXPECT_EQ(mode_of(at("system/l2.exe")), 0644u);
}

}  // namespace
}  // namespace zelvora::testing
