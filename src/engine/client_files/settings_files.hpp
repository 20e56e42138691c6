#pragma once
// Files of the game folder that the engine treats differently from the catalogue's ordinary files:
// the client's user settings (installed only where none exist, never verified or journaled),
// the old client files that are removed when the catalogue no longer lists them, and the test
// whether the player's settings still sit under the names older launchers used.

#include "common/result/result.hpp"
#include "engine/paths/known_paths.hpp"
#include "engine/records/check_result.hpp"
#include "engine/records/records.hpp"
#include "platform/files/file_faults.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zelvora {

// The client's user settings, in lower case; compared with ASCII-lower-cased paths.
inline constexpr std::array<std::string_view, 8> SETTINGS_FILES{
    "system/acp.ini",        "system/option.ini",      "zelvoral2client.ini",        "system/l2client.ini",
    "system/chatfilter.ini", "system/windowsinfo.ini", "system/zelvoral2client.ini", "system/l2compiledshader.bin",
};

// Old client files, one relative path a row, each row ending with CR LF. The rows are used as
// written: mixed case, "/" between components.
inline constexpr std::string_view LEGACY_FILES =
    "README_ZELVORA.txt\r\n"
    "system/Dat/.thornmere-language.lock\r\n"
    "system/Dat/en/ExceptionMinimapData_Classic.txt\r\n"
    "system/Dat/en/FlashConfig.txt\r\n"
    "system/Dat/en/HuntingZone_Classic-ru.txt\r\n"
    "system/Dat/en/MinimapRegion_Classic.txt\r\n"
    "system/Dat/en/NPCTeleporter_Classic.txt\r\n"
    "system/Dat/en/RaidData_Classic-ru.txt\r\n"
    "system/Dat/en/SysString-ru.txt\r\n"
    "system/Dat/en/SysString_Classic-ru.txt\r\n"
    "system/Dat/en/teleportlist_Classic.txt\r\n"
    "system/Dat/en/ZoneName_Classic-ru.txt\r\n"
    "system/Dat/README.txt\r\n"
    "system/Dat/ru/ExceptionMinimapData_Classic.txt\r\n"
    "system/Dat/ru/FlashConfig.txt\r\n"
    "system/Dat/ru/HuntingZone_Classic-ru.txt\r\n"
    "system/Dat/ru/MinimapRegion_Classic.txt\r\n"
    "system/Dat/ru/NPCTeleporter_Classic.txt\r\n"
    "system/Dat/ru/RaidData_Classic-ru.txt\r\n"
    "system/Dat/ru/SysString-ru.txt\r\n"
    "system/Dat/ru/SysString_Classic-ru.txt\r\n"
    "system/Dat/ru/teleportlist_Classic.txt\r\n"
    "system/Dat/ru/ZoneName_Classic-ru.txt\r\n"
    "system/Dat/uk/ExceptionMinimapData_Classic.txt\r\n"
    "system/Dat/uk/FlashConfig.txt\r\n"
    "system/Dat/uk/HuntingZone_Classic-ru.txt\r\n"
    "system/Dat/uk/MinimapRegion_Classic.txt\r\n"
    "system/Dat/uk/NPCTeleporter_Classic.txt\r\n"
    "system/Dat/uk/RaidData_Classic-ru.txt\r\n"
    "system/Dat/uk/SysString-ru.txt\r\n"
    "system/Dat/uk/SysString_Classic-ru.txt\r\n"
    "system/Dat/uk/teleportlist_Classic.txt\r\n"
    "system/Dat/uk/ZoneName_Classic-ru.txt\r\n"
    "system/ThornmereRestart.exe\r\n"
    "system/ThornmereUI.ini\r\n"
    "SysTextures/ThornmereUI.utx\r\n"
    "ThornmereClient.ini\r\n"
    "ThornmereAccounts.ini\r\n";

// Takes the next row off the front of `text`: rows end at LF, a CR right before the LF is
// dropped, and empty rows are skipped. Empty once no row is left.
constexpr std::string_view take_text_row(std::string_view& text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (end != std::string_view::npos && !row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (!row.empty()) return row;
    }
    return {};
}

constexpr std::size_t count_text_rows(std::string_view text) {
    std::size_t rows = 0;
    while (!take_text_row(text).empty()) ++rows;
    return rows;
}

// The rows of `text` in order; `Count` must be count_text_rows(text).
template <std::size_t Count>
constexpr std::array<std::string_view, Count> split_text_rows(std::string_view text) {
    std::array<std::string_view, Count> rows{};
    for (std::string_view& row : rows) row = take_text_row(text);
    return rows;
}

// LEGACY_FILES split once, at compile time.
inline constexpr auto kLegacyFileRows = split_text_rows<count_text_rows(LEGACY_FILES)>(LEGACY_FILES);

static_assert(LEGACY_FILES.size() == 1385);
static_assert(kLegacyFileRows.size() == 38);

// True when the path, lower-cased in A to Z only, is one of SETTINGS_FILES.
bool is_settings_path(std::string_view path);

// The legacy rows that the check must remove, as clean-up items without a journal entry, in
// row order. Every row's full Unicode lower case is added to `lower_paths` (the lower-cased
// catalogue paths); a row already there is passed over, so a listed file is never removed and
// the journal step that follows never takes it up again. A row that cannot be resolved below
// the folder, or that is not a regular file there, is passed over without a word.
std::vector<CleanupItem> collect_legacy_items(const std::filesystem::path& folder,
                                              std::unordered_set<std::string>& lower_paths,
                                              const FileFaults* faults = nullptr);

// True when some catalogue file is "system/L2Client.ini", ignoring the case of A to Z.
bool catalogue_lists_client_ini(std::span<const Entry> files);

// Whether the update run must copy settings from the older names: only when the catalogue lists
// "system/L2Client.ini", and then when a root copy exists, or a "system/" copy exists whose
// current counterpart does not. All six paths are resolved first; a refusal is the answer.
Result<bool> settings_migration_needed(const std::filesystem::path& folder, std::span<const Entry> files,
                                       const FileFaults* faults = nullptr);

}  // namespace zelvora
