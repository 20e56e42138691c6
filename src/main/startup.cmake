# Start-up without the window shell: the setup hook with the game-folder choice, the program
# file's path and the context thread. Builds and tests without a display.
zelvora_module(startup
  SOURCES
    src/main/setup_app.cpp
    src/main/game_folder_choice.cpp
    src/main/program_file.cpp
    src/main/big_stack_thread.cpp
  DEPS zelvora_commands zelvora_config zelvora_game_folder zelvora_platform Threads::Threads)
