#pragma once
// choose_folder: lets the user pick the game folder in the system's folder dialog, remembers it
// in "game-folder.json" for the next start, makes it the folder of the shared state and forgets
// the cached check result, which belonged to the previous folder.

#include "app/commands/command_answer.hpp"
#include "app/state/launcher_state.hpp"
#include "common/result/result.hpp"
#include "platform/files/file_faults.hpp"
#include "shell/interfaces/folder_picker.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kChooseOwnFolderText = "Оберіть окрему папку для гри.";

// The command's work before its answer: takes the busy flag for its whole length, the open
// dialog included (no token: stop_files does not stop it), and refuses before any dialog while a
// started game runs.
// Answers the canonical folder, or nothing when the user cancelled. The folder in use changes
// only after "game-folder.json" has been replaced; every earlier failure changes nothing.
Result<std::optional<std::string>> choose_folder_step(LauncherState& state, FolderPicker& picker,
                                                      const FileFaults* faults = nullptr);

// choose_folder_step's answer as the command's JSON: the path as a string, or null.
CommandOutcome choose_folder_command(LauncherState& state, FolderPicker& picker);

}  // namespace zelvora
