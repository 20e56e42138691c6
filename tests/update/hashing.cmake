zelvora_test(hash_file SOURCES tests/update/hash_file_test.cpp DEPS zelvora_hashing)
