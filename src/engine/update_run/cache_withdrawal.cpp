/*
 * Removes the verified-hash cache's records for every path the coming update run may change.
 * paths_the_run_may_change gathers the lower-cased paths of the needed items, the clean-up items
 * and, with the settings migration, the legacy root settings copies. withdraw_cache_records loads
 * the cache, drops the matching records, and rewrites what is left or deletes the file.
 */
#include "engine/update_run/cache_withdrawal.hpp"

#include "common/text/text_case.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/update_run/settings_migration.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace zelvora {

LowerPathSet paths_the_run_may_change(const CheckResult& check) {
    LowerPathSet paths;
    // An upper bound on the set's size, since duplicates after lower-casing collapse.
    paths.reserve(check.needed_items.size() + check.cleanup_items.size() + kLegacyRootSettings.size());
    for (const NeededItem& item : check.needed_items) paths.insert(unicode_lower(item.target.path));
    for (const CleanupItem& item : check.cleanup_items) paths.insert(unicode_lower(item.path));
    if (check.settings_migration) {
        // Only the root copy of each legacy pair is added here.
        for (const auto& [root_copy, current] : kLegacyRootSettings) paths.insert(unicode_lower(root_copy));
    }
    return paths;
}

Status<RunError> withdraw_cache_records(const CheckResult& check, const FileFaults* faults) {
    const LowerPathSet changing = paths_the_run_may_change(check);
    // When nothing can change, the cache file is not opened at all.
    if (changing.empty()) return done;
    // A link or a folder at the cache's name: no quick check reads it either.
    auto cache = resolve_in_game_folder(check.folder, kVerifiedCacheName, faults);
    if (!cache) return done;

    auto records = load_verified_cache(check.folder, faults);
    if (records) {
        std::vector<Entry>& kept = *records;
        const auto first_dropped = std::remove_if(kept.begin(), kept.end(), [&](const Entry& record) {
            return changing.contains(unicode_lower(record.path));
        });
        // No record matched, so the file is left exactly as it was.
        if (first_dropped == kept.end()) return done;
        kept.erase(first_dropped, kept.end());
        // A cache emptied by the removal is deleted rather than written empty, and so is one whose
        // rewrite failed.
        if (!kept.empty() && write_verified_cache(check.folder, kept, faults)) return done;
    }
    // Unreadable now (it may read again later), emptied, or not rewritten: no cache at all.
    return remove_file_if_exists(*cache);
}

}  // namespace zelvora
