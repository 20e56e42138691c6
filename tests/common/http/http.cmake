zelvora_test(http
  SOURCES
    tests/common/http/http_client_test.cpp
    tests/common/http/http_status_test.cpp
    tests/common/http/ca_bundle_test.cpp
    tests/common/http/response_head_reader_test.cpp
    tests/common/http/http_timeouts_test.cpp
  DEPS zelvora_http zelvora_test_support
  HEAVY HttpClientTest.StreamsABodyLargerThanTheCatalogueCap)
