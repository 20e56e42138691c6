#pragma once
// What the launcher's own requests need: the site, the HTTP client's settings, and what a
// release must satisfy (the signing key, the signature's context line, the program's own
// version). Production takes the built-in values; tests point it at a local server and keys
// of their own.

#include "common/http/http_client.hpp"

#include <string>

namespace zelvora {

struct ReleaseTrust {
    std::string signing_key;        // RELEASE_SIGNING_KEY: 32 bytes, URL-safe base64 without padding
    std::string signature_context;  // RELEASE_SIGNATURE_CONTEXT: the signed message's first line
    std::string own_version;        // LAUNCHER_VERSION: a release must be newer
};

ReleaseTrust built_in_release_trust();

struct LauncherSite {
    std::string origin;  // "https://" and the host, no trailing slash
    HttpSettings http;
    ReleaseTrust trust;
};

}  // namespace zelvora
