zelvora_module(text
  SOURCES src/common/text/text_case.cpp
  DEPS ICU::uc)
# UTF-8 checks and conversions, without ICU.
zelvora_module(utf8
  SOURCES src/common/text/utf8.cpp)
