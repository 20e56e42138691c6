/*
 * Turns a task's outcome into the record left for the next page under the patch-progress event.
 */
#include "app/commands/operation_end_event.hpp"

#include "app/state/operation_guard.hpp"
#include "common/result/sentinels.hpp"
#include "engine/progress/progress_sink.hpp"

#include <nlohmann/json.hpp>

namespace zelvora {

std::string operation_end_record(const CommandOutcome& outcome) {
    if (outcome) return *outcome;
    // Cancellation becomes a cancelled phase and any other error an error record. The replace
    // handler swaps invalid UTF-8 in the error text instead of throwing.
    if (outcome.error() == kCancelledText) return R"({"phase":"cancelled"})";
    const nlohmann::ordered_json record = {{"phase", "error"}, {"error", outcome.error()}};
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

CommandOutcome with_end_for_next_page(CommandReply& reply, CommandOutcome outcome) {
    // A call refused with the busy text leaves no event; every other outcome does.
    if (outcome || outcome.error() != kBusyText) {
        reply.set_event_for_next_page(std::string(kPatchProgressEvent), operation_end_record(outcome));
    }
    return outcome;
}

}  // namespace zelvora
