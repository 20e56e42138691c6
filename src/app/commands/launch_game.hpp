#pragma once
// launch_game: starts the game client "system/l2.exe" of the game folder, at most three at a
// time. With a cached check result the launch file must be exactly the catalogue's and nothing
// may be left to update; without one it must only exist. The started processes are kept in the
// shared state, whose live count keeps checks, updates and folder changes away from a running
// game. The launcher never ends a game; it only counts and forgets them.

#include "app/commands/command_answer.hpp"
#include "app/state/launcher_state.hpp"
#include "common/result/result.hpp"
#include "engine/records/check_result.hpp"
#include "platform/processes/process_starter.hpp"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace zelvora {

inline constexpr std::size_t MAX_GAME_PROCESSES = 3;

inline constexpr std::string_view kUpdateFirstText = "Спочатку оновіть файли гри.";
inline constexpr std::string_view kLaunchEntryMissingText = "Файл запуску відсутній.";
inline constexpr std::string_view kCheckAgainText = "Перевірте файли гри ще раз.";
inline constexpr std::string_view kClientNotFoundText =
    "Клієнт гри не знайдено. Перевірте файли, щоб почати завантаження.";
inline constexpr std::string_view kNoLaunchFolderText = "Невірна папка запуску.";
inline constexpr std::string_view kTooManyGamesText = "Вже відкрито три вікна гри. Закрийте одне, щоб відкрити інше.";

// The launch path of a cached result: nothing left to update, a catalogue entry for the launch
// path, and the file in the result's folder of that entry's size and SHA-256 (hashed on every
// launch, never taken from the verified-hash cache). Fails with the texts above, the path
// resolution's text or the file system's.
Result<std::filesystem::path> verify_launch_file(const CheckResult& result);

// Starts the game unless MAX_GAME_PROCESSES still run, and keeps the process in the list.
Status<> start_game(LauncherState& state, ProcessStarter& starter, const ProcessStart& start);

// The whole command: takes the busy flag (refused while another long operation runs; no token,
// so stop_files does not stop it) and gives it back on every path. A launch file of the user's
// that lacks the owner's execute bit gets it before the start (through the resolved folder,
// never through a link); no other file's mode changes.
CommandOutcome launch_game_command(LauncherState& state, ProcessStarter& starter);

}  // namespace zelvora
