#pragma once
// Where the site is and how the program talks to it. Production uses the built-in defaults;
// tests point the origin at a local server and add their own certificate authority.

#include "common/http/http_client.hpp"

#include <chrono>
#include <string>

namespace zelvora {

struct SiteSettings {
    std::string origin;  // "https://" and the host, no trailing slash
    HttpSettings http;
    std::chrono::milliseconds quick_catalogue_timeout{5'000};

    // The catalogue's folder and the built-in download source.
    std::string updater_base_url() const { return origin + "/updater/"; }
};

SiteSettings default_site_settings();

}  // namespace zelvora
