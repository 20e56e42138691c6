/*
 * Checks a game folder against a catalogue and gathers what an update must install and clean up.
 * run_check takes the update lock only when the folder already exists. It then notes whether the
 * launch file is there, reads the client language, collects legacy and journal clean-up items, and
 * asks whether settings need migrating. Last, it checks catalogue files in catalogue order. The
 * full check verifies every file; the quick check verifies only what its plan from the
 * verified-hash cache marks, and falls back to all files when the cache is unreadable, empty or
 * too large. One FileMatcher serves both the journal step and the file checks, and a folder found
 * with nothing to do is written to the cache for the next quick check.
 */
#include "engine/check/folder_check.hpp"

#include "common/result/sentinels.hpp"
#include "common/text/text_case.hpp"
#include "engine/check/quick_check_plan.hpp"
#include "engine/client_files/client_language.hpp"
#include "engine/client_files/language_variants.hpp"
#include "engine/client_files/settings_files.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "engine/hashing/hash_file.hpp"
#include "engine/journal/journal.hpp"
#include "engine/journal/verified_cache.hpp"
#include "engine/progress/patch_state.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/lock_file.hpp"

#include <algorithm>
#include <system_error>

namespace zelvora {
namespace {

// The two modes differ only in whether plan_quick_check runs; a quick check without a usable cache
// verifies everything, just as a full check does.
enum class CheckMode { Full, Quick };

// Quick check: which catalogue files (by position) are verified; empty means all of them.
using VerifyPlan = std::vector<bool>;

// True only when regular_file_metadata succeeds; any error, including a missing file, counts as
// absent.
bool is_regular_file_at(const GamePath& path) { return regular_file_metadata(path.location()).ok(); }

// Adds the journal's records that left the catalogue and are still unchanged, as clean-up items.
Status<> collect_journal_items(const CheckResult& result, const LowerPathSet& known, std::stop_token stop,
                               const FileFaults* faults, FileMatcher& matcher, std::vector<CleanupItem>& items) {
    // A journal that cannot be read fails the whole check, not just this step.
    auto journal = read_journal(result.folder, faults);
    if (!journal) return fail(std::move(journal).error());
    for (auto& [key, entry] : *journal) {
        if (stop.stop_requested()) return fail(cancelled_error());
        // Paths still in the catalogue, or legacy rows already taken up, are left to the other
        // steps.
        if (known.contains(key)) continue;
        auto path = resolve_in_game_folder(result.folder, entry.path, faults);
        // A journal path that no longer resolves inside the game folder is skipped rather than
        // failing the check.
        if (!path) continue;
        // The file is compared against this one record only, so a file the user has changed since
        // is never queued for removal.
        auto matches = matcher.matches(*path, std::span<const Entry>(&entry, 1), stop);
        if (!matches) return fail(std::move(matches).error());
        if (*matches) items.push_back(CleanupItem{entry.path, entry});
    }
    return done;
}

// The quick check's choice of files; empty (verify everything) without a usable cache.
VerifyPlan plan_quick_check(const CheckResult& result, const FileFaults* faults) {
    auto records = load_verified_cache(result.folder, faults);
    // Read failures are swallowed here: any unusable cache just means verifying every file.
    if (!records || records->empty() || records->size() > MAX_CACHE_RECORDS) return {};
    const auto& files = result.manifest.files;
    std::vector<std::string> lowered;
    lowered.reserve(files.size());
    // Each path is lowered once, in catalogue order, and reused both by forced_paths and by the
    // lookup below.
    for (const Entry& entry : files) lowered.push_back(unicode_lower(entry.path));
    const LowerPathSet forced =
        forced_paths(result.manifest, lowered, index_verified_cache(std::move(records).value()));
    VerifyPlan plan(files.size());
    // For example, with three files of which only the second is forced, the plan is {false, true,
    // false} and one file is checked.
    for (std::size_t i = 0; i < files.size(); ++i) plan[i] = forced.contains(lowered[i]);
    return plan;
}

// Classifies one catalogue file; an item when the update must install it.
Result<std::optional<NeededItem>> check_file(GameFileOpener& files, FileMatcher& matcher, const Entry& entry,
                                             const CataloguePathMap& paths, ClientLanguage language,
                                             std::stop_token stop) {
    // For a settings file only its existence counts: any present file, whatever its content, needs
    // nothing; a missing one becomes a SettingsFile item.
    if (is_settings_path(entry.path)) {
        auto path = files.resolve(entry.path);
        if (!path) return fail(std::move(path).error());
        auto info = metadata(path->location());
        if (info) return std::optional<NeededItem>();
        // A metadata error other than NotFound fails the check instead of guessing that the file
        // is missing.
        if (info.error().kind() != IoErrorKind::NotFound) return fail(info.error().description());
        return std::optional<NeededItem>(NeededItem{entry, NeededKind::SettingsFile, {}});
    }
    // Any candidate variant on disk satisfies the entry; otherwise the target carries the
    // catalogue path with the preferred variant's size and hash, and the candidates travel with
    // the item.
    if (auto variants = live_file_variants(paths, entry.path, language)) {
        auto matches = matcher.matches(files, entry.path, variants->candidates, stop);
        if (!matches) return fail(std::move(matches).error());
        if (*matches) return std::optional<NeededItem>();
        Entry target{entry.path, variants->preferred.size, variants->preferred.sha256};
        return std::optional<NeededItem>(
            NeededItem{std::move(target), NeededKind::Variant, std::move(variants->candidates)});
    }
    auto matches = matcher.matches(files, entry.path, std::span<const Entry>(&entry, 1), stop);
    if (!matches) return fail(std::move(matches).error());
    if (*matches) return std::optional<NeededItem>();
    return std::optional<NeededItem>(NeededItem{entry, NeededKind::Plain, {}});
}

// A folder that does not exist yet is examined without the lock: there is nothing to guard.
Result<std::optional<LockFile>> lock_existing_folder(const std::filesystem::path& folder, const FileFaults* faults) {
    std::error_code ignored;
    // An error from is_directory counts as no folder, so the check then runs without the lock.
    if (!std::filesystem::is_directory(folder, ignored)) return std::optional<LockFile>();
    auto held = acquire_update_lock(folder, faults);
    if (!held) return fail(std::move(held).error());
    // The lock goes back to run_check, which keeps it until the whole check has returned.
    return std::optional<LockFile>(std::move(held).value());
}

Status<> read_client_language(CheckResult& result, const FileFaults* faults) {
    auto language = detect_client_language(result.folder, faults);
    if (!language) return fail(std::move(language).error());
    result.client_language = *language;
    return done;
}

// The files of older releases and the journal's files that left the catalogue, still unchanged.
// The legacy rows join the catalogue's paths, so the journal step never takes them up again.
Status<> collect_cleanup_items(CheckResult& result, std::stop_token stop, const FileFaults* faults,
                               FileMatcher& matcher) {
    LowerPathSet known = catalogue_path_set(result.manifest.files);
    // Assigned, not appended: this replaces any earlier clean-up items, and the journal step then
    // appends to the same vector.
    result.cleanup_items = collect_legacy_items(result.folder, known, faults);
    return collect_journal_items(result, known, stop, faults, matcher, result.cleanup_items);
}

Status<> read_settings_migration(CheckResult& result, const FileFaults* faults) {
    auto migration = settings_migration_needed(result.folder, result.manifest.files, faults);
    if (!migration) return fail(std::move(migration).error());
    result.settings_migration = *migration;
    return done;
}

// Checks the planned catalogue files in order, collecting what the update must install, with a
// progress event at the start and then at most once per interval.
Status<> check_catalogue_files(CheckResult& result, const VerifyPlan& plan, GameFileOpener& opener,
                               FileMatcher& matcher, std::stop_token stop, ProgressSink& progress,
                               const CheckEnvironment& env) {
    const std::vector<Entry>& files = result.manifest.files;
    // An empty plan means every file is verified.
    const auto verified = [&plan](std::size_t i) { return plan.empty() || plan[i]; };
    // For example, a plan {true, false, true} gives 2; an empty plan gives the catalogue's file
    // count.
    result.files_to_check =
        plan.empty() ? files.size() : static_cast<std::uint64_t>(std::count(plan.begin(), plan.end(), true));

    PatchState state = state_from_check(result);
    state.phase = PatchPhase::checking;
    state.checked_files = 0;
    // The first event goes out before any file is opened, so a listener learns the total even if
    // the first file is slow.
    emit_progress(progress, state);
    auto last_report = env.now();

    // Built once, so each variant lookup below reuses the same map.
    const CataloguePathMap paths = map_catalogue_paths(files);
    std::uint64_t checked = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!verified(i)) continue;
        // Cancellation is tested only before each verified file; skipped files cost nothing.
        if (stop.stop_requested()) return fail(cancelled_error());
        // Counts verified files only, so it climbs to files_to_check rather than to the catalogue
        // size.
        ++checked;
        const Entry& entry = files[i];
        auto needed = check_file(opener, matcher, entry, paths, result.client_language, stop);
        if (!needed) return fail(std::move(needed).error());
        if (*needed) {
            state.needed_files += 1;
            // Adds the target's size, which for a variant is the preferred variant's size, not the
            // catalogue entry's.
            state.total_bytes += (*needed)->target.size;
            result.needed_items.push_back(std::move(**needed));
        }
        // Throttled: with files taking 40 ms each, an event goes out after the fourth file (160
        // ms), then again after about four more.
        if (env.now() - last_report >= CHECK_PROGRESS_INTERVAL) {
            state.checked_files = checked;
            emit_progress(progress, state);
            // The clock is read again after emitting, so the next interval starts once the
            // listener has returned.
            last_report = env.now();
        }
    }
    return done;
}

// A folder with nothing to do is remembered, so the next quick check can trust it. Only a
// speed-up: a failure costs nothing.
void remember_if_clean(const CheckResult& result, const FileFaults* faults) {
    // All four conditions must hold; the cache write's result is discarded on purpose.
    if (result.launch_present && result.needed_items.empty() && result.cleanup_items.empty() &&
        !result.settings_migration) {
        (void)write_verified_cache(result.folder, result.manifest.files, faults);
    }
}

Result<CheckResult> run_check(CheckMode mode, std::filesystem::path folder, Manifest manifest, std::stop_token stop,
                              ProgressSink& progress, const CheckEnvironment& env) {
    const FileFaults* faults = env.faults;
    CheckResult result;
    result.folder = std::move(folder);
    result.manifest = std::move(manifest);

    // Kept in scope though never read: the lock, if taken, covers every step below until run_check
    // returns.
    auto lock = lock_existing_folder(result.folder, faults);
    if (!lock) return fail(std::move(lock).error());
    // A path that cannot be resolved fails the check; a merely missing launch file only sets
    // launch_present to false.
    auto launch = resolve_in_game_folder(result.folder, result.manifest.launch, faults);
    if (!launch) return fail(std::move(launch).error());
    result.launch_present = is_regular_file_at(*launch);
    // Read before the catalogue files, since check_file picks language variants by it.
    if (auto language = read_client_language(result, faults); !language) return fail(std::move(language).error());
    // One read buffer and digest context for every file that the check hashes.
    FileMatcher matcher;
    if (auto collected = collect_cleanup_items(result, stop, faults, matcher); !collected) {
        return fail(std::move(collected).error());
    }
    if (auto migration = read_settings_migration(result, faults); !migration) return fail(std::move(migration).error());

    // A quick check whose cache is unusable also gets the empty plan, which verifies everything.
    const VerifyPlan plan = mode == CheckMode::Quick ? plan_quick_check(result, faults) : VerifyPlan{};
    // Catalogues list the files of a folder together: the opener keeps the folder's descriptor
    // for the next file there.
    GameFileOpener opener(result.folder, faults, env.opening);
    if (auto checked = check_catalogue_files(result, plan, opener, matcher, stop, progress, env); !checked) {
        return fail(std::move(checked).error());
    }
    // A stop requested during the last file is caught here, so a cancelled check never writes the
    // verified cache.
    if (stop.stop_requested()) return fail(cancelled_error());
    remember_if_clean(result, faults);
    return result;
}

}  // namespace

Result<CheckResult> full_check(std::filesystem::path folder, Manifest manifest, std::stop_token stop,
                               ProgressSink& progress, const CheckEnvironment& environment) {
    return run_check(CheckMode::Full, std::move(folder), std::move(manifest), std::move(stop), progress, environment);
}

Result<CheckResult> quick_check(std::filesystem::path folder, Manifest manifest, std::stop_token stop,
                                ProgressSink& progress, const CheckEnvironment& environment) {
    return run_check(CheckMode::Quick, std::move(folder), std::move(manifest), std::move(stop), progress, environment);
}

// A cheap first look at the launch file, made without the lock; run_check resolves and tests it
// again once the lock is held.
Result<std::optional<CheckResult>> quick_check_entry(std::filesystem::path folder, Manifest manifest,
                                                     std::stop_token stop, ProgressSink& progress,
                                                     const CheckEnvironment& environment) {
    {
        // A launch path that cannot be resolved is an error, not a missing file.
        auto launch = resolve_in_game_folder(folder, manifest.launch, environment.faults);
        if (!launch) return fail(std::move(launch).error());
        // No launch file means no check at all: an empty optional, without taking the lock.
        if (!is_regular_file_at(*launch)) return std::optional<CheckResult>();
    }
    auto result = quick_check(std::move(folder), std::move(manifest), std::move(stop), progress, environment);
    if (!result) return fail(std::move(result).error());
    return std::optional<CheckResult>(std::move(result).value());
}

}  // namespace zelvora
