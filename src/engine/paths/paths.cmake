zelvora_module(paths
  SOURCES src/engine/paths/path_rules.cpp
  DEPS zelvora_text zelvora_platform)
