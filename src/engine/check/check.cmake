zelvora_module(check
  SOURCES
    src/engine/check/quick_check_plan.cpp
    src/engine/check/folder_check.cpp
  DEPS zelvora_hashing zelvora_client_files zelvora_journal zelvora_progress zelvora_game_folder)
