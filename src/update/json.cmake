zelvora_module(json
  SOURCES
    src/update/json_text.cpp
    src/update/json_reader.cpp
    src/update/fd_byte_source.cpp
    src/update/records.cpp
  DEPS zelvora_platform)
