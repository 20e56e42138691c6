#pragma once
// Downloads the catalogue from the site, reads it and validates it.

#include "common/result/result.hpp"
#include "engine/catalogue/site_settings.hpp"
#include "engine/records/records.hpp"

#include <stop_token>

namespace zelvora {

// `latest` (the quick check) puts the settings' whole-request limit on the fetch; otherwise
// only the client's connect and read time-outs apply. A stop abandons the request, and during
// reading or judging ends the call with "ZELVORA_CANCELLED".
Result<Manifest> fetch_manifest(bool latest, const SiteSettings& site, std::stop_token stop = {});

}  // namespace zelvora
