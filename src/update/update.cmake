# The update run: downloads with source fallback and the speed watch, the settings migration,
# the cleaning phase and the end of the run.
zelvora_module(update_run
  SOURCES
    src/update/download_speed.cpp
    src/update/writeback.cpp
    src/update/download.cpp
    src/update/install_items.cpp
    src/update/settings_migration.cpp
    src/update/cleaning.cpp
    src/update/update_run.cpp
  DEPS zelvora_catalogue zelvora_http zelvora_url zelvora_hashing zelvora_client_files zelvora_journal
       zelvora_progress zelvora_game_folder zelvora_platform)
