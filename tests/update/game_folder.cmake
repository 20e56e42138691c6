zelvora_test(game_folder SOURCES tests/update/game_folder_test.cpp DEPS zelvora_game_folder)
