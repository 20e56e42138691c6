/*
 * Ties the asset table to the page server. The request path becomes a key, the entry is found and
 * decoded, and only a media type of exactly "text/html" gets the configured policy with that
 * page's hashes.
 */
#include "config/assets/decoded_asset.hpp"

#include "config/assets/content_policy.hpp"

namespace zelvora {

std::optional<DecodedAsset> decode_page_asset(const AssetTable& table, std::string_view base_policy,
                                              std::string_view url_path) {
    DecodedAsset asset;
    asset.key = asset_key_for_request(url_path);
    const AssetEntry* entry = find_asset(table, asset.key);
    if (entry == nullptr) return std::nullopt;
    auto body = decode_asset(*entry);
    if (!body) return std::nullopt;

    asset.media_type = entry->media_type;
    asset.body = std::move(*body);
    if (entry->media_type == "text/html") {
        asset.content_security_policy = policy_with_hashes(base_policy, page_policy_hashes(table, asset.key));
    }
    return asset;
}

}  // namespace zelvora
