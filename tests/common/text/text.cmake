zelvora_test(text_case SOURCES tests/common/text/text_case_test.cpp DEPS zelvora_text)
zelvora_test(utf8 SOURCES tests/common/text/utf8_test.cpp DEPS zelvora_utf8)
