zelvora_module(text
  SOURCES src/update/text_case.cpp
  DEPS ICU::uc)
