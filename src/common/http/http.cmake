# The HTTPS client on libcurl, with the public root certificates built in.

set(ZELVORA_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM bundle of public root certificates built into the HTTP client (Debian's ca-certificates)")
if(NOT EXISTS "${ZELVORA_CA_BUNDLE}")
  message(FATAL_ERROR "ZELVORA_CA_BUNDLE: ${ZELVORA_CA_BUNDLE} not found (install ca-certificates)")
endif()

zelvora_module(http
  SOURCES
    src/common/http/http_client.cpp
    src/common/http/curl_http_client.cpp
    src/common/http/http_status.cpp
    src/common/http/http_timeouts.cpp
    src/common/http/response_head_reader.cpp
    src/common/http/ca_bundle.cpp
  DEPS zelvora_result CURL::libcurl)
zelvora_embed_files(zelvora_http ca_bundle SYMBOLS zelvora_ca_bundle "${ZELVORA_CA_BUNDLE}")
