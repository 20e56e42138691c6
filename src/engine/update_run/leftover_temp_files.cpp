#include "engine/update_run/leftover_temp_files.hpp"

#include "engine/client_files/settings_files.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/temp_file.hpp"

#include <string_view>
#include <unordered_set>

namespace zelvora {
namespace {

// The folder part of a relative path ("" for the root).
std::string_view parent_of(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// Sweeps the folder of `relative`, reached the way the run reaches it: component by component,
// never through a link. False when the path is refused (another file of the same folder may
// still lead there).
bool sweep_folder_of(const CheckResult& check, std::string_view relative, const FileFaults* faults) {
    auto path = resolve_in_game_folder(check.folder, relative, faults);
    if (!path) return false;
    if (auto folder = path->location().folder()) (void)remove_leftover_temp_files(*folder);
    return true;
}

}  // namespace

void remove_leftover_temp_files(const CheckResult& check, const FileFaults* faults) {
    // One walk per folder, however many files it gets.
    std::unordered_set<std::string_view> swept;
    auto sweep = [&](std::string_view relative) {
        const std::string_view parent = parent_of(relative);
        if (!swept.contains(parent) && sweep_folder_of(check, relative, faults)) swept.insert(parent);
    };
    sweep(kJournalName);
    if (catalogue_lists_client_ini(check.manifest.files)) sweep(kClientIniPath);
    for (const NeededItem& item : check.needed_items) sweep(item.target.path);
}

}  // namespace zelvora
