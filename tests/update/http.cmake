zelvora_test(http
  SOURCES
    tests/update/http_client_test.cpp
    tests/update/response_head_reader_test.cpp
    tests/update/http_timeouts_test.cpp
  DEPS zelvora_http zelvora_test_support)
