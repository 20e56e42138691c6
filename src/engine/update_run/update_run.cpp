#include "engine/update_run/update_run.hpp"

#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/client_files/settings_files.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/journal/journal.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/update_run/cache_withdrawal.hpp"
#include "engine/update_run/cleaning.hpp"
#include "engine/update_run/download.hpp"
#include "engine/update_run/install_items.hpp"
#include "engine/update_run/leftover_temp_files.hpp"
#include "engine/update_run/settings_migration.hpp"
#include "platform/files/io_error.hpp"

#include <system_error>

namespace zelvora {
namespace {

// A step that reports a plain text and never meets a stop or a file in use ends the run with it.
Status<RunError> ended_with(Status<> step) {
    if (!step) return fail(RunError::fatal(std::move(step).error()));
    return done;
}

Status<> create_game_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(IoError::from_errno(error.value()).description());
    return done;
}

// The end of a successful run: the journal compacted to the catalogue, the cache written (only a
// speed-up, so its failure costs nothing) and the record sent once more.
Status<RunError> finish_run(const CheckResult& check, std::stop_token stop, const PatchState& state,
                            ProgressSink& progress, const FileFaults* faults) {
    // A journal in use keeps the system's text: its failures are all Fatal.
    if (auto rewritten = rewrite_journal(check.folder, catalogue_path_set(check.manifest.files), faults); !rewritten) {
        return ended_with(std::move(rewritten));
    }
    if (stop.stop_requested()) return fail(RunError::stopped());
    (void)write_verified_cache(check.folder, check.manifest.files, faults);
    emit_progress(progress, state);
    return done;
}

}  // namespace

Status<RunError> check_version_unchanged(const CheckResult& check, const SiteSettings& site, std::stop_token stop) {
    auto published = fetch_manifest(false, site, stop);
    if (!published) return fail(failure_of(stop, std::move(published).error()));
    if (published->version != check.manifest.version) return fail(RunError::fatal(std::string(kNewVersionText)));
    return done;
}

Status<RunError> run_update(const CheckResult& check, std::atomic<std::uint64_t>& selected_source, std::stop_token stop,
                            ProgressSink& progress, const UpdateEnvironment& environment) {
    const FileFaults* faults = environment.faults;

    auto client = http_client(environment.site.http);
    if (!client) return fail(RunError::fatal(std::move(client).error()));
    if (auto created = create_game_folder(check.folder); !created) return ended_with(std::move(created));
    // Held until the run returns; dropping it deletes the lock file.
    auto lock = acquire_update_lock(check.folder, faults);
    if (!lock) return fail(RunError::fatal(std::move(lock).error()));
    if (stop.stop_requested()) return fail(RunError::stopped());

    if (auto unchanged = check_version_unchanged(check, environment.site, stop); !unchanged) return unchanged;
    if (stop.stop_requested()) return fail(RunError::stopped());
    // From here on files change. What killed runs left is cleared first, and the cache stops
    // vouching for every file this run may replace or remove, so a run that never reaches its
    // end cannot leave the quick check trusting a changed file.
    remove_leftover_temp_files(check, faults);
    if (auto withdrawn = withdraw_cache_records(check, faults); !withdrawn) return withdrawn;
    if (catalogue_lists_client_ini(check.manifest.files)) {
        if (auto migrated = migrate_client_settings(check.folder, faults); !migrated) return migrated;
    }

    PatchState state = state_from_check(check);
    state.phase = PatchPhase::downloading;
    const std::uint64_t speed_baseline = 0;  // the speed counts the bytes of this run only
    const SpeedWindow window(environment.now(), speed_baseline, selected_source.load());
    UpdateRun run{.check = check,
                  .selected_source = selected_source,
                  .stop = stop,
                  .progress = progress,
                  .environment = environment,
                  .client = **client,
                  .state = std::move(state),
                  .language = check.client_language,
                  .completed_bytes = 0,
                  .waiting_bytes = 0,
                  .window = window};
    if (auto installed = install_needed_items(run); !installed) return installed;
    if (stop.stop_requested()) return fail(RunError::stopped());

    if (auto cleaned = run_cleaning_phase(check, stop, run.state, progress, environment); !cleaned) return cleaned;
    return finish_run(check, stop, run.state, progress, faults);
}

}  // namespace zelvora
