zelvora_module(text
  SOURCES src/common/text/text_case.cpp
  DEPS ICU::uc)
