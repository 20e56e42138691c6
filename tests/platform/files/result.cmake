zelvora_test(result SOURCES tests/platform/files/result_test.cpp)
