/*
 * Adapts each task command to the TaskBody shape: every body takes the shared CommandContext and
 * the call's arguments, reads the arguments it needs, and hands off to the command's own function.
 * The bodies that start the game or open the folder dialog first check that the context has that
 * service, then wrap the work in run_blocking. The launcher bodies pass the site and launcher
 * settings through launcher_site. built_in_task_commands pairs each body with the name the page
 * calls it by.
 */
#include "app/commands/task_commands.hpp"

#include "app/commands/blocking_work.hpp"
#include "app/commands/check_game.hpp"
#include "app/commands/choose_folder.hpp"
#include "app/commands/command_context.hpp"
#include "app/commands/launch_game.hpp"
#include "app/commands/launcher_commands.hpp"
#include "app/commands/update_game.hpp"

namespace zelvora {
namespace {

CommandOutcome check_game_body(CommandContext& context, const CommandArguments& arguments) {
    // When `latest` cannot be read as a boolean, the call ends with the reader's error text before
    // any check runs.
    auto latest = arguments.read_bool("latest");
    if (!latest) return command_error(latest.error());
    return check_game_command(context, *latest);
}

CommandOutcome update_game_body(CommandContext& context, const CommandArguments&) {
    return update_game_command(context);
}

CommandOutcome launch_game_body(CommandContext& context, const CommandArguments&) {
    // Checked before run_blocking, so a context without a process starter answers with a plain
    // error instead of dereferencing a null pointer.
    if (!context.processes) return command_error("the game cannot be started here");
    return run_blocking("the launch", [&] { return launch_game_task(*context.state, *context.processes); });
}

CommandOutcome choose_folder_body(CommandContext& context, const CommandArguments&) {
    if (!context.folder_picker) return command_error("the folder dialog is not available");
    return run_blocking("the folder choice",
                        [&] { return choose_folder_command(*context.state, *context.folder_picker); });
}

CommandOutcome launcher_stats_body(CommandContext& context, const CommandArguments&) {
    return launcher_stats_command(launcher_site(context.site, context.launcher));
}

CommandOutcome check_launcher_body(CommandContext& context, const CommandArguments&) {
    return check_launcher_command(launcher_site(context.site, context.launcher));
}

CommandOutcome update_launcher_body(CommandContext& context, const CommandArguments&) {
    return update_launcher_command(*context.state, launcher_site(context.site, context.launcher), context.launcher);
}

}  // namespace

std::vector<TaskCommand> built_in_task_commands() {
    // The commands that run as tasks, by name.
    return {
        {"check_game", check_game_body},  // argument `latest`: boolean
        {"update_game", update_game_body},
        {"launch_game", launch_game_body},
        {"choose_folder", choose_folder_body},
        {"launcher_stats", launcher_stats_body},
        {"check_launcher", check_launcher_body},
        {"update_launcher", update_launcher_body},
    };
}

}  // namespace zelvora
