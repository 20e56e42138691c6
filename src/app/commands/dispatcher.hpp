#pragma once
// Routes the page's command calls. The shell calls the handler on its main thread, one call at a
// time: immediate commands read their arguments, run and answer before it returns; task commands
// are moved onto the task runner and answer when they end.

#include "app/commands/launcher_commands.hpp"
#include "app/commands/launcher_state.hpp"
#include "shell/interfaces/shell_interfaces.hpp"
#include "app/commands/task_commands.hpp"
#include "app/commands/task_runner.hpp"
#include "platform/browser/browser.hpp"
#include "engine/catalogue/site_settings.hpp"

#include <vector>

namespace zelvora {

// What the commands need besides the call. Everything referred to must outlive the tasks that
// the runner still runs (ThreadTaskRunner waits for them when destroyed, so destroy it first).
struct CommandContext {
    LauncherState& state;
    EventSink& events;
    BrowserOpener& browser;
    TaskRunner& tasks;
    SiteSettings site = default_site_settings();
    LauncherCommandSystem launcher{};
    std::vector<TaskCommand> task_commands = built_in_task_commands();
};

// Routes by the exact name (letter case included). True when the call was taken: it is answered
// (at once, or by its task). False for a name that is not a command, or a task command whose body
// is not built, and the reply is left for the shell to reject. `call.reply` must be set.
bool dispatch_command(CommandContext& context, CommandCall call);

// The handler that the shell registers: dispatch_command, with nothing thrown back to the shell
// (an unexpected exception fails the call with its text).
bool invoke_handler(CommandContext& context, CommandCall call);

}  // namespace zelvora
