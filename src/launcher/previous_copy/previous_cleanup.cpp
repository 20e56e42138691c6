#include "launcher/previous_copy/previous_cleanup.hpp"

#include "launcher/self_update/executable_path.hpp"
#include "launcher/self_update/side_paths.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/hide_file.hpp"
#include "platform/files/lock_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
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

    // A lock left by a process that died is deleted; one that the old program still holds stays.
    if (auto lock_path = AnchoredPath::from_path(side->lock, settings.faults)) remove_unheld_lock(*lock_path);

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
