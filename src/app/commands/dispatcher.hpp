#pragma once
// Routes the page's command calls. The shell calls the handler on its main thread, one call at a
// time: commands that run at once read their arguments, run and answer before it returns; task
// commands are moved onto the task runner and answer when they end.

#include "app/commands/command_context.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <memory>

namespace zelvora {

// Routes by the exact name (letter case included) through `context->commands`. Every call is
// answered: at once, by its task, or, for a name that is no command, with
// command_not_found_text. Every task holds `context` until it ends. `call.reply` must be set.
void dispatch_command(const std::shared_ptr<CommandContext>& context, CommandCall call);

// The handler that the shell registers: dispatch_command, with nothing thrown back to the shell
// (an unexpected exception fails the call with its text).
void invoke_handler(const std::shared_ptr<CommandContext>& context, CommandCall call);

}  // namespace zelvora
