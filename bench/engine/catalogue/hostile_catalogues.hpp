#pragma once
// Catalogues and caches that a hostile site or folder could hand the reader: as many tiny list
// elements as 64 MiB can hold, and sources whose hosts are long chains of Cyrillic labels.

#include <cstddef>
#include <string>

namespace zelvora::bench {

inline constexpr std::size_t kHostileBytes = 64u << 20;

// A catalogue of one launch file whose `latest_patch_files` holds `"",` until 64 MiB are used.
std::string catalogue_of_empty_patch_items();
// A catalogue whose `files` holds `["",0,""],` until 64 MiB are used.
std::string catalogue_of_tiny_files();
// A catalogue whose `sources` holds `["",""],` until 64 MiB are used.
std::string catalogue_of_empty_sources();
// A verified-hash cache of `["",0,""],` records, 64 MiB in all.
std::string cache_of_tiny_records();
// A managed-files journal of lines `["<n>",0,""]` with distinct numbers, 64 MiB in all.
std::string journal_of_tiny_lines();
// A catalogue of one launch file and `count` sources, each an https URL of about `url_bytes`
// whose host is the label "д" repeated (dropped, since each has a query after its path).
std::string catalogue_of_cyrillic_sources(std::size_t count, std::size_t url_bytes);

}  // namespace zelvora::bench
