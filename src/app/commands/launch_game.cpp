#include "app/commands/launch_game.hpp"

#include "app/state/operation_guard.hpp"
#include "engine/game_folder/game_path.hpp"
#include "engine/hashing/hash_file.hpp"
#include "engine/paths/known_paths.hpp"
#include "platform/files/execute_permission.hpp"
#include "platform/files/file_metadata.hpp"

#include <algorithm>
#include <span>

namespace zelvora {

namespace {

// verify_launch_file, keeping the resolved path's folder descriptor for the start.
Result<GamePath> verified_launch_file(const CheckResult& result) {
    if (!result.needed_items.empty() || !result.cleanup_items.empty() || result.settings_migration) {
        return fail(std::string(kUpdateFirstText));
    }
    const std::string& launch = result.manifest.launch;
    const auto entry = std::find_if(result.manifest.files.begin(), result.manifest.files.end(),
                                    [&](const Entry& file) { return file.path == launch; });
    if (entry == result.manifest.files.end()) return fail(std::string(kLaunchEntryMissingText));

    auto resolved = resolve_in_game_folder(result.folder, entry->path);
    if (!resolved) return fail(std::move(resolved).error());
    // A missing file, another size or another digest all mean the folder changed since the check.
    auto matches = hash_file(*resolved, std::span<const Entry>(&*entry, 1), std::stop_token());
    if (!matches) return fail(std::move(matches).error());
    if (!*matches) return fail(std::string(kCheckAgainText));
    return std::move(*resolved);
}

// Without a cached result: "system/l2.exe" must be a file, looked up in one folder throughout.
Result<GamePath> existing_launch_file(const LauncherState& state) {
    return state.with_game_folder([](const std::filesystem::path& folder) -> Result<GamePath> {
        auto resolved = resolve_in_game_folder(folder, kLaunchFilePath);
        if (!resolved) return fail(std::move(resolved).error());
        auto found = metadata(resolved->location());
        if (!found || !found->is_regular()) return fail(std::string(kClientNotFoundText));
        return std::move(*resolved);
    });
}

}  // namespace

Result<std::filesystem::path> verify_launch_file(const CheckResult& result) {
    auto verified = verified_launch_file(result);
    if (!verified) return fail(std::move(verified).error());
    return verified->path();
}

Status<> start_game(LauncherState& state, ProcessStarter& starter, const ProcessStart& start) {
    if (live_game_count(state) >= MAX_GAME_PROCESSES) return fail(std::string(kTooManyGamesText));
    auto process = starter.start(start);
    if (!process) return fail(std::move(process).error());
    state.with_game_processes([&](GameProcessList& list) { list.push_back(std::move(*process)); });
    return done;
}

CommandOutcome launch_game_command(LauncherState& state, ProcessStarter& starter) {
    auto busy = take_busy_flag(state);
    if (!busy) return command_error(busy.error());

    const std::optional<CheckResult> cached = state.check_result();
    auto resolved = cached ? verified_launch_file(*cached) : existing_launch_file(state);
    if (!resolved) return command_error(resolved.error());
    const std::filesystem::path& launch = resolved->path();

    // The game's own "system" folder is its working folder.
    if (!launch.has_parent_path() || launch.parent_path() == launch) return command_error(kNoLaunchFolderText);
    // A client copied in by hand lacks the execute bit that an update gives. Marking it is only
    // a help: when it fails, the start fails with the system's own text.
    (void)add_owner_execute(resolved->location());
    ProcessStart start{launch, launch.parent_path()};
    if (auto started = start_game(state, starter, start); !started) return command_error(started.error());
    return std::string("null");
}

}  // namespace zelvora
