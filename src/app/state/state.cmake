# What the commands share: the launcher's state, the busy guard, the games it started and the
# remembered game folder.
zelvora_module(app_state
  SOURCES
    src/app/state/launcher_state.cpp
    src/app/state/operation_guard.cpp
    src/app/state/game_folder_file.cpp
  DEPS zelvora_records zelvora_progress zelvora_json zelvora_utf8 zelvora_processes zelvora_platform Threads::Threads)
