zelvora_test(hash_file SOURCES tests/engine/hashing/hash_file_test.cpp DEPS zelvora_hashing)
zelvora_test(sha256 SOURCES tests/engine/hashing/sha256_test.cpp DEPS zelvora_hashing)
