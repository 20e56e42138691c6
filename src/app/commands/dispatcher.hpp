#pragma once
// Routes the page's command calls. The shell calls the handler on its main thread, one call at a
// time: immediate commands read their arguments, run and answer before it returns; task commands
// are moved onto the task runner and answer when they end.

#include "app/commands/command_context.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <memory>

namespace zelvora {

// Routes by the exact name (letter case included). Every task holds `context` until it ends. True when the call was taken: it is answered
// (at once, or by its task). False for a name that is not a command, or a task command whose body
// is not built, and the reply is left for the shell to reject. `call.reply` must be set.
bool dispatch_command(const std::shared_ptr<CommandContext>& context, CommandCall call);

// The handler that the shell registers: dispatch_command, with nothing thrown back to the shell
// (an unexpected exception fails the call with its text).
bool invoke_handler(const std::shared_ptr<CommandContext>& context, CommandCall call);

}  // namespace zelvora
