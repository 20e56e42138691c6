#pragma once
// The six commands answered at once on the main thread. Each takes only the short locks of the
// shared state, never the busy flag, so they work while a long operation runs.

#include "app/commands/command_answer.hpp"
#include "app/state/launcher_state.hpp"
#include "platform/browser/browser.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <cstdint>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kUnknownWindowActionText = "Невідома дія вікна.";
inline constexpr std::string_view kPageNotFoundText = "Сторінку не знайдено.";
// The shell gave no window with a window_action call.
inline constexpr std::string_view kNoCallingWindowText = "the window that sent the call is not available";

// The game folder as a JSON string; bytes that are not UTF-8 become U+FFFD.
CommandOutcome game_folder_command(const LauncherState& state);

// true when "system/l2.exe" below the game folder is a file; false for a folder, nothing there,
// or a path the resolution refuses (a link on the way).
CommandOutcome game_installed_command(const LauncherState& state);

// Cancels the running check's or update's token: true; false when there is none to cancel.
CommandOutcome stop_files_command(LauncherState& state);

// Selects a download source of the cached check result (also while an update applies it).
CommandOutcome choose_source_command(LauncherState& state, std::uint64_t index);

// "close" or "minimize" (exact letter case) on the window that sent the call.
CommandOutcome window_action_command(AppWindow* window, std::string_view action);

// Opens a section of SITE_PAGES below `origin` in the default browser.
CommandOutcome open_site_command(BrowserOpener& browser, std::string_view origin, std::string_view section);

}  // namespace zelvora
