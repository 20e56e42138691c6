zelvora_test(json_reader SOURCES tests/update/json_reader_test.cpp DEPS zelvora_json)
zelvora_test(records SOURCES tests/update/records_test.cpp DEPS zelvora_json nlohmann_json::nlohmann_json)
