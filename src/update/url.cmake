zelvora_module(url
  SOURCES
    src/update/url.cpp
    src/update/url_host.cpp
    src/update/url_idna.cpp
    src/update/url_percent.cpp
  DEPS zelvora_text ICU::uc)
