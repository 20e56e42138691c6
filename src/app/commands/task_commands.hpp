#pragma once
// The commands that run as tasks on the task runner; each answers its call when it ends.

#include "app/commands/command_answer.hpp"
#include "app/commands/command_arguments.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace zelvora {

struct CommandContext;

// Runs on a task thread. It reads its arguments first, before it takes the busy flag or touches
// anything else, and gives the JSON text of its answer or its error text.
using TaskBody = std::function<CommandOutcome(CommandContext& context, const CommandArguments& arguments)>;

struct TaskCommand {
    std::string_view name;
    TaskBody body;  // empty while the command is not built: the call is then not handled
};

// The seven task commands with the bodies built so far.
std::vector<TaskCommand> built_in_task_commands();

}  // namespace zelvora
