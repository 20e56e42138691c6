// The setup hook over a fake window and scratch folders, and the game-folder choice.

#include "app/startup/setup_app.hpp"
#include "app/state/game_folder_file.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using testing::ScratchFolder;
using testing::stored_attributes;
using testing::write_file;
namespace fs = std::filesystem;

// Records every operation in one log shared with the host, so the order across both shows.
class FakeWindow final : public AppWindow {
public:
    // Keeps a reference to a log owned elsewhere, so that log must outlive the window. FakeHost
    // passes its own `log`, which is declared before `window` and so is already built when this
    // runs.
    explicit FakeWindow(std::vector<std::string>& log) : log_(log) {}

    // The entry is logged before the failure is decided. A failed resize therefore still shows as
    // "size WxH", which the scale-change test relies on.
    Status<> set_content_size(int width, int height) override {
        log_.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
        return step(fail_size);
    }
    Status<> centre() override {
        log_.push_back("centre");
        return step(fail_centre);
    }
    // Reading the scale leaves no log entry, so it never appears in the expected orders. A failure
    // here returns its own text, "no scale", rather than the shared window text.
    Result<double> scale_factor() override {
        if (fail_scale) return fail("no scale");
        return scale;
    }
    // Printing with four decimals makes the log compare exactly: a zoom of one third reads "zoom
    // 0.3333", whatever the double's full digits are.
    Status<> set_zoom(double zoom) override {
        char text[32];
        std::snprintf(text, sizeof text, "zoom %.4f", zoom);
        log_.push_back(text);
        return step(fail_zoom);
    }
    // Every listener handed over is kept, so a test can count how many registrations the setup
    // made.
    void on_scale_factor_changed(std::function<void(double)> listener) override {
        listeners.push_back(std::move(listener));
    }
    Status<> show() override {
        log_.push_back("show");
        return step(fail_show);
    }
    // Close and minimize always succeed and are not logged, so they never affect an expected
    // order.
    Status<> close() override { return done; }
    Status<> minimize() override { return done; }

    // The new scale is stored before the listeners run, so a listener that asks scale_factor sees
    // the value it was told.
    void change_scale(double new_scale) {
        scale = new_scale;
        for (auto& listener : listeners) listener(new_scale);
    }

    // Public knobs that a test sets before calling setup_app; each fail_* flag makes that one
    // operation fail with "window operation failed".
    double scale = 1.0;
    bool fail_size = false;
    bool fail_centre = false;
    bool fail_scale = false;
    bool fail_zoom = false;
    bool fail_show = false;
    std::vector<std::function<void(double)>> listeners;

private:
    Status<> step(bool failing) {
        if (failing) return fail("window operation failed");
        return done;
    }
    std::vector<std::string>& log_;
};

// Each folder the host reports sits under the scratch folder. Each one is optional so a test can
// reset it and make that query fail.
class FakeHost final : public SetupHost {
public:
    explicit FakeHost(const ScratchFolder& scratch)
        : window(log),
          config(scratch / "config/com.zelvora.updater"),
          data(scratch / "data/com.zelvora.updater"),
          program(scratch / "launcher/zelvora-launcher") {}

    // Logs the label asked for and returns no window when has_window is false.
    AppWindow* find_window(std::string_view label) override {
        log.push_back("find " + std::string(label));
        return has_window ? &window : nullptr;
    }
    Result<fs::path> config_folder() override {
        if (!config) return fail("no config folder");
        return *config;
    }
    Result<fs::path> data_folder() override {
        if (!data) return fail("no data folder");
        return *data;
    }
    Result<fs::path> program_file() override {
        if (!program) return fail("no program file");
        return *program;
    }
    // Logs "state" and keeps the handed-over state, so a test can inspect it after setup_app
    // returns.
    void manage_state(std::shared_ptr<LauncherState> handed) override {
        log.push_back("state");
        state = std::move(handed);
    }
    // Only logged. This shows that cleanup is started, and in what order, without running
    // anything.
    void spawn_previous_cleanup() override { log.push_back("cleanup"); }

    std::vector<std::string> log;
    FakeWindow window;
    bool has_window = true;
    std::optional<fs::path> config;
    std::optional<fs::path> data;
    std::optional<fs::path> program;
    std::shared_ptr<LauncherState> state;
};

// With a scale of 2.0, the content stays 1024x768 and the zoom is the reciprocal, 1 / 2.0 =
// 0.5000. The state is handed over before the window is shown, and cleanup comes last.
TEST(SetupApp, SizesCentresAndZoomsBeforeHandingOverTheStateAndShowing) {
    ScratchFolder scratch;
    FakeHost host(scratch);
    host.window.scale = 2.0;

    ASSERT_TRUE(setup_app(host));

    const std::vector<std::string> expected = {"find main", "size 1024x768", "centre", "zoom 0.5000",
                                               "state",     "show",          "cleanup"};
    EXPECT_EQ(host.log, expected);
    ASSERT_TRUE(host.state);
    // The remembered-folder file sits directly in the config folder, which setup creates.
    EXPECT_EQ(host.state->game_folder_file(), *host.config / "game-folder.json");
    EXPECT_TRUE(fs::is_directory(*host.config));
    // The default game folder is chosen but not created.
    EXPECT_EQ(host.state->game_folder(), *host.data / "game");
    EXPECT_FALSE(fs::exists(*host.data / "game"));
    EXPECT_FALSE(host.state->busy_flag().load());
    EXPECT_EQ(host.state->selected_source().load(), 0u);
    EXPECT_FALSE(host.state->check_result());
    EXPECT_FALSE(host.state->has_cancellation());
}

// Starting at 1.5 and then changing to 1.0, 2.0 and 3.0 gives zooms of 1.0000, 0.5000 and 0.3333.
// The content size is 1024x768 each time.
TEST(SetupApp, ScaleChangesResizeToTheSameDevicePixelsAndRezoomIgnoringFailures) {
    ScratchFolder scratch;
    FakeHost host(scratch);
    host.window.scale = 1.5;
    ASSERT_TRUE(setup_app(host));
    // Exactly one listener, so each scale change produces one resize and one zoom.
    ASSERT_EQ(host.window.listeners.size(), 1u);

    // Clearing the log leaves only what the listener does.
    host.log.clear();
    host.window.change_scale(1.0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"size 1024x768", "zoom 1.0000"}));

    // A failed resize still zooms, and the listener stays for the next change.
    host.log.clear();
    host.window.fail_size = true;
    host.window.change_scale(2.0);
    host.window.fail_size = false;
    // A failing zoom at 3.0 is still logged; a fourth change would show whether the listener
    // survives its own zoom failure.
    host.window.fail_zoom = true;
    host.window.change_scale(3.0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"size 1024x768", "zoom 0.5000", "size 1024x768", "zoom 0.3333"}));
}

// One game-folder case: what exists before setup, and which of the three candidate folders setup
// must choose.
struct FolderCase {
    const char* name;
    std::optional<std::string> remembered_file;  // content of game-folder.json; %S = scratch
    bool client_file = false;                    // system/l2.exe beside the launcher is a file
    bool client_folder = false;                  // ... or a folder of that name
    // When false, the host's program file is reset, so program_file fails and there is no launcher
    // folder to look beside.
    bool program_known = true;
    const char* expected;  // "remembered", "launcher" or "default"
};

// Test listings (and CTest's) show the case by its name, not as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class GameFolderChoice : public ::testing::TestWithParam<FolderCase> {};

// The order being tested: a remembered absolute path wins, even if it does not exist. Next comes
// the launcher's folder when system/l2.exe there is a regular file. Otherwise the game folder is
// data/game.
TEST_P(GameFolderChoice, FollowsThePrecedence) {
    const FolderCase& c = GetParam();
    ScratchFolder scratch;
    FakeHost host(scratch);
    // This folder is never created, so a remembered path is kept without being checked for
    // existence.
    const fs::path remembered = scratch / "remembered folder that does not exist";
    // The launcher folder is the program file's parent, scratch/launcher.
    const fs::path launcher = host.program->parent_path();
    fs::create_directories(launcher);
    if (c.client_file) write_file(launcher / "system/l2.exe", "MZ");
    if (c.client_folder) fs::create_directories(launcher / "system/l2.exe");
    if (!c.program_known) host.program.reset();
    if (c.remembered_file) {
        std::string content = *c.remembered_file;
        // Only the first "%S" is replaced with the absolute remembered path, so "\"%S\"" becomes a
        // JSON string naming it.
        if (auto at = content.find("%S"); at != std::string::npos) {
            content.replace(at, 2, remembered.string());
        }
        write_file(*host.config / "game-folder.json", content);
    }

    ASSERT_TRUE(setup_app(host));
    ASSERT_TRUE(host.state);
    const std::string expected = c.expected;
    const fs::path want = expected == "remembered" ? remembered
                          : expected == "launcher" ? launcher
                                                   : *host.data / "game";
    EXPECT_EQ(host.state->game_folder(), want);
}

// The name generator lets each instance be listed by its case name. A relative remembered path, or
// a file that is not a bare JSON string, is skipped as if there were no file, and the next
// candidate is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameFolderChoice,
    ::testing::Values(
        FolderCase{"NoFileClientBesideLauncher", std::nullopt, true, false, true, "launcher"},
        FolderCase{"RememberedMissingFolderWinsOverClient", "\"%S\"", true, false, true, "remembered"},
        FolderCase{"RelativeRememberedPathGivesDefault", "\"games/l2\"", false, false, true, "default"},
        FolderCase{"RelativeRememberedPathGivesClientFolder", "\"games/l2\"", true, false, true, "launcher"},
        FolderCase{"ClientThatIsAFolderDoesNotCount", std::nullopt, false, true, true, "default"},
        FolderCase{"MalformedFileIsIgnored", "{\"path\": \"/games\"}", false, false, true, "default"},
        FolderCase{"UnknownProgramFileLeavesNoLauncherCandidate", std::nullopt, true, false, false, "default"}),
    [](const auto& info) { return std::string(info.param.name); });

// A symbolic link to a real l2.exe is not enough, so the test for a regular file does not follow
// links.
TEST(SetupApp, ClientThatIsALinkDoesNotCount) {
    ScratchFolder scratch;
    FakeHost host(scratch);
    const fs::path launcher = host.program->parent_path();
    write_file(scratch / "elsewhere/l2.exe", "MZ");
    fs::create_directories(launcher / "system");
    fs::create_symlink(scratch / "elsewhere/l2.exe", launcher / "system/l2.exe");
    ASSERT_TRUE(setup_app(host));
    EXPECT_EQ(host.state->game_folder(), *host.data / "game");
}

// The chosen folder holds both an update lock and a journal. Setup deletes the lock and keeps the
// journal, whose stored attributes then read "0x2".
TEST(SetupApp, TidiesTheChosenGameFolder) {
    ScratchFolder scratch;
    FakeHost host(scratch);
    const fs::path game = scratch / "game";
    write_file(game / std::string(kUpdateLockName), "");
    write_file(game / std::string(kJournalName), "");
    write_file(*host.config / "game-folder.json", "\"" + game.string() + "\"");

    ASSERT_TRUE(setup_app(host));
    EXPECT_EQ(host.state->game_folder(), game);
    EXPECT_FALSE(fs::exists(game / std::string(kUpdateLockName)));
    EXPECT_EQ(stored_attributes(game / std::string(kJournalName)), "0x2");
}

// Each case breaks one step. setup_app must fail with that step's text, must never start cleanup,
// and must not show the window unless the state was already handed over.
TEST(SetupApp, FatalStepsEndSetupWithTheWindowHidden) {
    struct Case {
        const char* name;
        std::function<void(FakeHost&, const ScratchFolder&)> arrange;
        std::string error;
        bool state_handed;
    };
    // state_handed says whether manage_state ran before the failing step. It does only in the
    // "show" case.
    const std::vector<Case> cases = {
        {"no window", [](FakeHost& h, const ScratchFolder&) { h.has_window = false; }, "Не знайдено вікно лаунчера.",
         false},
        {"size", [](FakeHost& h, const ScratchFolder&) { h.window.fail_size = true; }, "window operation failed",
         false},
        {"centre", [](FakeHost& h, const ScratchFolder&) { h.window.fail_centre = true; }, "window operation failed",
         false},
        {"scale", [](FakeHost& h, const ScratchFolder&) { h.window.fail_scale = true; }, "no scale", false},
        {"zoom", [](FakeHost& h, const ScratchFolder&) { h.window.fail_zoom = true; }, "window operation failed",
         false},
        {"config folder", [](FakeHost& h, const ScratchFolder&) { h.config.reset(); }, "no config folder", false},
        {"config folder blocked by a file",
         [](FakeHost& h, const ScratchFolder& s) {
             // A plain file where the config parent folder belongs makes creating
             // config/com.zelvora.updater fail with the system's "Not a directory" text.
             write_file(s / "config", "a file where a folder must be");
             (void)h;
         },
         "cannot create the folder \"$config\": Not a directory (os error 20)", false},
        // Fatal even though a remembered folder was found.
        {"data folder",
         [](FakeHost& h, const ScratchFolder& s) {
             // The data folder is queried and must succeed even when a remembered folder makes
             // data/game unnecessary.
             h.data.reset();
             write_file(*h.config / "game-folder.json", "\"" + (s / "game").string() + "\"");
         },
         "no data folder", false},
        // The state is already handed over; the window still never shows.
        {"show", [](FakeHost& h, const ScratchFolder&) { h.window.fail_show = true; }, "window operation failed", true},
    };
    // A fresh scratch folder and host per case, so one case's files and flags cannot leak into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        FakeHost host(scratch);
        c.arrange(host, scratch);
        auto result = setup_app(host);
        ASSERT_FALSE(result);
        std::string expected = c.error;
        // The 7 is the length of "$config"; it is replaced with the path this case's scratch
        // folder produces.
        if (const auto at = expected.find("$config"); at != std::string::npos) {
            expected.replace(at, 7, (scratch / "config/com.zelvora.updater").string());
        }
        EXPECT_EQ(result.error(), expected);
        EXPECT_EQ(static_cast<bool>(host.state), c.state_handed);
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "cleanup"), 0);
        // In the "show" case the show attempt is logged before it fails, so "show" is only counted
        // as absent when no state was handed over.
        if (!c.state_handed) {
            EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "show"), 0);
        }
    }
}

}  // namespace
}  // namespace zelvora
