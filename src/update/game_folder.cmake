zelvora_module(game_folder
  SOURCES
    src/update/game_path.cpp
    src/update/game_folder.cpp
  DEPS zelvora_platform
)
