#pragma once
// A small game client for the local demo site: a few files of made-up content, their
// catalogue, and the objects a download fetches by digest.

#include <map>
#include <optional>
#include <string>

namespace zelvora::demo {

struct DemoClient {
    std::string catalogue_json;                  // "manifest.json"
    std::map<std::string, std::string> objects;  // sha256 → content
};

// The catalogue lists the files A to Z with ASCII letter case folded. The same bytes on every call. `mirror_url` is listed as a second download source. A given
// `launch_file` replaces the content of "system/l2.exe" (a stand-in game).
DemoClient make_demo_client(const std::string& mirror_url,
                            const std::optional<std::string>& launch_file = std::nullopt);

}  // namespace zelvora::demo
