# The service files of the game folder: the managed-files journal and the verified-hash cache.
zelvora_module(journal
  SOURCES
    src/update/service_file_write.cpp
    src/update/journal.cpp
    src/update/verified_cache.cpp
  DEPS zelvora_game_folder zelvora_json zelvora_paths zelvora_text zelvora_client_files zelvora_platform)

# The progress record that the page shows, and where the engine sends it.
zelvora_module(progress
  SOURCES src/update/patch_state.cpp
  DEPS zelvora_json)
