zelvora_test(url SOURCES tests/common/url/url_test.cpp DEPS zelvora_url nlohmann_json::nlohmann_json)
