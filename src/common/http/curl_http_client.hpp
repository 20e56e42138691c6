#pragma once
// The libcurl implementation of HttpClient.

#include <memory>

#include "common/result/result.hpp"
#include "common/http/http_client.hpp"

namespace zelvora {

Result<std::unique_ptr<HttpClient>> make_curl_http_client(const HttpSettings& settings);

}  // namespace zelvora
