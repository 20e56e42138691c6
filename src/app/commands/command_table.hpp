#pragma once
// Every command the page may call, in one table: its name, whether it answers at once on the
// main thread or runs as a task on the task runner, and the entry that reads its arguments and
// runs it. Each command's work is `<name>_command`, which takes the arguments already read and
// gives the answer; where a typed value comes before that answer, it is made by `<name>_step`.

#include "app/commands/command_answer.hpp"
#include "app/commands/command_arguments.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace zelvora {

struct CommandContext;

enum class CommandRuns {
    // On the main thread, answered before the handler returns. Such a command takes only the
    // short locks of the shared state, never the busy flag, so it works while a long operation runs.
    at_once,
    // On a task thread; the call is answered when the task ends.
    as_task,
};

// Reads the call's arguments, then runs the command; a task reads them first, before it takes
// the busy flag or touches anything else. Gives the JSON text of the answer or the error text.
using CommandEntry =
    std::function<CommandOutcome(CommandContext& context, const CommandCall& call, const CommandArguments& arguments)>;

struct Command {
    std::string_view name;  // exact, letter case included
    CommandRuns runs;
    CommandEntry run;
};

// The thirteen commands of the page.
std::vector<Command> built_in_commands();

}  // namespace zelvora
