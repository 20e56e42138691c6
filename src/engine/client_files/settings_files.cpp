#include "engine/client_files/settings_files.hpp"

#include "common/text/text_case.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/file_metadata.hpp"

#include <algorithm>
#include <optional>

namespace zelvora {

namespace {

// A regular file stands at the resolved path. The resolver has refused a link there already;
// the test itself never follows one either, so a link swapped in afterwards counts as absent.
// Any error counts as absent.
bool is_regular_file_at(const GamePath& path) { return regular_file_metadata(path.location()).ok(); }

}  // namespace

bool is_settings_path(std::string_view path) {
    return std::any_of(SETTINGS_FILES.begin(), SETTINGS_FILES.end(),
                       [&](std::string_view settings) { return ascii_iequals(path, settings); });
}

std::vector<CleanupItem> collect_legacy_items(const std::filesystem::path& folder,
                                              std::unordered_set<std::string>& lower_paths, const FileFaults* faults) {
    std::vector<CleanupItem> items;
    for (std::string_view row : kLegacyFileRows) {
        if (!lower_paths.insert(unicode_lower(row)).second) continue;
        auto resolved = resolve_in_game_folder(folder, row, faults);
        if (!resolved) continue;
        if (is_regular_file_at(*resolved)) items.push_back(CleanupItem{std::string(row), std::nullopt});
    }
    return items;
}

bool catalogue_lists_client_ini(std::span<const Entry> files) {
    return std::any_of(files.begin(), files.end(),
                       [](const Entry& entry) { return ascii_iequals(entry.path, kClientIniPath); });
}

Result<bool> settings_migration_needed(const std::filesystem::path& folder, std::span<const Entry> files,
                                       const FileFaults* faults) {
    if (!catalogue_lists_client_ini(files)) return false;

    // Resolved in the order the terms below test them; every refusal ends the check, even one
    // whose term would not have been reached.
    constexpr std::array<std::string_view, 6> paths{
        kRootZelvoraClientIniPath, kRootZelvoraAccountsIniPath,   kClientIniPath, kSystemZelvoraClientIniPath,
        kAccountsIniPath,          kSystemZelvoraAccountsIniPath,
    };
    std::array<bool, 6> present{};
    for (std::size_t index = 0; index < paths.size(); ++index) {
        auto resolved = resolve_in_game_folder(folder, paths[index], faults);
        if (!resolved) return fail(std::move(resolved).error());
        present[index] = is_regular_file_at(*resolved);
    }
    const auto [root_client, root_accounts, client, system_client, accounts, system_accounts] = present;

    if (root_client || root_accounts) return true;
    if (!client && system_client) return true;
    return !accounts && system_accounts;
}

}  // namespace zelvora
