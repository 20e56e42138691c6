zelvora_test(result SOURCES tests/common/result/result_test.cpp DEPS zelvora_result)
