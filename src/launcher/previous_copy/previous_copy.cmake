# Removing the previous launcher copy at start, on a detached thread.
zelvora_module(previous_copy
  SOURCES
    src/launcher/previous_copy/previous_cleanup.cpp
  DEPS zelvora_self_update zelvora_platform Threads::Threads)
