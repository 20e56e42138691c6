#pragma once
// What the window's page server answers for one request path: the decoded file, its media
// type and, for an HTML page, the content-security policy with the table's hashes added.

#include "config/assets/asset_table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct DecodedAsset {
    std::string key;  // the table path that answered, e.g. "/index.html"
    std::string_view media_type;
    std::vector<std::uint8_t> body;
    // Set for HTML pages only; the other files are served without the header.
    std::optional<std::string> content_security_policy;
};

// Absent when the request names no file of the table (or its stream does not decode).
// `base_policy` is the configured policy (AppConfig::csp).
std::optional<DecodedAsset> decode_page_asset(const AssetTable& table, std::string_view base_policy,
                                              std::string_view url_path);

}  // namespace zelvora
