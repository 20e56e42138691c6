/*
 * Routes each page call to its command and makes sure the call is answered. dispatch_command finds
 * the entry by exact name. At-once commands run inline through run_command. Task commands are
 * moved into a closure that holds the shared context and are spawned on the task runner, where
 * run_task turns any exception into a rejection. invoke_handler wraps the whole path so that no
 * exception reaches the shell.
 */
#include "app/commands/dispatcher.hpp"

#include "app/commands/command_answer.hpp"
#include "app/commands/command_arguments.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

namespace zelvora {
namespace {

std::string unexpected_failure(std::string_view command, const char* what) {
    return "command `" + std::string(command) + "` failed unexpectedly: " + what;
}

void run_command(CommandContext& context, const CommandEntry& run, const CommandCall& call) {
    // The arguments object only views call.name and call.args, which live for the whole function.
    const CommandArguments arguments(call.name, call.args);
    answer_call(*call.reply, run(context, call, arguments));
}

// Runs on the task's thread; whatever happens, the call gets an answer.
void run_task(CommandContext& context, const CommandEntry& run, const CommandCall& call) {
    try {
        run_command(context, run, call);
    } catch (const std::exception& error) {
        // An exception from a task thread cannot reach invoke_handler, so it is caught here and
        // turned into the call's rejection.
        call.reply->reject(unexpected_failure(call.name, error.what()));
    } catch (...) {
        call.reply->reject(unexpected_failure(call.name, "unknown exception"));
    }
}

}  // namespace

void dispatch_command(const std::shared_ptr<CommandContext>& context, CommandCall call) {
    const auto command = std::find_if(context->commands.begin(), context->commands.end(),
                                      [&](const Command& entry) { return entry.name == call.name; });
    if (command == context->commands.end()) {
        call.reply->reject(command_not_found_text(call.name));
        return;
    }
    // An at-once command runs on the caller's thread; its exceptions propagate to invoke_handler.
    if (command->runs == CommandRuns::at_once) {
        run_command(*context, command->run, call);
        return;
    }
    // The reply is copied before `call` is moved into the closure, so a failed spawn can still
    // reject the call.
    const std::shared_ptr<CommandReply> reply = call.reply;
    // The task shares the context (and with it the state) for as long as it runs.
    Status<> spawned = context->tasks->spawn(
        [context, run = command->run, call = std::move(call)]() { run_task(*context, run, call); });
    if (!spawned) reply->reject(std::move(spawned).error());
}

void invoke_handler(const std::shared_ptr<CommandContext>& context, CommandCall call) {
    // Name and reply are copied before the move, so the catch blocks still have them after
    // dispatch_command has taken the call.
    const std::shared_ptr<CommandReply> reply = call.reply;
    const std::string name = call.name;
    try {
        dispatch_command(context, std::move(call));
    } catch (const std::exception& error) {
        reply->reject(unexpected_failure(name, error.what()));
    } catch (...) {
        reply->reject(unexpected_failure(name, "unknown exception"));
    }
}

}  // namespace zelvora
