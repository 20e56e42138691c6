#pragma once
// Where the engine's progress records go. The window shell implements this by sending the
// record's JSON form as the event "patch-progress" to the page; tests record the states.

#include "engine/progress/patch_state.hpp"

#include <utility>

namespace zelvora {

inline constexpr std::string_view kPatchProgressEvent = "patch-progress";

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // May be called from any worker thread. Delivery failures are the sink's own business: the
    // producer never waits for or hears about them.
    virtual void emit_progress(const PatchState& state) = 0;
};

// Hands one record to the sink; the producer keeps working on its own copy.
inline void emit_progress(ProgressSink& sink, PatchState state) { sink.emit_progress(state); }

}  // namespace zelvora
