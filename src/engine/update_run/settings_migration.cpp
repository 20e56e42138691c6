/*
 * Copies settings files from their older names to the current ones and removes outdated root
 * copies. Each copy first checks whether its target is already a regular file; if so, that pair
 * does nothing, so an earlier pair in the list shadows a later one. Otherwise the source is
 * streamed into a flushed temporary file beside the target, then moved in without replacing
 * anything.
 */
#include "engine/update_run/settings_migration.hpp"

#include "engine/game_folder/game_folder.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/journal/service_file_write.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/temp_file.hpp"

#include <unistd.h>

#include <cerrno>

namespace zelvora {
namespace {

// Any failure of the metadata lookup, a missing path included, counts as not a regular file.
bool is_regular_file_at(const GamePath& path) { return regular_file_metadata(path.location()).ok(); }

// Reads until read_some reports zero bytes and writes each chunk whole; the first failed read or
// write ends it as Fatal with the system's description.
Status<RunError> copy_content(int from, TempFile& to) {
    char buffer[kSettingsCopyBufferBytes];
    for (;;) {
        const auto got = read_some(from, buffer);
        if (!got) return fail(RunError::fatal(got.error().description()));
        if (*got == 0) return done;
        if (auto written = to.write_all(std::string_view(buffer, *got)); !written) {
            return fail(RunError::fatal(written.error().description()));
        }
    }
}

}  // namespace

Status<RunError> migrate_client_settings(const std::filesystem::path& folder, const FileFaults* faults) {
    for (const auto& [source, target] : kSettingsMigrationPairs) {
        if (auto migrated = migrate_settings_file(folder, source, target, faults); !migrated) return migrated;
    }
    return done;
}

Status<RunError> migrate_settings_file(const std::filesystem::path& folder, std::string_view source,
                                       std::string_view target, const FileFaults* faults) {
    auto to = resolve_in_game_folder(folder, target, faults);
    if (!to) return fail(RunError::fatal(std::move(to).error()));
    // Checked before the source is opened: once the root client copy has filled kClientIniPath,
    // the "system/" pair for it returns here.
    if (is_regular_file_at(*to)) return done;

    auto from = resolve_in_game_folder(folder, source, faults);
    if (!from) return fail(RunError::fatal(std::move(from).error()));
    auto input = open_for_reading(from->location());
    if (!input) {
        // A missing source leaves nothing to migrate and is not an error.
        if (input.error().kind() == IoErrorKind::NotFound) return done;
        return fail(RunError::fatal(input.error().description()));
    }

    if (auto created = to->location().create_parent_folders(); !created) {
        return fail(RunError::fatal(created.error().description()));
    }
    auto temp = TempFile::create_beside(to->location());
    if (!temp) return fail(RunError::fatal(temp.error().description()));
    if (auto copied = copy_content(input->get(), *temp); !copied) return copied;
    // Flushed before the move, so the target never appears with content not yet on disk.
    if (auto synced = temp->sync(); !synced) return fail(RunError::fatal(synced.error().description()));

    // Never over a file that appeared meanwhile: the player's own settings win.
    auto moved = std::move(*temp).persist(to->location(), MoveMode::NoReplace);
    // AlreadyExists means a file took the target's name after the check above; that file is kept.
    if (moved || moved.error().kind() == IoErrorKind::AlreadyExists) return done;
    return fail(RunError::fatal(std::string(kPersistFailedPrefix) + moved.error().description()));
}

Status<RunError> remove_legacy_root_settings(const std::filesystem::path& folder, const FileFaults* faults) {
    for (const auto& [root_copy, current] : kLegacyRootSettings) {
        auto current_path = resolve_in_game_folder(folder, current, faults);
        if (!current_path) return fail(RunError::fatal(std::move(current_path).error()));
        // Without a current file, the root copy is left in place.
        if (!is_regular_file_at(*current_path)) continue;
        auto copy_path = resolve_in_game_folder(folder, root_copy, faults);
        if (!copy_path) return fail(RunError::fatal(std::move(copy_path).error()));
        if (auto removed = remove_file_if_exists(*copy_path); !removed) return removed;
    }
    return done;
}

}  // namespace zelvora
