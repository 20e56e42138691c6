# Strict URL-safe base64 without padding.
zelvora_module(base64
  SOURCES
    src/common/base64/base64url.cpp
  DEPS zelvora_result)
