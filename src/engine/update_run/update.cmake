# The update run: downloads with source fallback and the speed watch, the settings migration,
# the cleaning phase and the end of the run.
zelvora_module(update_run
  SOURCES
    src/engine/update_run/download_speed.cpp
    src/engine/update_run/writeback.cpp
    src/engine/update_run/download.cpp
    src/engine/update_run/install_items.cpp
    src/engine/update_run/settings_migration.cpp
    src/engine/update_run/cleaning.cpp
    src/engine/update_run/leftover_temp_files.cpp
    src/engine/update_run/cache_withdrawal.cpp
    src/engine/update_run/update_run.cpp
  DEPS zelvora_catalogue zelvora_http zelvora_url zelvora_hashing zelvora_client_files zelvora_journal
       zelvora_progress zelvora_game_folder zelvora_platform)
