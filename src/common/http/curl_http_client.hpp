#pragma once
// The libcurl implementation of HttpClient.

#include "common/http/http_client.hpp"
#include "common/result/result.hpp"

#include <memory>

namespace zelvora {

Result<std::unique_ptr<HttpClient>> make_curl_http_client(const HttpSettings& settings);

}  // namespace zelvora
