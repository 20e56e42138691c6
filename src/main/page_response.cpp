/*
 * Builds the page's answer for a URL path: the path becomes an asset key, the entry is found and
 * its body decoded, and a missing entry or a failed decode both give no answer. Only text/html
 * answers get a content security policy: the base policy plus the hashes that page_policy_hashes
 * returns for that key.
 */
#include "main/page_response.hpp"

#include "main/content_policy.hpp"

namespace zelvora {

std::optional<PageResponse> page_response(const AssetTable& table, std::string_view base_policy,
                                          std::string_view url_path) {
    PageResponse response;
    response.key = asset_key_for_request(url_path);
    const AssetEntry* entry = find_asset(table, response.key);
    if (entry == nullptr) return std::nullopt;
    auto body = decode_asset(*entry);
    if (!body) return std::nullopt;

    response.media_type = entry->media_type;
    response.body = std::move(*body);
    if (entry->media_type == "text/html") {
        response.content_security_policy =
            policy_with_hashes(base_policy, page_policy_hashes(table, response.key));
    }
    return response;
}

}  // namespace zelvora
