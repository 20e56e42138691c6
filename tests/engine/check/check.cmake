zelvora_test(folder_check SOURCES tests/engine/check/folder_check_test.cpp DEPS zelvora_check)
