# Starting child processes (posix_spawn) and collecting their end without blocking.
zelvora_module(processes
  SOURCES src/platform/processes/process_starter.cpp
  DEPS zelvora_platform)
