zelvora_test(folder_check SOURCES tests/update/folder_check_test.cpp DEPS zelvora_check)
