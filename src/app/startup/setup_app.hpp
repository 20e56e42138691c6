#pragma once
// The setup hook: runs once on the main thread, after the shell has made the hidden window and
// before the event loop. It sizes, places and zooms the window, chooses the game folder, hands
// the shared state to the shell and only then shows the window.

#include "app/state/launcher_state.hpp"
#include "common/result/result.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace zelvora {

// The window's content area in device pixels, whatever the display's scale factor.
struct WindowSize {
    int width;
    int height;
};
inline constexpr WindowSize WINDOW_SIZE{1024, 768};

inline constexpr std::string_view kMainWindowMissingText = "Не знайдено вікно лаунчера.";

// What setup needs of the shell and the system: the shell's adapter in the program, a fake in
// tests.
class SetupHost {
public:
    virtual ~SetupHost() = default;
    virtual AppWindow* find_window(std::string_view label) = 0;
    // The per-user configuration folder (which holds "game-folder.json") and data folder, each
    // already joined with the application identifier.
    virtual Result<std::filesystem::path> config_folder() = 0;
    virtual Result<std::filesystem::path> data_folder() = 0;
    // The running program file.
    virtual Result<std::filesystem::path> program_file() = 0;
    // Gives the shell the state that the commands use from now on.
    virtual void manage_state(std::shared_ptr<LauncherState> state) = 0;
    // Starts removing the previous launcher copy on a thread of its own; silent about failures.
    virtual void spawn_previous_cleanup() = 0;
};

// Fails, before the window is shown, when the window labelled "main" is missing ("Не знайдено
// вікно лаунчера."), a window operation fails, or a folder cannot be resolved or created.
Status<> setup_app(SetupHost& host);

}  // namespace zelvora
