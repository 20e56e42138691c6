#include "engine/update_run/install_items.hpp"

#include "engine/client_files/client_language.hpp"
#include "engine/client_files/language_variants.hpp"
#include "engine/journal/journal.hpp"
#include "engine/update_run/writeback.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// A small file fetched and verified, waiting in its temporary file for its group.
struct WaitingFile {
    const NeededItem* item;
    GamePath target;
    TempFile file;
    std::uint64_t used;  // the source it came from
    std::size_t failed_attempts;
};

// The needed items in the order the run installs them: the check's, except that the settings
// files naming the client's language that it lists after a language variant come right before
// the first variant. A catalogue has no fixed order; the variant a live file gets depends on the
// language those files name, so they must be in place first. Settings files are a few hundred
// bytes and never journaled, so the rest of the work keeps its order.
std::vector<const NeededItem*> install_order(const std::vector<NeededItem>& items) {
    auto names_language = [](const NeededItem& item) {
        return item.kind == NeededKind::SettingsFile && names_client_language(item.target.path);
    };
    std::vector<const NeededItem*> order;
    order.reserve(items.size());
    auto first_variant = std::find_if(items.begin(), items.end(),
                                      [](const NeededItem& item) { return item.kind == NeededKind::Variant; });
    for (auto it = items.begin(); it != first_variant; ++it) order.push_back(&*it);
    for (auto it = first_variant; it != items.end(); ++it) {
        if (names_language(*it)) order.push_back(&*it);
    }
    for (auto it = first_variant; it != items.end(); ++it) {
        if (!names_language(*it)) order.push_back(&*it);
    }
    return order;
}

class ItemInstaller {
public:
    explicit ItemInstaller(UpdateRun& run) : run_(run), sources_(run.check.manifest.sources.size()) {}

    Status<RunError> install_all() {
        for (const NeededItem* listed : install_order(run_.check.needed_items)) {
            const bool grouped = joins_group(*listed);
            if (!grouped) {
                if (auto installed = install_group(); !installed) return installed;
            }
            // The settings files that name the language are in place by now (install_order puts
            // them first, and a variant waits for the group), so the run's language is known.
            const std::optional<NeededItem> retargeted = in_run_language(*listed);
            const NeededItem& item = retargeted ? *retargeted : *listed;
            if (auto installed = install(item, 0, grouped); !installed) return end_with(std::move(installed).error());
            if (group_due()) {
                if (auto installed = install_group(); !installed) return installed;
            }
        }
        return install_group();
    }

private:
    // A variant's check reads the client's settings, which earlier items may install: it waits
    // for the files before it, and so do files too large to gain from a shared flush.
    static bool joins_group(const NeededItem& item) {
        return item.kind != NeededKind::Variant && item.target.size <= kGroupFileMaxBytes;
    }

    // A variant to install in the run's language where that is no longer the check's: the
    // preferred variant of the run's language, with the record's total bytes made to agree.
    std::optional<NeededItem> in_run_language(const NeededItem& item) {
        if (item.kind != NeededKind::Variant || item.candidates.empty() ||
            run_.language == run_.check.client_language) {
            return std::nullopt;
        }
        const Entry& preferred = preferred_candidate(item.candidates, run_.language);
        if (preferred.size == item.target.size && preferred.sha256 == item.target.sha256) return std::nullopt;
        NeededItem retargeted = item;
        retargeted.target.size = preferred.size;
        retargeted.target.sha256 = preferred.sha256;
        run_.state.total_bytes = run_.state.total_bytes - item.target.size + preferred.size;
        return retargeted;
    }

    // The attempts at one item; `may_wait`: a fetched file joins the group instead of being
    // installed at once.
    Status<RunError> install(const NeededItem& item, std::size_t failed_attempts, bool may_wait) {
        const CheckResult& check = run_.check;
        const FileFaults* faults = run_.environment.faults;
        auto target = resolve_in_game_folder(check.folder, item.target.path, faults);
        if (!target) return fail(RunError::fatal(std::move(target).error()));
        if (auto created = target->location().create_parent_folders(); !created) {
            return fail(RunError::fatal(created.error().description()));
        }
        for (;;) {
            const std::uint64_t used = run_.selected_source.load();
            if (used >= sources_) return fail(RunError::fatal(std::string(kSourceUnavailableText)));
            run_.window.follow_source(used, run_.environment.now(), run_.completed_bytes + run_.waiting_bytes);
            run_.state.source = used;

            auto url = object_url(check.manifest.sources[used], item.target.sha256);
            if (!url) return fail(RunError::fatal(std::move(url).error()));
            auto present = precheck_needed_item(run_.stop, check, run_.language, item, faults);
            if (!present) return fail(std::move(present).error());
            if (*present) {
                run_.completed_bytes += item.target.size;
                return record_done(item, DownloadOutcome::AlreadyPresent);
            }

            RunError error;
            if (may_wait) {
                auto fetched = fetch_needed_item(run_, item, *target, used, *url);
                if (fetched) {
                    if (!*fetched) continue;  // a user's switch costs no attempt
                    join_group(item, std::move(*target), std::move(**fetched), used, failed_attempts);
                    return done;
                }
                error = std::move(fetched).error();
            } else {
                auto outcome = download_needed_item(run_, item, *target, used, *url);
                if (outcome) {
                    if (*outcome == DownloadOutcome::SourceChanged) continue;
                    run_.completed_bytes += item.target.size;
                    return record_done(item, *outcome);
                }
                error = std::move(outcome).error();
            }
            if (auto next = after_failure(std::move(error), used, failed_attempts); !next) return next;
        }
    }

    // Counts a failed attempt; the error that ends the run, or the selected index moved on by
    // compare-and-swap from the index the attempt used, so a source the user chose meanwhile wins.
    // A stop and a file in use end the run at once: another source cannot help.
    Status<RunError> after_failure(RunError error, std::uint64_t used, std::size_t& failed_attempts) {
        if (error.kind != ErrorKind::SourceFailed) return fail(std::move(error));
        if (++failed_attempts >= sources_) return fail(std::move(error));
        std::uint64_t expected = used;
        run_.selected_source.compare_exchange_strong(expected, (used + 1) % sources_);
        return done;
    }

    void join_group(const NeededItem& item, GamePath target, TempFile file, std::uint64_t used,
                    std::size_t failed_attempts) {
        if (group_.empty()) group_started_ = run_.environment.now();
        group_.push_back(WaitingFile{&item, std::move(target), std::move(file), used, failed_attempts});
        group_bytes_ += item.target.size;
        run_.waiting_bytes += item.target.size;
    }

    bool group_due() const {
        if (group_.empty()) return false;
        return group_.size() >= kGroupMaxFiles || group_bytes_ >= kGroupMaxBytes ||
               run_.environment.now() - group_started_ >= kGroupMaxAge;
    }

    // Flushes the waiting files together, then installs them one by one in order. A file whose
    // flush, last check or move fails is an attempt that failed, tried again at once from the
    // next source. A stop drops the files that are still waiting (their temporary files go with
    // them): it ends the run at once rather than after another round of flushes.
    //
    // Each file leaves the waiting bytes when it is done (for the completed ones) or fails (its
    // bytes are fetched again); the files behind it stay counted, so a speed window that a retry
    // starts has them in its baseline and measures only what the new source delivers.
    Status<RunError> install_group() {
        std::vector<WaitingFile> group = std::exchange(group_, {});
        group_bytes_ = 0;
        // Every file's writeback is under way before the first flush waits: the flushes then
        // share journal commits instead of paying one each.
        for (WaitingFile& waiting : group) start_writeback(waiting.file.fd());
        std::vector<std::optional<RunError>> flush_errors(group.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (run_.stop.stop_requested()) return dropped(fail(RunError::stopped()));
            if (auto synced = group[i].file.sync(); !synced) {
                flush_errors[i] = RunError::source_failed(synced.error().description());
            }
        }

        for (std::size_t i = 0; i < group.size(); ++i) {
            WaitingFile& waiting = group[i];
            const NeededItem& item = *waiting.item;
            run_.waiting_bytes -= item.target.size;
            RunError error;
            if (flush_errors[i]) {
                error = std::move(*flush_errors[i]);
            } else {
                auto outcome =
                    install_fetched_file(run_, item, waiting.target, std::move(waiting.file), FileFlush::done);
                if (outcome) {
                    run_.completed_bytes += item.target.size;
                    if (auto recorded = record_done(item, *outcome); !recorded) return dropped(recorded);
                    continue;
                }
                error = std::move(outcome).error();
            }
            if (auto next = after_failure(std::move(error), waiting.used, waiting.failed_attempts); !next) {
                return dropped(next);
            }
            if (auto retried = install(item, waiting.failed_attempts, false); !retried) return dropped(retried);
        }
        return done;
    }

    // The run ends while files of a group still wait: they are dropped with their temporary
    // files and no longer count.
    Status<RunError> dropped(Status<RunError> ending) {
        run_.waiting_bytes = 0;
        return ending;
    }

    // The run ends with `error`. Unless it was stopped, the files fetched before it are
    // installed first, as the one-by-one order would have left them; a failure among them came
    // earlier in the order and is the one reported. A stop drops them.
    Status<RunError> end_with(RunError error) {
        if (error.kind != ErrorKind::Stopped) {
            if (auto installed = install_group(); !installed) return installed;
        }
        return fail(std::move(error));
    }

    Status<RunError> record_done(const NeededItem& item, DownloadOutcome outcome) {
        if (outcome == DownloadOutcome::Installed && item.kind != NeededKind::SettingsFile) {
            if (auto recorded = append_journal_entry(run_.check.folder, item.target, run_.environment.faults);
                !recorded) {
                return fail(RunError::fatal(std::move(recorded).error()));
            }
        }
        run_.state.done_files += 1;
        run_.state.done_bytes = run_.completed_bytes + run_.waiting_bytes;
        if (run_.state.done_files == run_.state.needed_files) emit_progress(run_.progress, run_.state);
        return done;
    }

    UpdateRun& run_;
    const std::size_t sources_;
    std::vector<WaitingFile> group_;
    std::uint64_t group_bytes_ = 0;
    std::chrono::steady_clock::time_point group_started_{};
};

}  // namespace

Status<RunError> install_needed_items(UpdateRun& run) { return ItemInstaller(run).install_all(); }

}  // namespace zelvora
