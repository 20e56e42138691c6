zelvora_module(game_folder
  SOURCES
    src/engine/game_folder/game_path.cpp
    src/engine/game_folder/game_folder.cpp
    src/engine/game_folder/game_file_opener.cpp
  DEPS zelvora_paths zelvora_platform
)
