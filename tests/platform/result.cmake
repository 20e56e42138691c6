zelvora_test(result SOURCES tests/platform/result_test.cpp)
