#pragma once
// The page's files from the built-in asset table. The media player reads the background video
// in many ranges, so the file decoded last is kept and shared by the answers that follow.

#include "config/assets/asset_table.hpp"
#include "shell/webkit/page_request.hpp"

#include <string>

namespace zelvora {

class AssetPageFiles final : public PageFiles {
public:
    // `base_policy` is the configured policy; HTML answers carry it with the table's hashes.
    AssetPageFiles(const AssetTable& table, std::string base_policy)
        : table_(table), base_policy_(std::move(base_policy)) {}

    std::optional<ServedFile> open(std::string_view url_path) override;

private:
    const AssetTable& table_;
    std::string base_policy_;
    std::string last_key_;
    ServedFile last_file_;
};

}  // namespace zelvora
