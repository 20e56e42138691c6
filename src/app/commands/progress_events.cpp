#include "app/commands/progress_events.hpp"

namespace zelvora {

void PageProgressSink::emit_progress(const PatchState& state) {
    // Kept before it is queued: a page that asks for the running record after this event was
    // queued gets this one or a later one, never one the page has already passed.
    state_->keep_running_progress(state);
    if (events_) events_->emit(kPatchProgressEvent, serialize_patch_state(state));
}

std::optional<std::string> running_operation_event(const LauncherState& state, std::string_view event) {
    if (event != kPatchProgressEvent) return std::nullopt;
    auto progress = state.running_progress();
    if (!progress) return std::nullopt;
    return serialize_patch_state(*progress);
}

}  // namespace zelvora
