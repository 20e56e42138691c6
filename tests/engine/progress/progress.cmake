zelvora_test(patch_state SOURCES tests/engine/progress/patch_state_test.cpp DEPS zelvora_progress nlohmann_json::nlohmann_json)
