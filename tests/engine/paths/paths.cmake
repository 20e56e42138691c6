zelvora_test(path_rules SOURCES tests/engine/paths/path_rules_test.cpp DEPS zelvora_paths)
