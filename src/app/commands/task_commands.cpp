#include "app/commands/task_commands.hpp"

#include "app/commands/dispatcher.hpp"
#include "app/commands/launcher_commands.hpp"

namespace zelvora {
namespace {

CommandOutcome launcher_stats_body(CommandContext& context, const CommandArguments&) {
    return launcher_stats_command(launcher_site(context.site, context.launcher));
}

CommandOutcome check_launcher_body(CommandContext& context, const CommandArguments&) {
    return check_launcher_command(launcher_site(context.site, context.launcher));
}

CommandOutcome update_launcher_body(CommandContext& context, const CommandArguments&) {
    return update_launcher_command(context.state, launcher_site(context.site, context.launcher), context.launcher);
}

}  // namespace

std::vector<TaskCommand> built_in_task_commands() {
    // Each body plugs in here as it is built; until then its name stays unhandled.
    return {
        {"check_game", nullptr},       // argument `latest`: boolean
        {"update_game", nullptr},
        {"launch_game", nullptr},
        {"choose_folder", nullptr},
        {"launcher_stats", launcher_stats_body},
        {"check_launcher", check_launcher_body},
        {"update_launcher", update_launcher_body},
    };
}

}  // namespace zelvora
