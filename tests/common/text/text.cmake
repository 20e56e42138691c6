zelvora_test(text_case SOURCES tests/common/text/text_case_test.cpp DEPS zelvora_text)
