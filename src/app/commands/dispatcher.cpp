#include "app/commands/dispatcher.hpp"

#include "app/commands/command_answer.hpp"
#include "app/commands/command_arguments.hpp"
#include "app/commands/immediate_commands.hpp"

#include <exception>
#include <memory>
#include <string_view>

namespace zelvora {
namespace {

using ImmediateBody = CommandOutcome (*)(CommandContext& context, const CommandCall& call,
                                         const CommandArguments& arguments);

struct ImmediateCommand {
    std::string_view name;
    ImmediateBody run;  // reads the arguments, then runs the body
};

constexpr ImmediateCommand kImmediateCommands[] = {
    {"game_folder",
     [](CommandContext& context, const CommandCall&, const CommandArguments&) {
         return game_folder_command(*context.state);
     }},
    {"game_installed",
     [](CommandContext& context, const CommandCall&, const CommandArguments&) {
         return game_installed_command(*context.state);
     }},
    {"stop_files",
     [](CommandContext& context, const CommandCall&, const CommandArguments&) {
         return stop_files_command(*context.state);
     }},
    {"choose_source",
     [](CommandContext& context, const CommandCall&, const CommandArguments& arguments) -> CommandOutcome {
         auto index = arguments.read_u64("index");
         if (!index) return command_error(index.error());
         return choose_source_command(*context.state, *index);
     }},
    {"window_action",
     [](CommandContext&, const CommandCall& call, const CommandArguments& arguments) -> CommandOutcome {
         auto action = arguments.read_string("action");
         if (!action) return command_error(action.error());
         return window_action_command(call.window, *action);
     }},
    {"open_site",
     [](CommandContext& context, const CommandCall&, const CommandArguments& arguments) -> CommandOutcome {
         auto section = arguments.read_string("section");
         if (!section) return command_error(section.error());
         return open_site_command(*context.browser, context.site.origin, *section);
     }},
};

std::string unexpected_failure(std::string_view command, const char* what) {
    return "command `" + std::string(command) + "` failed unexpectedly: " + what;
}

// Runs on the task's thread; whatever happens, the call gets an answer.
void run_task(CommandContext& context, const TaskBody& body, const CommandCall& call) {
    try {
        const CommandArguments arguments(call.name, call.args);
        answer_call(*call.reply, body(context, arguments));
    } catch (const std::exception& error) {
        call.reply->reject(unexpected_failure(call.name, error.what()));
    } catch (...) {
        call.reply->reject(unexpected_failure(call.name, "unknown exception"));
    }
}

}  // namespace

bool dispatch_command(const std::shared_ptr<CommandContext>& context, CommandCall call) {
    for (const ImmediateCommand& command : kImmediateCommands) {
        if (command.name != call.name) continue;
        const CommandArguments arguments(call.name, call.args);
        answer_call(*call.reply, command.run(*context, call, arguments));
        return true;
    }
    for (const TaskCommand& command : context->task_commands) {
        if (command.name != call.name) continue;
        if (!command.body) return false;
        const std::shared_ptr<CommandReply> reply = call.reply;
        // The task shares the context (and with it the state) for as long as it runs.
        Status<> spawned = context->tasks->spawn(
            [context, body = command.body, call = std::move(call)]() { run_task(*context, body, call); });
        if (!spawned) reply->reject(std::move(spawned).error());
        return true;
    }
    return false;
}

bool invoke_handler(const std::shared_ptr<CommandContext>& context, CommandCall call) {
    const std::shared_ptr<CommandReply> reply = call.reply;
    const std::string name = call.name;
    try {
        return dispatch_command(context, std::move(call));
    } catch (const std::exception& error) {
        reply->reject(unexpected_failure(name, error.what()));
    } catch (...) {
        reply->reject(unexpected_failure(name, "unknown exception"));
    }
    return true;
}

}  // namespace zelvora
