zelvora_test(records SOURCES tests/engine/records/records_test.cpp DEPS zelvora_records zelvora_platform nlohmann_json::nlohmann_json)
