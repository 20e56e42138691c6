zelvora_test(launcher_state SOURCES tests/main/launcher_state_test.cpp DEPS zelvora_commands)
zelvora_test(game_folder_file SOURCES tests/main/game_folder_file_test.cpp DEPS zelvora_commands)
zelvora_test(dispatcher SOURCES tests/main/dispatcher_test.cpp DEPS zelvora_commands)
