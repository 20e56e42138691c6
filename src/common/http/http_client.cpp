/*
 * Supplies the production HTTP settings with a versioned user agent, and builds a client from the
 * settings' maker when one is set, else with libcurl.
 */
#include "common/http/http_client.hpp"

#include "build_config.hpp"
#include "common/http/curl_http_client.hpp"

namespace zelvora {

HttpSettings default_http_settings() {
    HttpSettings settings;
    settings.user_agent = std::string("ZELVORA-Updater/") + build::LAUNCHER_VERSION;
    return settings;
}

Result<std::unique_ptr<HttpClient>> http_client(const HttpSettings& settings) {
    if (settings.make_client) return settings.make_client(settings);
    return make_curl_http_client(settings);
}

}  // namespace zelvora
