#pragma once
// The page's files from the built-in asset table, decoded on demand and kept in a bounded
// cache: the media player reads the background video in many ranges, between which the page
// asks for its other files.

#include "config/assets/asset_table.hpp"
#include "shell/page_server/decoded_file_cache.hpp"
#include "shell/page_server/page_request.hpp"

#include <string>

namespace zelvora {

class AssetPageFiles final : public PageFiles {
public:
    // `base_policy` is the configured policy; HTML answers carry it with the table's hashes.
    AssetPageFiles(const AssetTable& table, std::string base_policy, std::size_t cache_budget = kDecodedFileBudget)
        : table_(table), base_policy_(std::move(base_policy)), cache_(cache_budget) {}

    std::optional<ServedFile> open(std::string_view url_path) override;

    const DecodedFileCache& cache() const { return cache_; }

private:
    const AssetTable& table_;
    std::string base_policy_;
    DecodedFileCache cache_;
};

}  // namespace zelvora
