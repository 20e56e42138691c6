zelvora_test(base64url SOURCES tests/common/base64/base64url_test.cpp DEPS zelvora_base64)
