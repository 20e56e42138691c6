#include "app/commands/progress_events.hpp"

namespace zelvora {

void PageProgressSink::emit_progress(const PatchState& state) {
    if (events_) events_->emit(kPatchProgressEvent, serialize_patch_state(state));
}

}  // namespace zelvora
