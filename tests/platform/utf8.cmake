zelvora_test(utf8 SOURCES tests/platform/utf8_test.cpp DEPS zelvora_platform)
