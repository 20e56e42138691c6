# The engine's plain records: the catalogue (Manifest, Entry, Source) read from JSON, and the
# result of a check.
zelvora_module(records
  SOURCES src/engine/records/records.cpp
  DEPS zelvora_json)
