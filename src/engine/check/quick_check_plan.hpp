#pragma once
// Which catalogue files the quick check verifies: the latest patch, the launch file, and every
// file that the verified-hash cache does not vouch for (with the live file of a changed or
// departed language variant).

#include "engine/journal/journal.hpp"
#include "engine/records/records.hpp"

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvora {

// Cache records by their full Unicode lower-cased path; a later record replaces an earlier one.
using VerifiedCacheIndex = std::unordered_map<std::string, Entry>;

VerifiedCacheIndex index_verified_cache(std::vector<Entry> records);

// Adds the full Unicode lower case of each text.
void extend_lowercase_set(LowerPathSet& set, std::span<const std::string> texts);

// Adds the live path of every record left in the index whose key is a variant path.
void add_stale_variant_live_paths(LowerPathSet& forced, const VerifiedCacheIndex& remaining);

// The lower-cased paths the quick check must verify, given a usable cache. `lowered_files` holds
// the lower-cased path of each catalogue file, in catalogue order.
LowerPathSet forced_paths(const Manifest& manifest, std::span<const std::string> lowered_files,
                          VerifiedCacheIndex index);

}  // namespace zelvora
