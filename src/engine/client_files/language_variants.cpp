/*
 * Builds a lower-cased index of the catalogue's paths, then uses it to link each live ".dat" file
 * under "system/" to its copies under "system/dat/<code>/". live_file_variants runs the path test,
 * the per-language lookups and the choice of the preferred copy in that order. variant_live_path
 * goes the other way, from a copy's path back to its live path. The map holds pointers into the
 * catalogue span it was built from.
 */
#include "engine/client_files/language_variants.hpp"

#include "common/text/text_case.hpp"
#include "engine/client_files/client_language.hpp"

#include <algorithm>

namespace zelvora {

namespace {

constexpr std::string_view kLiveFolder = "system/";
constexpr std::string_view kVariantFolder = "system/dat/";
constexpr std::string_view kDatSuffix = ".dat";
// "system/" and a name of at least the 4 bytes of ".dat".
constexpr std::size_t kMinLivePathBytes = 11;
// A name of exactly ".dat" passes; any shorter name cannot end with the suffix.
constexpr std::size_t kMinVariantNameBytes = 4;

}  // namespace

CataloguePathMap map_catalogue_paths(std::span<const Entry> files) {
    CataloguePathMap paths;
    paths.reserve(files.size());
    // Lower-cased keys let lookups built from lower-case parts match any spelling, e.g.
    // "System/Dat/EN/X.dat" is found as "system/dat/en/x.dat".
    for (const Entry& entry : files) paths.insert_or_assign(ascii_lower(entry.path), &entry);
    return paths;
}

bool is_live_dat_path(std::string_view path) {
    // The search for "/" after "system/" rejects variant paths such as "system/dat/en/x.dat", so a
    // copy is never taken for a live file; "system/.dat" is the shortest path that passes.
    return path.size() >= kMinLivePathBytes && starts_with_ascii_ci(path, kLiveFolder) &&
           path.find('/', kLiveFolder.size()) == std::string_view::npos && ends_with_ascii_ci(path, kDatSuffix);
}

const Entry* variant_entry_lookup(const CataloguePathMap& paths, std::string_view code, std::string_view name) {
    std::string key;
    key.reserve(kVariantFolder.size() + code.size() + 1 + name.size());
    // The folder and the codes are already lower case, so the key matches only when `name` was
    // lower-cased by the caller.
    key.append(kVariantFolder).append(code).append(1, '/').append(name);
    auto found = paths.find(std::string_view(key));
    return found == paths.end() ? nullptr : found->second;
}

VariantLookups variant_entries_by_language(const CataloguePathMap& paths, std::string_view name) {
    VariantLookups variants{};
    for (std::size_t index = 0; index < LANGUAGES.size(); ++index) {
        variants[index] = variant_entry_lookup(paths, LANGUAGES[index], name);
    }
    return variants;
}

std::vector<Entry> collect_variant_entries(const VariantLookups& variants) {
    std::vector<Entry> candidates;
    for (const Entry* variant : variants) {
        if (variant) candidates.push_back(*variant);
    }
    return candidates;
}

const Entry* preferred_variant(const VariantLookups& variants, ClientLanguage language) {
    // An out-of-range language falls through to the loop. With only en listed and language 2 (uk),
    // variants[2] is null and the loop returns en.
    if (language < variants.size() && variants[language]) return variants[language];
    for (const Entry* variant : variants) {
        if (variant) return variant;
    }
    return nullptr;
}

const Entry& preferred_candidate(std::span<const Entry> candidates, ClientLanguage language) {
    // Candidates are compacted (with ru missing, index 0 is en), so the language is found by
    // folder prefix, not by position; the prefix compare also folds case.
    if (language < LANGUAGES.size()) {
        std::string folder(kVariantFolder);
        folder.append(LANGUAGES[language]).append(1, '/');
        for (const Entry& candidate : candidates) {
            if (starts_with_ascii_ci(candidate.path, folder)) return candidate;
        }
    }
    return candidates.front();
}

std::optional<std::string> variant_live_path(std::string_view lower_path) {
    if (lower_path.size() < kMinLivePathBytes || !lower_path.starts_with(kVariantFolder)) return std::nullopt;
    const std::string_view rest = lower_path.substr(kVariantFolder.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view code = rest.substr(0, slash);
    // No case folding here: "system/dat/EN/x.dat" is rejected.
    if (std::find(LANGUAGES.begin(), LANGUAGES.end(), code) == LANGUAGES.end()) return std::nullopt;
    const std::string_view name = rest.substr(slash + 1);
    // Example: "system/dat/en/x.dat" gives rest "en/x.dat", code "en", name "x.dat", and the
    // result "system/x.dat".
    if (name.size() < kMinVariantNameBytes || name.find('/') != std::string_view::npos ||
        !lower_path.ends_with(kDatSuffix)) {
        return std::nullopt;
    }
    std::string live(kLiveFolder);
    live.append(name);
    return live;
}

std::optional<LiveFileVariants> live_file_variants(const CataloguePathMap& paths, std::string_view path,
                                                   ClientLanguage language) {
    if (!is_live_dat_path(path)) return std::nullopt;
    // The live path was tested case-insensitively; lower-casing the name fits what
    // variant_entry_lookup expects.
    const std::string name = ascii_lower(path.substr(kLiveFolder.size()));
    const VariantLookups variants = variant_entries_by_language(paths, name);
    const Entry* preferred = preferred_variant(variants, language);
    // A qualifying live path with no listed copy in any language yields nothing.
    if (!preferred) return std::nullopt;
    return LiveFileVariants{collect_variant_entries(variants), *preferred};
}

}  // namespace zelvora
