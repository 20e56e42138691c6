#pragma once
// The engine's progress records as the page's "patch-progress" events. The event sink queues
// every event for the window's main thread in the order it is given, so the page sees every
// record of a check or an update, in order, and all of them before the command's answer.

#include "engine/progress/progress_sink.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <memory>

namespace zelvora {

class PageProgressSink final : public ProgressSink {
public:
    explicit PageProgressSink(std::shared_ptr<EventSink> events) : events_(std::move(events)) {}
    void emit_progress(const PatchState& state) override;

private:
    std::shared_ptr<EventSink> events_;
};

}  // namespace zelvora
