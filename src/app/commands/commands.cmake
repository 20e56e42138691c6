# The task runner, the command dispatcher with its one table of commands, the immediate commands
# and the game commands (check, update, launch, folder choice).
zelvora_module(commands
  SOURCES
    src/app/commands/task_runner.cpp
    src/app/commands/site_pages.cpp
    src/app/commands/command_answer.cpp
    src/app/commands/command_arguments.cpp
    src/app/commands/immediate_commands.cpp
    src/app/commands/progress_events.cpp
    src/app/commands/operation_end_event.cpp
    src/app/commands/check_game_files.cpp
    src/app/commands/check_game.cpp
    src/app/commands/update_game.cpp
    src/app/commands/launch_game.cpp
    src/app/commands/choose_folder.cpp
    src/app/commands/launcher_commands.cpp
    src/app/commands/command_table.cpp
    src/app/commands/dispatcher.cpp
  DEPS zelvora_app_state zelvora_shell_interfaces zelvora_game_folder zelvora_records zelvora_catalogue zelvora_check
       zelvora_update_run zelvora_progress zelvora_hashing zelvora_processes zelvora_platform
       zelvora_release zelvora_launcher_stats zelvora_self_update zelvora_utf8
       nlohmann_json::nlohmann_json Threads::Threads)
