zelvora_test(game_folder SOURCES tests/engine/game_folder/game_folder_test.cpp DEPS zelvora_game_folder)
