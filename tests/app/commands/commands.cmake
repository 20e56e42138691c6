zelvora_test(dispatcher SOURCES tests/app/commands/dispatcher_test.cpp DEPS zelvora_commands)
zelvora_test(site_pages SOURCES tests/app/commands/site_pages_test.cpp DEPS zelvora_commands)
zelvora_test(task_runner SOURCES tests/app/commands/task_runner_test.cpp DEPS zelvora_commands)
zelvora_test(command_answer SOURCES tests/app/commands/command_answer_test.cpp
  tests/app/commands/operation_end_event_test.cpp DEPS zelvora_commands)
zelvora_test(game_commands
  SOURCES
    tests/app/commands/check_game_test.cpp
    tests/app/commands/update_game_test.cpp
    tests/app/commands/running_progress_test.cpp
    tests/app/commands/launch_game_test.cpp
    tests/app/commands/choose_folder_test.cpp
  DEPS zelvora_commands zelvora_test_support)
zelvora_test(launcher_commands SOURCES tests/app/commands/launcher_commands_test.cpp
  DEPS zelvora_commands zelvora_launcher_test_support zelvora_test_support)
