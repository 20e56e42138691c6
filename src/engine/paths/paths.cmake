zelvora_module(paths
  SOURCES src/engine/paths/path_rules.cpp
  DEPS zelvora_text zelvora_utf8 zelvora_platform)
