#pragma once
// The service files in the root of the game folder and the update lock that keeps two launcher
// processes from checking or updating the same folder at once.

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/paths/known_paths.hpp"
#include "platform/files/file_faults.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/lock_file.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kUpdateLockHeldText = "Клієнт уже оновлюється в іншому вікні.";

// Held by every check and update of the folder; dropping the lock releases it and deletes the file.
Result<LockFile, std::string> acquire_update_lock(const std::filesystem::path& folder,
                                                  const FileFaults* faults = nullptr);

// Run when a game folder is taken into use: deletes a leftover update lock that nobody holds and
// hides the journal and the verified-hash cache. Every failure is ignored.
void hide_service_files(const std::filesystem::path& folder, const FileFaults* faults = nullptr);

// Deletes the file; a missing one counts as deleted. Other failures are io_run_error's, so a
// file in use is GameRunning.
Status<RunError> remove_file_if_exists(const GamePath& path);

}  // namespace zelvora
