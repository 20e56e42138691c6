/*
 * Works out, from the verified-hash cache, which lower-cased catalogue paths the quick check must
 * still verify.
 */
#include "engine/check/quick_check_plan.hpp"

#include "common/text/text_case.hpp"
#include "engine/client_files/language_variants.hpp"

namespace zelvora {

VerifiedCacheIndex index_verified_cache(std::vector<Entry> records) {
    VerifiedCacheIndex index;
    index.reserve(records.size());
    for (Entry& record : records) {
        std::string key = unicode_lower(record.path);
        index.insert_or_assign(std::move(key), std::move(record));
    }
    return index;
}

void extend_lowercase_set(LowerPathSet& set, std::span<const std::string> texts) {
    for (const std::string& text : texts) set.insert(unicode_lower(text));
}

void add_stale_variant_live_paths(LowerPathSet& forced, const VerifiedCacheIndex& remaining) {
    for (const auto& [key, record] : remaining) {
        if (auto live = variant_live_path(key)) forced.insert(std::move(*live));
    }
}

LowerPathSet forced_paths(const Manifest& manifest, std::span<const std::string> lowered_files,
                          VerifiedCacheIndex index) {
    LowerPathSet forced;
    extend_lowercase_set(forced, manifest.latest_patch_files);
    forced.insert(unicode_lower(manifest.launch));
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const Entry& entry = manifest.files[i];
        const std::string& lower = lowered_files[i];
        auto record = index.find(lower);
        // Trusted only when a record exists with the same hash and the same size.
        const bool trusted =
            record != index.end() && record->second.sha256 == entry.sha256 && record->second.size == entry.size;
        // Each matched record is erased, trusted or not, so what remains describes paths no longer
        // in the catalogue.
        if (record != index.end()) index.erase(record);
        if (trusted) continue;
        // An untrusted variant also forces its live file.
        if (auto live = variant_live_path(lower)) forced.insert(std::move(*live));
        forced.insert(lower);
    }
    // Records left over are departed files; departed variants force their live paths.
    add_stale_variant_live_paths(forced, index);
    return forced;
}

}  // namespace zelvora
