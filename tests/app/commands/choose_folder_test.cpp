// choose_folder with a fake folder dialog: the busy flag held while the dialog is open, the
// refusal before any dialog while a game runs, the canonical folder, and "game-folder.json"
// replaced before the folder in use changes.

#include "app/commands/game_commands_fixture.hpp"
#include "app/state/game_folder_file.hpp"
#include "app/state/operation_guard.hpp"

namespace zelvora::testing {
namespace {

class ChooseFolderTest : public GameCommandsTest {
protected:
    ChooseFolderTest() {
        publish(client());
        install(client());
        fs::create_directories(scratch / "config");
        write_file(remembered(), "\"/old/folder\"");
        state.store_check_result(check());
    }
    // Path of the remembered-folder file inside the scratch config folder; the fixture starts it
    // as the JSON string "/old/folder".
    fs::path remembered() const { return scratch / "config/game-folder.json"; }
    // Sets what the fake dialog returns for its next showing; a chosen folder is wrapped in an
    // optional, and an empty optional stands for a cancelled dialog.
    void choose(fs::path folder) { picker.answer = std::optional<fs::path>(std::move(folder)); }
    // Nothing of the state or the remembered folder changed, and no temporary file is left.
    void expect_unchanged() {
        EXPECT_EQ(state.game_folder(), folder());
        EXPECT_TRUE(state.check_result());
        EXPECT_EQ(read_file(remembered()), "\"/old/folder\"");
        // Exactly one entry in the config folder means only the remembered file is there; a
        // temporary file left behind by a failed replace would make the count two.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "config"), fs::directory_iterator()), 1);
        EXPECT_FALSE(state.busy_flag().load());
    }
};

TEST_F(ChooseFolderTest, TheCanonicalFolderIsRememberedAndTakenIntoUse) {
    // The name mixes non-ASCII letters and double quotes, so both the canonical path and the JSON
    // text written for it are exercised.
    fs::create_directories(scratch / "new/Ігри \"L2\"");
    fs::create_directory_symlink(scratch / "new", scratch / "via-link");
    write_file(scratch / "new/Ігри \"L2\"/.zelvora-verified-v1.bak", "");
    // The chosen path goes through a symlink, a "." component and a trailing slash; the answer,
    // the state and the remembered file must all hold the canonical path instead.
    choose(scratch / "via-link/./Ігри \"L2\"/");

    const fs::path target = fs::canonical(scratch / "new/Ігри \"L2\"");
    EXPECT_EQ(answer(choose_folder()), target.string());
    EXPECT_EQ(state.game_folder(), target);
    // Taking a new folder into use drops the cached check result, so update_game afterwards
    // refuses with the check-first text.
    EXPECT_FALSE(state.check_result());
    EXPECT_EQ(read_game_folder_file(remembered()), target.string());
    // The remembered file holds exactly the JSON string that append_json_string builds for the
    // path, with nothing around it.
    std::string expected;
    append_json_string(expected, target.string());
    EXPECT_EQ(read_file(remembered()), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "config"), fs::directory_iterator()), 1);
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_EQ(error(update_game()), kCheckFirstText);
}

TEST_F(ChooseFolderTest, ACancelledDialogChangesNothing) {
    EXPECT_EQ(answer(choose_folder()), nullptr);
    EXPECT_EQ(picker.shown, 1);
    expect_unchanged();
}

TEST_F(ChooseFolderTest, RefusalsAndFailuresChangeNothing) {
    write_file(scratch / "a-file", "x");
    fs::create_directories(scratch / "ok");
    // Bytes that make the folder name invalid UTF-8, which choose_folder must refuse.
    const std::string bad_name = "bad-\xFF\xFE";
    fs::create_directories(scratch / bad_name);
    struct Case {
        std::string_view name;
        Result<std::optional<fs::path>> answer;
        std::function<void()> arrange;
        std::string error;
    };
    // Each fault set makes one file step fail with the given errno: creating the temporary file
    // for game-folder.json, writing any temporary file, or moving it over game-folder.json.
    InjectedFaults create_fails;
    create_fails.fail(FileOp::CreateTemp, "game-folder.json", ENOSPC);
    InjectedFaults write_fails;
    write_fails.fail(FileOp::Write, kAnyTempFile, EIO);
    InjectedFaults move_fails;
    move_fails.fail(FileOp::Move, "game-folder.json", EBUSY);
    // Reset to no faults before each case; only the cases that need a failing step point it at one
    // of the sets above.
    const FileFaults* faults = nullptr;
    const Case cases[] = {
        {"a location without a path", fail(std::string(kUrlNotAPathText)), [] {}, std::string(kUrlNotAPathText)},
        {"a folder that vanished", std::optional<fs::path>(scratch / "gone"), [] {},
         "No such file or directory (os error 2)"},
        {"the root folder", std::optional<fs::path>("/"), [] {}, std::string(kChooseOwnFolderText)},
        {"a file", std::optional<fs::path>(scratch / "a-file"), [] {}, std::string(kChooseOwnFolderText)},
        {"a name that is not UTF-8", std::optional<fs::path>(scratch / bad_name), [] {},
         std::string(kInvalidUtf8PathText)},
        {"no temporary file", std::optional<fs::path>(scratch / "ok"), [&] { faults = &create_fails; },
         "No space left on device (os error 28)"},
        {"the temporary file cannot be written", std::optional<fs::path>(scratch / "ok"),
         [&] { faults = &write_fails; }, "Input/output error (os error 5)"},
        {"the move fails", std::optional<fs::path>(scratch / "ok"), [&] { faults = &move_fails; },
         std::string(kPersistFailedPrefix) + "Device or resource busy (os error 16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        faults = nullptr;
        c.arrange();
        picker.answer = c.answer;
        // Calls choose_folder_step directly, because it takes the fault set; each case must fail
        // with exactly its error text.
        auto chosen = choose_folder_step(state, picker, faults);
        ASSERT_FALSE(chosen.ok());
        EXPECT_EQ(chosen.error(), c.error);
        // A refusal or failure at any stage, from the dialog's answer to the final move, leaves
        // the folder, the cached result, the file and the config folder as they were.
        expect_unchanged();
    }
}

TEST_F(ChooseFolderTest, RefusedBeforeAnyDialogWhileAGameRuns) {
    state.clear_check_result();
    // The launch succeeds only because no result needs to be cached for it here.
    ASSERT_TRUE(launch_game().ok());
    choose(scratch.path());
    EXPECT_EQ(error(choose_folder()), kCloseGameText);
    // The refusal comes before the dialog, which was never shown.
    EXPECT_EQ(picker.shown, 0);
    starter.end_game(0);
    // Once the game has ended, the same choice goes through and answers the canonical scratch
    // folder.
    EXPECT_EQ(answer(choose_folder()), fs::canonical(scratch.path()).string());
}

TEST_F(ChooseFolderTest, TheBusyFlagIsHeldWhileTheDialogIsOpen) {
    // With hold set, the fake dialog stays open until release is fulfilled and signals opened when
    // it is shown.
    picker.hold = true;
    auto choosing = std::async(std::launch::async, [&] { return choose_folder(); });
    // Waits until the dialog is open, so the calls that follow overlap it.
    picker.opened.get_future().wait();
    EXPECT_EQ(error(check_game(true)), kBusyText);
    EXPECT_EQ(error(launch_game()), kBusyText);
    // The dialog's hold on the busy flag carries no stop token, so stop_files has nothing to stop
    // and answers false.
    EXPECT_EQ(answer(stop_files_command(state)), false);
    picker.release.set_value();
    // The dialog answers with no folder here, so the command answers null, frees the flag and
    // keeps the cached result.
    EXPECT_EQ(answer(choosing.get()), nullptr);
    EXPECT_FALSE(state.busy_flag().load());
    EXPECT_TRUE(state.check_result());
}

}  // namespace
}  // namespace zelvora::testing
