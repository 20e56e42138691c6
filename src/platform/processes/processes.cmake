# Starting child processes (posix_spawn): the game, whose end is collected without blocking, and
# a program that is not waited for (the new launcher after a self-update).
zelvora_module(processes
  SOURCES
    src/platform/processes/process_starter.cpp
    src/platform/processes/program_search.cpp
    src/platform/processes/spawn_detached.cpp
    src/platform/processes/spawn_settings.cpp
  DEPS zelvora_platform)
