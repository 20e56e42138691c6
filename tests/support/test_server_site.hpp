#pragma once
// Site settings that point the program at a test's own HTTPS server. Header-only: a test that uses
// it already links the site settings.

#include "engine/catalogue/site_settings.hpp"
#include "support/https_test_server.hpp"
#include "support/test_server_http.hpp"

namespace zelvora::test_support {

// The production site settings with the server as the site's origin.
inline SiteSettings test_server_site(const HttpsTestServer& server) {
    SiteSettings site = default_site_settings();
    site.origin = server.origin();
    site.http = test_server_http(server);
    return site;
}

}  // namespace zelvora::test_support
