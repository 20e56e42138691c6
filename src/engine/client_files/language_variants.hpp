#pragma once
// Language variants of the client's ".dat" files. A live file lies directly in "system/"; the
// catalogue may list one version of it per language at "system/dat/<code>/<name>". A live file
// counts as correct when it equals any listed variant, and is installed from the variant of the
// client's language. Every comparison here folds A to Z only.

#include "engine/records/check_result.hpp"
#include "engine/records/records.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvora {

// Lets the map be searched with a string_view, without building a key.
struct CataloguePathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// ASCII-lower-cased catalogue path → the catalogue entry. The entries are not copied: the map
// refers to the catalogue's files, which must outlive it unchanged (it lives for one check).
using CataloguePathMap = std::unordered_map<std::string, const Entry*, CataloguePathHash, std::equal_to<>>;

// One lookup per language of LANGUAGES, in that order; nullptr where the catalogue lists none.
using VariantLookups = std::array<const Entry*, 3>;

// Every catalogue path, lower-cased in A to Z, mapped to its entry; a later entry with the same
// key replaces an earlier one.
CataloguePathMap map_catalogue_paths(std::span<const Entry> files);

// True for a path that, with A to Z lower-cased, starts with "system/", has no further "/", is
// at least 11 bytes long and ends with ".dat".
bool is_live_dat_path(std::string_view path);

// The entry of "system/dat/" + code + "/" + name; `name` is already ASCII-lower-cased.
const Entry* variant_entry_lookup(const CataloguePathMap& paths, std::string_view code, std::string_view name);

// variant_entry_lookup for each code of LANGUAGES.
VariantLookups variant_entries_by_language(const CataloguePathMap& paths, std::string_view name);

// Copies of the listed variants, in the order ru, en, uk.
std::vector<Entry> collect_variant_entries(const VariantLookups& variants);

// The variant of `language` when listed, else the first listed of ru, en, uk; nullptr when none
// is listed.
const Entry* preferred_variant(const VariantLookups& variants, ClientLanguage language);

// Of the candidates of one live file (collect_variant_entries' order), the preferred variant for
// `language`: the one whose folder is that language's, else the first. `candidates` is not empty.
const Entry& preferred_candidate(std::span<const Entry> candidates, ClientLanguage language);

// The live path "system/<name>" of a variant path "system/dat/<ru|en|uk>/<name>" whose name has
// no "/", is at least 4 bytes long and ends with ".dat". `lower_path` is compared as it stands.
std::optional<std::string> variant_live_path(std::string_view lower_path);

// The variants of one catalogue file, for the checks.
struct LiveFileVariants {
    std::vector<Entry> candidates;  // the listed variants, ru, en, uk; one to three of them
    Entry preferred;                // the variant to install when the live file matches none
};

// The variants of the catalogue file at `path` (as written) for the client's language; none
// when the path is no live ".dat" path or the catalogue lists no variant of it.
std::optional<LiveFileVariants> live_file_variants(const CataloguePathMap& paths, std::string_view path,
                                                   ClientLanguage language);

}  // namespace zelvora
