zelvora_test(text_case SOURCES tests/update/text_case_test.cpp DEPS zelvora_text)
