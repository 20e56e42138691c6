#pragma once
// The engine's progress records as the page's "patch-progress" events. The event sink queues
// every event for the window's main thread in the order it is given, so the page sees every
// record of a check or an update, in order, and all of them before the command's answer. Each
// record is also kept in the launcher's state until the operation ends, for a page that is
// loaded meanwhile (its web process ended, or it was loaded again).

#include "app/state/launcher_state.hpp"
#include "engine/progress/progress_sink.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

class PageProgressSink final : public ProgressSink {
public:
    PageProgressSink(std::shared_ptr<EventSink> events, LauncherState& state)
        : events_(std::move(events)), state_(&state) {}
    void emit_progress(const PatchState& state) override;

private:
    std::shared_ptr<EventSink> events_;
    LauncherState* state_;
};

// What a page's new listener of `event` receives at once: for "patch-progress" the latest
// record of the check or update that runs, none when nothing runs or for any other event.
std::optional<std::string> running_operation_event(const LauncherState& state, std::string_view event);

}  // namespace zelvora
