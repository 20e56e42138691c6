zelvora_module(url
  SOURCES
    src/common/url/url.cpp
    src/common/url/url_host.cpp
    src/common/url/url_idna.cpp
    src/common/url/url_percent.cpp
  DEPS zelvora_text ICU::uc)
