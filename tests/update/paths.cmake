zelvora_test(path_rules SOURCES tests/update/path_rules_test.cpp DEPS zelvora_paths)
