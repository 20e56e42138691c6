# Shared state, busy guard, the remembered game folder, the task runner and the command dispatcher
# with its immediate commands.
zelvora_module(commands
  SOURCES
    src/main/launcher_state.cpp
    src/main/operation_guard.cpp
    src/main/game_folder_file.cpp
    src/main/task_runner.cpp
    src/main/site_pages.cpp
    src/main/command_answer.cpp
    src/main/command_arguments.cpp
    src/main/immediate_commands.cpp
    src/main/task_commands.cpp
    src/main/dispatcher.cpp
  DEPS zelvora_game_folder zelvora_json zelvora_catalogue zelvora_platform
       nlohmann_json::nlohmann_json Threads::Threads)
