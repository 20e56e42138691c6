zelvora_module(paths
  SOURCES src/update/path_rules.cpp
  DEPS zelvora_text zelvora_platform)
