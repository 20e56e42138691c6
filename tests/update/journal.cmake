zelvora_test(journal SOURCES tests/update/journal_test.cpp DEPS zelvora_journal)
zelvora_test(verified_cache SOURCES tests/update/verified_cache_test.cpp DEPS zelvora_journal)
zelvora_test(patch_state SOURCES tests/update/patch_state_test.cpp DEPS zelvora_progress nlohmann_json::nlohmann_json)
