#pragma once
// Client settings that reach a test's own HTTPS server. Header-only: a test that uses it already
// links the HTTP client.

#include "common/http/http_client.hpp"
#include "support/https_test_server.hpp"

#include <algorithm>
#include <chrono>

namespace zelvora::test_support {

// The production client settings, trusting the server's certificate authority. A success path
// never leans on a short limit: the read limit is at least 30 s whatever the production default.
inline HttpSettings test_server_http(const HttpsTestServer& server) {
    HttpSettings settings = default_http_settings();
    settings.extra_ca_pem = server.ca_pem();
    settings.read_timeout = std::max<std::chrono::milliseconds>(settings.read_timeout, std::chrono::seconds(30));
    return settings;
}

}  // namespace zelvora::test_support
