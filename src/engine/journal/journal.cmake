# The service files of the game folder: the managed-files journal and the verified-hash cache.
zelvora_module(journal
  SOURCES
    src/engine/journal/service_file_write.cpp
    src/engine/journal/journal.cpp
    src/engine/journal/verified_cache.cpp
  DEPS zelvora_game_folder zelvora_records zelvora_paths zelvora_text zelvora_client_files zelvora_platform)
