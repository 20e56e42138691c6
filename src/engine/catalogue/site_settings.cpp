/*
 * Builds the production settings from the build's site origin and the default HTTP settings.
 */
#include "engine/catalogue/site_settings.hpp"

#include "build_config.hpp"

namespace zelvora {

SiteSettings default_site_settings() {
    SiteSettings settings;
    settings.origin = build::SITE_ORIGIN;
    settings.http = default_http_settings();
    return settings;
}

}  // namespace zelvora
