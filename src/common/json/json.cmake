zelvora_module(json
  SOURCES
    src/common/json/json_text.cpp
    src/common/json/json_reader.cpp
  DEPS zelvora_result zelvora_utf8)
