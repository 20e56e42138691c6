/*
 * Answers a page path from the cache when it holds the request's key. Otherwise it decodes the
 * asset with the base policy, keeps the result in the cache and returns it. A path the table
 * cannot answer yields nothing and is not cached.
 */
#include "shell/page_server/asset_page_files.hpp"

#include "config/assets/decoded_asset.hpp"

namespace zelvora {

std::optional<ServedFile> AssetPageFiles::open(std::string_view url_path) {
    const std::string key = asset_key_for_request(url_path);
    if (auto kept = cache_.find(key)) return kept;

    auto response = decode_page_asset(table_, base_policy_, url_path);
    if (!response) return std::nullopt;
    ServedFile file;
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(response->body));
    file.media_type = std::string(response->media_type);
    file.content_security_policy = std::move(response->content_security_policy);
    cache_.keep(response->key, file);
    return file;
}

}  // namespace zelvora
