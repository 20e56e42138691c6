/*
 * Runs the blocking work of check_game as either the engine's quick check or its full check of one
 * folder; the folder, manifest and stop token are moved into whichever one runs.
 */
#include "app/commands/check_game_files.hpp"

namespace zelvora {

Result<std::optional<CheckResult>> check_game_files(ProgressSink& progress, bool latest, std::filesystem::path folder,
                                                    Manifest manifest, std::stop_token stop,
                                                    const CheckEnvironment& environment) {
    if (latest)
        return quick_check_entry(std::move(folder), std::move(manifest), std::move(stop), progress, environment);
    // The full check gives a plain result, so it is wrapped in an optional to match the quick
    // check's type.
    auto full = full_check(std::move(folder), std::move(manifest), std::move(stop), progress, environment);
    if (!full) return fail(std::move(full).error());
    return std::optional<CheckResult>(std::move(*full));
}

}  // namespace zelvora
