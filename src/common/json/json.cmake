zelvora_module(json
  SOURCES
    src/common/json/json_text.cpp
    src/common/json/json_reader.cpp
    src/common/json/fd_byte_source.cpp
  DEPS zelvora_platform)
