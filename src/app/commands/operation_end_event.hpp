#pragma once
// A check or an update outlives the page that started it when that page's web process ends: the
// page that is loaded in its place learns how it ended from one "patch-progress" event, sent
// instead of the answer that no page is left to receive.

#include "app/commands/command_answer.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <string>

namespace zelvora {

// The record of the end: the answer itself when the operation succeeded (a progress record, or
// null for a quick check of a folder without the game); else {"phase":"cancelled"} for a stop,
// or {"phase":"error","error":TEXT} with the failure's text.
std::string operation_end_record(const CommandOutcome& outcome);

// Sets that event on `reply` for an operation that ran, and gives the outcome back. A call
// refused because another operation runs did not run and has nothing to tell.
CommandOutcome with_end_for_next_page(CommandReply& reply, CommandOutcome outcome);

}  // namespace zelvora
