/*
 * Reaches the lock, journal and verified-hash cache only through resolve_in_game_folder, so each
 * service file is touched through a checked, link-free path below the folder.
 */
#include "engine/game_folder/game_folder.hpp"

#include "platform/files/file_access.hpp"
#include "platform/files/hide_file.hpp"

namespace zelvora {

Result<LockFile, std::string> acquire_update_lock(const std::filesystem::path& folder, const FileFaults* faults) {
    auto path = resolve_in_game_folder(folder, kUpdateLockName, faults);
    if (!path) return fail(std::move(path).error());
    auto lock = open_regular_file(path->location(), true);
    if (lock) return std::move(*lock);
    // A lock held elsewhere gets the fixed message; any other open error gets its own description.
    if (lock.error().is_lock_refused()) return fail(std::string(kUpdateLockHeldText));
    return fail(lock.error().description());
}

void hide_service_files(const std::filesystem::path& folder, const FileFaults* faults) {
    // A name that fails to resolve is skipped, and the result of hiding is discarded.
    if (auto lock = resolve_in_game_folder(folder, kUpdateLockName, faults)) remove_unheld_lock(lock->location());
    for (std::string_view name : {kJournalName, kVerifiedCacheName}) {
        if (auto path = resolve_in_game_folder(folder, name, faults)) (void)hide_regular_file(path->location());
    }
}

Status<RunError> remove_file_if_exists(const GamePath& path) {
    auto removed = remove_file(path.location());
    // NotFound counts as success, so deleting twice is not an error.
    if (removed || removed.error().kind() == IoErrorKind::NotFound) return done;
    return fail(io_run_error(removed.error()));
}

}  // namespace zelvora
