# Start-up without the window shell: the setup hook with the game-folder choice, the program
# file's path and the context thread. Builds and tests without a display.
zelvora_module(startup
  SOURCES
    src/app/startup/setup_app.cpp
    src/app/startup/game_folder_choice.cpp
    src/app/startup/program_file.cpp
    src/app/startup/big_stack_thread.cpp
  DEPS zelvora_commands zelvora_config zelvora_game_folder zelvora_platform Threads::Threads)
