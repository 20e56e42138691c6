zelvora_test(journal SOURCES tests/engine/journal/journal_test.cpp DEPS zelvora_journal)
zelvora_test(verified_cache SOURCES tests/engine/journal/verified_cache_test.cpp DEPS zelvora_journal)
