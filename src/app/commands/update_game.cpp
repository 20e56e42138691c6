/*
 * Runs an update as a guarded operation: begin_operation takes the busy flag, then the game must
 * not be running and a cached check must exist. The run works on a copy of the cached check and
 * reports progress through PageProgressSink. On success the copy is marked fully installed and
 * stored back as the new cached result.
 */
#include "app/commands/update_game.hpp"

#include "app/commands/blocking_work.hpp"
#include "app/commands/command_context.hpp"
#include "app/commands/progress_events.hpp"
#include "app/state/operation_guard.hpp"
#include "common/result/sentinels.hpp"
#include "engine/progress/patch_state.hpp"
#include "engine/update_run/update_environment.hpp"
#include "engine/update_run/update_run.hpp"

namespace zelvora {

CommandOutcome update_game_command(CommandContext& context) {
    LauncherState& state = *context.state;
    auto operation = begin_operation(state);
    if (!operation) return command_error(operation.error());

    // Refused before the cached result is touched, so the result stays for a retry once the game
    // has closed.
    if (live_game_count(state) != 0) return command_error(page_text(RunError::game_running()));
    std::optional<CheckResult> run_copy = state.check_result();
    if (!run_copy) return command_error(kCheckFirstText);
    const std::stop_token stop = operation->token();

    const UpdateEnvironment environment{
        .site = context.site, .now = context.update_clock, .faults = context.update_faults};
    PageProgressSink progress(context.events, state);
    // The selected source is the shared cell that choose_source stores into meanwhile. The run's
    // failure becomes the page's text here.
    Status<> ran = stop.stop_requested()
                       ? Status<>(fail(page_text(RunError::stopped())))
                       : run_blocking("the update", [&]() -> Status<> {
                             auto updated = run_update(*run_copy, state.selected_source(), stop, progress, environment);
                             if (!updated) return fail(page_text(updated.error()));
                             return done;
                         });
    if (!ran) {
        state.clear_check_result();
        return command_error(ran.error());
    }

    // Clearing the item lists and the migration flag and setting launch_present marks everything
    // as installed, so state_from_check reports the stored result as ready.
    CheckResult& updated = *run_copy;
    updated.needed_items.clear();
    updated.cleanup_items.clear();
    updated.settings_migration = false;
    updated.launch_present = true;
    const PatchState answer = state_from_check(updated);
    state.store_check_result(std::move(updated));
    return serialize_patch_state(answer);
}

}  // namespace zelvora
