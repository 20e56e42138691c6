#pragma once
// The client's settings under the product-prefixed names that older launchers kept: copied to
// the names the client reads at the start of an update (the old files stay), and the copies in
// the folder's root removed in its cleaning phase once the current files exist.

#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/client_files/settings_files.hpp"
#include "platform/files/file_faults.hpp"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

namespace zelvora {

inline constexpr std::size_t kSettingsCopyBufferBytes = 8192;

// Source → target, tried in this order: the root copy wins over the one in "system/", since a
// pair does nothing once its target exists.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSettingsMigrationPairs{{
    {kRootZelvoraClientIniPath, kClientIniPath},
    {kSystemZelvoraClientIniPath, kClientIniPath},
    {kRootZelvoraAccountsIniPath, kAccountsIniPath},
    {kSystemZelvoraAccountsIniPath, kAccountsIniPath},
}};

// Root copy → the current file whose existence lets it go. The "system/" copies always stay.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kLegacyRootSettings{{
    {kRootZelvoraClientIniPath, kClientIniPath},
    {kRootZelvoraAccountsIniPath, kAccountsIniPath},
}};

// Every pair of kSettingsMigrationPairs in order; the first failure stops it.
Status<RunError> migrate_client_settings(const std::filesystem::path& folder, const FileFaults* faults = nullptr);

// Copies `source` to `target` (relative paths) through a flushed temporary file, unless the
// target is a file already or the source does not exist; never replaces anything. Errors: the
// refusal of resolve_in_game_folder, the system's description of a failed step, or
// "failed to persist temporary file: " and the description for the move.
Status<RunError> migrate_settings_file(const std::filesystem::path& folder, std::string_view source,
                                       std::string_view target, const FileFaults* faults = nullptr);

// Removes each root copy of kLegacyRootSettings whose current file is a file. Errors: the
// refusal of resolve_in_game_folder, or remove_file_if_exists's failure (GameRunning for a file
// in use).
Status<RunError> remove_legacy_root_settings(const std::filesystem::path& folder, const FileFaults* faults = nullptr);

}  // namespace zelvora
