# The launcher's self-update: side paths, download, swap with roll-back, start of the new
# executable.
zelvora_module(self_update
  SOURCES
    src/launcher/self_update/side_paths.cpp
    src/launcher/self_update/executable_path.cpp
    src/launcher/self_update/process_start.cpp
    src/launcher/self_update/system_executable_starter.cpp
    src/launcher/self_update/executable_swap.cpp
    src/launcher/self_update/self_update.cpp
  DEPS zelvora_release zelvora_hashing zelvora_processes zelvora_utf8 zelvora_platform)
