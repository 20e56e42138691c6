#pragma once
// One file of an update run: fetched from one source into a temporary file beside its target,
// hashed while it streams, flushed, and moved into place; or left alone when the folder turns
// out to hold it already.

#include "common/http/http_client.hpp"
#include "common/result/result.hpp"
#include "common/result/sentinels.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/progress/patch_state.hpp"
#include "engine/progress/progress_sink.hpp"
#include "engine/records/check_result.hpp"
#include "engine/records/records.hpp"
#include "engine/update_run/download_speed.hpp"
#include "engine/update_run/update_environment.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/temp_file.hpp"
#include "platform/files/unique_fd.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kWrongSizePrefix = "Невірний розмір: ";
inline constexpr std::string_view kDigestMismatchPrefix = "Файл не пройшов перевірку SHA-256: ";
inline constexpr std::string_view kLanguageChangedText = "Мову гри змінено. Перевірте файли ще раз.";

enum class DownloadOutcome {
    Installed,       // the file was moved into place
    AlreadyPresent,  // nothing installed: the folder holds the file by now
    SourceChanged,   // the selected source changed meanwhile; the file was discarded
};

// Whether a fetched file still has to be flushed to stable storage before it is installed.
enum class FileFlush { needed, done };

// What the downloads of one run share. The selected source is shared with the page's
// commands, which store a user's choice into it at any moment.
struct UpdateRun {
    const CheckResult& check;
    std::atomic<std::uint64_t>& selected_source;
    std::stop_token stop;
    ProgressSink& progress;
    const UpdateEnvironment& environment;
    HttpClient& client;  // one for the whole run, so its connections are reused
    PatchState state;    // the run's progress record; events are copies of it
    // The client's language as the run knows it: the check's, until the run itself installs a
    // settings file that names another. Variants are installed in it, and a language found
    // otherwise (the player changed it during the run) stops the run.
    ClientLanguage language = 0;
    // Target sizes of the items done (installed or found present).
    std::uint64_t completed_bytes = 0;
    // Target sizes of the files fetched, verified and waiting to be installed with their group.
    // Their bytes are in, so they count as done for the page and for the speed: the progress's
    // done bytes are completed + waiting + the bytes of the download under way, and never fall
    // back while a group waits or is installed.
    std::uint64_t waiting_bytes = 0;
    SpeedWindow window;
};

// The object of a file at a source: "objects/" + digest resolved against the source's URL.
// Errors are the URL parser's text.
Result<std::string> object_url(const Source& source, std::string_view sha256);

// True when nothing needs to be installed for the item (a settings file has appeared, a live
// file matches one of its variants), false when it must be downloaded. A variant that matches
// none while the client's language differs from `language`, the run's, is refused ("Мову гри
// змінено. …"). A stop is Stopped; every other failure is Fatal with its text.
Result<bool, RunError> precheck_needed_item(std::stop_token stop, const CheckResult& check, ClientLanguage language,
                                            const NeededItem& item, const FileFaults* faults = nullptr);

// Fetches the item from the source `used` at `url` into a temporary file beside `target` (whose
// folder exists) and verifies its size and SHA-256: the file, not yet flushed, or nothing when
// the selected source changed meanwhile (the file is then discarded). The catalogue's launch file
// is written executable (with_execute_for_readers of the umask's mode), no other file. A failure
// while the run is stopped is Stopped, any other is SourceFailed; a failed download leaves no
// temporary file.
Result<std::optional<TempFile>, RunError> fetch_needed_item(UpdateRun& run, const NeededItem& item,
                                                            const GamePath& target, std::uint64_t used,
                                                            const std::string& url);

// Installs a fetched file: flushes it to stable storage (unless `flush` says the caller has), checks the
// folder once more (precheck_needed_item) and moves it into place, a settings file only where
// nothing exists. A settings file that names the language and that the run installs where the
// client's language was still the run's makes the language it names the run's. The temporary
// file never outlives this call. A stop is Stopped, a file in use GameRunning, and every other
// failure counts against the source (SourceFailed).
Result<DownloadOutcome, RunError> install_fetched_file(UpdateRun& run, const NeededItem& item, const GamePath& target,
                                                       TempFile file, FileFlush flush);

// fetch_needed_item, then install_fetched_file: the whole way of one file from one source. The
// target changes only by the final move.
Result<DownloadOutcome, RunError> download_needed_item(UpdateRun& run, const NeededItem& item, const GamePath& target,
                                                       std::uint64_t used, const std::string& url);

// The outcome of the move that installs a downloaded file: the moved file's handle, or
// io_run_error's failure (a file in use is GameRunning). A failed move has already removed its
// temporary file.
Result<UniqueFd, RunError> finish_written_file(Result<UniqueFd, IoError> moved);

}  // namespace zelvora
