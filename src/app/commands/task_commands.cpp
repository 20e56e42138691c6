#include "app/commands/task_commands.hpp"

namespace zelvora {

std::vector<TaskCommand> built_in_task_commands() {
    // Each body plugs in here as it is built; until then its name stays unhandled.
    return {
        {"check_game", nullptr},       // argument `latest`: boolean
        {"update_game", nullptr},
        {"launch_game", nullptr},
        {"choose_folder", nullptr},
        {"launcher_stats", nullptr},
        {"check_launcher", nullptr},
        {"update_launcher", nullptr},
    };
}

}  // namespace zelvora
