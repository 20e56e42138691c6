zelvora_test(hash_file SOURCES tests/engine/hashing/hash_file_test.cpp DEPS zelvora_hashing)
