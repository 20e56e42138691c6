#include "launcher/previous_copy/previous_cleanup.hpp"

#include "launcher/self_update/executable_path.hpp"
#include "launcher/self_update/side_paths.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/hide_file.hpp"
#include "platform/files/lock_file.hpp"
#include "platform/files/temp_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

namespace zelvora {
namespace {

FileIdentity identity_of(const FileMetadata& metadata) {
    return {metadata.created, metadata.modified, metadata.size, static_cast<std::uint64_t>(metadata.device),
            static_cast<std::uint64_t>(metadata.inode)};
}

enum class Attempt { finished, again };

Attempt attempt_removal(const AnchoredPath& lock_path, const AnchoredPath& previous, const FileIdentity& identity) {
    auto lock = open_regular_file(lock_path, true);
    if (!lock) return Attempt::again;  // the old program is still inside its update

    auto current = metadata(previous);
    if (!current) return Attempt::finished;  // gone
    if (current->is_folder_or_link() || !current->is_regular()) return Attempt::finished;
    if (identity_of(*current) != identity) return Attempt::finished;  // another file: not ours to delete

    if (remove_file(previous)) return Attempt::finished;
    (void)hide_regular_file(previous);
    return Attempt::again;
}

// A self-update killed mid-way leaves its download beside the executable: partial or complete,
// or holding the old executable caught between the two steps of the swap. Its name carries this
// executable's file name, so nothing else is ever taken for it: not another program's file,
// not another launcher's in the same folder. It is removed only under the launcher lock, so no
// self-update of this executable is writing one; a lock held by another process leaves it for
// a later start. Taking the lock and letting it go also deletes a lock file that a process that
// died left behind.
void sweep_launcher_folder(const AnchoredPath& lock_path, const std::string& download_prefix) {
    auto lock = open_regular_file(lock_path, true);
    if (!lock) return;
    if (auto folder = lock_path.folder()) (void)remove_leftover_temp_files(*folder, download_prefix);
}

}  // namespace

PreviousCleanupSettings default_previous_cleanup_settings() {
    PreviousCleanupSettings settings;
    settings.executable_path = running_executable_path;
    settings.pause = [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); };
    return settings;
}

void remove_previous_copy(const std::filesystem::path& lock, const std::filesystem::path& previous,
                          const FileIdentity& identity, const PreviousCleanupSettings& settings) {
    auto lock_path = AnchoredPath::from_path(lock, settings.faults);
    auto previous_path = AnchoredPath::from_path(previous, settings.faults);
    if (lock_path && previous_path) {
        for (int round = 0; round < settings.rounds; ++round) {
            if (attempt_removal(*lock_path, *previous_path, identity) == Attempt::finished) break;
            if (settings.pause) settings.pause(settings.interval);
        }
    }
    if (settings.on_finished) settings.on_finished();
}

bool spawn_previous_cleanup(PreviousCleanupSettings settings) {
    if (!settings.executable_path) return false;
    auto reported = settings.executable_path();
    if (!reported) return false;
    auto canonical = canonical_path(*reported);
    if (!canonical) return false;
    auto side = launcher_side_paths(*canonical);
    if (!side) return false;

    auto download_prefix = launcher_download_prefix(*canonical);
    if (!download_prefix) return false;

    if (auto lock_path = AnchoredPath::from_path(side->lock, settings.faults)) {
        sweep_launcher_folder(*lock_path, *download_prefix);
    }

    auto previous_path = AnchoredPath::from_path(side->previous, settings.faults);
    if (!previous_path) return false;
    auto found = metadata(*previous_path);
    if (!found || found->is_folder_or_link() || !found->is_regular()) return false;

    const FileIdentity identity = identity_of(*found);
    try {
        std::thread([lock = side->lock, previous = side->previous, identity, settings = std::move(settings)] {
            remove_previous_copy(lock, previous, identity, settings);
        }).detach();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
    return true;
}

}  // namespace zelvora
