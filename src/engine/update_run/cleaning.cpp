#include "engine/update_run/cleaning.hpp"

#include "engine/game_folder/game_folder.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/hashing/hash_file.hpp"
#include "engine/update_run/settings_migration.hpp"
#include "engine/update_run/update_run.hpp"

#include <span>

namespace zelvora {
namespace {

// Removes one item: a legacy file unconditionally, a journal item only while it still matches
// its record (a file the player changed stays). A path that now passes through a link or a
// folder is passed over.
Status<RunError> clean_item(const CheckResult& check, const CleanupItem& item, std::stop_token stop,
                            const FileFaults* faults) {
    auto path = resolve_in_game_folder(check.folder, item.path, faults);
    if (!path) return done;
    if (item.journal_entry) {
        auto matches = hash_file(*path, std::span<const Entry>(&*item.journal_entry, 1), stop);
        if (!matches) return fail(failure_of(stop, std::move(matches).error()));
        if (!*matches) return done;
    }
    return remove_file_if_exists(*path);
}

}  // namespace

Status<RunError> run_cleaning_phase(const CheckResult& check, std::stop_token stop, PatchState& state,
                                    ProgressSink& progress, const UpdateEnvironment& environment) {
    if (!check.settings_migration && check.cleanup_items.empty()) return done;
    const FileFaults* faults = environment.faults;

    // Nothing is removed on the word of a catalogue that has been replaced since the check.
    if (auto unchanged = check_version_unchanged(check, environment.site, stop); !unchanged) return unchanged;
    if (stop.stop_requested()) return fail(RunError::stopped());

    state.phase = PatchPhase::cleaning;
    state.slow = false;
    state.remaining_seconds.reset();
    state.bytes_per_second = 0;
    emit_progress(progress, state);

    if (check.settings_migration) {
        if (auto removed = remove_legacy_root_settings(check.folder, faults); !removed) return removed;
        state.done_files += 1;
    }
    for (const CleanupItem& item : check.cleanup_items) {
        if (stop.stop_requested()) return fail(RunError::stopped());
        if (auto cleaned = clean_item(check, item, stop, faults); !cleaned) return cleaned;
        state.done_files += 1;
    }
    return done;
}

}  // namespace zelvora
