zelvora_module(check
  SOURCES
    src/update/quick_check_plan.cpp
    src/update/folder_check.cpp
  DEPS zelvora_hashing zelvora_client_files zelvora_journal zelvora_progress zelvora_game_folder)
