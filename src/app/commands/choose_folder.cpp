/*
 * Carries out choose_folder. It takes the busy flag, asks the picker for a folder and resolves it
 * to a canonical path. It rejects the file system root and anything that is not a folder, hides
 * the service files, records the folder on disk and then switches the shared state to it. Each
 * failing step returns at once, before the shared state changes, and choose_folder_command turns
 * the step's answer into JSON.
 */
#include "app/commands/choose_folder.hpp"

#include "app/state/game_folder_file.hpp"
#include "app/state/operation_guard.hpp"
#include "common/result/sentinels.hpp"
#include "engine/game_folder/game_folder.hpp"
#include "platform/files/io_error.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace zelvora {
namespace {

// Absolute, with every link on the way resolved to its target.
Result<std::filesystem::path> canonical_folder(const std::filesystem::path& chosen) {
    // When given a null buffer, realpath allocates its result with malloc, so free is the deleter;
    // on failure, errno becomes the error text.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(chosen.c_str(), nullptr), &std::free);
    if (!resolved) return fail(IoError::from_errno(errno).description());
    return std::filesystem::path(resolved.get());
}

// Not the root of the file system, and a folder.
bool is_own_folder(const std::filesystem::path& canonical) {
    // A path equal to its root path, such as "/", is the root itself.
    if (canonical == canonical.root_path()) return false;
    struct stat info {};
    return ::stat(canonical.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<std::optional<std::string>> choose_folder_step(LauncherState& state, FolderPicker& picker,
                                                      const FileFaults* faults) {
    auto busy = take_busy_flag(state);
    if (!busy) return fail(std::move(busy).error());
    if (live_game_count(state) != 0) return fail(page_text(RunError::game_running()));

    auto chosen = picker.choose_folder();
    if (!chosen) return fail(std::move(chosen).error());
    // An empty answer means the user cancelled; it succeeds with nothing and leaves the state as
    // it was.
    if (!*chosen) return std::optional<std::string>();

    auto canonical = canonical_folder(**chosen);
    if (!canonical) return fail(std::move(canonical).error());
    if (!is_own_folder(*canonical)) return fail(std::string(kChooseOwnFolderText));

    hide_service_files(*canonical, faults);
    if (auto written = write_game_folder_file(state.game_folder_file(), *canonical, faults); !written) {
        return fail(std::move(written).error());
    }
    state.clear_check_result();
    state.set_game_folder(*canonical);
    return std::optional<std::string>(canonical->native());
}

CommandOutcome choose_folder_command(LauncherState& state, FolderPicker& picker) {
    auto chosen = choose_folder_step(state, picker);
    if (!chosen) return command_error(chosen.error());
    return option_to_json(*chosen);
}

}  // namespace zelvora
