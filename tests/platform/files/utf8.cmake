zelvora_test(utf8 SOURCES tests/platform/files/utf8_test.cpp DEPS zelvora_platform)
