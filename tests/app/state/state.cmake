zelvora_test(launcher_state SOURCES tests/app/state/launcher_state_test.cpp DEPS zelvora_app_state)
zelvora_test(operation_guard SOURCES tests/app/state/operation_guard_test.cpp DEPS zelvora_app_state)
zelvora_test(game_folder_file SOURCES tests/app/state/game_folder_file_test.cpp DEPS zelvora_app_state)
