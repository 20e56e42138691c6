# Starting a program without waiting for it (posix_spawn).
zelvora_module(spawn_detached
  SOURCES
    src/platform/processes/spawn_detached.cpp
  DEPS zelvora_platform)
