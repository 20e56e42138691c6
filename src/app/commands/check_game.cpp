#include "app/commands/check_game.hpp"

#include "app/commands/blocking_work.hpp"
#include "app/commands/command_context.hpp"
#include "app/commands/progress_events.hpp"
#include "app/state/operation_guard.hpp"
#include "common/result/sentinels.hpp"
#include "engine/catalogue/manifest_fetch.hpp"
#include "engine/progress/patch_state.hpp"

namespace zelvora {

CommandOutcome check_game_command(CommandContext& context, bool latest) {
    LauncherState& state = *context.state;
    auto operation = begin_operation(state);
    if (!operation) return command_error(operation.error());
    // Released when this function returns, on every path: token out of the slot, then the flag.

    if (!latest && live_game_count(state) != 0) return command_error(page_text(RunError::game_running()));
    state.clear_check_result();
    const std::filesystem::path folder = state.game_folder();
    const std::stop_token stop = operation->token();
    if (stop.stop_requested()) return command_error(page_text(RunError::stopped()));

    // A stop abandons the request at once; a fetch that has finished counts, and the check
    // then sees the stop at its first test.
    auto manifest = fetch_manifest(latest, context.site, stop);
    if (!manifest) return command_error(page_text(failure_of(stop, std::move(manifest).error())));

    PageProgressSink progress(context.events, state);
    auto checked = run_blocking("the check", [&] {
        return context.check_files(progress, latest, folder, std::move(*manifest), stop, context.check);
    });
    if (!checked) return command_error(page_text(failure_of(stop, std::move(checked).error())));
    // A check that finished while being stopped still counts as stopped and caches nothing.
    if (stop.stop_requested()) return command_error(page_text(RunError::stopped()));
    if (!*checked) return std::string("null");

    const PatchState answer = state_from_check(**checked);
    state.selected_source().store(0);
    state.store_check_result(std::move(**checked));
    return serialize_patch_state(answer);
}

}  // namespace zelvora
