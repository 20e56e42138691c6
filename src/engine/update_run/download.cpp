#include "engine/update_run/download.hpp"

#include "common/url/url.hpp"
#include "engine/client_files/client_language.hpp"
#include "engine/hashing/hash_file.hpp"
#include "engine/hashing/sha256.hpp"
#include "engine/update_run/writeback.hpp"
#include "platform/files/execute_permission.hpp"
#include "platform/files/file_metadata.hpp"

#include <optional>
#include <utility>

namespace zelvora {
namespace {

// A large file's pages are sent to the disk in steps of this size while it streams, so that the
// disk works while the network does and the flush at the end finds little left.
constexpr std::uint64_t kWritebackStep = 1'048'576;

// Handed to the HTTP client to abort the transfer when the source changes; never shown, the
// outcome is SourceChanged.
constexpr std::string_view kSourceSwitchAbort = "source switched";

bool is_error_status(long status) { return status >= 400 && status <= 599; }

std::string wrong_size(const Entry& target) { return std::string(kWrongSizePrefix) + target.path; }
std::string digest_mismatch(const Entry& target) { return std::string(kDigestMismatchPrefix) + target.path; }

// Whatever else goes wrong while a fetched file is installed is charged to its source: the
// attempt is made again from the next one. Only a stop and a file in use end the run.
RunError charged_to_source(RunError error) {
    if (error.kind == ErrorKind::Fatal) error.kind = ErrorKind::SourceFailed;
    return error;
}

void report_streaming_progress(UpdateRun& run, std::uint64_t attempt_bytes, std::chrono::steady_clock::time_point now) {
    const std::uint64_t done = run.completed_bytes + run.waiting_bytes + attempt_bytes;
    const SpeedReading reading = run.window.read(now, done, run.state.total_bytes, run.check.manifest.sources.size());
    run.state.done_bytes = done;
    run.state.bytes_per_second = reading.bytes_per_second;
    run.state.remaining_seconds = reading.remaining_seconds;
    run.state.slow = reading.slow;
    emit_progress(run.progress, run.state);
}

// Moves the verified file into place: a settings file only where nothing exists yet, any other
// file over whatever is there.
Result<DownloadOutcome, RunError> install_written_file(TempFile temp, const NeededItem& item, const GamePath& target) {
    if (item.kind == NeededKind::SettingsFile) {
        auto moved = std::move(temp).persist(target.location(), MoveMode::NoReplace);
        if (moved) return DownloadOutcome::Installed;
        if (moved.error().kind() == IoErrorKind::AlreadyExists) return DownloadOutcome::AlreadyPresent;
        return fail(io_run_error(moved.error()));
    }
    auto finished = finish_written_file(std::move(temp).persist(target.location(), MoveMode::Replace));
    if (!finished) return fail(std::move(finished).error());
    return DownloadOutcome::Installed;  // the handle closes here
}

}  // namespace

Result<std::string> object_url(const Source& source, std::string_view sha256) {
    auto base = parse_url(source.url);
    if (!base) return fail(std::move(base).error());
    auto joined = parse_url(std::string("objects/").append(sha256), *base);
    if (!joined) return fail(std::move(joined).error());
    return joined->href();
}

Result<bool, RunError> precheck_needed_item(std::stop_token stop, const CheckResult& check, ClientLanguage language,
                                            const NeededItem& item, const FileFaults* faults) {
    if (stop.stop_requested()) return fail(RunError::stopped());
    auto path = resolve_in_game_folder(check.folder, item.target.path, faults);
    if (!path) return fail(RunError::fatal(std::move(path).error()));
    switch (item.kind) {
        case NeededKind::Plain: return false;
        case NeededKind::SettingsFile: {
            // Whatever the player has put there, of any kind, is theirs.
            auto info = metadata(path->location());
            if (info) return true;
            if (info.error().kind() == IoErrorKind::NotFound) return false;
            return fail(RunError::fatal(info.error().description()));
        }
        case NeededKind::Variant: {
            auto matches = hash_file(*path, item.candidates, stop);
            if (!matches) return fail(failure_of(stop, std::move(matches).error(), ErrorKind::Fatal));
            if (*matches) return true;
            auto detected = detect_client_language(check.folder, faults);
            if (!detected) return fail(RunError::fatal(std::move(detected).error()));
            if (*detected == language) return false;
            return fail(RunError::fatal(std::string(kLanguageChangedText)));
        }
    }
    return false;
}

Result<std::optional<TempFile>, RunError> fetch_needed_item(UpdateRun& run, const NeededItem& item,
                                                            const GamePath& target, std::uint64_t used,
                                                            const std::string& url) {
    const Entry& entry = item.target;
    std::optional<TempFile> temp;
    Sha256 digest;
    std::uint64_t bytes = 0;
    std::uint64_t written_back = 0;
    bool source_changed = false;
    auto last_event = run.environment.now() - kFirstEventLead;

    // Everything that can be judged from the head is judged before a file is created.
    auto on_head = [&](const ResponseHead& head) -> Status<> {
        if (is_error_status(head.status)) return fail(http_status_error(head.status, url));
        if (head.content_length && *head.content_length != entry.size) return fail(wrong_size(entry));
        auto created = TempFile::create_beside(target.location());
        if (!created) return fail(created.error().description());
        // The launch file is started by the kernel, which wants it marked executable.
        if (entry.path == run.check.manifest.launch) {
            if (auto marked = add_execute_for_readers(created->fd()); !marked)
                return fail(marked.error().description());
        }
        temp.emplace(std::move(*created));
        return done;
    };
    auto on_chunk = [&](std::span<const char> chunk) -> Status<> {
        if (run.selected_source.load() != used) {
            source_changed = true;
            return fail(std::string(kSourceSwitchAbort));
        }
        if (chunk.size() > entry.size - bytes) return fail(wrong_size(entry));  // bytes never exceed the size
        bytes += chunk.size();
        if (auto written = temp->write_all(std::string_view(chunk.data(), chunk.size())); !written) {
            return fail(written.error().description());
        }
        digest.update(chunk);
        if (bytes - written_back >= kWritebackStep) {
            start_writeback(temp->fd(), written_back, bytes - written_back);
            written_back = bytes;
        }
        if (const auto now = run.environment.now(); now - last_event >= DOWNLOAD_PROGRESS_INTERVAL) {
            report_streaming_progress(run, bytes, now);
            last_event = now;
        }
        return done;
    };

    RequestOptions options;
    options.stop = run.stop;
    auto received = run.client.get(url, options, on_head, on_chunk);
    if (source_changed) return std::optional<TempFile>();
    if (!received) return fail(failure_of(run.stop, std::move(received).error(), ErrorKind::SourceFailed));
    // A complete response always had a head; a file cut short reads as a failed digest.
    if (!temp || bytes != entry.size || digest.hex_digest() != entry.sha256) {
        return fail(RunError::source_failed(digest_mismatch(entry)));
    }
    // Even a complete, verified file is fetched again when the user chose another source.
    if (run.selected_source.load() != used) return std::optional<TempFile>();
    return temp;
}

Result<DownloadOutcome, RunError> install_fetched_file(UpdateRun& run, const NeededItem& item, const GamePath& target,
                                                       TempFile file, FileFlush flush) {
    const CheckResult& check = run.check;
    const FileFaults* faults = run.environment.faults;
    if (flush == FileFlush::needed) {
        if (auto synced = file.sync(); !synced) return fail(RunError::source_failed(synced.error().description()));
    }
    auto present = precheck_needed_item(run.stop, check, run.language, item, faults);
    if (!present) return fail(charged_to_source(std::move(present).error()));
    if (*present) return DownloadOutcome::AlreadyPresent;

    // The language a settings file of ours names is no change by the player: it becomes the
    // run's. Only when the client's language is still the run's just before the move, so that a
    // change the player made meanwhile still stops the run. A language that cannot be read here
    // is left to the next variant's check, which reports it.
    const bool names_language = item.kind == NeededKind::SettingsFile && names_client_language(item.target.path);
    bool language_unchanged = false;
    if (names_language) {
        auto before = detect_client_language(check.folder, faults);
        language_unchanged = before && *before == run.language;
    }

    auto installed = install_written_file(std::move(file), item, target);
    if (!installed) return fail(charged_to_source(std::move(installed).error()));
    if (*installed == DownloadOutcome::Installed && language_unchanged) {
        if (auto named = detect_client_language(check.folder, faults)) run.language = *named;
    }
    return *installed;
}

Result<DownloadOutcome, RunError> download_needed_item(UpdateRun& run, const NeededItem& item, const GamePath& target,
                                                       std::uint64_t used, const std::string& url) {
    auto fetched = fetch_needed_item(run, item, target, used, url);
    if (!fetched) return fail(std::move(fetched).error());
    if (!*fetched) return DownloadOutcome::SourceChanged;
    return install_fetched_file(run, item, target, std::move(**fetched), FileFlush::needed);
}

Result<UniqueFd, RunError> finish_written_file(Result<UniqueFd, IoError> moved) {
    if (!moved) return fail(io_run_error(moved.error()));
    return std::move(moved).value();
}

}  // namespace zelvora
