// The launcher's state: what it starts with and how each member is kept.

#include "app/state/launcher_state.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// A new state holds exactly the two paths it was given, with nothing else set. The check result
// and the game folder can each be replaced afterwards.
TEST(LauncherStateTest, StartsEmptyAndKeepsEachMember) {
    LauncherState state("/config/com.zelvora.updater/game-folder.json", "/games/l2");
    EXPECT_EQ(state.game_folder_file(), "/config/com.zelvora.updater/game-folder.json");
    EXPECT_EQ(state.game_folder(), "/games/l2");
    EXPECT_FALSE(state.check_result().has_value());
    EXPECT_EQ(state.selected_source().load(), 0u);
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_FALSE(state.has_cancellation());
    // with_game_processes passes the process list to the callback and returns the callback's
    // value, here the list's size.
    EXPECT_EQ(state.with_game_processes([](GameProcessList& list) { return list.size(); }), 0u);

    CheckResult result;
    // Setting a version makes the stored result differ from a default one, so the equality below
    // proves it was really stored.
    result.manifest.version = "7";
    state.store_check_result(result);
    EXPECT_EQ(state.check_result(), result);
    state.clear_check_result();
    EXPECT_FALSE(state.check_result().has_value());

    state.set_game_folder("/games/other");
    EXPECT_EQ(state.game_folder(), "/games/other");
}

}  // namespace
}  // namespace zelvora
