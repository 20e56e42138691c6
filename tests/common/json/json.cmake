zelvora_test(json_reader SOURCES tests/common/json/json_reader_test.cpp DEPS zelvora_json)
zelvora_test(json_text SOURCES tests/common/json/json_text_test.cpp DEPS zelvora_json)
