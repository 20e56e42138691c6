# Shared state, busy guard, the remembered game folder, the task runner and the command dispatcher
# with its immediate commands.
zelvora_module(commands
  SOURCES
    src/app/commands/launcher_state.cpp
    src/app/commands/operation_guard.cpp
    src/app/commands/game_folder_file.cpp
    src/app/commands/task_runner.cpp
    src/app/commands/site_pages.cpp
    src/app/commands/command_answer.cpp
    src/app/commands/command_arguments.cpp
    src/app/commands/immediate_commands.cpp
    src/app/commands/launcher_commands.cpp
    src/app/commands/task_commands.cpp
    src/app/commands/dispatcher.cpp
  DEPS zelvora_shell_interfaces zelvora_game_folder zelvora_records zelvora_catalogue zelvora_platform
       zelvora_release zelvora_launcher_stats zelvora_self_update
       nlohmann_json::nlohmann_json Threads::Threads)
